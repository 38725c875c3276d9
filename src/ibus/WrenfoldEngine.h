#pragma once

#include <ibus.h>

namespace wf::ibus {

class EngineHost;

// The GObject type of the engine ibus-daemon asks the factory for, one object per input context.
// Each object hands IBus's calls to an EngineFrontEnd over the shared host; nothing thrown there
// reaches IBus, and a failed call lets the key pass.
GType registerEngineType(EngineHost& host);

// Makes the factory build engines of the type that IBus tells, on each focus, which client has it.
void createEnginesTellingTheClient(IBusFactory* factory, GType engineType);

} // namespace wf::ibus
