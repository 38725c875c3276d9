/*
 * Queues faked key events in the order recorded and matches echoes against them by serial, keycode
 * and direction together.
 */
#include "platform/x11/InjectionLog.h"

#include <algorithm>

namespace wf {

void InjectionLog::record(unsigned long serial, std::uint32_t keycode, bool press,
                          std::int64_t sourceUserData)
{
    // At the limit the oldest entry makes room, so echoes that never arrive cannot grow the log
    // without bound.
    if (m_entries.size() == kMaxEntries) {
        m_entries.pop_front();
    }
    m_entries.push_back(Entry{serial, keycode, press, sourceUserData});
}

std::optional<std::int64_t> InjectionLog::take(unsigned long serial, std::uint32_t keycode, bool press)
{
    const auto match = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& entry) {
        return entry.serial == serial && entry.keycode == keycode && entry.press == press;
    });
    if (match == m_entries.end()) {
        return std::nullopt;
    }
    const std::int64_t marker = match->sourceUserData;
    // Erases through the match itself: taking the third of five entries leaves two.
    m_entries.erase(m_entries.begin(), std::next(match));
    return marker;
}

} // namespace wf
