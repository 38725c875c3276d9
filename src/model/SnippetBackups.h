#pragma once

#include "model/Snippet.h"
#include "model/SnippetCodec.h"
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wf {

// Copies of the snippets file: one taken before the first save of each day
// ("snippets-YYYY-MM-DD.json") and one before each restore ("snippets-YYYY-MM-DD-HHMMSS.json").
// Ordered by the date and time in their names, the newest keepCount are kept, and never pruned
// are the copy just made and the newest restore copy not dated in the future (the undo of the
// last restore). The daily copy is taken on the writer's thread, the rest on the main thread.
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

    // Called just before each save replaces the snippets file, `now` being when the save was
    // asked for: the first of each day copies the file first. Safe on any thread.
    void beforeSave(const std::filesystem::path& snippetsFile, std::chrono::system_clock::time_point now);
    // A copy of these bytes (the list about to be replaced), so a restore can be taken back.
    std::optional<std::string> keepBeforeRestore(std::string_view bytes);

    // Newest first.
    std::vector<Backup> list() const;
    static std::variant<std::vector<Snippet>, DecodeError> read(const Backup& backup);

private:
    // Removes all but the newest m_keepCount, `justMade` and the undo of the last restore.
    void prune(const std::filesystem::path& justMade, std::chrono::system_clock::time_point now) const;

    const Clock& m_clock;
    const std::filesystem::path m_folder;
    std::atomic<std::size_t> m_keepCount;
    // One copy or prune at a time, so neither removes a copy the other is protecting.
    std::mutex m_mutex;
    // The day whose copy exists, so later saves that day cost nothing.
    std::string m_doneDay;
};

} // namespace wf
