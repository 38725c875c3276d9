#pragma once

#include <ibus.h>

namespace wf::ibus {

class EngineHost;

// The GObject type of the engine ibus-daemon asks the factory for, one object per input context.
// Each object hands IBus's calls to an EngineFrontEnd over the shared host; nothing thrown there
// reaches IBus, and a failed call lets the key pass.
GType registerEngineType(EngineHost& host);
// The factory's "create-engine" handler: an engine of that type that IBus tells which input
// context has the focus (focus ids). type is the GType, as a pointer.
IBusEngine* createEngine(IBusFactory* factory, const gchar* engineName, gpointer type);

} // namespace wf::ibus
