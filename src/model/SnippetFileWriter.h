#pragma once

#include "model/FileIdentity.h"
#include "model/ReplacedVersion.h"
#include "model/SaveError.h"
#include "model/SnippetList.h"
#include "model/StoreChange.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wf {

// Writes the snippets file on a thread of its own, one write at a time and in order. It keeps
// its own rows of the list, sharing the store's immutable snippets and brought up to date by each
// change, so handing over a change costs the main thread only the changed snippets and a write
// encodes on the thread without copying any text.
class SnippetFileWriter {
public:
    // What one write came to.
    struct Result {
        // The change sequence number the write was asked for.
        std::uint64_t sequence = 0;
        std::optional<SaveError> error;
        // Where an undecodable file was moved before this write replaced it.
        std::optional<std::filesystem::path> movedAside;
        // What a write that succeeded put in the file, and that file's identity.
        SnippetList::SharedRows rows;
        std::optional<FileIdentity> written;
        // The version the write replaced, when it was neither the one named as known nor ours.
        std::optional<ReplacedVersion> replaced;
    };

    // Runs on the thread just before a write replaces the file, with the time the write was
    // asked for: work on the file as it was (the day's copy) that no key should wait for.
    using BeforeReplace =
        std::function<void(const std::filesystem::path& file, std::chrono::system_clock::time_point now)>;

    // A temporary file is named after the file, then this, then six random characters.
    static constexpr const char* kTemporarySuffix = ".saving-";
    // Where the file system cannot exchange two names at once, a hard link holds the file about to
    // be replaced under this name (then the temporary's six characters) until it has been read.
    static constexpr const char* kReplacedSuffix = ".replaced-";
    // A replaced version that does not decode may still be being written by its program: it is
    // read again as it changes, and kept aside once it has been quiet this long.
    static constexpr double kReplacedQuietSeconds = 1.0;

    // `moveAsideFirst`: the file there is the user's undecodable one, to be kept under another
    // name before the first write replaces it.
    SnippetFileWriter(std::filesystem::path file, bool moveAsideFirst);
    // Finishes every write handed over, then stops the thread.
    ~SnippetFileWriter();
    SnippetFileWriter(const SnippetFileWriter&) = delete;
    SnippetFileWriter& operator=(const SnippetFileWriter&) = delete;

    // The whole list, as after a reset; shared with the caller until the first change.
    void reset(SnippetList::SharedRows rows);
    // One change, with `snippets` the list after it.
    void apply(const StoreChange& change, const SnippetList& snippets);
    // Lets go of rows on the thread, where freeing a large list keeps no key waiting.
    void release(SnippetList::SharedRows rows);
    // Whether the file there must be kept under another name before the next write replaces it.
    void setMoveAsideFirst(bool moveAside);
    // Takes effect from the next write handed over.
    void setBeforeReplace(BeforeReplace beforeReplace);
    // Writes the list as handed over so far; `now` names a moved-aside file. A caller that
    // follows outside edits names the version it last read or wrote as `known`: any other version
    // the write replaces (but ours) comes back in the result.
    void write(std::uint64_t sequence, std::chrono::system_clock::time_point now, bool followsOutside = false,
               std::optional<FileIdentity> known = std::nullopt);
    // Whether this identity is one of the versions this writer put in place lately; any thread.
    bool wrote(const FileIdentity& identity) const;
    // Removes our temporary files left by a process that ended in the middle of a write.
    void sweepStaleTemporaries(std::filesystem::file_time_type startedAt);
    // Blocks until everything handed over has been done.
    void wait();
    // The results of the writes finished since the last call, in order.
    std::vector<Result> takeResults();

private:
    struct Command {
        enum class Kind { Reset, Put, Insert, Erase, Release, Write, Sweep, MoveAside, BeforeReplace, Stop };
        Kind kind = Kind::Stop;
        std::size_t index = 0;
        SnippetList::Row row;
        SnippetList::SharedRows rows;
        std::uint64_t sequence = 0;
        std::chrono::system_clock::time_point now;
        std::filesystem::file_time_type startedAt;
        bool moveAside = false;
        BeforeReplace beforeReplace;
        bool followsOutside = false;
        std::optional<FileIdentity> known;
    };

    void post(Command command);
    void run();
    void execute(Command& command);
    Result writeFile(const Command& command);
    // Puts the temporary file in the target's place. `held` names where the version it replaced
    // can still be read; `seenBefore` holds that version's identity and bytes where only a look
    // just before the rename could be had. `expectFile`: a file stood there when we last looked,
    // so a missing one is most likely on its way back.
    int putInPlace(const std::string& temporary, const std::filesystem::path& target, bool expectFile,
                   std::optional<std::filesystem::path>& held,
                   std::optional<std::pair<FileIdentity, std::string>>& seenBefore);
    bool expected(const FileIdentity& identity, const std::optional<FileIdentity>& known) const;
    // The version held at `held`, when it is not one we know; the held name is gone afterwards.
    std::optional<ReplacedVersion> takeReplaced(const std::filesystem::path& held,
                                                const std::optional<FileIdentity>& known,
                                                const std::filesystem::path& target,
                                                std::chrono::system_clock::time_point now);
    bool writeElements(int fd) const;
    const SnippetList::Rows& rows() const { return m_borrowed ? *m_borrowed : *m_rows; }
    // The rows to change in place, copied first while someone else still holds them.
    SnippetList::Rows& ownRows();

    const std::filesystem::path m_file;
    // Only the thread touches these four. The rows of the last reset, until a change copies
    // them into m_rows; one of the two is always null.
    SnippetList::SharedRows m_borrowed;
    std::shared_ptr<SnippetList::Rows> m_rows = std::make_shared<SnippetList::Rows>();
    bool m_moveAsideFirst;
    BeforeReplace m_beforeReplace;
    // The identity of the file the last write put in place (thread only).
    std::optional<FileIdentity> m_lastWritten;

    mutable std::mutex m_mutex;
    // The versions written lately, registered before each rename so no reader takes one for an
    // outside edit.
    std::deque<FileIdentity> m_ownVersions;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Command> m_commands;
    bool m_running = false;
    std::vector<Result> m_results;
    std::thread m_thread;
};

} // namespace wf
