#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportProgress.h"
#include "model/import/ImportedList.h"

#include <optional>
#include <string_view>
#include <variant>

namespace wf {

// An espanso match file (YAML): replacements become snippets, with forms and choice variables as
// fields to fill in, the date, echo and clipboard variables and the cursor mark as placeholders;
// commands, regular expressions and the rest are skipped.
class EspansoImport {
public:
    static constexpr std::string_view kFormat = "espanso";

    // Reports how far it has come to `progress` and stops once it is cancelled.
    static std::variant<ImportedList, DecodeError> read(std::string_view text,
                                                        ImportProgress* progress = nullptr);
    // The same, but nothing when the text is not YAML whose top level has a "matches" member.
    static std::optional<std::variant<ImportedList, DecodeError>>
    readIfMatchFile(std::string_view text, ImportProgress* progress = nullptr);
};

} // namespace wf
