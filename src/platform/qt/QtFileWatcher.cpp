/*
 * Reports changes to a file by watching both the file and its folder, inside a work item that owns
 * the watcher. Both signals lead to touched, which restores the file's watch if it was lost and
 * then calls back without saying what changed. A callback can also stem from another file in the
 * folder, so the receiver has to check the file itself. The watch ends when the item is cancelled
 * or its last reference goes.
 */
#include "platform/qt/QtFileWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QString>

namespace wf {

namespace {

class QtFileWatch : public WorkItem {
public:
    QtFileWatch(const std::filesystem::path& file, std::function<void()> changed)
        : m_file(QString::fromStdString(file.string())), m_changed(std::move(changed))
    {
        // The folder is watched even if the file doesn't exist yet, so its creation is noticed and
        // watchFile can add it then.
        m_watcher.addPath(QString::fromStdString(file.parent_path().string()));
        watchFile();
        QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_watcher, [this] { touched(); });
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher,
                         [this] { touched(); });
    }

    void cancel() override
    {
        m_cancelled = true;
        // Drops the watcher's connections, so neither signal calls back any more. The paths stay
        // watched until the item is destroyed.
        m_watcher.disconnect();
    }

private:
    // A rename over the file or its removal ends the file's own watch.
    void watchFile()
    {
        if (!m_watcher.files().contains(m_file) && QFileInfo::exists(m_file)) {
            m_watcher.addPath(m_file);
        }
    }

    void touched()
    {
        // The watch is restored before the callback, so a change made while the callback runs
        // isn't missed.
        watchFile();
        if (!m_cancelled) {
            m_changed();
        }
    }

    QString m_file;
    std::function<void()> m_changed;
    QFileSystemWatcher m_watcher;
    bool m_cancelled = false;
};

} // namespace

std::shared_ptr<WorkItem> QtFileWatcher::watch(const std::filesystem::path& file,
                                               std::function<void()> changed)
{
    return std::make_shared<QtFileWatch>(file, std::move(changed));
}

} // namespace wf
