#pragma once

#include "model/SnippetCodec.h"
#include "model/import/ImportProgress.h"
#include "model/import/ImportedList.h"

#include <cstddef>
#include <filesystem>
#include <variant>

namespace wf {

// An AutoKey folder: each phrase is "<name>.txt" with its settings in ".<name>.json"; its
// abbreviations and text become snippets, with <cursor> and <date> macros as placeholders.
class AutoKeyImport {
public:
    static constexpr std::string_view kFormat = "AutoKey";
    // A phrase's settings are a few hundred bytes; a larger file is no AutoKey settings file and
    // is not built in memory as one.
    static constexpr std::size_t kMaxSettingsBytes = std::size_t{1} << 20U;

    // Whether the file is the settings of an AutoKey phrase, folder or script.
    static bool recognizes(const std::filesystem::path& file, std::string_view bytes);
    // Every phrase in the folder and the folders below it; the files together are held to the
    // size limit of a single import. Stops once `progress` is cancelled.
    static std::variant<ImportedList, DecodeError> readFolder(const std::filesystem::path& folder,
                                                              ImportProgress* progress = nullptr);
};

} // namespace wf
