/*
 * Searches the folders of a colon-separated path in order and stops at the first that holds the
 * component file, turning to the default folder when the path is empty.
 */
#include "ui/IbusComponentLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace wf {

bool IbusComponentLocation::isInstalled(const QString& componentPath)
{
    // Empty parts are skipped, so a path of nothing but colons leaves no folder and the answer is
    // false.
    const QStringList folders = componentPath.isEmpty() ? QStringList{QString::fromLatin1(kDefaultFolder)}
                                                        : componentPath.split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        if (QFileInfo(QDir(folder).filePath(QString::fromLatin1(kFileName))).isFile()) {
            return true;
        }
    }
    return false;
}

bool IbusComponentLocation::isInstalled()
{
    return isInstalled(qEnvironmentVariable("IBUS_COMPONENT_PATH"));
}

} // namespace wf
