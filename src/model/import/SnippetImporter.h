#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportProgress.h"
#include "model/import/ImportedList.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <variant>

namespace wf {

// Tells by content which program a chosen file belongs to (Wrenfold, espanso, Beeftext,
// AutoKey) and reads it with that program's rules.
class SnippetImporter {
public:
    static constexpr std::string_view kOwnFormat = "Wrenfold";

    // The bytes of the chosen file; an AutoKey file stands for the whole folder it is in. Any
    // fault, the lack of memory included, is a reason given back, never an exception. Reports
    // how far it has come to `progress` and stops soon once it is cancelled. `readableBytes`
    // as for SnippetCodec::decodeList, when the bytes are so padded.
    static std::variant<ImportedList, DecodeError> decode(const std::filesystem::path& file,
                                                          std::string_view bytes,
                                                          ImportProgress* progress = nullptr,
                                                          std::size_t readableBytes = 0);
};

} // namespace wf
