#include "ibus/WrenfoldEngine.h"

#include "ibus/EngineFrontEnd.h"

#include <cstdio>
#include <exception>

namespace wf::ibus {

namespace {

// parent must stay the first member: GObject treats a pointer to the instance as a pointer to its
// IBusEngine, and the casts here rely on it.
struct WrenfoldEngine {
    IBusEngine parent;
    // Owned by the instance, from instanceInit() until destroy().
    EngineFrontEnd* frontEnd;
};

struct WrenfoldEngineClass {
    IBusEngineClass parent;
    // Not owned; the same host serves every instance of the class.
    EngineHost* host;
};

// Set in classInit(), before any instance exists and so before any handler can use it.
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

// The unnamed argument is the hardware key code; the front end works from the keysym and the
// modifier state.
gboolean processKeyEvent(IBusEngine* engine, guint keyval, guint, guint state)
{
    bool usedUp = false;
    // A key whose handling failed passes on to the app.
    guarded("a key", [&] { usedUp = frontEndOf(engine)->keyEvent(keyval, state); });
    return usedUp ? TRUE : FALSE;
}

void setSurroundingText(IBusEngine* engine, IBusText* text, guint cursor, guint anchor)
{
    // The front end is told only that the text changed and gets none of it here, so the parent
    // class has to take the new text first.
    parentClass->set_surrounding_text(engine, text, cursor, anchor);
    guarded("a text update", [&] { frontEndOf(engine)->surroundingTextChanged(); });
}

void setContentType(IBusEngine* engine, guint purpose, guint hints)
{
    parentClass->set_content_type(engine, purpose, hints);
    guarded("a content type", [&] { frontEndOf(engine)->contentTypeChanged(purpose, hints); });
}

void focusIn(IBusEngine* engine)
{
    parentClass->focus_in(engine);
    guarded("a focus change", [&] { frontEndOf(engine)->focusIn("", ""); });
}

// With focus ids IBus names the input context, so a choice from the picker reaches the field that
// asked for it even though one engine serves every field.
void focusInId(IBusEngine* engine, const gchar* objectPath, const gchar* client)
{
    // A null pointer must not reach the std::string parameters, so it becomes an empty string.
    guarded("a focus change",
            [&] { frontEndOf(engine)->focusIn(objectPath ? objectPath : "", client ? client : ""); });
}

void focusOutId(IBusEngine* engine, const gchar*)
{
    guarded("a focus change", [&] { frontEndOf(engine)->focusOut(); });
}

// Shared by reset() and disable(), which differ only in the parent call they make first.
void startAfresh(IBusEngine* engine)
{
    guarded("a reset", [&] { frontEndOf(engine)->startAfresh(); });
}

void focusOut(IBusEngine* engine)
{
    parentClass->focus_out(engine);
    guarded("a focus change", [&] { frontEndOf(engine)->focusOut(); });
}

void setCursorLocation(IBusEngine* engine, gint x, gint y, gint width, gint height)
{
    parentClass->set_cursor_location(engine, x, y, width, height);
    guarded("a caret move", [&] { frontEndOf(engine)->cursorLocation(x, y, width, height); });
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
    // The front end goes before the parent's teardown, while the engine it points to is still
    // whole. With the pointer cleared, a second run would delete nothing.
    delete self->frontEnd;
    self->frontEnd = nullptr;
    IBUS_OBJECT_CLASS(parentClass)->destroy(object);
}

void instanceInit(GTypeInstance* instance, gpointer klass)
{
    auto* self = reinterpret_cast<WrenfoldEngine*>(instance);
    // GObject passes no constructor arguments, so the host comes from the class. The properties
    // given to g_object_new are not set yet, so the front end's constructor cannot count on the
    // engine's name or object path.
    self->frontEnd =
        new EngineFrontEnd(IBUS_ENGINE(instance), *static_cast<WrenfoldEngineClass*>(klass)->host);
}

void classInit(gpointer klass, gpointer host)
{
    // Kept so that the overriding handlers can still call the versions they replace.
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
    engineClass->set_cursor_location = setCursorLocation;
    engineClass->reset = reset;
    engineClass->disable = disable;
    IBUS_OBJECT_CLASS(klass)->destroy = destroy;
}

} // namespace

IBusEngine* createEngine(IBusFactory* factory, const gchar* engineName, gpointer type)
{
    static guint engines = 0;
    // The counter gives each engine of this process its own D-Bus object path: the first ends in
    // /1, the second in /2.
    gchar* path = g_strdup_printf("/org/freedesktop/IBus/Engine/Wrenfold/%u", ++engines);
    // has-focus-id makes IBus call the focus handlers that carry the input context's path and
    // client.
    auto* engine = IBUS_ENGINE(g_object_new(
        static_cast<GType>(GPOINTER_TO_SIZE(type)), "engine-name", engineName, "object-path", path,
        "connection", ibus_service_get_connection(IBUS_SERVICE(factory)), "has-focus-id", TRUE, nullptr));
    g_free(path);
    return engine;
}

GType registerEngineType(EngineHost& host)
{
    // &host is the class data that GLib hands to classInit(). Only the pointer is kept, so the
    // host must outlive every engine of this type.
    const GTypeInfo info{sizeof(WrenfoldEngineClass), nullptr, nullptr,      classInit, nullptr, &host,
                         sizeof(WrenfoldEngine),      0,       instanceInit, nullptr};
    // A static type stays registered until the process ends, and its name can be taken once, so
    // this is called a single time.
    return g_type_register_static(IBUS_TYPE_ENGINE, "WrenfoldEngine", &info, GTypeFlags(0));
}

} // namespace wf::ibus
