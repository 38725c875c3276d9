/*
 * Sends each log line to both syslog and stderr, with the syslog connection held from construction
 * to destruction.
 */
#include "platform/linux/SyslogSystemLog.h"

#include <cstdio>
#include <syslog.h>

namespace wf {

namespace {
// openlog may keep this pointer instead of a copy, so the text must outlive the connection.
constexpr const char* kIdent = "wrenfold";
}

SyslogSystemLog::SyslogSystemLog()
{
    openlog(kIdent, LOG_PID, LOG_USER);
}

SyslogSystemLog::~SyslogSystemLog()
{
    closelog();
}

void SyslogSystemLog::write(const std::string& line)
{
    // The fixed format keeps a percent sign in the line from being read as a conversion.
    syslog(LOG_NOTICE, "%s", line.c_str());
    std::fprintf(stderr, "%s: %s\n", kIdent, line.c_str());
}

} // namespace wf
