/*
 * Builds an xkb keymap and state from the X server's core keyboard. Creation sets up the XKB
 * extension, finds the device and then runs the same reload that later layout changes use, so a
 * keyboard is handed out only once its first keymap has loaded.
 */
#include "platform/x11/KeyboardLayout.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace wf {

std::unique_ptr<KeyboardLayout> KeyboardLayout::create(xcb_connection_t* connection)
{
    if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                    nullptr) == 0) {
        return nullptr;
    }
    const std::int32_t deviceId = xkb_x11_get_core_keyboard_device_id(connection);
    if (deviceId < 0) {
        return nullptr;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return nullptr;
    }
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<KeyboardLayout> keyboard(new KeyboardLayout(connection, context, deviceId));
    // Gives up the local reference only: reload() still uses the context, so this relies on the
    // base class holding its own.
    xkb_context_unref(context);
    if (!keyboard->reload()) {
        return nullptr;
    }
    return keyboard;
}

KeyboardLayout::KeyboardLayout(xcb_connection_t* connection, xkb_context* context, std::int32_t deviceId)
    : XkbKeyboard(context), m_connection(connection), m_deviceId(deviceId)
{
}

bool KeyboardLayout::reload()
{
    // Keymap and state are both made before setKeymap() is called, so a failure at either step
    // leaves the present pair in place.
    xkb_keymap* keymap =
        xkb_x11_keymap_new_from_device(context(), m_connection, m_deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        return false;
    }
    xkb_state* state = xkb_x11_state_new_from_device(keymap, m_connection, m_deviceId);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return false;
    }
    setKeymap(keymap, state);
    return true;
}

} // namespace wf
