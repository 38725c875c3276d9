#pragma once

#include "model/Snippet.h"
#include "model/StoreChange.h"
#include "model/StoreChangeSignal.h"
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

    // Loads <applicationSupportFolder>/Wrenfold/snippets.json, or the samples.
    static std::shared_ptr<SnippetStore>
    create(MainQueue& mainQueue, const Clock& clock,
           std::optional<std::filesystem::path> applicationSupportFolder);

    const std::vector<Snippet>& snippets() const { return m_snippets; }
    // Replaces the whole list (a Reset notice); later duplicate ids get fresh ones.
    void setSnippets(std::vector<Snippet> snippets);
    // Writes one edited element back over the element with its id (an Updated notice).
    void replaceSnippet(const Snippet& edited);

    const std::filesystem::path& fileURL() const { return m_fileURL; }

    // The sum of every use count, kept up to date on each change.
    std::int64_t totalExpansions() const;
    // The sum of use count x characters saved per use, kept up to date on each change.
    std::int64_t keystrokesSaved() const;

    // Counts one use of the snippet with the id (an Updated notice of the use count only).
    void recordUse(const Uuid& id);
    // Appends an empty snippet with the first free ".new<n>" abbreviation (an Added notice).
    Snippet addNew();
    // Removes the snippet with the id; an unknown id gives an empty Edit notice.
    void remove(const Uuid& id);
    // The enabled abbreviations that begin the snippet's or that it begins.
    std::vector<std::string> conflicts(const Snippet& snippet) const;
    // Updates by abbreviation or appends with fresh ids: one Batch notice for the whole list.
    void merge(const std::vector<Snippet>& incoming);
    // The bytes of the snippets file.
    std::variant<std::string, StoreError> exportData() const;
    // Writes a change still waiting for its delayed save at once; the program calls it as it ends.
    void saveNow();

    // Raised after every change, for listeners that only need to know that something changed.
    ChangeSignal& snippetsChanged() { return m_snippetsChanged; }
    // Raised after every change with what changed, before snippetsChanged().
    StoreChangeSignal& changes() { return m_changes; }
    // Where an undecodable snippets file was moved before being replaced, once that happened.
    const std::optional<std::filesystem::path>& movedAsidePath() const { return m_movedAsidePath; }
    ChangeSignal& fileMovedAside() { return m_fileMovedAside; }

private:
    __extension__ typedef __int128 WideSum;

    SnippetStore(MainQueue& mainQueue, const Clock& clock);
    void load(std::optional<std::filesystem::path> applicationSupportFolder);
    // The list changed: statistics follow, observers are told and, once loaded, a save is scheduled.
    void changed(const StoreChange& change);
    void scheduleSave();
    void write();
    std::optional<std::size_t> indexOf(const Uuid& id) const;
    // Every later snippet with an id already seen gets a fresh one.
    static void giveDuplicatesFreshIds(std::vector<Snippet>& snippets);
    void addToStatistics(const Snippet& snippet, int sign);
    void recountStatistics();

    MainQueue& m_mainQueue;
    const Clock& m_clock;
    std::vector<Snippet> m_snippets;
    std::filesystem::path m_fileURL;
    bool m_loaded = false;
    bool m_fileUndecodable = false;
    // The list holds changes the file does not have yet.
    bool m_unsaved = false;
    // Exact sums, so they can follow every change and still equal a recount; read saturated.
    WideSum m_totalExpansions = 0;
    WideSum m_keystrokesSaved = 0;
    std::shared_ptr<WorkItem> m_saveWork;
    std::optional<std::filesystem::path> m_movedAsidePath;
    ChangeSignal m_snippetsChanged;
    StoreChangeSignal m_changes;
    ChangeSignal m_fileMovedAside;
};

} // namespace wf
