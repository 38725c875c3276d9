#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace wf {

// The key events this program faked, oldest first, so their echoes in the raw event stream can
// be told from everybody else's: the server stamps the echo with the serial of the very request
// that faked it.
class InjectionLog {
public:
    static constexpr std::size_t kMaxEntries = 1024;

    void record(unsigned long serial, std::uint32_t keycode, bool press, std::int64_t sourceUserData);
    // The marker of the entry the event echoes; that entry and all older ones (whose echoes
    // were lost) leave the log. None for an event this program did not fake.
    std::optional<std::int64_t> take(unsigned long serial, std::uint32_t keycode, bool press);
    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        unsigned long serial;
        std::uint32_t keycode;
        bool press;
        std::int64_t sourceUserData;
    };
    std::deque<Entry> m_entries;
};

} // namespace wf
