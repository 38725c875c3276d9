#pragma once

#include "platform/GlobalShortcut.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;
union _XEvent;
class QSocketNotifier;

namespace wf {

// The shortcut as a passive key grab on the root window, on a connection of its own: the X server
// hands the combination to this program alone, with any lock keys (Caps, Num, Scroll) on or off.
class X11GlobalShortcut : public GlobalShortcut {
public:
    // None without a display. Needs a Qt application object.
    static std::unique_ptr<X11GlobalShortcut> open();
    ~X11GlobalShortcut() override;
    X11GlobalShortcut(const X11GlobalShortcut&) = delete;
    X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

    std::optional<PlatformError> setShortcut(const std::string& portableText) override;

private:
    struct Combination {
        std::uint32_t keycode = 0;
        unsigned int modifiers = 0;
    };

    explicit X11GlobalShortcut(_XDisplay* display);
    std::optional<PlatformError> parse(const std::string& portableText, unsigned long& keysym,
                                       unsigned int& modifiers) const;
    std::vector<unsigned int> lockCombinations() const;
    bool grab(const Combination& combination);
    void ungrab(const Combination& combination);
    void drain();
    void handle(_XEvent& event);

    _XDisplay* m_display;
    unsigned long m_root;
    std::string m_text;
    unsigned long m_keysym = 0;
    std::optional<Combination> m_held;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace wf
