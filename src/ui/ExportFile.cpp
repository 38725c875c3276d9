/*
 * Saves through QSaveFile, which replaces the target only on commit().
 */
#include "ui/ExportFile.h"

#include <QSaveFile>

namespace wf {

QString ExportFile::write(const QString& path, const std::string& bytes)
{
    QSaveFile file(path);
    // A failed or short step skips commit(), so an existing file keeps its content.
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
        file.commit();
    return written ? QString() : file.errorString();
}

} // namespace wf
