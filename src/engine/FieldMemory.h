#pragma once

#include "engine/FieldValues.h"
#include "model/SettingsStore.h"
#include "model/Uuid.h"
#include "platform/ChangeSignal.h"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wf {

// What the user last filled in each snippet's fields, offered as the next defaults. Kept in
// <stateFolder>/Wrenfold/fields.json, a cache of ours: read on a thread of its own at creation,
// written there after each change (several changes waiting make one write). While the setting
// is off nothing is kept and the file is removed.
class FieldMemory {
public:
    static constexpr const char* kFolderName = "Wrenfold";
    static constexpr const char* kFileName = "fields.json";
    // The file never grows past this, and a larger one is not read: the oldest snippets' values
    // make way for the newest.
    static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20U;
    static constexpr std::size_t kMaxSnippets = 1000;
    static constexpr std::size_t kMaxFieldsPerSnippet = 32;
    // A longer label or value is not remembered: its field keeps the snippet's own default.
    static constexpr std::size_t kMaxValueBytes = 4096;
    // The file's shape is four levels deep.
    static constexpr int kMaxNestingLevels = 8;

    // `settings` must outlive this. Without a folder the values live in memory only.
    FieldMemory(SettingsStore& settings, std::optional<std::filesystem::path> stateFolder);
    // Finishes the write or removal handed over, then stops the thread.
    ~FieldMemory();
    FieldMemory(const FieldMemory&) = delete;
    FieldMemory& operator=(const FieldMemory&) = delete;

    // What was last filled in for this snippet; empty until the file is read, or when off.
    FieldValues remembered(const Uuid& snippet) const;
    // Replaces what is remembered for this snippet.
    void remember(const Uuid& snippet, const FieldValues& values);
    // Forgets every snippet's values and removes the file.
    void forgetAll();
    // Blocks until the file read at creation and every write handed over are done.
    void wait();

    const std::filesystem::path& filePath() const { return m_file; }

private:
    struct Record {
        Uuid snippet;
        FieldValues values;
        // The record's line in the file.
        std::string json;
    };
    using Records = std::list<std::shared_ptr<const Record>>;
    using Index = std::map<Uuid, Records::iterator>;
    enum class Job { None, Write, Remove };

    static std::vector<std::shared_ptr<const Record>> decode(std::string_view json);
    void run();
    void load();
    void write(const std::vector<std::shared_ptr<const Record>>& records) const;
    void remove() const;
    // Takes the record as the newest, then drops the oldest beyond the bounds. Called locked.
    void keep(std::shared_ptr<const Record> record);
    void drop(Index::iterator entry);
    void trim();
    void post(Job job);
    bool enabled() const;

    SettingsStore& m_settings;
    const std::filesystem::path m_file;
    ChangeSignal::Subscription m_settingsSubscription;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // Oldest first.
    Records m_records;
    Index m_index;
    std::size_t m_recordBytes = 0;
    bool m_loading = false;
    Job m_job = Job::None;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace wf
