#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportedList.h"

#include <string_view>
#include <variant>

namespace wf {

// An espanso match file (YAML): plain replacements, the date and clipboard variables and the
// cursor mark become snippets; forms, commands, regular expressions and the rest are skipped.
class EspansoImport {
public:
    static constexpr std::string_view kFormat = "espanso";

    // Whether the text is YAML whose top level is a mapping with a "matches" member.
    static bool recognizes(std::string_view text);
    static std::variant<ImportedList, DecodeError> read(std::string_view text);
};

} // namespace wf
