#include "platform/x11/X11Selection.h"

#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <poll.h>
#include <set>
#include <xcb/xcb.h>

namespace wf {

namespace {

constexpr std::size_t kPropertyCount = 8;
constexpr std::size_t kOfferPropertyCount = 256;
// An owner's announced size is only a hint: room is made for at most this much ahead of the bytes.
constexpr std::size_t kLargestReservationBytes = std::size_t{512} << 20;
// XGetWindowProperty counts in 32-bit units; the server hands over what there is.
constexpr long kWholePropertyUnits = 0x1FFFFFFF;

const std::set<std::string>& nonContentTypes()
{
    static const std::set<std::string> types = {
        "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR", "INSERT_SELECTION",
        "INSERT_PROPERTY",
        // Qt offers it beside the real image types; restoring it makes Qt advertise fifteen more.
        "application/x-qt-image"};
    return types;
}

} // namespace

// Format 8 fills bytes and format 32 fills items; a format 16 property leaves both empty, so
// callers check the format before they use either.
struct X11Selection::Property {
    unsigned long type = None;
    int format = 0;
    Bytes bytes;
    std::vector<unsigned long> items; // format 32: Xlib hands them over as longs
};

// The outcome starts as Refused, so a plain early return means the owner gave nothing usable. Late
// means the deadline passed. The property is complete only with Received; after the other two it
// may hold part of an incremental transfer.
struct X11Selection::Transfer {
    enum class Outcome { Received, Refused, Late };
    Outcome outcome = Outcome::Refused;
    Property property;
};

std::unique_ptr<X11Selection> X11Selection::open(xcb_connection_t* toolkitConnection)
{
    // Xlib errors (an owner naming an atom that does not exist) go to the process's Xlib error
    // handler; Qt's xcb platform installs one that ignores them, and failed calls return nothing here.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it. The new object owns the
    // display and closes it in its destructor.
    return std::unique_ptr<X11Selection>(new X11Selection(display, toolkitConnection));
}

X11Selection::X11Selection(Display* display, xcb_connection_t* toolkitConnection) : m_display(display)
{
    const Window root = DefaultRootWindow(m_display);
    XSetWindowAttributes attributes{};
    // Incremental transfers announce each piece by a PropertyNotify on this window; without this
    // mask they would run into their deadline. The window is never mapped: it serves only to
    // receive answers and hold properties.
    attributes.event_mask = PropertyChangeMask;
    m_window = XCreateWindow(m_display, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &attributes);

    m_clipboardAtom = internAtom("CLIPBOARD");
    m_targetsAtom = internAtom("TARGETS");
    m_incrAtom = internAtom("INCR");
    for (std::size_t i = 0; i < kPropertyCount; ++i) {
        m_properties.push_back(internAtom("_WRENFOLD_SELECTION_" + std::to_string(i)));
    }

    int eventBase = 0;
    int errorBase = 0;
    // Without XFixes the event base stays -1, noteChange() recognises nothing and the change count
    // stays at 0; reading selections still works.
    if (XFixesQueryExtension(m_display, &eventBase, &errorBase)) {
        int major = 5;
        int minor = 0;
        // XFixes wants the client to announce its version before it makes other requests of the
        // extension.
        XFixesQueryVersion(m_display, &major, &minor);
        // The two extra masks also report a selection that loses its owner because the window was
        // destroyed or the client disconnected, not just one taken over by a new owner.
        XFixesSelectSelectionInput(m_display, m_window, m_clipboardAtom,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        m_xfixesEventBase = eventBase;
    }
    if (toolkitConnection != nullptr) {
        // The server gives each client its own range of resource ids. Keeping the toolkit's range
        // lets isToolkitWindow() recognise its windows without a request. With no connection the
        // mask stays 0 and no window counts as the toolkit's.
        const xcb_setup_t* setup = xcb_get_setup(toolkitConnection);
        m_toolkitIdBase = setup->resource_id_base;
        m_toolkitIdMask = setup->resource_id_mask;
    }
    XSync(m_display, False);

    // Events read along with replies sit in Xlib's queue; those still on the socket wake us here.
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { drain(); });
}

X11Selection::~X11Selection()
{
    // The notifier goes first: it watches the socket that XCloseDisplay closes, and its handler
    // calls drain() on this object.
    m_notifier.reset();
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

bool X11Selection::isContentType(const std::string& type)
{
    return !type.empty() && nonContentTypes().count(type) == 0;
}

bool X11Selection::ownedByToolkit(Name selection)
{
    const bool owned = isToolkitWindow(XGetSelectionOwner(m_display, atom(selection)));
    // Waiting for the owner's reply can move events from the socket into Xlib's queue, where the
    // notifier does not notice them, so they are counted now.
    drain();
    return owned;
}

X11Selection::Offer X11Selection::offer(Name selection, std::chrono::milliseconds bound)
{
    // One bound for the whole reading, the list of types included: the user waits for it.
    const Deadline end = std::chrono::steady_clock::now() + bound;
    const unsigned long selectionAtom = atom(selection);
    Offer offer;
    const auto types = targets(selectionAtom, end);
    if (!types) {
        offer.unanswered = XGetSelectionOwner(m_display, selectionAtom) != None;
        drain();
        return offer;
    }
    offer.types = *types;

    // Every type at once, each into a property of its own: an owner that answers each request
    // slowly costs its own time once, not once per type.
    struct Pending {
        std::string type;
        unsigned long target = None;
        bool incremental = false;
        Bytes bytes;
    };
    std::map<unsigned long, Pending> pending;
    for (const std::string& type : offer.types) {
        const unsigned long property = nextOfferProperty();
        const unsigned long target = internAtom(type);
        XDeleteProperty(m_display, m_window, property);
        XConvertSelection(m_display, selectionAtom, target, property, m_window, CurrentTime);
        pending.emplace(property, Pending{type, target, false, {}});
    }
    XFlush(m_display);

    while (!pending.empty()) {
        XEvent event;
        const bool arrived = waitFor(
            end,
            [&](const XEvent& candidate) {
                if (candidate.type == SelectionNotify) {
                    if (candidate.xselection.requestor != m_window ||
                        candidate.xselection.selection != selectionAtom) {
                        return false;
                    }
                    const auto found = pending.find(candidate.xselection.property);
                    return candidate.xselection.property == None ||
                           (found != pending.end() && found->second.target == candidate.xselection.target);
                }
                if (candidate.type == PropertyNotify) {
                    const auto found = pending.find(candidate.xproperty.atom);
                    return candidate.xproperty.window == m_window && found != pending.end() &&
                           found->second.incremental && candidate.xproperty.state == PropertyNewValue;
                }
                return false;
            },
            event);
        if (!arrived) {
            break;
        }
        if (event.type == SelectionNotify && event.xselection.property == None) {
            // A refusal names no property: it belongs to the request for its target.
            for (auto it = pending.begin(); it != pending.end(); ++it) {
                if (it->second.target == event.xselection.target && !it->second.incremental) {
                    offer.unread.push_back(it->second.type);
                    pending.erase(it);
                    break;
                }
            }
            continue;
        }
        const unsigned long property =
            event.type == SelectionNotify ? event.xselection.property : event.xproperty.atom;
        Pending& entry = pending.at(property);
        auto read = readProperty(property);
        if (!read) {
            offer.unread.push_back(entry.type);
            pending.erase(property);
            continue;
        }
        // Lists of atoms or numbers are no contents to keep.
        if (read->format != 8 && read->type != m_incrAtom) {
            pending.erase(property);
            continue;
        }
        if (event.type == SelectionNotify && read->type == m_incrAtom) {
            // Reading (and so deleting) the INCR property told the owner to start sending pieces.
            entry.incremental = true;
            // The owner announces the size: room for all of it at once, so a large item is not
            // copied over and over while it grows.
            if (!read->items.empty()) {
                entry.bytes.reserve(std::min<std::size_t>(read->items.front(), kLargestReservationBytes));
            }
            continue;
        }
        if (entry.incremental && !read->bytes.empty()) {
            entry.bytes.insert(entry.bytes.end(), read->bytes.begin(), read->bytes.end());
            continue;
        }
        offer.data[entry.type] = entry.incremental ? std::move(entry.bytes) : std::move(read->bytes);
        pending.erase(property);
    }
    // What is still on its way is dropped with its part read so far; an owner still sending pieces
    // waits for a deletion that never comes.
    for (const auto& [property, entry] : pending) {
        offer.unread.push_back(entry.type);
    }
    drain();
    return offer;
}

unsigned long X11Selection::nextOfferProperty()
{
    // Never the property of a recent reading: an owner that answers it late, or still sends its
    // pieces, writes where no reading looks any more.
    const std::size_t index = m_nextOfferProperty;
    m_nextOfferProperty = (m_nextOfferProperty + 1) % kOfferPropertyCount;
    return internAtom("_WRENFOLD_OFFER_" + std::to_string(index));
}

std::optional<std::pair<std::string, Bytes>>
X11Selection::readFirst(Name selection, const std::vector<std::string>& preferred,
                        std::chrono::milliseconds bound)
{
    // One deadline covers both steps: if the type list takes 200 ms of a 300 ms bound, the
    // conversion has 100 ms left.
    const Deadline deadline = std::chrono::steady_clock::now() + bound;
    const unsigned long selectionAtom = atom(selection);
    std::optional<std::pair<std::string, Bytes>> result;
    if (const auto types = targets(selectionAtom, deadline)) {
        // The caller's order decides, not the owner's: preferring text/html to text/plain picks
        // text/html even if the owner lists text/plain first. If the chosen type then fails, the
        // next one is not tried.
        const auto chosen =
            std::find_first_of(preferred.begin(), preferred.end(), types->begin(), types->end());
        if (chosen != preferred.end()) {
            Transfer transfer = convert(selectionAtom, internAtom(*chosen), deadline);
            if (transfer.outcome == Transfer::Outcome::Received && transfer.property.format == 8) {
                result.emplace(*chosen, std::move(transfer.property.bytes));
            }
        }
    }
    drain();
    return result;
}

std::uint64_t X11Selection::clipboardChanges()
{
    // The round trip brings in every notice the server sent before it.
    XSync(m_display, False);
    drain();
    return m_clipboardChanges;
}

unsigned long X11Selection::atom(Name selection) const
{
    return selection == Name::Clipboard ? m_clipboardAtom : XA_PRIMARY;
}

unsigned long X11Selection::internAtom(const std::string& name)
{
    const auto known = m_atoms.find(name);
    if (known != m_atoms.end()) {
        return known->second;
    }
    // False creates the atom if the server does not know it yet. Both maps are filled together, so
    // later lookups in either direction need no round trip.
    const Atom atom = XInternAtom(m_display, name.c_str(), False);
    m_atoms.emplace(name, atom);
    m_atomNames.emplace(atom, name);
    return atom;
}

std::string X11Selection::atomName(unsigned long atom)
{
    const auto known = m_atomNames.find(atom);
    if (known != m_atomNames.end()) {
        return known->second;
    }
    char* name = XGetAtomName(m_display, atom);
    // A failed lookup is cached as an empty name, so the same atom is not asked for again;
    // isContentType() turns the name away.
    std::string result = name != nullptr ? name : "";
    XFree(name);
    m_atomNames.emplace(atom, result);
    m_atoms.emplace(result, atom);
    return result;
}

std::optional<std::vector<std::string>> X11Selection::targets(unsigned long selection, Deadline deadline)
{
    const Window owner = XGetSelectionOwner(m_display, selection);
    // Our own toolkit cannot answer while we wait on its thread.
    if (owner == None || isToolkitWindow(owner)) {
        return std::nullopt;
    }
    const Transfer transfer = convert(selection, m_targetsAtom, deadline);
    // A list of atoms is format 32; any other format leaves items empty and is treated as no
    // answer.
    if (transfer.outcome != Transfer::Outcome::Received || transfer.property.format != 32) {
        return std::nullopt;
    }
    std::vector<unsigned long> unnamed;
    for (const unsigned long atom : transfer.property.items) {
        if (atom != None && m_atomNames.count(atom) == 0) {
            unnamed.push_back(atom);
        }
    }
    if (!unnamed.empty()) {
        // One round trip for all the names the cache does not hold yet.
        // An atom the server does not know (a broken owner) stays unnamed and is skipped below.
        std::vector<char*> names(unnamed.size(), nullptr);
        XGetAtomNames(m_display, unnamed.data(), static_cast<int>(unnamed.size()), names.data());
        for (std::size_t i = 0; i < unnamed.size(); ++i) {
            if (names[i] != nullptr) {
                m_atomNames.emplace(unnamed[i], names[i]);
                m_atoms.emplace(names[i], unnamed[i]);
                XFree(names[i]);
            }
        }
    }
    std::vector<std::string> types;
    for (const unsigned long atom : transfer.property.items) {
        if (atom == None) {
            continue;
        }
        std::string name = atomName(atom);
        // Repeated types are dropped and the first position kept, since offer() sends one request
        // per entry. TARGETS, text/plain, UTF8_STRING, text/plain becomes text/plain, UTF8_STRING.
        if (isContentType(name) && std::find(types.begin(), types.end(), name) == types.end()) {
            types.push_back(std::move(name));
        }
    }
    return types;
}

X11Selection::Transfer X11Selection::convert(unsigned long selection, unsigned long target, Deadline deadline)
{
    const unsigned long property = m_properties[m_nextProperty];
    m_nextProperty = (m_nextProperty + 1) % m_properties.size();
    XDeleteProperty(m_display, m_window, property);
    // No flush is needed here: XPending in waitFor() sends buffered requests before it looks for
    // events.
    XConvertSelection(m_display, selection, target, property, m_window, CurrentTime);

    XEvent event;
    const bool answered = waitFor(
        deadline,
        [&](const XEvent& candidate) {
            return candidate.type == SelectionNotify && candidate.xselection.requestor == m_window &&
                   candidate.xselection.selection == selection && candidate.xselection.target == target &&
                   (candidate.xselection.property == property || candidate.xselection.property == None);
        },
        event);
    Transfer transfer;
    if (!answered) {
        transfer.outcome = Transfer::Outcome::Late;
        return transfer;
    }
    // The owner refused; the transfer still has its initial outcome, Refused.
    if (event.xselection.property == None) {
        return transfer;
    }
    auto read = readProperty(property);
    if (!read) {
        return transfer;
    }
    if (read->type == m_incrAtom) {
        // Reading (and so deleting) the INCR property told the owner to start sending pieces.
        return readIncrementally(property, deadline);
    }
    transfer.outcome = Transfer::Outcome::Received;
    transfer.property = std::move(*read);
    return transfer;
}

std::optional<X11Selection::Property> X11Selection::readProperty(unsigned long property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length limit is 0x1FFFFFFF * 4 = 2,147,483,644 bytes, so one call fetches the property.
    // True deletes it once it has been read to the end, which is also the owner's signal to send
    // the next piece of an incremental transfer.
    const int status = XGetWindowProperty(m_display, m_window, property, 0, kWholePropertyUnits, True,
                                          AnyPropertyType, &type, &format, &count, &remaining, &data);
    // A property that does not exist gives Success with type None. One that exists but is empty
    // has a type and is returned with no bytes; incremental reads depend on that difference to
    // find their end.
    if (status != Success || type == None) {
        if (data != nullptr) {
            XFree(data);
        }
        return std::nullopt;
    }
    Property result;
    result.type = type;
    result.format = format;
    if (format == 8) {
        result.bytes.assign(data, data + count);
    } else if (format == 32) {
        // Xlib stores format 32 items as C longs, 8 bytes each on 64-bit Linux, so they must not
        // be read as 32-bit integers.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        result.items.assign(items, items + count);
    }
    XFree(data);
    return result;
}

// Gathers the pieces after convert() has read the INCR property. The deadline is fixed and not
// renewed per piece, unlike in offer(), so a steady but slow owner can still end as Late.
X11Selection::Transfer X11Selection::readIncrementally(unsigned long property, Deadline deadline)
{
    Transfer transfer;
    transfer.property.format = 8;
    for (;;) {
        XEvent event;
        const bool arrived = waitFor(
            deadline,
            [&](const XEvent& candidate) {
                // Reading a piece deletes the property and raises a PropertyNotify of its own;
                // asking for PropertyNewValue skips that one.
                return candidate.type == PropertyNotify && candidate.xproperty.window == m_window &&
                       candidate.xproperty.atom == property && candidate.xproperty.state == PropertyNewValue;
            },
            event);
        if (!arrived) {
            transfer.outcome = Transfer::Outcome::Late;
            return transfer;
        }
        const auto piece = readProperty(property);
        if (!piece || piece->format != 8) {
            transfer.outcome = Transfer::Outcome::Refused;
            return transfer;
        }
        // The zero-length piece is the owner's end mark, and the only way to reach Received here.
        if (piece->bytes.empty()) {
            transfer.outcome = Transfer::Outcome::Received;
            transfer.property.type = piece->type;
            return transfer;
        }
        transfer.property.bytes.insert(transfer.property.bytes.end(), piece->bytes.begin(),
                                       piece->bytes.end());
    }
}

template <typename Wanted> bool X11Selection::waitFor(Deadline deadline, Wanted wanted, XEvent& event)
{
    for (;;) {
        while (XPending(m_display) > 0) {
            // Checked before every event: an owner quick with its pieces keeps the queue full.
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            XNextEvent(m_display, &event);
            if (!noteChange(event) && wanted(event)) {
                return true;
            }
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd descriptor{ConnectionNumber(m_display), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

bool X11Selection::noteChange(const XEvent& event)
{
    if (m_xfixesEventBase < 0 || event.type != m_xfixesEventBase + XFixesSelectionNotify) {
        return false;
    }
    const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    // A selection left without an owner counts as a change too, since isToolkitWindow() is false
    // for None.
    if (notice.selection == m_clipboardAtom && !isToolkitWindow(notice.owner)) {
        ++m_clipboardChanges;
    }
    // True for uncounted notices as well, so waitFor() does not pass them on to its filter.
    return true;
}

void X11Selection::drain()
{
    // Answers to reads that gave up, and their pieces, end here with the owner notices.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        noteChange(event);
    }
}

bool X11Selection::isToolkitWindow(unsigned long window) const
{
    // Clearing the bits a client may choose leaves its base. With base 0x04000000 and mask
    // 0x001FFFFF, window 0x04000007 gives 0x04000000 and matches, while 0x04200007 gives
    // 0x04200000 and does not.
    return window != None && m_toolkitIdMask != 0 && (window & ~m_toolkitIdMask) == m_toolkitIdBase;
}

} // namespace wf
