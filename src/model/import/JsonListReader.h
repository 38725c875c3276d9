#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportProgress.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wf {

// Reads the list under one top-level member of a JSON object an element at a time, so a large
// file is never built in memory whole; other members are passed over. Every fault of the text
// (syntax, a number out of range, nesting) comes back as a reason, never as an exception.
class JsonListReader {
public:
    static constexpr int kMaxNestingLevels = SnippetCodec::kMaxNestingLevels;

    // Given each element with its index from 0; a problem it gives ends the reading with it.
    using ElementReader = std::function<std::optional<std::string>(const nlohmann::json&, std::size_t)>;

    // The first of `names` that the top-level object has as it is read, empty when the text is
    // no object or has none of them, or the fault met before one was found.
    static std::variant<std::string, DecodeError> firstMember(std::string_view json,
                                                              std::initializer_list<std::string_view> names);
    // Hands over each element of the list under `member`; `absent` is the reason given when the
    // text is no object or lacks the member.
    static std::optional<DecodeError> read(std::string_view json, std::string_view member,
                                           std::string_view absent, const ElementReader& element,
                                           ImportProgress* progress = nullptr);
};

} // namespace wf
