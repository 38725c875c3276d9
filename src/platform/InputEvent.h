#pragma once

#include <cstdint>
#include <string>

namespace wf {

// Event types, with the values of the events the tap is asked for.
enum class EventType : std::uint32_t {
    leftMouseDown = 1,
    rightMouseDown = 3,
    keyDown = 10,
    otherMouseDown = 25,
    // The text around the caret changed out of our sight (a key held into autorepeat,
    // typing into another client's keyboard grab): the match buffer must be emptied.
    textContextLost = 0x10000,
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

constexpr std::uint64_t eventMaskBit(EventType type)
{
    return std::uint64_t{1} << static_cast<std::uint32_t>(type);
}

constexpr std::uint64_t kEventFlagMaskCommand = 0x100000;
constexpr std::uint64_t kEventFlagMaskControl = 0x40000;
constexpr std::uint64_t kEventFlagMaskShift = 0x20000;

// The virtual key codes the core knows by name.
namespace keycode {
constexpr std::int64_t kV = 9;
constexpr std::int64_t kReturn = 36;
constexpr std::int64_t kTab = 48;
constexpr std::int64_t kSpace = 49;
constexpr std::int64_t kBackspace = 51;
constexpr std::int64_t kEscape = 53;
constexpr std::int64_t kKeypadEnter = 76;
constexpr std::int64_t kHome = 115;
constexpr std::int64_t kPageUp = 116;
constexpr std::int64_t kForwardDelete = 117;
constexpr std::int64_t kEnd = 119;
constexpr std::int64_t kPageDown = 121;
constexpr std::int64_t kLeftArrow = 123;
constexpr std::int64_t kRightArrow = 124;
constexpr std::int64_t kDownArrow = 125;
constexpr std::int64_t kUpArrow = 126;
// Any other key that types text.
constexpr std::int64_t kOther = 0x1000;

// The navigation and line keys: after one of them the caret may stand anywhere.
constexpr bool isNavigationOrLineKey(std::int64_t keyCode)
{
    switch (keyCode) {
    case kReturn:
    case kTab:
    case kEscape:
    case kKeypadEnter:
    case kHome:
    case kPageUp:
    case kForwardDelete:
    case kEnd:
    case kPageDown:
    case kLeftArrow:
    case kRightArrow:
    case kDownArrow:
    case kUpArrow:
        return true;
    default:
        return false;
    }
}
} // namespace keycode

// One event as the tap delivers it. Only key-downs carry key code, text and flags.
struct InputEvent {
    EventType type = EventType::keyDown;
    std::uint64_t flags = 0;
    std::int64_t keyCode = keycode::kOther;
    // What the key typed, at most 8 UTF-16 units; empty for a dead key.
    std::u16string text;
    // Who made the event: 0 for the user's typing, kSyntheticMarker for our own.
    std::int64_t sourceUserData = 0;
};

} // namespace wf
