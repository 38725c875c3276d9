#pragma once

#include <ibus.h>

// The IBus engine object ibus-daemon creates per input context. It derives from IBusEngineSimple,
// the engine behind IBus's own xkb layouts, so dead keys and compose behave exactly as there.
struct WfIbusEngine;
struct WfIbusEngineClass {
    IBusEngineSimpleClass parent;
};

GType wf_ibus_engine_get_type();
#define WF_TYPE_IBUS_ENGINE (wf_ibus_engine_get_type())
