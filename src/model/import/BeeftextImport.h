#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportProgress.h"
#include "model/import/ImportedList.h"

#include <string_view>
#include <variant>

namespace wf {

// A Beeftext combo file (JSON): each combo's keyword and snippet, with the clipboard, cursor,
// input, other-combo and date variables as placeholders; the other variables and rich text are
// skipped.
class BeeftextImport {
public:
    static constexpr std::string_view kFormat = "Beeftext";

    // Reads one combo at a time; reports how far it has come to `progress` and stops once it is
    // cancelled.
    static std::variant<ImportedList, DecodeError> read(std::string_view json,
                                                        ImportProgress* progress = nullptr);
};

} // namespace wf
