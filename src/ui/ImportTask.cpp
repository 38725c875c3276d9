#include "ui/ImportTask.h"

#include "model/import/ImportFile.h"

#include <QThread>

#include <malloc.h>

namespace wf {

ImportTask::ImportTask(std::filesystem::path file, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_result(ImportError{ImportError::Kind::Cancelled, {}})
{
}

ImportTask::~ImportTask()
{
    if (m_thread != nullptr) {
        m_progress.cancel();
        release();
        // The decoders look for the cancel often, so this is short.
        m_thread->wait();
    }
}

void ImportTask::start()
{
    m_thread = QThread::create([this, released = m_released.get_future()] {
        m_result = ImportFile::read(m_file, m_progress);
        if (const auto* list = std::get_if<ImportedList>(&m_result);
            list != nullptr && !m_progress.isCancelled()) {
            m_summary.emplace(*list);
        }
        QMetaObject::invokeMethod(this, &ImportTask::finished, Qt::QueuedConnection);
        released.wait();
        m_summary.reset();
        m_result = ImportError{ImportError::Kind::Cancelled, {}};
        // What this thread's heap held goes back to the system, not kept for the next import.
        malloc_trim(0);
    });
    m_thread->setParent(this);
    m_thread->setObjectName(QStringLiteral("import"));
    connect(m_thread, &QThread::finished, this, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

void ImportTask::release()
{
    if (!m_releaseSent) {
        m_releaseSent = true;
        m_released.set_value();
    }
}

} // namespace wf
