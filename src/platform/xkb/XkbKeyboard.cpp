#include "platform/xkb/XkbKeyboard.h"

#include <cstdlib>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

namespace wf {

namespace {

// The locale whose compose table the user's applications load, as xkbcommon documents it.
std::string composeLocale()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

// Toolkits fall back to this table when the locale has none (the C locale has none).
constexpr const char* kFallbackComposeLocale = "en_US.UTF-8";

} // namespace

XkbKeyboard::XkbKeyboard(xkb_context* context) : m_context(xkb_context_ref(context))
{
    loadCompose();
}

XkbKeyboard::~XkbKeyboard()
{
    xkb_compose_state_unref(m_compose);
    xkb_compose_table_unref(m_composeTable);
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void XkbKeyboard::setKeymap(xkb_keymap* keymap, xkb_state* state)
{
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    m_keymap = keymap;
    m_state = state;
    resetCompose();
}

void XkbKeyboard::loadCompose()
{
    m_composeTable =
        xkb_compose_table_new_from_locale(m_context, composeLocale().c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (m_composeTable == nullptr) {
        m_composeTable = xkb_compose_table_new_from_locale(m_context, kFallbackComposeLocale,
                                                           XKB_COMPOSE_COMPILE_NO_FLAGS);
    }
    if (m_composeTable != nullptr) {
        m_compose = xkb_compose_state_new(m_composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    }
}

void XkbKeyboard::updateMask(std::uint32_t baseMods, std::uint32_t latchedMods, std::uint32_t lockedMods,
                             std::int32_t baseGroup, std::int32_t latchedGroup, std::int32_t lockedGroup)
{
    xkb_state_update_mask(
        m_state, baseMods, latchedMods, lockedMods, static_cast<xkb_layout_index_t>(baseGroup),
        static_cast<xkb_layout_index_t>(latchedGroup), static_cast<xkb_layout_index_t>(lockedGroup));
}

std::uint32_t XkbKeyboard::keysym(std::uint32_t keycode) const
{
    return xkb_state_key_get_one_sym(m_state, keycode);
}

std::uint32_t XkbKeyboard::baseKeysym(std::uint32_t keycode) const
{
    const xkb_keysym_t* syms = nullptr;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(m_state, keycode);
    if (layout == XKB_LAYOUT_INVALID ||
        xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, 0, &syms) < 1) {
        return XKB_KEY_NoSymbol;
    }
    return syms[0];
}

std::optional<std::uint32_t> XkbKeyboard::keycodeFor(std::uint32_t keysym) const
{
    const xkb_layout_index_t active = xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE);
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts(m_keymap);
    const xkb_keycode_t first = xkb_keymap_min_keycode(m_keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    // The active layout first, so the key types what its label says for this user.
    for (xkb_layout_index_t offset = 0; offset < layouts; ++offset) {
        const xkb_layout_index_t layout = (active + offset) % layouts;
        for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
            if (layout >= xkb_keymap_num_layouts_for_key(m_keymap, keycode)) {
                continue;
            }
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, 0, &syms) >= 1 &&
                syms[0] == keysym) {
                return keycode;
            }
        }
    }
    return std::nullopt;
}

bool XkbKeyboard::repeats(std::uint32_t keycode) const
{
    return xkb_keymap_key_repeats(m_keymap, keycode) != 0;
}

std::string XkbKeyboard::type(std::uint32_t keycode)
{
    const xkb_keysym_t sym = keysym(keycode);
    if (m_compose != nullptr && xkb_compose_state_feed(m_compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(m_compose)) {
        case XKB_COMPOSE_COMPOSING:
            return {};
        case XKB_COMPOSE_COMPOSED: {
            char text[64] = {};
            xkb_compose_state_get_utf8(m_compose, text, sizeof text);
            xkb_compose_state_reset(m_compose);
            return text;
        }
        case XKB_COMPOSE_CANCELLED:
            // Toolkits drop the key that broke the sequence.
            xkb_compose_state_reset(m_compose);
            return {};
        case XKB_COMPOSE_NOTHING:
            break;
        }
    }
    char text[64] = {};
    xkb_state_key_get_utf8(m_state, keycode, text, sizeof text);
    return text;
}

void XkbKeyboard::resetCompose()
{
    if (m_compose != nullptr) {
        xkb_compose_state_reset(m_compose);
    }
}

bool XkbKeyboard::isModifierKeysym(std::uint32_t keysym)
{
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
           (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) ||
           keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

} // namespace wf
