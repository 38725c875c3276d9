/*
 * Keeps the last values filled in for each snippet in memory, in order of use, and mirrors them to
 * a JSON file from a worker thread. Callers change the list and its index under m_mutex and post a
 * job; the worker takes the job, copies the record pointers and does the file work with the mutex
 * released. Records never change once made and carry their encoded line, so the file's size is
 * tracked as they come and go and a write only joins lines. The worker reads the file before it
 * takes a first job.
 */
#include "engine/FieldMemory.h"

#include "model/AtomicFile.h"
#include "model/BoundedFile.h"
#include "model/JsonDocument.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <variant>

namespace wf {

namespace {

using Json = nlohmann::json;

// One snippet's record a line, oldest first, so the order of use survives a restart.
constexpr std::string_view kFileStart = "{\"snippets\": [\n";
constexpr std::string_view kFileEnd = "\n]}\n";
// The ",\n" between two records. It is counted once for each record, one more than a write puts:
// three records of 100 bytes count as 306 where 304 are written, so the bound errs on the small
// side.
constexpr std::size_t kSeparatorBytes = 2;
constexpr std::size_t kFrameBytes = kFileStart.size() + kFileEnd.size();

// What of the values fits the bounds, fields over them left out.
FieldValues bounded(const FieldValues& values)
{
    FieldValues kept;
    // One count for both kinds, texts first: after 30 texts only two options still fit.
    std::size_t fields = 0;
    for (const auto& [label, text] : values.texts) {
        if (fields < FieldMemory::kMaxFieldsPerSnippet && label.size() <= FieldMemory::kMaxValueBytes &&
            text.size() <= FieldMemory::kMaxValueBytes) {
            kept.texts.emplace(label, text);
            ++fields;
        }
    }
    for (const auto& [label, ticked] : values.options) {
        if (fields < FieldMemory::kMaxFieldsPerSnippet && label.size() <= FieldMemory::kMaxValueBytes) {
            kept.options.emplace(label, ticked);
            ++fields;
        }
    }
    return kept;
}

std::string encodeRecord(const Uuid& snippet, const FieldValues& values)
{
    Json record = Json::object();
    record["id"] = snippet.toString();
    record["texts"] = values.texts;
    record["options"] = values.options;
    // No indent keeps the record on one line, as line breaks inside values are escaped. Invalid
    // UTF-8 becomes the replacement character instead of making dump throw.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

FieldMemory::FieldMemory(SettingsStore& settings, std::optional<std::filesystem::path> stateFolder)
    : m_settings(settings),
      m_file(stateFolder ? *stateFolder / kFolderName / kFileName : std::filesystem::path())
{
    if (!m_file.empty()) {
        // A file kept from before the setting was turned off goes too.
        m_loading = enabled();
        // Set before the thread starts, so a wait() right after construction already blocks for
        // the read or the removal.
        m_job = m_loading ? Job::None : Job::Remove;
        m_thread = std::thread([this] { run(); });
    }
    m_settingsSubscription = m_settings.changed().subscribe([this] {
        if (!enabled()) {
            forgetAll();
        }
    });
}

FieldMemory::~FieldMemory()
{
    {
        // Set under the mutex so the worker can't miss it between testing its condition and going
        // to sleep, which would leave join() waiting forever.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool FieldMemory::enabled() const
{
    return m_settings.settings().rememberFieldValues();
}

FieldValues FieldMemory::remembered(const Uuid& snippet) const
{
    if (!enabled()) {
        return {};
    }
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.find(snippet);
    // Copied while the lock is held, because load() may rebuild both containers from the worker
    // thread.
    return found == m_index.end() ? FieldValues{} : (*found->second)->values;
}

void FieldMemory::remember(const Uuid& snippet, const FieldValues& values)
{
    if (!enabled()) {
        return;
    }
    FieldValues kept = bounded(values);
    // Stays null when no field is left after the bounds, which below means dropping what was
    // remembered. The encoding is done before the lock is taken.
    std::shared_ptr<const Record> record;
    if (!kept.texts.empty() || !kept.options.empty()) {
        std::string line = encodeRecord(snippet, kept);
        record = std::make_shared<const Record>(Record{snippet, std::move(kept), std::move(line)});
    }
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.find(snippet);
    if (record) {
        // The same values, already newest, would leave the file as it is. The same values further
        // back still go on, since the use moves the snippet to the end and away from being
        // dropped.
        if (found != m_index.end() && found->second == std::prev(m_records.end()) &&
            (*found->second)->values == record->values) {
            return;
        }
        keep(std::move(record));
    } else if (found != m_index.end()) {
        drop(found);
    } else {
        return;
    }
    post(Job::Write);
}

void FieldMemory::forgetAll()
{
    // Declared outside the locked block, so the old records are freed after the mutex is released.
    Records forgotten;
    {
        const std::lock_guard lock(m_mutex);
        forgotten.swap(m_records);
        m_index.clear();
        m_recordBytes = 0;
        // A read still under way is not taken in.
        m_loading = false;
        post(Job::Remove);
    }
    m_idle.notify_all();
}

void FieldMemory::wait()
{
    std::unique_lock lock(m_mutex);
    // m_busy covers the time when the worker has taken a job out of m_job but not yet finished it.
    m_idle.wait(lock, [this] { return !m_loading && m_job == Job::None && !m_busy; });
}

void FieldMemory::drop(Index::iterator entry)
{
    // The size is read and the list entry erased while the index entry still points to them; the
    // index entry goes last.
    m_recordBytes -= (*entry->second)->json.size() + kSeparatorBytes;
    m_records.erase(entry->second);
    m_index.erase(entry);
}

void FieldMemory::keep(std::shared_ptr<const Record> record)
{
    // A snippet has one record at most: the old one goes and the new one joins at the end, which
    // makes it the newest.
    if (const auto found = m_index.find(record->snippet); found != m_index.end()) {
        drop(found);
    }
    m_recordBytes += record->json.size() + kSeparatorBytes;
    // Copied first because the right side of the assignment below is evaluated before the left,
    // when the record has already been moved away.
    const Uuid snippet = record->snippet;
    m_index[snippet] = m_records.insert(m_records.end(), std::move(record));
    trim();
}

void FieldMemory::trim()
{
    // Adding a 1001st snippet drops the first in the list. The size bound may drop several, and
    // the test for empty ends the loop should even a lone record be too large.
    while (!m_records.empty() &&
           (m_records.size() > kMaxSnippets || kFrameBytes + m_recordBytes > kMaxFileBytes)) {
        drop(m_index.find(m_records.front()->snippet));
    }
}

// Called with m_mutex held. Without a file there is no thread to take a job, and one left in m_job
// would keep wait() from returning.
void FieldMemory::post(Job job)
{
    if (m_file.empty()) {
        return;
    }
    // The newest job stands for every one before it: a write puts everything there is.
    m_job = job;
    m_wake.notify_one();
}

void FieldMemory::run()
{
    // Comes before any job, so a write posted during the read puts the merged records and doesn't
    // replace the file with the new ones alone.
    load();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_job != Job::None || m_stopping; });
        // Stopping counts only once no job is left, so a change posted just before destruction
        // still reaches the file.
        if (m_job == Job::None) {
            return;
        }
        // Cleared under the lock: a job posted during the file work below is seen as new on the
        // next turn.
        const Job job = std::exchange(m_job, Job::None);
        std::vector<std::shared_ptr<const Record>> records;
        if (job == Job::Write) {
            records.assign(m_records.begin(), m_records.end());
        }
        m_busy = true;
        lock.unlock();
        if (job == Job::Write) {
            write(records);
        } else {
            remove();
        }
        // Lets go of the records before locking again, so any dropped meanwhile are freed without
        // holding up a caller.
        records.clear();
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
}

void FieldMemory::load()
{
    std::vector<std::shared_ptr<const Record>> loaded;
    {
        const std::lock_guard lock(m_mutex);
        // Already false when the setting was off at creation or forgetAll() came first; the file
        // is then not read at all.
        if (!m_loading) {
            return;
        }
    }
    // Unreadable or too large: no defaults, and the file stays until the next write replaces it.
    const auto bytes = BoundedFile::read(m_file, kMaxFileBytes);
    if (const auto* text = std::get_if<std::string>(&bytes)) {
        loaded = decode(*text);
    }
    // Only the newest can be kept; the main thread waits on the lock for none of the others.
    if (loaded.size() > kMaxSnippets) {
        loaded.erase(loaded.begin(), loaded.end() - static_cast<std::ptrdiff_t>(kMaxSnippets));
    }
    Records meanwhile;
    {
        const std::lock_guard lock(m_mutex);
        // Tested again because forgetAll() may have run while the file was read, and its values
        // must not come back.
        if (m_loading) {
            // What was remembered while the file was read is newer than anything in it.
            meanwhile.swap(m_records);
            // The index holds iterators into the list just swapped out, so it is rebuilt along
            // with the byte count by keep().
            m_index.clear();
            m_recordBytes = 0;
            for (auto& record : loaded) {
                keep(std::move(record));
            }
            // Put in after the file's records, so for a snippet in both, keep() replaces the older
            // values.
            for (auto& record : meanwhile) {
                keep(std::move(record));
            }
            m_loading = false;
        }
    }
    m_idle.notify_all();
}

std::vector<std::shared_ptr<const FieldMemory::Record>> FieldMemory::decode(std::string_view json)
{
    std::vector<std::shared_ptr<const Record>> records;
    auto parsed = JsonDocument::parse(json, "the field values file", kMaxNestingLevels);
    const Json* document = std::get_if<Json>(&parsed);
    if (document == nullptr || !document->is_object()) {
        return records;
    }
    const auto snippets = document->find("snippets");
    if (snippets == document->end() || !snippets->is_array()) {
        return records;
    }
    // Each record on its own: one of the wrong shape is passed over, the others kept.
    for (const Json& element : *snippets) {
        if (!element.is_object()) {
            continue;
        }
        const auto id = element.find("id");
        const auto snippet = id != element.end() && id->is_string()
                                 ? Uuid::parse(id->get_ref<const std::string&>())
                                 : std::nullopt;
        if (!snippet) {
            continue;
        }
        FieldValues values;
        if (const auto texts = element.find("texts"); texts != element.end() && texts->is_object()) {
            for (const auto& [label, text] : texts->items()) {
                // A value of another type loses only its own field; the rest of the record is
                // still used.
                if (text.is_string()) {
                    values.texts.emplace(label, text.get_ref<const std::string&>());
                }
            }
        }
        if (const auto options = element.find("options"); options != element.end() && options->is_object()) {
            for (const auto& [label, ticked] : options->items()) {
                if (ticked.is_boolean()) {
                    values.options.emplace(label, ticked.get<bool>());
                }
            }
        }
        // The file may have been edited by hand, so its values meet the same bounds as new ones
        // and are encoded afresh, which keeps the byte count true to what a write puts.
        FieldValues kept = bounded(values);
        if (kept.texts.empty() && kept.options.empty()) {
            continue;
        }
        std::string line = encodeRecord(*snippet, kept);
        records.push_back(std::make_shared<const Record>(Record{*snippet, std::move(kept), std::move(line)}));
    }
    return records;
}

void FieldMemory::write(const std::vector<std::shared_ptr<const Record>>& records) const
{
    std::string bytes(kFileStart);
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            bytes += ",\n";
        }
        bytes += records[i]->json;
    }
    bytes += kFileEnd;
    // The values can be personal: the folder is the user's alone, and the file is made 0600.
    std::error_code ignored;
    // Makes the state folder only. The last folder is left to mkdir, which gives it its mode as it
    // is created; one that already exists keeps the mode it has.
    std::filesystem::create_directories(m_file.parent_path().parent_path(), ignored);
    ::mkdir(m_file.parent_path().c_str(), 0700);
    // A cache of defaults: a failed write loses nothing the user made, and the next change
    // tries again.
    AtomicFile::write(m_file, bytes);
}

// The result is ignored, as there may be no file: the job is also posted when the setting was off
// from the start.
void FieldMemory::remove() const
{
    ::unlink(m_file.c_str());
}

} // namespace wf
