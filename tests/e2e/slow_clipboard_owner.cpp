// Owns the X clipboard and hands its formats over slowly, as a busy, remote or badly written
// application does; speaks the selection protocol itself, so each format can take its own time:
//   wf_e2e_slow_clipboard_owner [[--late MS | --trickle MS] TYPE=FILE | TYPE:BYTES]...
// An option applies to the format after it. --late MS: the answer goes out MS ms after the answer
// before it (one request at a time). --trickle MS: sent in pieces of one byte (INCR), one every MS
// ms. TYPE:BYTES: that many bytes (byte i is i mod 251), in the largest pieces the server takes.
// Prints "owned" once the clipboard is ours, "sent TYPE" when a format's last byte has gone out
// and "lost" when another client takes the clipboard; stays until it is ended.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

// One offered format as the command line describes it; the atom stays XCB_NONE until start() has a
// connection to ask for it.
struct Format {
    std::string type;
    xcb_atom_t atom = XCB_NONE;
    std::vector<std::uint8_t> bytes;
    std::chrono::milliseconds late{0};
    // When set, the format goes out by INCR however small it is, with this pause between pieces.
    std::optional<std::chrono::milliseconds> trickle;
};

// One INCR transfer: the next piece goes when the requestor has deleted the last one.
struct Transfer {
    // Points into the owner's m_formats, so that vector must not grow or shrink while a transfer
    // runs.
    const Format* format = nullptr;
    std::size_t sent = 0;
    std::size_t pieceBytes = 0;
    // Set when the requestor deletes the property, cleared as the next piece is written; a piece
    // goes out once this is set and notBefore has passed.
    bool deleted = false;
    bool finished = false;
    Clock::time_point notBefore;
};

// Holds a copy of the request, because run() frees the event as soon as it is handled.
struct Answer {
    Clock::time_point due;
    xcb_selection_request_event_t request;
};

// Single-threaded: handle() just records what is asked and when it falls due, sendDue() does the
// sending, and millisecondsToNext() tells run() how long it may sleep. start() must succeed before
// run().
class Owner {
public:
    explicit Owner(std::vector<Format> formats) : m_formats(std::move(formats)) {}

    bool start()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) {
            std::fprintf(stderr, "slow clipboard owner: no X display\n");
            return false;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // Without this mask the property change that brings the time stamp would not be reported
        // to our window.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_incr = atom("INCR");
        for (Format& format : m_formats) {
            format.atom = atom(format.type);
        }
        // A few hundred bytes under the largest request, for the request's own header.
        m_pieceBytes = std::size_t{xcb_get_maximum_request_length(m_connection)} * 4 - 1024;

        // The owner's time stamp, from the server: a property change reports it.
        const xcb_atom_t stamp = atom("_WF_SLOW_OWNER_STAMP");
        // Writing zero bytes still raises a PropertyNotify, and that event carries the server's
        // time.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, stamp, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(m_connection);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (stamped) {
                time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            }
            std::free(event);
            if (stamped) {
                break;
            }
        }
        xcb_set_selection_owner(m_connection, m_window, m_clipboard, time);
        // Setting the owner has no reply of its own, so the result is read back: the server
        // ignores a request whose time stamp is out of date.
        auto* owner = xcb_get_selection_owner_reply(
            m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
        const bool owned = owner != nullptr && owner->owner == m_window;
        std::free(owner);
        if (!owned) {
            std::fprintf(stderr, "slow clipboard owner: the clipboard was not given to us\n");
            return false;
        }
        say("owned");
        return true;
    }

    // Returns only when the connection breaks. Events are drained before anything is sent, so a
    // deletion that has just arrived can release its next piece in the same round.
    int run()
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                handle(event);
                std::free(event);
            }
            sendDue();
            // Requests wait in xcb's buffer until flushed; sleeping in poll() before this would
            // leave the requestor without its answer.
            xcb_flush(m_connection);
            if (xcb_connection_has_error(m_connection)) {
                return 1;
            }
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&descriptor, 1, millisecondsToNext());
        }
    }

private:
    xcb_atom_t atom(const std::string& name)
    {
        auto* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
        const xcb_atom_t result = reply != nullptr ? reply->atom : XCB_NONE;
        std::free(reply);
        return result;
    }

    static void say(const std::string& line)
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    void handle(xcb_generic_event_t* event)
    {
        // The top bit marks events sent by another client; masking it off leaves the plain event
        // type.
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            // TARGETS and unknown targets have no format and add no delay, yet they still queue
            // behind an answer that is pending. With --late 300, two requests at 0 ms fall due at
            // 300 and 600 ms.
            const Format* format = find(request.target);
            const auto delay = format != nullptr ? format->late : std::chrono::milliseconds(0);
            // One request at a time: each answer waits for the one before.
            m_busyUntil = std::max(Clock::now(), m_busyUntil) + delay;
            m_answers.push_back({m_busyUntil, request});
            break;
        }
        case XCB_SELECTION_CLEAR:
            say("lost");
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto& notice = *reinterpret_cast<xcb_property_notify_event_t*>(event);
            const auto found = m_transfers.find({notice.window, notice.atom});
            // Our own writes to the property are reported here too, as new values; a deletion
            // alone asks for more.
            if (notice.state == XCB_PROPERTY_DELETE && found != m_transfers.end()) {
                found->second.deleted = true;
            }
            break;
        }
        default:
            break;
        }
    }

    const Format* find(xcb_atom_t target) const
    {
        for (const Format& format : m_formats) {
            if (format.atom == target) {
                return &format;
            }
        }
        return nullptr;
    }

    // Answers are queued in order of their due time, so looking at the front is enough. Each is
    // erased after it is sent, since answer() works on a reference into the queue.
    void sendDue()
    {
        const auto now = Clock::now();
        while (!m_answers.empty() && m_answers.front().due <= now) {
            answer(m_answers.front().request);
            m_answers.erase(m_answers.begin());
        }
        for (auto it = m_transfers.begin(); it != m_transfers.end();) {
            Transfer& transfer = it->second;
            if (transfer.deleted && transfer.notBefore <= now) {
                sendPiece(it->first.first, it->first.second, transfer);
            }
            it = transfer.finished ? m_transfers.erase(it) : std::next(it);
        }
    }

    // Gives the timeout for poll(). A transfer whose piece has not been deleted yet sets no time,
    // because the deletion arrives as an event and ends the sleep; -1 means wait for an event.
    int millisecondsToNext() const
    {
        std::optional<Clock::time_point> next;
        if (!m_answers.empty()) {
            next = m_answers.front().due;
        }
        for (const auto& [key, transfer] : m_transfers) {
            if (transfer.deleted) {
                next = next ? std::min(*next, transfer.notBefore) : transfer.notBefore;
            }
        }
        if (!next) {
            return -1;
        }
        // Rounded up, so 0.4 ms left becomes 1 and poll() does not spin on a timeout of 0. A
        // moment already past becomes 0, as a negative timeout would wait without end.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
        return static_cast<int>(std::max<long long>(left, 0));
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        // Older clients may name no property; by convention the target's own name then serves.
        const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        const Format* format = find(request.target);
        bool given = true;
        if (request.target == m_targets) {
            std::vector<xcb_atom_t> targets{m_targets};
            for (const Format& offered : m_formats) {
                targets.push_back(offered.atom);
            }
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(targets.size()),
                                targets.data());
        } else if (format == nullptr) {
            // The notification below then carries no property, which tells the requestor it was
            // refused.
            given = false;
        } else if (format->trickle || format->bytes.size() > m_pieceBytes) {
            // Told the size, the requestor deletes the property to ask for the first piece.
            const std::uint32_t size =
                static_cast<std::uint32_t>(std::min<std::size_t>(format->bytes.size(), UINT32_MAX));
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            // Deletions happen on the requestor's window, so they must be asked for before the
            // INCR property is written, or the first one could be missed.
            xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_incr, 32,
                                1, &size);
            // The first piece may go as soon as the property is deleted. A new request for the
            // same window and property replaces the transfer under that key.
            m_transfers[{request.requestor, property}] =
                Transfer{format, 0, format->trickle ? 1 : m_pieceBytes, false, false, Clock::now()};
        } else {
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                format->atom, 8, static_cast<std::uint32_t>(format->bytes.size()),
                                format->bytes.data());
            say("sent " + format->type);
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = given ? property : XCB_NONE;
        // Sent after the property is written, as the requestor reads it on this notice. With an
        // empty event mask it goes to the client that created the window.
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    // Expects the previous piece to be deleted already. Ten bytes in pieces of four go out as 4,
    // 4, 2 and then 0.
    void sendPiece(xcb_window_t requestor, xcb_atom_t property, Transfer& transfer)
    {
        const Format& format = *transfer.format;
        const std::size_t count = std::min(transfer.pieceBytes, format.bytes.size() - transfer.sent);
        // The empty piece ends the transfer.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, requestor, property, format.atom, 8,
                            static_cast<std::uint32_t>(count), format.bytes.data() + transfer.sent);
        // The requestor has to delete this piece before another may follow.
        transfer.deleted = false;
        if (count == 0) {
            transfer.finished = true;
            say("sent " + format.type);
            return;
        }
        transfer.sent += count;
        transfer.notBefore = Clock::now() + transfer.format->trickle.value_or(std::chrono::milliseconds(0));
    }

    std::vector<Format> m_formats;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    // Serves both as the size of an untrickled piece and as the limit above which a format is sent
    // by INCR.
    std::size_t m_pieceBytes = 0;
    // When the last queued answer is due; starts at the clock's epoch, so the first request counts
    // from now.
    Clock::time_point m_busyUntil;
    std::vector<Answer> m_answers;
    // Keyed by window and property, the pair by which a property notice names its transfer.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> m_transfers;
};

// Nothing when the file cannot be opened; an empty file gives an empty vector, which is a valid
// format.
std::optional<std::vector<std::uint8_t>> contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Format> formats;
    // Collects options until a format argument completes it.
    Format next;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option with no value after it falls through and is refused below as an unknown
        // argument.
        if ((argument == "--late" || argument == "--trickle") && i + 1 < argc) {
            const std::chrono::milliseconds delay(std::atoi(argv[++i]));
            if (argument == "--late") {
                next.late = delay;
            } else {
                next.trickle = delay;
            }
            continue;
        }
        const auto equals = argument.find('=');
        const auto colon = argument.find(':');
        // The equals sign is tried first, so a file path may contain a colon.
        if (equals != std::string::npos && equals > 0) {
            next.type = argument.substr(0, equals);
            auto bytes = contents(argument.substr(equals + 1));
            if (!bytes) {
                std::fprintf(stderr, "slow clipboard owner: cannot read %s\n", argv[i]);
                return 2;
            }
            next.bytes = std::move(*bytes);
        } else if (colon != std::string::npos && colon > 0) {
            next.type = argument.substr(0, colon);
            next.bytes.resize(std::strtoull(argument.c_str() + colon + 1, nullptr, 10));
            for (std::size_t b = 0; b < next.bytes.size(); ++b) {
                // Byte 250 is 250 and byte 251 is 0 again, so the pattern does not line up with
                // blocks of 256.
                next.bytes[b] = static_cast<std::uint8_t>(b % 251);
            }
        } else {
            std::fprintf(stderr, "slow clipboard owner: what is %s?\n", argv[i]);
            return 2;
        }
        formats.push_back(std::move(next));
        // Starts afresh, so that options don't carry over to the following format.
        next = Format{};
    }
    Owner owner(std::move(formats));
    return owner.start() ? owner.run() : 1;
}
