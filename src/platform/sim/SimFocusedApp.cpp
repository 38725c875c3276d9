/*
 * Returns the scripted application and counts current() calls; lastOther() gives the same answer
 * uncounted.
 */
#include "platform/sim/SimFocusedApp.h"

#include <utility>

namespace wf {

void SimFocusedApp::setCurrent(std::optional<AppIdentity> app)
{
    m_current = std::move(app);
}

std::optional<AppIdentity> SimFocusedApp::current()
{
    ++m_questions;
    return m_current;
}

} // namespace wf
