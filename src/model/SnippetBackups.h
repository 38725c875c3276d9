#pragma once

#include "model/Snippet.h"
#include "model/SnippetCodec.h"
#include "platform/Clock.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wf {

// Copies of the snippets file: one taken before the first save of each day
// ("snippets-YYYY-MM-DD.json") and one before each restore ("snippets-YYYY-MM-DD-HHMMSS.json");
// only the newest keepCount are kept.
class SnippetBackups {
public:
    struct Backup {
        std::filesystem::path file;
        // "YYYY-MM-DD", the local day the copy was taken.
        std::string date;
        // "HH:MM:SS" for a copy taken before a restore; empty for a daily one.
        std::string time;
        // How many snippets it holds, or why it cannot be read.
        std::variant<std::size_t, DecodeError> snippetCount;
    };

    SnippetBackups(const Clock& clock, std::filesystem::path folder, std::size_t keepCount);

    const std::filesystem::path& folder() const { return m_folder; }
    void setKeepCount(std::size_t keepCount) { m_keepCount = keepCount; }

    // Called before every save of the snippets file: the first of each day copies it first.
    void beforeSave(const std::filesystem::path& snippetsFile);
    // A copy of these bytes (the list about to be replaced), so a restore can be taken back.
    std::optional<std::string> keepBeforeRestore(std::string_view bytes);

    // Newest first.
    std::vector<Backup> list() const;
    static std::variant<std::vector<Snippet>, DecodeError> read(const Backup& backup);

private:
    std::string today() const;
    void prune() const;

    const Clock& m_clock;
    std::filesystem::path m_folder;
    std::size_t m_keepCount;
    // The day whose copy exists, so later saves that day cost nothing.
    std::string m_doneDay;
};

} // namespace wf
