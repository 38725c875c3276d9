#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportedList.h"

#include <filesystem>
#include <string_view>
#include <variant>

namespace wf {

// Tells by content which program a chosen file belongs to (Wrenfold, espanso, Beeftext,
// AutoKey) and reads it with that program's rules.
class SnippetImporter {
public:
    static constexpr std::string_view kOwnFormat = "Wrenfold";

    // The bytes of the chosen file; an AutoKey file stands for the whole folder it is in.
    static std::variant<ImportedList, DecodeError> decode(const std::filesystem::path& file,
                                                          std::string_view bytes);
};

} // namespace wf
