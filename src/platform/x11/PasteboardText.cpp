#include "platform/x11/PasteboardText.h"

#include <QByteArray>
#include <QString>

namespace wf {

const std::vector<std::string>& PasteboardText::types()
{
    // GTK writes text/plain;charset=utf-8 with CRLF line ends and untagged text/plain as ASCII with
    // escapes; UTF8_STRING carries the text as copied.
    static const std::vector<std::string> names = {"UTF8_STRING", "text/plain;charset=utf-8", kPlainTextType,
                                                   "STRING"};
    return names;
}

Bytes PasteboardText::asUtf8(const std::string& type, const Bytes& bytes)
{
    if (type != "STRING") {
        return bytes;
    }
    const QByteArray utf8 =
        QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
            .toUtf8();
    return Bytes(utf8.begin(), utf8.end());
}

std::string PasteboardText::validUtf8(const Bytes& bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size()))
        .toUtf8()
        .toStdString();
}

} // namespace wf
