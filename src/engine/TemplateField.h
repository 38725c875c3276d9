#pragma once

#include <string>
#include <vector>

namespace wf {

// One thing a snippet asks before it goes in: a line, a few lines, one of a list, or whether to
// include an optional part.
struct TemplateField {
    enum class Kind { Line, Lines, Choice, Option };

    Kind kind = Kind::Line;
    std::string label;
    // The text given when the user changes nothing; for a choice its first entry, for an option
    // empty (not ticked).
    std::string defaultValue;
    std::vector<std::string> choices;

    friend bool operator==(const TemplateField&, const TemplateField&) = default;
};

} // namespace wf
