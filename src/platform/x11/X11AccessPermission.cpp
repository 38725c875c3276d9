#include "platform/x11/X11AccessPermission.h"

#include "platform/x11/X11Session.h"

namespace wf {

bool X11AccessPermission::hasInputAccess(bool)
{
    // There is nothing to ask the user for: the server's extensions decide.
    return m_session != nullptr && m_session->hasInputExtensions();
}

} // namespace wf
