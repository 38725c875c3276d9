/*
 * Translates between X keysyms and the program's key codes by scanning one table in both
 * directions. Several keysyms may share a code, so going to a code and back can give a different
 * keysym: ISO_Enter becomes returnKey, which becomes Return.
 */
#include "platform/xkb/KeysymKeys.h"

#include "platform/InputEvent.h"

#include <array>
#include <utility>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace wf {

namespace {

// Main keys first: the first row of a code is the key posted for it.
constexpr std::array<std::pair<std::uint32_t, Key>, 31> kKeys = {{
    {XKB_KEY_BackSpace, Key::backspace},
    {XKB_KEY_Return, Key::returnKey},
    {XKB_KEY_Tab, Key::tab},
    {XKB_KEY_ISO_Left_Tab, Key::tab},
    {XKB_KEY_KP_Tab, Key::tab},
    {XKB_KEY_Escape, Key::escape},
    {XKB_KEY_KP_Enter, Key::keypadEnter},
    {XKB_KEY_Home, Key::home},
    {XKB_KEY_KP_Home, Key::home},
    {XKB_KEY_Prior, Key::pageUp},
    {XKB_KEY_KP_Prior, Key::pageUp},
    {XKB_KEY_Delete, Key::forwardDelete},
    {XKB_KEY_KP_Delete, Key::forwardDelete},
    {XKB_KEY_End, Key::end},
    {XKB_KEY_KP_End, Key::end},
    {XKB_KEY_Next, Key::pageDown},
    {XKB_KEY_KP_Next, Key::pageDown},
    {XKB_KEY_Left, Key::leftArrow},
    {XKB_KEY_KP_Left, Key::leftArrow},
    {XKB_KEY_Right, Key::rightArrow},
    {XKB_KEY_KP_Right, Key::rightArrow},
    {XKB_KEY_Down, Key::downArrow},
    {XKB_KEY_KP_Down, Key::downArrow},
    {XKB_KEY_Up, Key::upArrow},
    {XKB_KEY_KP_Up, Key::upArrow},
    {XKB_KEY_space, Key::space},
    {XKB_KEY_v, Key::v},
    {XKB_KEY_V, Key::v},
    {XKB_KEY_KP_Space, Key::space},
    {XKB_KEY_ISO_Enter, Key::returnKey},
    {XKB_KEY_Insert, Key::insert},
}};

} // namespace

// Each keysym has one row at most, so row order does not matter here. Keysyms without a row, such
// as letters other than v and V, give Key::other.
Key keyForKeysym(std::uint32_t keysym)
{
    for (const auto& [sym, code] : kKeys) {
        if (sym == keysym) {
            return code;
        }
    }
    return Key::other;
}

// Row order decides: Key::tab gives Tab, not ISO_Left_Tab or KP_Tab, and Key::v gives the
// lower-case v. Key::other has no row and gives none, which makes XTestKeyPoster refuse the press.
std::optional<std::uint32_t> keysymForKey(Key key)
{
    for (const auto& [sym, code] : kKeys) {
        if (code == key) {
            return sym;
        }
    }
    return std::nullopt;
}

} // namespace wf
