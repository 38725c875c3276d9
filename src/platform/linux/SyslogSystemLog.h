#pragma once

#include "platform/SystemLog.h"

namespace wf {

// Lines go to syslog(3) under the ident "wrenfold" (and so to the journal) and to stderr.
class SyslogSystemLog final : public SystemLog {
public:
    SyslogSystemLog();
    ~SyslogSystemLog() override;
    SyslogSystemLog(const SyslogSystemLog&) = delete;
    SyslogSystemLog& operator=(const SyslogSystemLog&) = delete;

    void write(const std::string& line) override;
};

} // namespace wf
