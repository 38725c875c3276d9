/*
 * Appends each line unchanged, so lines() returns them in the order written.
 */
#include "platform/sim/SimSystemLog.h"

namespace wf {

void SimSystemLog::write(const std::string& line)
{
    m_lines.push_back(line);
}

} // namespace wf
