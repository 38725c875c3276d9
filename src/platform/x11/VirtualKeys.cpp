/*
 * Translates between X keysyms and virtual key codes with one table scanned in both directions.
 * Each scan stops at the first matching row. Row order does not matter from keysym to code, since
 * no keysym appears twice, but it decides the answer in reverse, where several keysyms share a
 * code.
 */
#include "platform/x11/VirtualKeys.h"

#include "platform/InputEvent.h"

#include <array>
#include <utility>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace wf {

namespace {

// Main keys first: the first row of a code is the key posted for it.
constexpr std::array<std::pair<std::uint32_t, std::int64_t>, 30> kKeys = {{
    {XKB_KEY_BackSpace, keycode::kBackspace},
    {XKB_KEY_Return, keycode::kReturn},
    {XKB_KEY_Tab, keycode::kTab},
    {XKB_KEY_ISO_Left_Tab, keycode::kTab},
    {XKB_KEY_KP_Tab, keycode::kTab},
    {XKB_KEY_Escape, keycode::kEscape},
    {XKB_KEY_KP_Enter, keycode::kKeypadEnter},
    {XKB_KEY_Home, keycode::kHome},
    {XKB_KEY_KP_Home, keycode::kHome},
    {XKB_KEY_Prior, keycode::kPageUp},
    {XKB_KEY_KP_Prior, keycode::kPageUp},
    {XKB_KEY_Delete, keycode::kForwardDelete},
    {XKB_KEY_KP_Delete, keycode::kForwardDelete},
    {XKB_KEY_End, keycode::kEnd},
    {XKB_KEY_KP_End, keycode::kEnd},
    {XKB_KEY_Next, keycode::kPageDown},
    {XKB_KEY_KP_Next, keycode::kPageDown},
    {XKB_KEY_Left, keycode::kLeftArrow},
    {XKB_KEY_KP_Left, keycode::kLeftArrow},
    {XKB_KEY_Right, keycode::kRightArrow},
    {XKB_KEY_KP_Right, keycode::kRightArrow},
    {XKB_KEY_Down, keycode::kDownArrow},
    {XKB_KEY_KP_Down, keycode::kDownArrow},
    {XKB_KEY_Up, keycode::kUpArrow},
    {XKB_KEY_KP_Up, keycode::kUpArrow},
    {XKB_KEY_space, keycode::kSpace},
    {XKB_KEY_v, keycode::kV},
    {XKB_KEY_V, keycode::kV},
    {XKB_KEY_KP_Space, keycode::kSpace},
    {XKB_KEY_ISO_Enter, keycode::kReturn},
}};

} // namespace

std::int64_t virtualKeyForKeysym(std::uint32_t keysym)
{
    for (const auto& [sym, code] : kKeys) {
        if (sym == keysym) {
            return code;
        }
    }
    // Letters other than v and V end up here, as does every other keysym without a row.
    return keycode::kOther;
}

std::optional<std::uint32_t> keysymForVirtualKey(std::int64_t virtualKey)
{
    // kReturn gives XKB_KEY_Return rather than XKB_KEY_ISO_Enter from the last row, and kV gives
    // the lower-case v; swapping the two v rows would post the capital instead.
    for (const auto& [sym, code] : kKeys) {
        if (code == virtualKey) {
            return sym;
        }
    }
    // No row carries kOther, so a keysym that mapped to it cannot be turned back.
    return std::nullopt;
}

} // namespace wf
