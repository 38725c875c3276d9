/*
 * Lists the clipboard's text types in order of preference and turns their bytes into UTF-8. asUtf8
 * converts the one type that uses another encoding, while validUtf8 makes bytes that claim to be
 * UTF-8 well formed.
 */
#include "platform/qt/PasteboardText.h"

#include <QByteArray>
#include <QString>

namespace wf {

const std::vector<std::string>& PasteboardText::types()
{
    // GTK writes untagged text/plain as ASCII, so the tagged names come first.
    static const std::vector<std::string> names = {"text/plain;charset=utf-8", "UTF8_STRING", kPlainTextType,
                                                   "STRING"};
    return names;
}

Bytes PasteboardText::asUtf8(const std::string& type, const Bytes& bytes)
{
    // STRING is Latin-1 by X11 convention, so the byte E9 becomes C3 A9. Bytes of other types pass
    // through unchecked.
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
    // Decoding puts the replacement character U+FFFD in place of malformed sequences, so the way
    // back yields valid UTF-8.
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toUtf8()
        .toStdString();
}

} // namespace wf
