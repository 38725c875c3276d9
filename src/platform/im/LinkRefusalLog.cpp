/*
 * Decides for a refused call whether its line is written or only counted, from a tally kept per
 * caller until that caller leaves.
 */
#include "platform/im/LinkRefusalLog.h"

namespace wf {

bool LinkRefusalLog::refused(const QString& caller, const std::string& line)
{
    const bool first = !m_tallies.contains(caller);
    Tally& tally = m_tallies[caller];
    if (tally.logged < kLinesPerCaller) {
        ++tally.logged;
        // With the limit of 5, refusals one to four are logged plain, the fifth carries the note,
        // and the sixth is the first one counted.
        m_log.write(
            line + (tally.logged == kLinesPerCaller ? " (further refusals of this caller are counted)" : ""));
        tally.countLogged = std::chrono::steady_clock::now();
        return first;
    }
    ++tally.unlogged;
    // No timer runs: a due count is written when another refusal arrives, or in callerGone.
    if (std::chrono::steady_clock::now() - tally.countLogged >= kCountIntervalSeconds) {
        logCount(caller, tally);
    }
    return first;
}

void LinkRefusalLog::callerGone(const QString& caller)
{
    const auto found = m_tallies.find(caller);
    if (found == m_tallies.end()) {
        return;
    }
    logCount(caller, *found);
    m_tallies.erase(found);
}

void LinkRefusalLog::logCount(const QString& caller, Tally& tally)
{
    if (tally.unlogged > 0) {
        m_log.write("Wrenfold dropped " + std::to_string(tally.unlogged) + " more link calls from " +
                    caller.toStdString());
    }
    tally.unlogged = 0;
    tally.countLogged = std::chrono::steady_clock::now();
}

} // namespace wf
