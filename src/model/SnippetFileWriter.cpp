#include "model/SnippetFileWriter.h"

#include "model/AtomicFile.h"
#include "model/BoundedFile.h"
#include "model/SnippetCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace wf {

namespace fs = std::filesystem;

namespace {

// Bytes gathered before each write call.
constexpr std::size_t kWriteChunkBytes = std::size_t{1} << 20U;
constexpr std::size_t kRandomNameCharacters = 6;
// Own versions remembered; a reader looks for the one it found among the last few writes.
constexpr std::size_t kOwnVersionsKept = 8;
// How often a replaced version that does not decode yet is looked at again.
constexpr auto kReplacedPoll = std::chrono::milliseconds(10);
// A replaced version larger than this is kept aside unread.
constexpr std::size_t kMaxReplacedBytes = std::size_t{256} << 20U;
// How long a save waits for a file that vanished to come back, and how often it looks.
constexpr auto kMissingFileWait = std::chrono::milliseconds(250);
constexpr auto kMissingFilePoll = std::chrono::milliseconds(2);
// Exchanges tried while the file comes and goes under another program's hands.
constexpr int kPlaceAttempts = 8;

SaveError failure(const fs::path& path, int code)
{
    return SaveError{
        .path = path, .reason = std::error_code(code, std::generic_category()).message(), .code = code};
}

bool isOurTemporary(const std::string& name, const std::string& prefix)
{
    // For a file named a.json the prefix a.json.saving- has 14 characters, so only names of
    // exactly 20 characters that start with it match.
    return name.size() == prefix.size() + kRandomNameCharacters &&
           name.compare(0, prefix.size(), prefix) == 0;
}

// Waits a moment for a file that another program is replacing to appear again.
bool waitForFile(const fs::path& file)
{
    const auto deadline = std::chrono::steady_clock::now() + kMissingFileWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (AtomicFile::exists(file)) {
            return true;
        }
        std::this_thread::sleep_for(kMissingFilePoll);
    }
    return false;
}

bool unsupported(int code)
{
    return code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
}

void sweepFolder(const fs::path& file, fs::file_time_type startedAt)
{
    const std::string prefix = file.filename().string() + SnippetFileWriter::kTemporarySuffix;
    const std::string heldPrefix = file.filename().string() + SnippetFileWriter::kReplacedSuffix;
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const fs::path path = it->path();
        const std::string name = path.filename().string();
        std::error_code ignored;
        if (!(isOurTemporary(name, prefix) || isOurTemporary(name, heldPrefix)) ||
            !it->is_regular_file(ignored) || fs::last_write_time(path, ignored) >= startedAt) {
            continue;
        }
        // A running Wrenfold holds a lock on the file it is writing.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

} // namespace

// The thread starts inside the initialiser list, so m_thread must stay the last member declared:
// run() uses the mutex, the queue and the rows at once.
SnippetFileWriter::SnippetFileWriter(fs::path file, bool moveAsideFirst)
    : m_file(std::move(file)), m_moveAsideFirst(moveAsideFirst), m_thread([this] { run(); })
{
}

SnippetFileWriter::~SnippetFileWriter()
{
    // A default Command is a Stop. It joins the end of the queue, so everything posted earlier is
    // still carried out before join() returns.
    post(Command{});
    m_thread.join();
}

void SnippetFileWriter::reset(SnippetList::SharedRows rows)
{
    // The pointer must not be null: execute() drops m_rows in exchange for it, and rows() would
    // have nothing to read.
    Command command;
    command.kind = Command::Kind::Reset;
    command.rows = std::move(rows);
    post(std::move(command));
}

void SnippetFileWriter::release(SnippetList::SharedRows rows)
{
    Command command;
    command.kind = Command::Kind::Release;
    command.rows = std::move(rows);
    post(std::move(command));
}

void SnippetFileWriter::setMoveAsideFirst(bool moveAside)
{
    Command command;
    command.kind = Command::Kind::MoveAside;
    command.moveAside = moveAside;
    post(std::move(command));
}

void SnippetFileWriter::setBeforeReplace(BeforeReplace beforeReplace)
{
    Command command;
    command.kind = Command::Kind::BeforeReplace;
    command.beforeReplace = std::move(beforeReplace);
    post(std::move(command));
}

void SnippetFileWriter::apply(const StoreChange& change, const SnippetList& snippets)
{
    bool removes = false;
    bool others = false;
    for (const SnippetChange& entry : change.snippets) {
        (entry.kind == SnippetChange::Kind::Removed ? removes : others) = true;
    }
    // Positions before and after a change cannot be mixed in one pass.
    if (change.kind == StoreChange::Kind::Reset || (removes && others)) {
        // Copies the row pointers, not the snippets, so the thread gets a list that later edits in
        // the store cannot alter.
        reset(std::make_shared<const SnippetList::Rows>(snippets.rows()));
        return;
    }
    // Removals run from the last entry to the first, which relies on entries in ascending order.
    // With 2 and 5 removed, erasing 5 first leaves 2 in place; erasing 2 first would shift the
    // other row to 4.
    for (auto entry = change.snippets.rbegin(); entry != change.snippets.rend() && removes; ++entry) {
        Command command;
        command.kind = Command::Kind::Erase;
        command.index = entry->index;
        post(std::move(command));
    }
    for (const SnippetChange& entry : change.snippets) {
        if (entry.kind != SnippetChange::Kind::Removed) {
            Command command;
            command.kind =
                entry.kind == SnippetChange::Kind::Added ? Command::Kind::Insert : Command::Kind::Put;
            command.index = entry.index;
            // The index refers to the list after the change, so additions go in ascending order:
            // with new rows at 1 and 3, inserting at 1 first makes 3 the right place for the
            // second.
            command.row = snippets.row(entry.index);
            post(std::move(command));
        }
    }
}

void SnippetFileWriter::write(std::uint64_t sequence, std::chrono::system_clock::time_point now,
                              bool followsOutside, std::optional<FileIdentity> known)
{
    Command command;
    command.kind = Command::Kind::Write;
    command.sequence = sequence;
    command.now = now;
    command.followsOutside = followsOutside;
    command.known = known;
    post(std::move(command));
}

bool SnippetFileWriter::wrote(const FileIdentity& identity) const
{
    const std::lock_guard lock(m_mutex);
    return std::find(m_ownVersions.begin(), m_ownVersions.end(), identity) != m_ownVersions.end();
}

void SnippetFileWriter::sweepStaleTemporaries(fs::file_time_type startedAt)
{
    Command command;
    command.kind = Command::Kind::Sweep;
    command.startedAt = startedAt;
    post(std::move(command));
}

void SnippetFileWriter::wait()
{
    std::unique_lock lock(m_mutex);
    // Both conditions are needed: while the last command runs, the queue is already empty.
    m_idle.wait(lock, [this] { return m_commands.empty() && !m_running; });
}

std::vector<SnippetFileWriter::Result> SnippetFileWriter::takeResults()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_results, {});
}

void SnippetFileWriter::post(Command command)
{
    {
        const std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    m_wake.notify_one();
}

void SnippetFileWriter::run()
{
    for (;;) {
        Command command;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_commands.empty(); });
            command = std::move(m_commands.front());
            m_commands.pop_front();
            // Set under the same lock as the removal from the queue, so wait() cannot see an empty
            // queue before the command counts as running.
            m_running = true;
        }
        const bool stop = command.kind == Command::Kind::Stop;
        if (!stop) {
            // Runs without the mutex, so a slow write does not hold up callers that post more
            // commands.
            execute(command);
        }
        {
            const std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_idle.notify_all();
        if (stop) {
            return;
        }
    }
}

void SnippetFileWriter::execute(Command& command)
{
    switch (command.kind) {
    case Command::Kind::Reset:
        m_borrowed = std::move(command.rows);
        m_rows.reset();
        break;
    case Command::Kind::Put:
        if (command.index < rows().size()) {
            ownRows()[command.index] = std::move(command.row);
        }
        break;
    case Command::Kind::Insert:
        if (command.index <= rows().size()) {
            SnippetList::Rows& own = ownRows();
            own.insert(own.begin() + static_cast<std::ptrdiff_t>(command.index), std::move(command.row));
        }
        break;
    case Command::Kind::Erase:
        if (command.index < rows().size()) {
            SnippetList::Rows& own = ownRows();
            own.erase(own.begin() + static_cast<std::ptrdiff_t>(command.index));
        }
        break;
    case Command::Kind::Release:
        command.rows.reset();
        break;
    case Command::Kind::Write: {
        Result result = writeFile(command);
        const bool landed = !result.error;
        {
            const std::lock_guard lock(m_mutex);
            m_results.push_back(std::move(result));
        }
        // Published first: a reader finding our version on disk should find its result too, or it
        // would merge an edit made on top of it against the version before.
        if (landed) {
            AtomicFile::syncFolder(AtomicFile::linkTarget(m_file).parent_path());
        }
        break;
    }
    case Command::Kind::Sweep:
        sweepFolder(m_file, command.startedAt);
        if (const fs::path target = AtomicFile::linkTarget(m_file); target != m_file) {
            sweepFolder(target, command.startedAt);
        }
        break;
    case Command::Kind::MoveAside:
        m_moveAsideFirst = command.moveAside;
        break;
    case Command::Kind::BeforeReplace:
        m_beforeReplace = std::move(command.beforeReplace);
        break;
    case Command::Kind::Stop:
        break;
    }
}

bool SnippetFileWriter::writeElements(int fd) const
{
    const SnippetList::Rows& written = rows();
    if (written.empty()) {
        return AtomicFile::writeAll(fd, SnippetCodec::kEmptyList);
    }
    std::string buffer;
    // Twice the chunk size leaves room for an element of nearly 1 MiB added to a buffer just short
    // of the 1 MiB limit, without growing it.
    buffer.reserve(kWriteChunkBytes * 2);
    buffer.append(SnippetCodec::kListStart);
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i > 0) {
            buffer.append(SnippetCodec::kSeparator);
        }
        SnippetCodec::appendElement(buffer, *written[i]);
        if (buffer.size() >= kWriteChunkBytes) {
            if (!AtomicFile::writeAll(fd, buffer)) {
                return false;
            }
            buffer.clear();
        }
    }
    buffer.append(SnippetCodec::kListEnd);
    return AtomicFile::writeAll(fd, buffer);
}

SnippetList::Rows& SnippetFileWriter::ownRows()
{
    // Borrowed rows are const and may have other holders, so the first change copies the pointers.
    // After a successful write the result shares m_rows, and the next change copies again if that
    // result is still held.
    if (m_borrowed) {
        m_rows = std::make_shared<SnippetList::Rows>(*m_borrowed);
        m_borrowed.reset();
    } else if (m_rows.use_count() > 1) {
        // Only this thread hands out shares, so a count of one cannot grow meanwhile.
        m_rows = std::make_shared<SnippetList::Rows>(*m_rows);
    }
    return *m_rows;
}

// A temporary file next to the target, written, flushed and renamed over it: a crash leaves
// the old file or the new one, never part of one.
SnippetFileWriter::Result SnippetFileWriter::writeFile(const Command& command)
{
    const auto now = command.now;
    Result result{.sequence = command.sequence,
                  .error = std::nullopt,
                  .movedAside = std::nullopt,
                  .rows = {},
                  .written = {},
                  .replaced = std::nullopt};
    if (m_beforeReplace) {
        m_beforeReplace(m_file, now);
    }
    if (m_moveAsideFirst) {
        // The user's unreadable file is kept under another name; if that fails it stays where
        // it is and nothing is written.
        if (AtomicFile::exists(m_file)) {
            const fs::path aside = AtomicFile::asideName(m_file, now);
            if (::rename(m_file.c_str(), aside.c_str()) != 0) {
                result.error = failure(m_file, errno);
                return result;
            }
            AtomicFile::syncFolder(m_file.parent_path());
            result.movedAside = aside;
        }
        m_moveAsideFirst = false;
    }

    const fs::path target = AtomicFile::linkTarget(m_file);
    std::error_code ignored;
    fs::create_directories(target.parent_path(), ignored);
    std::string temporary = target.string() + kTemporarySuffix + std::string(kRandomNameCharacters, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        result.error = failure(target, errno);
        return result;
    }
    // Marks the file as being written, so another instance's sweep leaves it alone.
    ::flock(fd, LOCK_EX);
    int code = 0;
    struct stat previous {};
    std::optional<fs::path> held;
    std::optional<std::pair<FileIdentity, std::string>> seenBefore;
    if (!writeElements(fd)) {
        code = errno;
    } else if (::stat(target.c_str(), &previous) == 0 && ::fchmod(fd, previous.st_mode & 07777) != 0) {
        code = errno;
    } else if (::fsync(fd) != 0) {
        code = errno;
    } else {
        // Taken from the file we wrote, not the name: by the time this write is collected an
        // outside edit may stand there already, and it must not count as read.
        result.written = FileIdentity::ofOpen(fd);
        if (result.written) {
            const std::lock_guard lock(m_mutex);
            m_ownVersions.push_back(*result.written);
            if (m_ownVersions.size() > kOwnVersionsKept) {
                m_ownVersions.pop_front();
            }
        }
        // Put in place while still locked, so no sweep can take the file first.
        code = putInPlace(temporary, target, command.known.has_value() || m_lastWritten.has_value(), held,
                          seenBefore);
    }
    if (code != 0) {
        ::unlink(temporary.c_str());
        ::close(fd);
        result.error = failure(target, code);
        return result;
    }
    ::close(fd);
    m_lastWritten = result.written;
    if (held && command.followsOutside) {
        result.replaced = takeReplaced(*held, command.known, target, now);
    } else if (held) {
        ::unlink(held->c_str());
    } else if (seenBefore && command.followsOutside && !expected(seenBefore->first, command.known)) {
        auto decoded = SnippetCodec::decodeList(seenBefore->second);
        if (auto* snippets = std::get_if<std::vector<Snippet>>(&decoded)) {
            result.replaced = ReplacedVersion{
                .identity = seenBefore->first, .snippets = std::move(*snippets), .keptAs = {}};
        }
    }
    result.rows = m_borrowed ? m_borrowed : m_rows;
    return result;
}

int SnippetFileWriter::putInPlace(const std::string& temporary, const fs::path& target, bool expectFile,
                                  std::optional<fs::path>& held,
                                  std::optional<std::pair<FileIdentity, std::string>>& seenBefore)
{
    // An exchange leaves exactly the version it replaced under the temporary's name, however
    // late another program's write landed.
    for (int attempt = 0; attempt < kPlaceAttempts; ++attempt) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            held = fs::path(temporary);
            return 0;
        }
        if (errno != ENOENT) {
            break;
        }
        // A file that was there and is gone is most likely an editor's backup step, with the new
        // file on its way: ours goes in after it, or that one would be written over ours unseen.
        if (expectFile && attempt == 0 && waitForFile(target)) {
            continue;
        }
        // Nothing there (gone for good, or the first save): put ours there unless a file
        // appeared meanwhile, which the next exchange takes.
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return 0;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    if (!unsupported(errno)) {
        return errno;
    }
    // Some file systems (FUSE and sync mounts among them) cannot exchange: a hard link keeps the
    // version about to be replaced readable; where links fail too, only a look just before the
    // rename is left, and a version landing in between goes unseen.
    const std::string link =
        target.string() + kReplacedSuffix + temporary.substr(temporary.size() - kRandomNameCharacters);
    if (::link(target.c_str(), link.c_str()) == 0) {
        held = fs::path(link);
    } else if (const auto identity = FileIdentity::of(target)) {
        auto bytes = BoundedFile::read(target, kMaxReplacedBytes);
        if (auto* text = std::get_if<std::string>(&bytes)) {
            seenBefore.emplace(*identity, std::move(*text));
        }
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        if (held) {
            ::unlink(held->c_str());
            held.reset();
        }
        return code;
    }
    return 0;
}

bool SnippetFileWriter::expected(const FileIdentity& identity, const std::optional<FileIdentity>& known) const
{
    return identity == known || wrote(identity);
}

std::optional<ReplacedVersion> SnippetFileWriter::takeReplaced(const fs::path& held,
                                                               const std::optional<FileIdentity>& known,
                                                               const fs::path& target,
                                                               std::chrono::system_clock::time_point now)
{
    auto identity = FileIdentity::of(held);
    if (!identity || expected(*identity, known)) {
        ::unlink(held.c_str());
        return std::nullopt;
    }
    // The program that wrote it may still be writing it in place (truncate, then write): it is
    // read again each time it changes, until it decodes or has been quiet for long.
    auto quietSince = std::chrono::steady_clock::now();
    for (;;) {
        auto bytes = BoundedFile::read(held, kMaxReplacedBytes);
        if (auto* text = std::get_if<std::string>(&bytes)) {
            auto decoded = SnippetCodec::decodeList(*text);
            if (auto* snippets = std::get_if<std::vector<Snippet>>(&decoded)) {
                const auto settled = FileIdentity::of(held);
                if (settled == identity) {
                    ::unlink(held.c_str());
                    return ReplacedVersion{
                        .identity = *identity, .snippets = std::move(*snippets), .keptAs = {}};
                }
            }
        }
        for (;;) {
            std::this_thread::sleep_for(kReplacedPoll);
            const auto current = FileIdentity::of(held);
            if (current != identity) {
                identity = current;
                quietSince = std::chrono::steady_clock::now();
                break;
            }
            if (std::chrono::steady_clock::now() - quietSince >=
                std::chrono::duration<double>(kReplacedQuietSeconds)) {
                const fs::path aside = AtomicFile::asideName(target, now);
                const bool moved = ::rename(held.c_str(), aside.c_str()) == 0;
                return ReplacedVersion{
                    .identity = *identity, .snippets = std::nullopt, .keptAs = moved ? aside : held};
            }
        }
        if (!identity) {
            return std::nullopt;
        }
    }
}

} // namespace wf
