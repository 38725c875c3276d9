#pragma once

#include "platform/Pasteboard.h"
#include "platform/x11/SelectionRequestFilter.h"

#include <QClipboard>
#include <QMetaObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QGuiApplication;
struct xcb_connection_t;
class QMimeData;

namespace wf {

class PasteboardMimeData;
class X11Selection;

// The X clipboard (the CLIPBOARD selection) as one item whose types are the owner's formats. We write
// through Qt's clipboard; we read another owner through a connection of our own with a short bound,
// because Qt waits up to 5 s per format on an owner that does not answer.
class X11Pasteboard final : public Pasteboard {
public:
    // A read of the clipboard's text waits at most this long, a snapshot of every format at most
    // kSnapshotBoundMilliseconds: an expansion that reads both still goes out within a quarter of a
    // second, whatever the owner does. Formats that take longer are left out of the snapshot: once
    // the snippet has taken the clipboard, the owner need not serve them any more (many drop their
    // contents or end when they lose it).
    static constexpr int kReadBoundMilliseconds = 100;
    static constexpr int kSnapshotBoundMilliseconds = 150;
    static constexpr const char* kUtf8TextType = "text/plain;charset=utf-8";
    static constexpr const char* kPasswordHintType = "x-kde-passwordManagerHint";

    // Reads need the application on the xcb platform; elsewhere only our own contents can be read.
    explicit X11Pasteboard(QGuiApplication& application);
    ~X11Pasteboard() override;
    X11Pasteboard(const X11Pasteboard&) = delete;
    X11Pasteboard& operator=(const X11Pasteboard&) = delete;

    // itemCount reads the clipboard afresh; types and data answer from that reading while the content's
    // generation has not moved since. data hands a type's bytes over rather than copying them, so a large
    // item is held once: asked for the same type again, it reads afresh.
    std::size_t itemCount() override;
    std::vector<std::string> types(std::size_t item) override;
    std::optional<Bytes> data(std::size_t item, const std::string& type) override;
    std::optional<std::string> string(const std::string& type) override;
    // Takes the clipboard with nothing on it; setString then fills that item in place, so the
    // clipboard changes owner once per write.
    void clearContents() override;
    void setString(const std::string& text, const std::string& type) override;
    std::int64_t contentGeneration() override;
    // The clipboard holds one item: the first one is written, the others are dropped. Gives back the
    // primary selection that mirrorToPrimarySelection took.
    void writeItems(const std::vector<PasteboardItem>& items) override;

    // Puts the clipboard's text, with the transient markers, on the primary selection too, for
    // applications that paste only from there (Shift+Insert). Keeps what the primary selection held
    // until the next writeItems.
    void mirrorToPrimarySelection() override;

    // Told what a snapshot of another owner's clipboard could not read, as a line for the log.
    std::function<void(const std::string& line)> onIncompleteRead;

    bool ownsClipboard() { return owns(QClipboard::Clipboard); }
    // Calls `fetched` once the client of `window` (any client for 0) has been handed the text of
    // our clipboard or primary selection, all of it; never when the text goes out in pieces
    // (INCR), whose end the toolkit does not tell. False when it will not be called.
    bool whenFetched(unsigned long window, std::function<void()> fetched);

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
    struct Wait {
        std::uint32_t client = 0;
        std::function<void()> then;
    };
    void requested(std::uint32_t requestor, SelectionRequestFilter::Asked asked);
    std::uint32_t clientOf(unsigned long window) const;
    // Runs `then` on the main loop once the toolkit's answer has been sent.
    void afterAnswer(std::function<void()> then);

    QClipboard& m_clipboard;
    xcb_connection_t* m_toolkitConnection = nullptr;
    std::unique_ptr<X11Selection> m_selection;
    QMetaObject::Connection m_dataChanged;
    QPointer<PasteboardMimeData> m_clipboardData;
    QPointer<PasteboardMimeData> m_primaryData;
    std::optional<PasteboardItem> m_primaryBefore;
    std::unique_ptr<Reading> m_reading;
    std::unique_ptr<SelectionRequestFilter> m_requests;
    std::uint32_t m_clientMask = 0;
    std::optional<Wait> m_fetchWait;
    std::int64_t m_readingGeneration = 0;
    std::int64_t m_ownChanges = 0;
    std::int64_t m_toolkitChanges = 0;
};

} // namespace wf
