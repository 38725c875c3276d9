#pragma once

#include <map>
#include <string>

namespace wf {

// What the user filled in: texts by field label, ticks by option label. A label not here takes
// its field's default.
struct FieldValues {
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> options;

    friend bool operator==(const FieldValues&, const FieldValues&) = default;
};

} // namespace wf
