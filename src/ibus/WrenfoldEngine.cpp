#include "ibus/WrenfoldEngine.h"

#include "ibus/ClientProgram.h"
#include "ibus/EngineFrontEnd.h"

#include <cstdio>
#include <exception>

namespace wf::ibus {

namespace {

struct WrenfoldEngine {
    IBusEngine parent;
    EngineFrontEnd* frontEnd;
};

struct WrenfoldEngineClass {
    IBusEngineClass parent;
    EngineHost* host;
};

IBusEngineClass* parentClass = nullptr;

EngineFrontEnd* frontEndOf(IBusEngine* engine)
{
    return reinterpret_cast<WrenfoldEngine*>(engine)->frontEnd;
}

// Runs a call so that nothing it throws reaches IBus.
template <typename Work> void guarded(const char* what, Work&& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wrenfold-ibus: skipped %s: %s\n", what, error.what());
    } catch (...) {
        std::fprintf(stderr, "wrenfold-ibus: skipped %s after an unknown error\n", what);
    }
}

gboolean processKeyEvent(IBusEngine* engine, guint keyval, guint, guint state)
{
    bool usedUp = false;
    // A key whose handling failed passes on to the app.
    guarded("a key", [&] { usedUp = frontEndOf(engine)->keyEvent(keyval, state); });
    return usedUp ? TRUE : FALSE;
}

void setSurroundingText(IBusEngine* engine, IBusText* text, guint cursor, guint anchor)
{
    parentClass->set_surrounding_text(engine, text, cursor, anchor);
    guarded("a text update", [&] { frontEndOf(engine)->surroundingTextChanged(); });
}

void setContentType(IBusEngine* engine, guint purpose, guint hints)
{
    parentClass->set_content_type(engine, purpose, hints);
    guarded("a content type", [&] { frontEndOf(engine)->contentTypeChanged(purpose); });
}

void focusIn(IBusEngine* engine)
{
    parentClass->focus_in(engine);
    guarded("a focus change", [&] { frontEndOf(engine)->focusIn({}); });
}

// With has-focus-id, IBus calls this instead of focus_in, naming the client.
void focusInId(IBusEngine* engine, const gchar* objectPath, const gchar* client)
{
    parentClass->focus_in_id(engine, objectPath, client);
    guarded("a focus change", [&] { frontEndOf(engine)->focusIn(clientProgram(client ? client : "")); });
}

void startAfresh(IBusEngine* engine)
{
    guarded("a reset", [&] { frontEndOf(engine)->startAfresh(); });
}

void focusOutId(IBusEngine* engine, const gchar* objectPath)
{
    parentClass->focus_out_id(engine, objectPath);
    startAfresh(engine);
}

void focusOut(IBusEngine* engine)
{
    parentClass->focus_out(engine);
    startAfresh(engine);
}

void reset(IBusEngine* engine)
{
    parentClass->reset(engine);
    startAfresh(engine);
}

void disable(IBusEngine* engine)
{
    parentClass->disable(engine);
    startAfresh(engine);
}

void destroy(IBusObject* object)
{
    auto* self = reinterpret_cast<WrenfoldEngine*>(object);
    delete self->frontEnd;
    self->frontEnd = nullptr;
    IBUS_OBJECT_CLASS(parentClass)->destroy(object);
}

void instanceInit(GTypeInstance* instance, gpointer klass)
{
    auto* self = reinterpret_cast<WrenfoldEngine*>(instance);
    self->frontEnd =
        new EngineFrontEnd(IBUS_ENGINE(instance), *static_cast<WrenfoldEngineClass*>(klass)->host);
}

void classInit(gpointer klass, gpointer host)
{
    parentClass = IBUS_ENGINE_CLASS(g_type_class_peek_parent(klass));
    auto* engineClass = static_cast<IBusEngineClass*>(klass);
    static_cast<WrenfoldEngineClass*>(klass)->host = static_cast<EngineHost*>(host);
    engineClass->process_key_event = processKeyEvent;
    engineClass->set_surrounding_text = setSurroundingText;
    engineClass->set_content_type = setContentType;
    engineClass->focus_in = focusIn;
    engineClass->focus_out = focusOut;
    engineClass->focus_in_id = focusInId;
    engineClass->focus_out_id = focusOutId;
    engineClass->reset = reset;
    engineClass->disable = disable;
    IBUS_OBJECT_CLASS(klass)->destroy = destroy;
}

IBusEngine* createEngine(IBusFactory* factory, const gchar* engineName, gpointer engineType)
{
    static guint engines = 0;
    gchar* path = g_strdup_printf("/io/github/wrenfold/IBus/Engine/%u", ++engines);
    auto* engine = static_cast<IBusEngine*>(g_object_new(static_cast<GType>(GPOINTER_TO_SIZE(engineType)),
                                                         "engine-name", engineName, "object-path", path,
                                                         "connection", ibus_service_get_connection(IBUS_SERVICE(factory)),
                                                         "has-focus-id", TRUE, nullptr));
    g_free(path);
    return engine;
}

} // namespace

void createEnginesTellingTheClient(IBusFactory* factory, GType engineType)
{
    g_signal_connect(factory, "create-engine", G_CALLBACK(createEngine), GSIZE_TO_POINTER(engineType));
}

GType registerEngineType(EngineHost& host)
{
    const GTypeInfo info{sizeof(WrenfoldEngineClass), nullptr, nullptr,      classInit, nullptr, &host,
                         sizeof(WrenfoldEngine),      0,       instanceInit, nullptr};
    return g_type_register_static(IBUS_TYPE_ENGINE, "WrenfoldEngine", &info, GTypeFlags(0));
}

} // namespace wf::ibus
