#pragma once

#include "model/Snippet.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wf {

// A failure the user must see: its description says what went wrong and where.
struct StoreError {
    std::string description;
};

// Owns the one list of snippets, loads it at creation and writes it 0.4 s after each change.
class SnippetStore : public std::enable_shared_from_this<SnippetStore> {
public:
    static constexpr double kSaveDelaySeconds = 0.4;

    // Loads <dataFolder>/Wrenfold/snippets.json, or the samples.
    static std::shared_ptr<SnippetStore> create(MainQueue& mainQueue, const Clock& clock,
                                                std::optional<std::filesystem::path> dataFolder);

    const std::vector<Snippet>& snippets() const { return m_snippets; }
    // Assigns the whole list: observers are told and, once loaded, a save is scheduled.
    void setSnippets(std::vector<Snippet> snippets);
    // Writes one edited element back over the first element with its id.
    void replaceSnippet(const Snippet& edited);

    const std::filesystem::path& filePath() const { return m_filePath; }

    std::int64_t totalExpansions() const;
    std::int64_t keystrokesSaved() const;

    void recordUse(const Uuid& id);
    Snippet addNew();
    void remove(const Uuid& id);
    std::vector<std::string> conflicts(const Snippet& snippet) const;
    void merge(const std::vector<Snippet>& incoming);
    std::variant<std::string, StoreError> exportData() const;
    // Writes a change still waiting for its delayed save at once; the program calls it as it ends.
    void saveNow();

    // Raised on every assignment of the list.
    ChangeSignal& snippetsChanged() { return m_snippetsChanged; }
    // Where an undecodable snippets file was moved before being replaced, once that happened.
    const std::optional<std::filesystem::path>& movedAsidePath() const { return m_movedAsidePath; }
    ChangeSignal& fileMovedAside() { return m_fileMovedAside; }

private:
    SnippetStore(MainQueue& mainQueue, const Clock& clock);
    void load(std::optional<std::filesystem::path> dataFolder);
    // The list was assigned: observers are told and, once loaded, a save is scheduled.
    void assign();
    void scheduleSave();
    void write();
    std::optional<std::size_t> firstWithId(const Uuid& id) const;

    MainQueue& m_mainQueue;
    const Clock& m_clock;
    std::vector<Snippet> m_snippets;
    std::filesystem::path m_filePath;
    bool m_loaded = false;
    bool m_fileUndecodable = false;
    // The list holds changes the file does not have yet.
    bool m_unsaved = false;
    // Counts assignments, so a merge notices when an observer changed the list under it.
    std::uint64_t m_generation = 0;
    std::shared_ptr<WorkItem> m_saveWork;
    std::optional<std::filesystem::path> m_movedAsidePath;
    ChangeSignal m_snippetsChanged;
    ChangeSignal m_fileMovedAside;
};

} // namespace wf
