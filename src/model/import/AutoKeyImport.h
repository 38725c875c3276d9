#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportedList.h"

#include <filesystem>
#include <variant>

namespace wf {

// An AutoKey folder: each phrase is "<name>.txt" with its settings in ".<name>.json"; its
// abbreviations and text become snippets, with <cursor> and matching <date> macros as placeholders.
class AutoKeyImport {
public:
    static constexpr std::string_view kFormat = "AutoKey";

    // Whether the file is the settings of an AutoKey phrase, folder or script.
    static bool recognizes(const std::filesystem::path& file, std::string_view bytes);
    // Every phrase in the folder and the folders below it.
    static std::variant<ImportedList, DecodeError> readFolder(const std::filesystem::path& folder);
};

} // namespace wf
