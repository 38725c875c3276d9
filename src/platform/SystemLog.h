#pragma once

#include <string>

namespace wf {

// One line to the system log.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(const std::string& line) = 0;
};

} // namespace wf
