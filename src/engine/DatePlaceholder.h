#pragma once

#include "text/DateShift.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// A placeholder for a moment: "{date}", "{time}", "{year}", and with an offset or a pattern of the
// user's, "{date+7d}", "{time+90m}", "{date-1w:EEEE d MMMM}". Offsets in minutes (m), hours (h),
// days (d), weeks (w), months (M) and years (y), one after another; the pattern is ICU's.
class DatePlaceholder {
public:
    // The placeholder that begins at text[at], if a well-formed one does; anything else stays text.
    static std::optional<DatePlaceholder> readAt(std::string_view text, std::size_t at);

    std::size_t length() const { return m_length; }
    std::string render(std::chrono::system_clock::time_point now) const;

    static constexpr std::size_t kMaxPatternBytes = 200;
    static constexpr std::size_t kMaxShifts = 8;

private:
    DatePlaceholder(std::string pattern, std::vector<text::DateShift> shifts, std::size_t length);

    std::string m_pattern;
    std::vector<text::DateShift> m_shifts;
    std::size_t m_length;
};

} // namespace wf
