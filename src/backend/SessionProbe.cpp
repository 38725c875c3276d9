/*
 * Decides from three environment variables and an optional request which backend serves the
 * session, and words the reason or the advice for the user. An explicit request comes first, then
 * the session type, then whichever display variable is set.
 */
#include "backend/SessionProbe.h"

#include <cstdlib>

namespace wf {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

BackendChoice x11Unless(const SessionFacts& session, std::string reason)
{
    // The reason passed in is used only when there is a display; otherwise the advice replaces it.
    if (session.display.empty()) {
        return {std::nullopt,
                "The X11 backend needs an X display, and DISPLAY is not set. Start Wrenfold from an X11 "
                "session, or use --backend=input-method."};
    }
    return {BackendKind::x11, std::move(reason)};
}

} // namespace

SessionFacts SessionFacts::fromEnvironment()
{
    return {environment("XDG_SESSION_TYPE"), environment("DISPLAY"), environment("WAYLAND_DISPLAY")};
}

BackendChoice SessionProbe::choose(const SessionFacts& session, std::optional<BackendKind> requested)
{
    if (requested == BackendKind::x11) {
        return x11Unless(session, "asked for with --backend=x11");
    }
    if (requested == BackendKind::inputMethod) {
        return {BackendKind::inputMethod, "asked for with --backend=input-method"};
    }
    if (session.sessionType == "x11") {
        return x11Unless(session, "XDG_SESSION_TYPE is x11");
    }
    if (session.sessionType == "wayland") {
        return {BackendKind::inputMethod, "XDG_SESSION_TYPE is wayland"};
    }
    // Asked before DISPLAY, since a Wayland session with Xwayland sets both variables.
    if (!session.waylandDisplay.empty()) {
        return {BackendKind::inputMethod, "WAYLAND_DISPLAY is set"};
    }
    if (!session.display.empty()) {
        return {BackendKind::x11, "DISPLAY is set"};
    }
    return {std::nullopt,
            "Wrenfold needs a desktop session: neither DISPLAY nor WAYLAND_DISPLAY is set. Start "
            "Wrenfold from your desktop session (its applications menu, or a terminal in it)."};
}

const char* SessionProbe::qtPlatform(const SessionFacts& session, BackendKind kind)
{
    // The input-method backend in an X11 session falls through to xcb, and so does the X11 backend
    // under Wayland, which reaches its display through Xwayland.
    if (kind == BackendKind::inputMethod && !session.waylandDisplay.empty()) {
        return "wayland";
    }
    return "xcb";
}

} // namespace wf
