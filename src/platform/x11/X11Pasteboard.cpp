#include "platform/x11/X11Pasteboard.h"

#include "platform/x11/PasteboardMimeData.h"
#include "platform/x11/PasteboardText.h"
#include "platform/x11/X11Selection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <chrono>
#include <cstdlib>
#include <set>
#include <xcb/xcb.h>

namespace wf {

namespace {

constexpr std::chrono::milliseconds kReadBound{X11Pasteboard::kReadBoundMilliseconds};

X11Selection::Name selectionName(QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? X11Selection::Name::Primary : X11Selection::Name::Clipboard;
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

struct X11Pasteboard::Reading {
    std::vector<std::string> types;
    PasteboardItem data;
    std::set<std::string> handedOver;
};

X11Pasteboard::X11Pasteboard(QGuiApplication& application) : m_clipboard(*QGuiApplication::clipboard())
{
    // Off the xcb platform this is null, and m_selection and m_requests stay empty; the methods
    // below test for that.
    if (auto* x11 = application.nativeInterface<QNativeInterface::QX11Application>()) {
        m_toolkitConnection = x11->connection();
        m_selection = X11Selection::open(m_toolkitConnection);
        m_clientMask = xcb_get_setup(m_toolkitConnection)->resource_id_mask;
        m_requests = std::make_unique<SelectionRequestFilter>(m_toolkitConnection);
        m_requests->onRequest = [this](std::uint32_t requestor, SelectionRequestFilter::Asked asked) {
            requested(requestor, asked);
        };
        application.installNativeEventFilter(m_requests.get());
    }
    // A second witness of foreign changes, and the only one without our own X connection.
    m_dataChanged = QObject::connect(&m_clipboard, &QClipboard::dataChanged, [this] {
        // Our own writes are counted in m_ownChanges already.
        if (!m_clipboard.ownsClipboard()) {
            ++m_toolkitChanges;
        }
    });
}

X11Pasteboard::~X11Pasteboard()
{
    // The application would keep calling the filter after it is destroyed with this object, and
    // the filter's callback holds `this`.
    if (m_requests) {
        QCoreApplication::instance()->removeNativeEventFilter(m_requests.get());
    }
    QObject::disconnect(m_dataChanged);
}

std::size_t X11Pasteboard::itemCount()
{
    m_readingGeneration = contentGeneration();
    m_reading = std::make_unique<Reading>(read(QClipboard::Clipboard));
    return m_reading->types.empty() ? 0 : 1;
}

std::vector<std::string> X11Pasteboard::types(std::size_t item)
{
    if (!m_reading || m_readingGeneration != contentGeneration()) {
        itemCount();
    }
    return item == 0 ? m_reading->types : std::vector<std::string>{};
}

std::optional<Bytes> X11Pasteboard::data(std::size_t item, const std::string& type)
{
    if (!m_reading || m_readingGeneration != contentGeneration() || m_reading->handedOver.count(type) != 0) {
        itemCount();
    }
    const auto found = m_reading->data.find(type);
    if (item != 0 || found == m_reading->data.end()) {
        return std::nullopt;
    }
    Bytes bytes = std::move(found->second);
    m_reading->data.erase(found);
    m_reading->handedOver.insert(type);
    return bytes;
}

// Bypasses the snapshot and reads the one type directly. Plain text is sought under the names
// PasteboardText::types() lists and converted to UTF-8; other types come back as their raw bytes.
// No value means that the type is absent, the read failed, or another client owns the clipboard
// and there is no connection to ask it through.
std::optional<std::string> X11Pasteboard::string(const std::string& type)
{
    const bool plain = type == kPlainTextType;
    std::optional<Bytes> bytes;
    if (owns(QClipboard::Clipboard)) {
        bytes = plain ? ownText(QClipboard::Clipboard) : ownData(QClipboard::Clipboard, type);
    } else if (m_selection) {
        const auto read = m_selection->readFirst(
            X11Selection::Name::Clipboard, plain ? PasteboardText::types() : std::vector<std::string>{type},
            kReadBound);
        if (read) {
            bytes = plain ? PasteboardText::asUtf8(read->first, read->second) : read->second;
        }
    }
    if (!bytes) {
        return std::nullopt;
    }
    return plain ? PasteboardText::validUtf8(*bytes) : std::string(bytes->begin(), bytes->end());
}

void X11Pasteboard::clearContents()
{
    take(new PasteboardMimeData);
}

void X11Pasteboard::setString(const std::string& text, const std::string& type)
{
    PasteboardMimeData& data = writableClipboard();
    data.set(type, bytesOf(text));
    if (type == kPlainTextType) {
        // Offered under both names, for applications that ask for only one of them.
        data.set(kUtf8TextType, bytesOf(text));
    }
    if (type == kTransientType) {
        // The KDE name of the same wish: clipboard managers keep this out of their history.
        data.set(kPasswordHintType, bytesOf("secret"));
    }
    // Filled in place: the owner stays, the contents changed.
    ++m_ownChanges;
    m_reading.reset();
}

std::int64_t X11Pasteboard::contentGeneration()
{
    const auto foreign = m_selection ? static_cast<std::int64_t>(m_selection->clipboardChanges()) : 0;
    return m_ownChanges + m_toolkitChanges + foreign;
}

void X11Pasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    // Nothing is written and the kept primary contents stay kept.
    if (items.empty()) {
        return;
    }
    take(new PasteboardMimeData(items.front()));
    givePrimaryBack();
}

void X11Pasteboard::mirrorToPrimarySelection()
{
    if (!owns(QClipboard::Clipboard)) {
        return;
    }
    const auto text = ownText(QClipboard::Clipboard);
    if (!text) {
        return;
    }
    // Mirrored already and not given back: what the primary selection held before is still kept.
    if (!(m_primaryData && owns(QClipboard::Selection))) {
        // An empty primary selection is kept as an empty item, which givePrimaryBack() tells apart
        // from nothing kept.
        m_primaryBefore = read(QClipboard::Selection).data;
    }
    auto* data = new PasteboardMimeData({{kPlainTextType, *text},
                                         {kUtf8TextType, *text},
                                         {kTransientType, {}},
                                         {kPasswordHintType, bytesOf("secret")}});
    m_clipboard.setMimeData(data, QClipboard::Selection);
    // A guarded pointer: it turns null by itself when Qt deletes the data.
    m_primaryData = data;
}

// The server gives each client a range of ids, and the bits outside the mask name the client. With
// a mask of 0x1FFFFF, window 0x3A00007 belongs to client 0x3A00000, as do the other windows that
// client creates, so a request from a helper window matches too.
std::uint32_t X11Pasteboard::clientOf(unsigned long window) const
{
    return window == 0 ? 0 : static_cast<std::uint32_t>(window) & ~m_clientMask;
}

bool X11Pasteboard::whenFetched(unsigned long window, std::function<void()> fetched)
{
    if (!m_requests || !m_clipboardData || !owns(QClipboard::Clipboard)) {
        return false;
    }
    // The toolkit sends a property larger than its biggest request in pieces.
    constexpr std::size_t kRequestHeaderBytes = 64;
    // The server states its limit in units of four bytes: 65535 units are 262140 bytes, so with 64
    // for the header the largest format may hold 262076. The largest format on offer decides, even
    // if it is not the text.
    const std::size_t onePiece = std::size_t{xcb_get_maximum_request_length(m_toolkitConnection)} * 4;
    if (m_clipboardData->largestSize() + kRequestHeaderBytes > onePiece) {
        return false;
    }
    // There is one slot: a second call replaces a wait that has not ended yet.
    m_fetchWait = Wait{clientOf(window), std::move(fetched)};
    return true;
}

void X11Pasteboard::requested(std::uint32_t requestor, SelectionRequestFilter::Asked asked)
{
    const auto matches = [&](const std::optional<Wait>& wait) {
        return wait && (wait->client == 0 || (requestor & ~m_clientMask) == wait->client);
    };
    if (matches(m_fetchWait) && asked == SelectionRequestFilter::Asked::text) {
        // The slot is emptied before the callback is queued, so a second request for the text does
        // not run it again and the callback may arm a new wait.
        afterAnswer(std::exchange(m_fetchWait, std::nullopt)->then);
    }
}

void X11Pasteboard::afterAnswer(std::function<void()> then)
{
    // Seen before the toolkit answers: this runs once the answer is written and sent, and a round
    // trip makes sure the server has handed it to the requestor before anything we send next.
    QMetaObject::invokeMethod(
        &m_clipboard,
        [connection = m_toolkitConnection, then = std::move(then)] {
            // The reply's content is not needed, but xcb leaves it to the caller to free.
            std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            then();
        },
        Qt::QueuedConnection);
}

X11Pasteboard::Reading X11Pasteboard::read(QClipboard::Mode mode)
{
    Reading reading;
    if (owns(mode)) {
        // Ours, from memory: asking over X would wait on this very thread.
        const QMimeData* own = m_clipboard.mimeData(mode);
        for (const QString& format : own != nullptr ? own->formats() : QStringList()) {
            std::string type = format.toStdString();
            if (!X11Selection::isContentType(type)) {
                continue;
            }
            const QByteArray bytes = own->data(format);
            reading.data[type] = Bytes(bytes.begin(), bytes.end());
            reading.types.push_back(std::move(type));
        }
    } else if (m_selection) {
        X11Selection::Offer offer =
            m_selection->offer(selectionName(mode), std::chrono::milliseconds(kSnapshotBoundMilliseconds));
        const std::string owner =
            mode == QClipboard::Selection ? "the primary selection's owner" : "the clipboard's owner";
        if (onIncompleteRead && offer.unanswered) {
            onIncompleteRead("Wrenfold: " + owner + " did not answer within " +
                             std::to_string(kSnapshotBoundMilliseconds) +
                             " ms; what it holds cannot be given back after the expansion.");
        } else if (onIncompleteRead && !offer.unread.empty()) {
            std::string types;
            for (const std::string& type : offer.unread) {
                types += (types.empty() ? "" : ", ") + type;
            }
            onIncompleteRead("Wrenfold: " + owner + " did not hand over these formats within " +
                             std::to_string(kSnapshotBoundMilliseconds) +
                             " ms; the expansion gives back the others without them: " + types);
        }
        reading.types = std::move(offer.types);
        reading.data = std::move(offer.data);
    }
    return reading;
}

// A missing format gives no value, a format held with no bytes gives empty bytes. The check of
// formats() keeps the two apart; the transient marker, for one, is stored empty on the primary
// selection.
std::optional<Bytes> X11Pasteboard::ownData(QClipboard::Mode mode, const std::string& type)
{
    const QMimeData* own = m_clipboard.mimeData(mode);
    const QString format = QString::fromStdString(type);
    if (own == nullptr || !own->formats().contains(format)) {
        return std::nullopt;
    }
    const QByteArray bytes = own->data(format);
    return Bytes(bytes.begin(), bytes.end());
}

// The order of PasteboardText::types() decides which of several text formats is used.
std::optional<Bytes> X11Pasteboard::ownText(QClipboard::Mode mode)
{
    for (const std::string& type : PasteboardText::types()) {
        if (const auto bytes = ownData(mode, type)) {
            return PasteboardText::asUtf8(type, *bytes);
        }
    }
    return std::nullopt;
}

bool X11Pasteboard::owns(QClipboard::Mode mode)
{
    const bool toolkitOwns =
        mode == QClipboard::Selection ? m_clipboard.ownsSelection() : m_clipboard.ownsClipboard();
    // Qt learns of a new owner only when its event loop runs; the server knows at once.
    return toolkitOwns && (!m_selection || m_selection->ownedByToolkit(selectionName(mode)));
}

// Keeps the present data object only while it still exists, the clipboard is ours, and Qt's
// current data is that very object; the last test fails when something else in this program has
// written through Qt. Otherwise a new, empty one is put there first.
PasteboardMimeData& X11Pasteboard::writableClipboard()
{
    if (!m_clipboardData || !owns(QClipboard::Clipboard) ||
        m_clipboard.mimeData() != m_clipboardData.data()) {
        take(new PasteboardMimeData);
    }
    return *m_clipboardData;
}

void X11Pasteboard::take(PasteboardMimeData* data)
{
    // Qt owns the data from here and deletes it when another owner takes over.
    m_clipboard.setMimeData(data, QClipboard::Clipboard);
    // Set after the hand-over, during which Qt may delete the previous object and so clear the old
    // pointer.
    m_clipboardData = data;
    ++m_ownChanges;
    m_reading.reset();
}

void X11Pasteboard::givePrimaryBack()
{
    if (!m_primaryBefore) {
        return;
    }
    // Written back only while our mirror is still there: a selection made since, by the user or
    // another program, must not be overwritten.
    if (m_primaryData && owns(QClipboard::Selection) &&
        m_clipboard.mimeData(QClipboard::Selection) == m_primaryData.data()) {
        if (m_primaryBefore->empty()) {
            m_clipboard.clear(QClipboard::Selection);
        } else {
            m_clipboard.setMimeData(new PasteboardMimeData(*m_primaryBefore), QClipboard::Selection);
        }
    }
    // Forgotten even if nothing was written back, so that the next mirror keeps what the primary
    // selection holds then.
    m_primaryBefore.reset();
    m_primaryData = nullptr;
}

} // namespace wf
