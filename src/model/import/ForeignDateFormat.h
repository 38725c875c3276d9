#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wf {

// A date format of another program as template text with {date}, {time} and {year}, when the
// format gives exactly what those placeholders give.
class ForeignDateFormat {
public:
    // A strftime-style format ("%d %b %Y"), as espanso and AutoKey write them.
    static std::optional<std::string> fromStrftime(std::string_view format);
    // A Qt date-time pattern ("dd MMM yyyy"), as Beeftext writes them.
    static std::optional<std::string> fromQtPattern(std::string_view pattern);
};

} // namespace wf
