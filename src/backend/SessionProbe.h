#pragma once

#include "backend/BackendKind.h"

#include <optional>
#include <string>

namespace wf {

// What the environment says about the desktop session.
struct SessionFacts {
    std::string sessionType;    // XDG_SESSION_TYPE
    std::string display;        // DISPLAY
    std::string waylandDisplay; // WAYLAND_DISPLAY

    static SessionFacts fromEnvironment();
};

// The backend for this session and why; no kind when none can serve it, and then the reason
// tells the user what to do.
struct BackendChoice {
    std::optional<BackendKind> kind;
    std::string reason;
};

// Picks the backend: the one asked for on the command line, else the session's own (X11 → x11,
// Wayland → input-method).
class SessionProbe {
public:
    static BackendChoice choose(const SessionFacts& session, std::optional<BackendKind> requested);
    // The Qt platform plugin that fits the session: wayland where the session is Wayland and the
    // backend needs no X display, else xcb.
    static const char* qtPlatform(const SessionFacts& session, BackendKind kind);
};

} // namespace wf
