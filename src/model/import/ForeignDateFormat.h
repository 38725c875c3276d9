#pragma once

#include "model/import/ImportedContent.h"
#include "text/DateShift.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wf {

// A date format of another program as template text: {date}, {time} and {year} where the format
// gives exactly what those placeholders give, {date:…} and {time:…} with an ICU pattern otherwise.
class ForeignDateFormat {
public:
    // A strftime-style format ("%d %b %Y"), as espanso and AutoKey write them, when it needs no
    // pattern of its own.
    static std::optional<std::string> fromStrftime(std::string_view format);
    // A Qt date-time pattern ("dd MMM yyyy"), as Beeftext writes them, when it needs no pattern.
    static std::optional<std::string> fromQtPattern(std::string_view pattern);

    // Any strftime format, moved by a number of seconds; nothing when a directive or the offset
    // has no equivalent, and `reason` then says why ("has the date format …").
    static std::optional<ImportedContent> templateOfStrftime(std::string_view format,
                                                             std::int64_t offsetSeconds, std::string& reason);
    // Any Qt pattern, moved by the steps in turn.
    static std::optional<ImportedContent> templateOfQtPattern(std::string_view pattern,
                                                              std::span<const text::DateShift> shifts,
                                                              std::string& reason);

    // The most characters a placeholder's pattern may hold.
    static constexpr std::size_t kMaxPatternBytes = 200;
};

} // namespace wf
