#pragma once

#include "model/import/ImportError.h"
#include "model/import/ImportProgress.h"
#include "model/import/ImportSummary.h"
#include "model/import/ImportedList.h"

#include <QObject>

#include <filesystem>
#include <future>
#include <optional>
#include <variant>

class QThread;

namespace wf {

// One import's reading and decoding on a thread of its own, so the window stays responsive.
// finished() comes on the main thread, where the caller merges and then calls release(); the
// thread frees what the caller hands back, ends, and the task deletes itself. Destroying it
// sooner cancels the work and lets the thread end first.
class ImportTask : public QObject {
    Q_OBJECT
public:
    ImportTask(std::filesystem::path file, QObject* parent);
    ~ImportTask() override;
    ImportTask(const ImportTask&) = delete;
    ImportTask& operator=(const ImportTask&) = delete;

    void start();
    void cancel() { m_progress.cancel(); }
    bool isCancelled() const { return m_progress.isCancelled(); }
    // ImportProgress::kUnknown while the step at work cannot tell.
    int permille() const { return m_progress.permille(); }

    // After finished(): the list, or why there is none.
    std::variant<ImportedList, ImportError>& result() { return m_result; }
    // With the list, counted as far as the list alone allows.
    std::optional<ImportSummary>& summary() { return m_summary; }
    // After finished(), once: the list (merged or not) goes back to be freed away from the main
    // thread, which for a million snippets takes a while.
    void release();

signals:
    void finished();

private:
    std::filesystem::path m_file;
    ImportProgress m_progress;
    // Written by the thread before finished(), then the main thread's until release().
    std::variant<ImportedList, ImportError> m_result;
    std::optional<ImportSummary> m_summary;
    std::promise<void> m_released;
    bool m_releaseSent = false;
    QThread* m_thread = nullptr;
};

} // namespace wf
