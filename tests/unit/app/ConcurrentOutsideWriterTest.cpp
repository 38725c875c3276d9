/*
 * Races the store's own saves against another writer of the same file and checks that no snippet
 * added outside is lost and no recorded use is lost or counted twice. The test thread runs the
 * simulated queue at the pace of real time and reports file changes to the watcher, while
 * OutsideWriter works through scheduled jobs on a thread of its own; the two meet only in the file
 * and in the writer's guarded queue and counters. At the end both sides fall quiet, and the
 * decoded file is compared with what each side noted down.
 */
#include "AppFixture.h"
#include "model/FileIdentity.h"
#include "model/SnippetCodec.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace wf::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The ways other programs write the file: a temporary renamed over it; truncated and written in
// two halves; an editor's backup (the file renamed away, a new one written); and the first two
// timed to the instant our own temporary file appears.
enum class Pattern { RenameOver, TwoHalves, BackupThenWrite, RenameOverAtOurSave, TwoHalvesAtOurSave };
// Has to match the number of patterns, because a job's number modulo this is cast to Pattern.
constexpr int kPatternCount = 5;
constexpr auto kHalvesApart = milliseconds(20);
// Each outside write lands at a random moment in a window this wide around one of our saves.
constexpr int kWindowMilliseconds = 600;
constexpr int kSaveCycles = 34;
// 34 cycles of 3 make 102 writes, so each pattern is scheduled 20 or 21 times.
constexpr int kOutsideWritesPerCycle = 3;
// Shorter than the write window: with a save at 400 ms the other writes are due between 100 and
// 700 ms, so some of them can fall into the next cycle.
constexpr auto kCycle = milliseconds(450);
constexpr auto kBound = std::chrono::seconds(20);
constexpr int kSnippets = 1500;

// Gives nothing for an absent file as well as for one that does not decode, which the writer takes
// as a file caught mid-write.
std::optional<std::vector<Snippet>> decoded(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error)) {
        return std::nullopt;
    }
    auto list = SnippetCodec::decodeList(TempFolder::read(file));
    if (auto* snippets = std::get_if<std::vector<Snippet>>(&list)) {
        return std::move(*snippets);
    }
    return std::nullopt;
}

// write() may take fewer bytes than asked, so the rest is offered again until none is left.
void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Another program on a thread of its own: at each scheduled moment it reads the file, adds one
// snippet and writes it back in the job's pattern.
class OutsideWriter {
public:
    explicit OutsideWriter(fs::path file) : m_file(std::move(file)), m_thread([this] { run(); }) {}
    // The flag is set under the lock so that the thread cannot miss it between testing its
    // condition and going to sleep. Jobs still queued are dropped; one in progress is finished
    // before join() returns.
    ~OutsideWriter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void schedule(Pattern pattern, Clock::time_point when)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back({pattern, when});
            // Keeps the next job due at the front, as moments are random and cycles overlap.
            std::sort(m_jobs.begin(), m_jobs.end(),
                      [](const Job& a, const Job& b) { return a.when < b.when; });
        }
        m_wake.notify_one();
    }

    bool idle()
    {
        const std::lock_guard lock(m_mutex);
        // A job leaves the queue before it is done, and m_busy covers the time between; both
        // change under one lock, so no gap shows.
        return m_jobs.empty() && !m_busy;
    }

    // Abbreviations of the snippets it added, and the jobs that found no readable file.
    std::vector<std::string> added()
    {
        const std::lock_guard lock(m_mutex);
        return m_added;
    }
    int gaveUp() const { return m_gaveUp; }

private:
    struct Job {
        Pattern pattern;
        Clock::time_point when;
    };

    void run()
    {
        // Non-blocking, so that reading until nothing is left ends instead of waiting.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(watch, m_file.parent_path().c_str(), IN_CREATE);
        // n numbers the jobs, which makes each added abbreviation unique.
        for (int n = 0;; ++n) {
            Job job{};
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty()) {
                    break;
                }
                // Returns the value of m_stopping: false means the job's moment has come, true
                // means stop.
                if (!m_wake.wait_until(lock, m_jobs.front().when, [this] { return m_stopping; })) {
                    // Taken from the front after the wait, since an earlier job may have been
                    // scheduled meanwhile.
                    job = m_jobs.front();
                    m_jobs.pop_front();
                    m_busy = true;
                } else {
                    break;
                }
            }
            // The lock is released by now, so schedule() and idle() do not wait for file work.
            if (job.pattern == Pattern::RenameOverAtOurSave || job.pattern == Pattern::TwoHalvesAtOurSave) {
                waitForOurTemporary(watch);
            }
            addOne(job.pattern, n);
            const std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        ::close(watch);
    }

    // Events from earlier saves are read away first, so only a temporary created from now on
    // counts. If none appears within 600 ms the job goes ahead all the same.
    void waitForOurTemporary(int watch)
    {
        const std::string prefix = m_file.filename().string() + ".saving-";
        char buffer[4096];
        while (::read(watch, buffer, sizeof buffer) > 0) {
        }
        const auto deadline = Clock::now() + milliseconds(kWindowMilliseconds);
        while (Clock::now() < deadline) {
            pollfd ready{.fd = watch, .events = POLLIN, .revents = 0};
            if (::poll(&ready, 1, 50) <= 0) {
                continue;
            }
            ssize_t length = 0;
            while ((length = ::read(watch, buffer, sizeof buffer)) > 0) {
                // One read can bring several events, each a header followed by len bytes of name,
                // so the step is the sum of both.
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    // rfind() from position 0 matches only at the start, so
                    // "snippets.json.saving-1" matches and ".snippets.json.outside" does not.
                    if (event->len > 0 && std::string(event->name).rfind(prefix, 0) == 0) {
                        return;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        }
    }

    void addOne(Pattern pattern, int n)
    {
        // A reader retries a file caught half written, as a careful script would.
        std::optional<std::vector<Snippet>> snippets;
        for (const auto deadline = Clock::now() + std::chrono::seconds(2);
             !snippets && Clock::now() < deadline;) {
            snippets = decoded(m_file);
            if (!snippets) {
                std::this_thread::sleep_for(milliseconds(2));
            }
        }
        // Two seconds passed without a file that decodes; the test expects this count to stay 0.
        if (!snippets) {
            ++m_gaveUp;
            return;
        }
        const std::string abbreviation = ".out" + std::to_string(n);
        snippets->push_back(Snippet{.abbreviation = abbreviation, .label = "", .content = "from outside"});
        const std::string bytes = SnippetCodec::encodeList(*snippets);
        {
            const std::lock_guard lock(m_mutex);
            m_added.push_back(abbreviation);
        }
        const fs::path backup = m_file.string() + "~";
        switch (pattern) {
        case Pattern::RenameOver:
        case Pattern::RenameOverAtOurSave: {
            // In the same folder, so the rename is within one file system and readers see the old
            // file or the new one, whole.
            const fs::path temporary = m_file.parent_path() / ".snippets.json.outside";
            TempFolder::write(temporary, bytes);
            fs::rename(temporary, m_file);
            break;
        }
        case Pattern::TwoHalves:
        case Pattern::TwoHalvesAtOurSave: {
            // Truncating keeps the same file and empties it at once; for about 20 ms it then holds
            // the first half alone.
            const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            writeAll(fd, std::string_view(bytes).substr(0, bytes.size() / 2));
            std::this_thread::sleep_for(kHalvesApart);
            writeAll(fd, std::string_view(bytes).substr(bytes.size() / 2));
            ::close(fd);
            break;
        }
        case Pattern::BackupThenWrite: {
            std::error_code ignored;
            // Until the open below there is no file under this name.
            fs::rename(m_file, backup, ignored);
            const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            writeAll(fd, bytes);
            ::close(fd);
            fs::remove(backup, ignored);
            break;
        }
        }
    }

    const fs::path m_file;
    // Guards m_jobs, m_busy, m_stopping and m_added.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stopping = false;
    std::vector<std::string> m_added;
    std::atomic<int> m_gaveUp{0};
    // Declared last: run() starts as soon as this is built and uses the members above.
    std::thread m_thread;
};

class ConcurrentOutsideWriterTest : public AppFixture {
protected:
    fs::path file() const { return controller->store().filePath(); }

    // The simulated queue keeps pace with real time, and the watch is told of every change to
    // the file, as inotify would tell it.
    void pump()
    {
        const auto now = Clock::now();
        platform.mainQueue.advance(std::chrono::duration<double>(now - m_lastPump).count());
        m_lastPump = now;
        // Writes between two pumps count as one change, and the store's own saves are reported
        // like any other.
        const auto identity = FileIdentity::of(file());
        if (identity != m_seen) {
            m_seen = identity;
            platform.fileWatcher.changed(file());
            platform.mainQueue.advance(0);
        }
    }

    void pumpUntil(Clock::time_point until)
    {
        while (Clock::now() < until) {
            pump();
            std::this_thread::sleep_for(milliseconds(1));
        }
    }

    Clock::time_point m_lastPump = Clock::now();
    std::optional<FileIdentity> m_seen;
};

TEST_F(ConcurrentOutsideWriterTest, NoOutsideSnippetAndNoUseIsLostWheneverTheOtherWriteLands)
{
    std::vector<Snippet> snippets;
    for (int i = 0; i < kSnippets; ++i) {
        snippets.push_back(
            Snippet{.abbreviation = ".s" + std::to_string(i),
                    .label = "",
                    .content = "snippet number " + std::to_string(i) + " with some text to write"});
    }
    startWith(snippets);
    controller->store().saveNow();
    ASSERT_TRUE(decoded(file()).has_value());
    // Otherwise the time spent on the setup would reach the queue in one jump.
    m_lastPump = Clock::now();

    // A fixed seed repeats the picks and moments, though not how the threads interleave.
    std::mt19937 random(20270104);
    std::uniform_int_distribution<int> pick(0, kSnippets - 1);
    std::uniform_int_distribution<int> moment(0, kWindowMilliseconds);
    std::map<Uuid, std::int64_t> uses;
    const std::vector<Snippet> list = controller->store().snippets().toVector();
    int job = 0;
    {
        OutsideWriter outside(file());
        for (int cycle = 0; cycle < kSaveCycles; ++cycle) {
            const auto t0 = Clock::now();
            // Our save is handed over 0.4 s after the expansion; the other write lands up to 0.3 s
            // either side of it.
            const auto save = t0 + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(SnippetStore::kSaveDelaySeconds));
            for (int k = 0; k < kOutsideWritesPerCycle; ++k, ++job) {
                // The job number runs on across cycles: the first gets patterns 0, 1, 2 and the
                // second 3, 4, 0.
                outside.schedule(static_cast<Pattern>(job % kPatternCount),
                                 save - milliseconds(kWindowMilliseconds / 2) + milliseconds(moment(random)));
            }
            const Uuid used = list[static_cast<std::size_t>(pick(random))].id;
            controller->store().recordUse(used);
            ++uses[used];
            pumpUntil(save + milliseconds(10));
            // One more while our write is in flight.
            const Uuid during = list[static_cast<std::size_t>(pick(random))].id;
            controller->store().recordUse(during);
            ++uses[during];
            pumpUntil(t0 + kCycle);
        }
        const auto deadline = Clock::now() + kBound;
        // Pumping goes on, so the store keeps following the last outside writes.
        while (!outside.idle() && Clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(milliseconds(1));
        }
        ASSERT_TRUE(outside.idle()) << "the other writer did not finish in time";
        EXPECT_EQ(outside.gaveUp(), 0) << "the other writer found no readable file";

        // Quiet now: settle, save, and let every write land and be followed.
        pumpUntil(Clock::now() + milliseconds(1500));
        controller->store().saveNow();
        // Goes round until nothing is unsaved and pump() has seen the file's latest state, because
        // following an outside change can leave something new to save.
        while ((controller->store().hasUnsavedChanges() || FileIdentity::of(file()) != m_seen) &&
               Clock::now() < deadline) {
            pumpUntil(Clock::now() + milliseconds(600));
            controller->store().saveNow();
        }
        EXPECT_FALSE(controller->store().hasUnsavedChanges());

        const auto final = decoded(file());
        ASSERT_TRUE(final.has_value()) << "the file does not decode at the end";
        std::vector<std::string> lost;
        for (const std::string& abbreviation : outside.added()) {
            if (std::none_of(final->begin(), final->end(),
                             [&](const Snippet& snippet) { return snippet.abbreviation == abbreviation; })) {
                lost.push_back(abbreviation);
            }
        }
        std::int64_t lostUses = 0;
        std::int64_t extraUses = 0;
        for (const auto& [id, count] : uses) {
            const auto found = std::find_if(final->begin(), final->end(),
                                            [&](const Snippet& snippet) { return snippet.id == id; });
            const std::int64_t inFile = found == final->end() ? 0 : found->useCount;
            // Kept apart so that they cannot cancel out: 2 in the file for 3 recorded is one lost,
            // 2 for 1 is one extra.
            lostUses += std::max<std::int64_t>(0, count - inFile);
            extraUses += std::max<std::int64_t>(0, inFile - count);
        }
        std::string names;
        for (const std::string& abbreviation : lost) {
            names += " " + abbreviation;
        }
        EXPECT_TRUE(lost.empty() && lostUses == 0 && extraUses == 0)
            << job << " outside writes, " << lost.size() << " outside snippets lost:" << names << "; "
            << lostUses << " uses lost, " << extraUses << " uses counted twice";
    }
}

} // namespace
} // namespace wf::testing
