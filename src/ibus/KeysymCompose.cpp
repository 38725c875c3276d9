/*
 * Feeds keysyms to libxkbcommon's compose state and turns its status into a Step. The constructor
 * builds context, table and state in turn; if one fails, m_state stays null and feed() lets each
 * key type as it is.
 */
#include "ibus/KeysymCompose.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace wf::ibus {

namespace {

// The locale whose compose table applies, as libX11 picks it.
const char* composeLocale()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty value counts as unset: with LC_ALL empty and LANG set to de_DE.UTF-8, LANG
        // decides.
        if (value && *value) {
            return value;
        }
    }
    return "C";
}

// Holds 63 bytes of text and the terminating null.
constexpr std::size_t kUtf8Bytes = 64;

} // namespace

KeysymCompose::KeysymCompose() : m_context(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES))
{
    if (!m_context) {
        return;
    }
    m_table = xkb_compose_table_new_from_locale(m_context, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    // A locale without a usable compose table falls back to the one for "C".
    if (!m_table) {
        m_table = xkb_compose_table_new_from_locale(m_context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    }
    if (m_table) {
        m_state = xkb_compose_state_new(m_table, XKB_COMPOSE_STATE_NO_FLAGS);
    }
}

KeysymCompose::~KeysymCompose()
{
    xkb_compose_state_unref(m_state);
    xkb_compose_table_unref(m_table);
    xkb_context_unref(m_context);
}

KeysymCompose::Step KeysymCompose::feed(std::uint32_t keysym)
{
    m_text.clear();
    // Modifier keysyms are ignored by the compose state, so pressing Shift in mid-sequence leaves
    // the sequence open.
    if (!m_state || xkb_compose_state_feed(m_state, keysym) == XKB_COMPOSE_FEED_IGNORED) {
        return Step::none;
    }
    switch (xkb_compose_state_get_status(m_state)) {
    case XKB_COMPOSE_NOTHING:
        return Step::none;
    case XKB_COMPOSE_COMPOSING:
        return Step::swallowed;
    // The key that breaks a sequence is used up with it.
    case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(m_state);
        return Step::swallowed;
    case XKB_COMPOSE_COMPOSED: {
        std::array<char, kUtf8Bytes> utf8{};
        if (xkb_compose_state_get_utf8(m_state, utf8.data(), utf8.size()) > 0) {
            // A length of 0 means the sequence gave no string; the character of its keysym is
            // tried instead.
            m_text = utf8.data();
        } else if (xkb_keysym_to_utf8(xkb_compose_state_get_one_sym(m_state), utf8.data(), utf8.size()) > 0) {
            m_text = utf8.data();
        }
        xkb_compose_state_reset(m_state);
        // A finished sequence without text still uses up its last key.
        return m_text.empty() ? Step::swallowed : Step::composed;
    }
    }
    return Step::none;
}

void KeysymCompose::reset()
{
    if (m_state) {
        xkb_compose_state_reset(m_state);
    }
    m_text.clear();
}

} // namespace wf::ibus
