/*
 * Stores each type's bytes in a map and answers Qt's queries from it. Most names are looked up
 * literally, but text/plain is resolved through the ordered list in PasteboardText, both when
 * testing for it and when fetching it, so the two answers agree.
 */
#include "platform/x11/PasteboardMimeData.h"

#include "platform/x11/PasteboardText.h"

#include <algorithm>

namespace wf {

PasteboardMimeData::PasteboardMimeData(const PasteboardItem& item)
{
    for (const auto& [type, bytes] : item) {
        set(type, bytes);
    }
}

void PasteboardMimeData::set(const std::string& type, const Bytes& bytes)
{
    // This QByteArray constructor copies, so the caller's bytes need not outlive the call.
    m_formats[QString::fromStdString(type)] =
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::size_t PasteboardMimeData::largestSize() const
{
    std::size_t largest = 0;
    for (const auto& [name, bytes] : m_formats) {
        largest = std::max(largest, static_cast<std::size_t>(bytes.size()));
    }
    return largest;
}

QStringList PasteboardMimeData::formats() const
{
    // Lists stored names only: an item holding just UTF8_STRING does not show text/plain here,
    // though hasFormat() and retrieveData() answer for it.
    QStringList names;
    for (const auto& [name, bytes] : m_formats) {
        names.append(name);
    }
    return names;
}

bool PasteboardMimeData::hasFormat(const QString& mimeType) const
{
    if (mimeType == QLatin1String(kPlainTextType)) {
        for (const std::string& type : PasteboardText::types()) {
            if (m_formats.count(QString::fromStdString(type)) != 0) {
                return true;
            }
        }
        return false;
    }
    return m_formats.count(mimeType) != 0;
}

QVariant PasteboardMimeData::retrieveData(const QString& mimeType, QMetaType) const
{
    if (mimeType != QLatin1String(kPlainTextType)) {
        const auto found = m_formats.find(mimeType);
        return found != m_formats.end() ? QVariant(found->second) : QVariant();
    }
    // The first type present wins, even if its bytes are empty: with STRING and UTF8_STRING both
    // stored, UTF8_STRING is returned.
    for (const std::string& type : PasteboardText::types()) {
        const auto found = m_formats.find(QString::fromStdString(type));
        if (found == m_formats.end()) {
            continue;
        }
        const Bytes utf8 = PasteboardText::asUtf8(type, Bytes(found->second.begin(), found->second.end()));
        return QByteArray(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
    }
    return {};
}

} // namespace wf
