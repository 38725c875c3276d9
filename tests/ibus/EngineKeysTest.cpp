// The engine's reading of IBus key events: which keys bear on the match, and dead keys and Compose
// through the locale's real compose table.
#include "ibus/IbusKeys.h"
#include "ibus/KeysymCompose.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <ibus.h>
#include <string>
#include <vector>

namespace {

using wf::im::KeyInput;
using Step = wf::ibus::KeysymCompose::Step;

// The state can change the kind but not the text: keyText() takes the keyval alone, so Ctrl+C is a
// command whose text is still "c". Shift makes no command, and its effect is already in the
// keyval, as in IBUS_KEY_A.
TEST(IbusKeys, KeysAsTheMatchSeesThem)
{
    struct Case {
        guint keyval;
        guint state;
        KeyInput expected;
        const char* text;
    };
    const std::vector<Case> cases{
        {IBUS_KEY_a, 0, KeyInput::character, "a"},
        {IBUS_KEY_A, IBUS_SHIFT_MASK, KeyInput::character, "A"},
        {IBUS_KEY_ssharp, 0, KeyInput::character, "\xC3\x9F"},
        // AltGr (Mod5) types text; Ctrl, Alt and Super make a command.
        {IBUS_KEY_at, IBUS_MOD5_MASK, KeyInput::character, "@"},
        {IBUS_KEY_c, IBUS_CONTROL_MASK, KeyInput::command, "c"},
        {IBUS_KEY_f, IBUS_MOD1_MASK, KeyInput::command, "f"},
        {IBUS_KEY_e, IBUS_SUPER_MASK, KeyInput::command, "e"},
        {IBUS_KEY_BackSpace, 0, KeyInput::backspace, ""},
        {IBUS_KEY_Return, 0, KeyInput::lineOrNavigation, ""},
        {IBUS_KEY_KP_Enter, 0, KeyInput::lineOrNavigation, ""},
        {IBUS_KEY_Left, 0, KeyInput::lineOrNavigation, ""},
        {IBUS_KEY_KP_Home, 0, KeyInput::lineOrNavigation, ""},
        {IBUS_KEY_Tab, 0, KeyInput::lineOrNavigation, ""},
        {IBUS_KEY_Shift_L, 0, KeyInput::other, ""},
        {IBUS_KEY_ISO_Level3_Shift, 0, KeyInput::other, ""},
        {IBUS_KEY_F5, 0, KeyInput::other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ibus_keyval_name(c.keyval));
        EXPECT_EQ(wf::ibus::keyInput(c.keyval, c.state), c.expected);
        // The empty texts in the other rows are placeholders and are not compared.
        if (c.expected == KeyInput::character || c.expected == KeyInput::command) {
            EXPECT_EQ(wf::ibus::keyText(c.keyval), c.text);
        }
    }
}

// Feeds the keys one by one and checks the step each returns. For dead_acute then e, the first is
// swallowed and the second composed, leaving the two UTF-8 bytes of é in text().
TEST(KeysymCompose, DeadKeysAndComposeGiveTheirCharacter)
{
    // Set before a KeysymCompose is made, since the locale decides which compose table applies.
    setenv("LANG", "en_US.UTF-8", 1);
    struct Case {
        std::vector<guint> keys;
        std::vector<Step> steps;
        std::string text;
    };
    const std::vector<Case> cases{
        {{IBUS_KEY_dead_acute, IBUS_KEY_e}, {Step::swallowed, Step::composed}, "\xC3\xA9"},
        {{IBUS_KEY_dead_circumflex, IBUS_KEY_E}, {Step::swallowed, Step::composed}, "\xC3\x8A"},
        {{IBUS_KEY_Multi_key, IBUS_KEY_o, IBUS_KEY_c},
         {Step::swallowed, Step::swallowed, Step::composed},
         "\xC2\xA9"},
        // A plain key is no sequence; a sequence that goes wrong types nothing and ends.
        {{IBUS_KEY_x}, {Step::none}, ""},
        {{IBUS_KEY_dead_acute, IBUS_KEY_Cyrillic_ha, IBUS_KEY_x},
         {Step::swallowed, Step::swallowed, Step::none},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ibus_keyval_name(c.keys.front()));
        // A new object for each case, so that an unfinished or failed sequence cannot reach the
        // next one.
        wf::ibus::KeysymCompose compose;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(compose.feed(c.keys[i]), c.steps[i]) << "key " << i;
        }
        // For dead_acute, Cyrillic_ha, x: the second key is swallowed although nothing composes,
        // and x is already outside the sequence, so the text is empty.
        EXPECT_EQ(compose.text(), c.text);
    }
}

TEST(KeysymCompose, ResetDropsAnOpenSequence)
{
    setenv("LANG", "en_US.UTF-8", 1);
    wf::ibus::KeysymCompose compose;
    EXPECT_EQ(compose.feed(IBUS_KEY_dead_acute), Step::swallowed);
    compose.reset();
    // Were the dead key still pending, this e would complete é and return composed instead of
    // none.
    EXPECT_EQ(compose.feed(IBUS_KEY_e), Step::none);
}

} // namespace
