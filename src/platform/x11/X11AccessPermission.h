#pragma once

#include "platform/AccessPermission.h"

namespace wf {

class X11Session;

// X11 lets every client of the display watch and inject input, so access is there exactly
// when the server offers XInput 2.2 and XTEST. Without a display there is none.
class X11AccessPermission final : public AccessPermission {
public:
    explicit X11AccessPermission(X11Session* session) : m_session(session) {}
    bool hasInputAccess(bool prompt) override;

private:
    X11Session* m_session;
};

} // namespace wf
