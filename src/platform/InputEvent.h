#pragma once

#include <cstdint>
#include <string>

namespace wf {

// What the tap reports.
enum class EventType : std::uint8_t {
    keyDown,
    leftMouseDown,
    rightMouseDown,
    otherMouseDown,
    // The text around the caret changed out of our sight (a key held into autorepeat,
    // typing into another client's keyboard grab): the match buffer must be emptied.
    textContextLost,
};

constexpr std::uint64_t eventMaskBit(EventType type)
{
    return std::uint64_t{1} << static_cast<std::uint8_t>(type);
}

// The keys the core knows by name; every other key is `other`.
enum class Key : std::uint8_t {
    other,
    v,
    space,
    insert,
    backspace,
    returnKey,
    tab,
    escape,
    keypadEnter,
    home,
    pageUp,
    forwardDelete,
    end,
    pageDown,
    leftArrow,
    rightArrow,
    downArrow,
    upArrow,
};

// The navigation and line keys: after one of them the caret may stand anywhere.
constexpr bool isNavigationOrLineKey(Key key)
{
    switch (key) {
    case Key::returnKey:
    case Key::tab:
    case Key::escape:
    case Key::keypadEnter:
    case Key::home:
    case Key::pageUp:
    case Key::forwardDelete:
    case Key::end:
    case Key::pageDown:
    case Key::leftArrow:
    case Key::rightArrow:
    case Key::downArrow:
    case Key::upArrow:
        return true;
    default:
        return false;
    }
}

// Command is the desktop's command modifier (Alt or Super on Linux), Control is Ctrl.
enum class Modifier : std::uint8_t {
    command = 1,
    control = 2,
    shift = 4,
};

// A set of modifiers held with a key.
class ModifierSet {
public:
    constexpr ModifierSet() = default;
    constexpr ModifierSet(Modifier modifier) : m_bits(static_cast<std::uint8_t>(modifier)) {}

    constexpr bool has(Modifier modifier) const
    {
        return (m_bits & static_cast<std::uint8_t>(modifier)) != 0;
    }
    constexpr bool hasAnyOf(ModifierSet other) const { return (m_bits & other.m_bits) != 0; }
    constexpr bool empty() const { return m_bits == 0; }

    constexpr ModifierSet operator|(ModifierSet other) const { return fromBits(m_bits | other.m_bits); }
    constexpr ModifierSet& operator|=(ModifierSet other)
    {
        m_bits = static_cast<std::uint8_t>(m_bits | other.m_bits);
        return *this;
    }
    constexpr bool operator==(const ModifierSet&) const = default;

private:
    static constexpr ModifierSet fromBits(int bits)
    {
        ModifierSet set;
        set.m_bits = static_cast<std::uint8_t>(bits);
        return set;
    }
    std::uint8_t m_bits = 0;
};

constexpr ModifierSet operator|(Modifier left, Modifier right)
{
    return ModifierSet(left) | ModifierSet(right);
}

// One event as the tap delivers it. Only key-downs carry key, text and modifiers.
struct InputEvent {
    EventType type = EventType::keyDown;
    ModifierSet modifiers;
    Key key = Key::other;
    // What the key typed, at most 8 UTF-16 units; empty for a dead key.
    std::u16string text;
    // Who made the event: 0 for the user's typing, kSyntheticMarker for our own.
    std::int64_t sourceUserData = 0;
};

} // namespace wf
