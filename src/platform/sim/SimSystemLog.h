#pragma once

#include "platform/SystemLog.h"

#include <string>
#include <vector>

namespace wf {

// Keeps the lines written to it.
class SimSystemLog : public SystemLog {
public:
    void write(const std::string& line) override;

    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

} // namespace wf
