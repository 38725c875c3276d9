#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

namespace wf {

// One clipboard item as we offer it, every type's bytes served exactly as stored (QMimeData's own
// store rewrites text/uri-list). Qt serves UTF8_STRING, STRING and TEXT from "text/plain", so
// "text/plain" answers with the item's best UTF-8 text, also for an item that lists its text only
// under another name (xterm offers UTF8_STRING and STRING but no text/plain).
class PasteboardMimeData final : public QMimeData {
public:
    explicit PasteboardMimeData(const PasteboardItem& item = {});

    // Sets the bytes of one type, keeping the others.
    void set(const std::string& type, const Bytes& bytes);

    // The size of the largest type.
    std::size_t largestSize() const;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::map<QString, QByteArray> m_formats;
};

} // namespace wf
