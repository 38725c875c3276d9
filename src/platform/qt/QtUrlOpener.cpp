#include "platform/qt/QtUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace wf {

bool QtUrlOpener::openUrl(const std::string& address)
{
    const QString text = QString::fromStdString(address);
    // A bare absolute path is a local file; anything else must already be an address.
    const QUrl url =
        text.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(text) : QUrl(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace wf
