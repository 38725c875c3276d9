#include "ibus/WrenfoldEngine.h"

struct WfIbusEngine {
    IBusEngineSimple parent;
};

G_DEFINE_TYPE(WfIbusEngine, wf_ibus_engine, IBUS_TYPE_ENGINE_SIMPLE)

static void wf_ibus_engine_init(WfIbusEngine*) {}

static void wf_ibus_engine_class_init(WfIbusEngineClass*) {}
