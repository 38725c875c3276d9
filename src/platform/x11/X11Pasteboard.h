#pragma once

#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QMetaObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>

class QGuiApplication;
class QMimeData;

namespace wf {

class PasteboardMimeData;
class X11Selection;

// The X clipboard (the CLIPBOARD selection) as one item whose types are the owner's formats. We write
// through Qt's clipboard; we read another owner through a connection of our own with a short bound,
// because Qt waits up to 5 s per format on an owner that does not answer.
class X11Pasteboard final : public Pasteboard {
public:
    static constexpr int kReadBoundMilliseconds = 100;
    static constexpr const char* kUtf8TextType = "text/plain;charset=utf-8";
    static constexpr const char* kPasswordHintType = "x-kde-passwordManagerHint";

    // Reads need the application on the xcb platform; elsewhere only our own contents can be read.
    explicit X11Pasteboard(QGuiApplication& application);
    ~X11Pasteboard() override;
    X11Pasteboard(const X11Pasteboard&) = delete;
    X11Pasteboard& operator=(const X11Pasteboard&) = delete;

    // itemCount reads the clipboard afresh; types and data answer from that reading while the change
    // count has not moved since.
    std::size_t itemCount() override;
    std::vector<std::string> types(std::size_t item) override;
    std::optional<Bytes> data(std::size_t item, const std::string& type) override;
    std::optional<std::string> string(const std::string& type) override;
    // Takes the clipboard with nothing on it; setString then fills that item in place, so the
    // clipboard changes owner once per write.
    void clearContents() override;
    void setString(const std::string& text, const std::string& type) override;
    std::int64_t changeCount() override;
    // The clipboard holds one item: the first one is written, the others are dropped. Gives back the
    // primary selection that mirrorToPrimarySelection took.
    void writeItems(const std::vector<PasteboardItem>& items) override;

    // Puts the clipboard's text, with the transient markers, on the primary selection too, for
    // applications that paste only from there (Shift+Insert). Keeps what the primary selection held
    // until the next writeItems.
    void mirrorToPrimarySelection() override;

private:
    struct Reading;

    Reading read(QClipboard::Mode mode);
    bool owns(QClipboard::Mode mode);
    // Only for an item we own.
    std::optional<Bytes> ownData(QClipboard::Mode mode, const std::string& type);
    std::optional<Bytes> ownText(QClipboard::Mode mode);
    PasteboardMimeData& writableClipboard();
    void take(PasteboardMimeData* data);
    void givePrimaryBack();

    QClipboard& m_clipboard;
    std::unique_ptr<X11Selection> m_selection;
    QMetaObject::Connection m_dataChanged;
    QPointer<PasteboardMimeData> m_clipboardData;
    QPointer<PasteboardMimeData> m_primaryData;
    std::optional<PasteboardItem> m_primaryBefore;
    std::unique_ptr<Reading> m_reading;
    std::int64_t m_readingCount = 0;
    std::int64_t m_ownChanges = 0;
    std::int64_t m_toolkitChanges = 0;
};

} // namespace wf
