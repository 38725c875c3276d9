/*
 * Appends each address to a list and reports success, opening nothing.
 */
#include "platform/sim/SimUrlOpener.h"

namespace wf {

bool SimUrlOpener::openUrl(const std::string& address)
{
    m_opened.push_back(address);
    return true;
}

} // namespace wf
