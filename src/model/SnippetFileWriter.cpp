#include "model/SnippetFileWriter.h"

#include "model/AtomicFile.h"
#include "model/SnippetCodec.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace wf {

namespace fs = std::filesystem;

namespace {

// Bytes gathered before each write call.
constexpr std::size_t kWriteChunkBytes = std::size_t{1} << 20U;
constexpr std::size_t kRandomNameCharacters = 6;

SaveError failure(const fs::path& path, int code)
{
    return SaveError{
        .path = path, .reason = std::error_code(code, std::generic_category()).message(), .code = code};
}

bool isOurTemporary(const std::string& name, const std::string& prefix)
{
    return name.size() == prefix.size() + kRandomNameCharacters &&
           name.compare(0, prefix.size(), prefix) == 0;
}

void sweepFolder(const fs::path& file, fs::file_time_type startedAt)
{
    const std::string prefix = file.filename().string() + SnippetFileWriter::kTemporarySuffix;
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        const fs::path path = it->path();
        std::error_code ignored;
        if (!isOurTemporary(path.filename().string(), prefix) || !it->is_regular_file(ignored) ||
            fs::last_write_time(path, ignored) >= startedAt) {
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

SnippetFileWriter::SnippetFileWriter(fs::path file, bool moveAsideFirst)
    : m_file(std::move(file)), m_moveAsideFirst(moveAsideFirst), m_thread([this] { run(); })
{
}

SnippetFileWriter::~SnippetFileWriter()
{
    post(Command{});
    m_thread.join();
}

void SnippetFileWriter::reset(SnippetList::SharedRows rows)
{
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
        reset(std::make_shared<const SnippetList::Rows>(snippets.rows()));
        return;
    }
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
            command.row = snippets.row(entry.index);
            post(std::move(command));
        }
    }
}

void SnippetFileWriter::write(std::uint64_t sequence, std::chrono::system_clock::time_point now)
{
    Command command;
    command.kind = Command::Kind::Write;
    command.sequence = sequence;
    command.now = now;
    post(std::move(command));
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
            m_running = true;
        }
        const bool stop = command.kind == Command::Kind::Stop;
        if (!stop) {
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
        Result result = writeFile(command.sequence, command.now);
        const std::lock_guard lock(m_mutex);
        m_results.push_back(std::move(result));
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
SnippetFileWriter::Result SnippetFileWriter::writeFile(std::uint64_t sequence,
                                                       std::chrono::system_clock::time_point now)
{
    Result result{.sequence = sequence, .error = std::nullopt, .movedAside = std::nullopt, .rows = {}, .written = {}};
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
        // Renamed while still locked, so no sweep can take the file first.
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            code = errno;
        }
    }
    if (code != 0) {
        ::unlink(temporary.c_str());
        ::close(fd);
        result.error = failure(target, code);
        return result;
    }
    ::close(fd);
    AtomicFile::syncFolder(target.parent_path());
    result.rows = m_borrowed ? m_borrowed : m_rows;
    return result;
}

} // namespace wf
