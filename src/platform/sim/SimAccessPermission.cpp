/*
 * Answers from a stored switch and counts a prompt only while access is missing.
 */
#include "platform/sim/SimAccessPermission.h"

namespace wf {

bool SimAccessPermission::hasInputAccess(bool prompt)
{
    if (prompt && !m_granted) {
        ++m_promptsShown;
    }
    return m_granted;
}

} // namespace wf
