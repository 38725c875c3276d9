#pragma once

#include "platform/xkb/XkbKeyboard.h"

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace wf {

// The X server's core keyboard, kept as an xkb keyboard.
class KeyboardLayout final : public XkbKeyboard {
public:
    // None when the server's keyboard cannot be read.
    static std::unique_ptr<KeyboardLayout> create(xcb_connection_t* connection);

    std::int32_t deviceId() const { return m_deviceId; }

    // Reads the keymap and state again, after the layout changed.
    bool reload();

private:
    KeyboardLayout(xcb_connection_t* connection, xkb_context* context, std::int32_t deviceId);

    xcb_connection_t* m_connection;
    std::int32_t m_deviceId;
};

} // namespace wf
