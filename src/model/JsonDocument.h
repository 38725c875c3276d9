#pragma once

#include "model/SnippetCodec.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

namespace wf {

// A JSON text read whole into a document, every fault a value with its reason and place: bad
// syntax, text that is not UTF-8, a number beyond a double's range, nesting deeper than allowed.
class JsonDocument {
public:
    // `what` names the text in the reasons, as in "the settings file".
    static std::variant<nlohmann::json, DecodeError> parse(std::string_view json, std::string_view what,
                                                           int maxNestingLevels);
};

} // namespace wf
