#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wf::text {

// HTML character references: "&amp;", "&#233;", "&#xE9;".
class HtmlEntity {
public:
    HtmlEntity() = delete;

    struct Reference {
        std::size_t length = 0;
        // What it stands for: U+FFFD for a number that is no character; none for a name this
        // table does not hold.
        std::optional<std::string> text;
        bool numeric = false;
    };

    // The well-formed reference that begins at `at` (an "&"), if one does.
    static std::optional<Reference> readAt(std::string_view html, std::size_t at);
    // The text with every reference this table knows replaced by what it stands for.
    static std::string decoded(std::string_view html);
};

} // namespace wf::text
