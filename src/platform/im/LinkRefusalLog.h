#pragma once

#include "platform/SystemLog.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <string>

namespace wf {

// The log lines of refused link calls, bounded per caller: a caller's first few refusals are
// logged each, the rest only counted, the count logged at most once a minute and when the
// caller leaves the bus. A process that floods the link cannot flood the journal.
class LinkRefusalLog {
public:
    static constexpr int kLinesPerCaller = 5;
    static constexpr std::chrono::seconds kCountIntervalSeconds{60};

    explicit LinkRefusalLog(SystemLog& log) : m_log(log) {}

    // Logs the line, or counts it when this caller has had its share; true the first time the
    // caller is seen, so its leaving can be watched.
    bool refused(const QString& caller, const std::string& line);
    // The caller left the bus: the calls not logged yet are logged as a count, and it is forgotten.
    void callerGone(const QString& caller);

private:
    struct Tally {
        int logged = 0;
        long long unlogged = 0;
        std::chrono::steady_clock::time_point countLogged;
    };

    void logCount(const QString& caller, Tally& tally);

    SystemLog& m_log;
    QHash<QString, Tally> m_tallies;
};

} // namespace wf
