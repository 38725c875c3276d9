#pragma once

#include "platform/Pasteboard.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QSocketNotifier;
struct _XDisplay;
union _XEvent;
struct xcb_connection_t;

namespace wf {

// The clipboard and primary selections seen through an X connection of our own. Reads are bounded
// in time: an owner that does not answer costs the caller the bound and offers nothing more. The
// clipboard's owner changes are counted as the server reports them, without the toolkit's event loop.
class X11Selection {
public:
    enum class Name { Clipboard, Primary };

    // What an owner offers: its types in its own order, the protocol's targets left out, and the bytes
    // of those that arrived within the bound.
    struct Offer {
        std::vector<std::string> types;
        PasteboardItem data;
        // The owner did not say what it offers within the bound.
        bool unanswered = false;
        // Types whose bytes did not arrive (refused, or too late).
        std::vector<std::string> unread;
    };

    // Connects to $DISPLAY; none without an X display. Owner changes made on `toolkitConnection` (the
    // one the toolkit writes the clipboard on) are not counted: the writer counts its own.
    static std::unique_ptr<X11Selection> open(xcb_connection_t* toolkitConnection);
    ~X11Selection();
    X11Selection(const X11Selection&) = delete;
    X11Selection& operator=(const X11Selection&) = delete;

    // False for the targets of the selection protocol itself and for Qt's synthetic image type.
    static bool isContentType(const std::string& type);

    bool ownedByToolkit(Name selection);
    // Every content type the owner offers, with the bytes of those read within `bound`, the list of
    // types included: every type is asked for at once, and what has not arrived by then is left out.
    Offer offer(Name selection, std::chrono::milliseconds bound);
    // The first of `preferred` that the owner offers, with its bytes.
    std::optional<std::pair<std::string, Bytes>>
    readFirst(Name selection, const std::vector<std::string>& preferred, std::chrono::milliseconds bound);
    // Clipboard owner changes by other clients, up to date with the server at the moment of asking.
    std::uint64_t clipboardChanges();

private:
    using Deadline = std::chrono::steady_clock::time_point;
    struct Property;
    struct Transfer;

    X11Selection(_XDisplay* display, xcb_connection_t* toolkitConnection);
    unsigned long atom(Name selection) const;
    unsigned long internAtom(const std::string& name);
    std::string atomName(unsigned long atom);
    std::optional<std::vector<std::string>> targets(unsigned long selection, Deadline deadline);
    Transfer convert(unsigned long selection, unsigned long target, Deadline deadline);
    std::optional<Property> readProperty(unsigned long property);
    Transfer readIncrementally(unsigned long property, Deadline deadline);
    unsigned long nextOfferProperty();
    template <typename Wanted> bool waitFor(Deadline deadline, Wanted wanted, _XEvent& event);
    bool noteChange(const _XEvent& event);
    void drain();
    bool isToolkitWindow(unsigned long window) const;

    _XDisplay* m_display;
    unsigned long m_window = 0;
    unsigned long m_clipboardAtom = 0;
    unsigned long m_targetsAtom = 0;
    unsigned long m_incrAtom = 0;
    // Each read gets the next of these properties, so a late answer to an abandoned read cannot be
    // taken for the answer to a later one.
    std::vector<unsigned long> m_properties;
    std::size_t m_nextProperty = 0;
    std::size_t m_nextOfferProperty = 0;
    std::map<std::string, unsigned long> m_atoms;
    std::map<unsigned long, std::string> m_atomNames;
    int m_xfixesEventBase = -1;
    std::uint32_t m_toolkitIdBase = 0;
    std::uint32_t m_toolkitIdMask = 0;
    std::uint64_t m_clipboardChanges = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace wf
