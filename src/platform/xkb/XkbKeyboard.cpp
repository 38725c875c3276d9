#include "platform/xkb/XkbKeyboard.h"

#include <cstdlib>
#include <utility>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace wf {

namespace {

// The locale whose compose table the user's applications load, as xkbcommon documents it.
std::string composeLocale()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset: LC_ALL="" with LANG=de_DE.UTF-8 gives de_DE.UTF-8.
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
    // The unref functions accept null, so an object that never got a keymap or compose table takes
    // the same path.
    xkb_compose_state_unref(m_compose);
    xkb_compose_table_unref(m_composeTable);
    xkb_state_unref(m_state);
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void XkbKeyboard::setKeymap(xkb_keymap* keymap, xkb_state* state)
{
    // The old pair is released first, so a caller passing the objects already held must bring
    // extra references.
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
    // With neither table, m_compose stays null and type gives the plain text of each key.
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
    // Level 0 leaves Shift out: on a key with a and A, Shift makes keysym give A, while this still
    // gives a.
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
        // With three layouts and layout 1 active, the order is 1, 2, 0. With no layouts the loop
        // never runs, so nothing is divided by zero.
        const xkb_layout_index_t layout = (active + offset) % layouts;
        for (xkb_keycode_t keycode = first; keycode <= last; ++keycode) {
            // A key can have fewer layouts than the keymap. The lookup below would wrap the index
            // into the key's range and match a layout the key lacks.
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

std::optional<XkbKeyboard::TypingKey> XkbKeyboard::keyTyping(std::uint32_t keysym) const
{
    if (m_keymap == nullptr || m_state == nullptr) {
        return std::nullopt;
    }
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(m_keymap, XKB_MOD_NAME_SHIFT);
    // AltGr's level sits on Mod5 in the layouts xkeyboard-config ships.
    const xkb_mod_index_t levelThree = xkb_keymap_mod_get_index(m_keymap, "Mod5");
    const xkb_mod_mask_t shiftMask = shift == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << shift;
    const xkb_mod_mask_t levelThreeMask = levelThree == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << levelThree;
    const xkb_mod_mask_t locked = xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED);
    const xkb_layout_index_t layout = xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state* probe = xkb_state_new(m_keymap);
    if (probe == nullptr) {
        return std::nullopt;
    }
    std::optional<TypingKey> found;
    const xkb_keycode_t first = xkb_keymap_min_keycode(m_keymap);
    const xkb_keycode_t last = xkb_keymap_max_keycode(m_keymap);
    // Fewest modifiers first: a key's plain level wins over another key's shifted one.
    for (const xkb_mod_mask_t mask :
         {xkb_mod_mask_t{0}, shiftMask, levelThreeMask, shiftMask | levelThreeMask}) {
        xkb_state_update_mask(probe, mask, 0, locked, 0, 0, layout);
        for (xkb_keycode_t keycode = first; keycode <= last && !found; ++keycode) {
            if (xkb_state_key_get_one_sym(probe, keycode) != keysym) {
                continue;
            }
            TypingKey key{keycode, {}};
            if ((mask & shiftMask) != 0) {
                key.modifierKeysyms.push_back(XKB_KEY_Shift_L);
            }
            if ((mask & levelThreeMask) != 0) {
                key.modifierKeysyms.push_back(XKB_KEY_ISO_Level3_Shift);
            }
            found = std::move(key);
        }
        if (found) {
            break;
        }
    }
    xkb_state_unref(probe);
    return found;
}

bool XkbKeyboard::repeats(std::uint32_t keycode) const
{
    return xkb_keymap_key_repeats(m_keymap, keycode) != 0;
}

std::string XkbKeyboard::type(std::uint32_t keycode)
{
    const xkb_keysym_t sym = keysym(keycode);
    // Feeding advances the sequence, so call this once per press. Modifier keysyms are ignored by
    // the feed, so Shift in mid-sequence does not cancel it.
    if (m_compose != nullptr && xkb_compose_state_feed(m_compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(m_compose)) {
        case XKB_COMPOSE_COMPOSING:
            return {};
        case XKB_COMPOSE_COMPOSED: {
            // With a table that has the pair, dead_acute returned nothing on its own press and e
            // now returns é.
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
    // The first range also takes in Control, Caps Lock, Alt and Super, the second the ISO level
    // and group keys; Num_Lock lies outside both.
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
           (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Level5_Lock) ||
           keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

} // namespace wf
