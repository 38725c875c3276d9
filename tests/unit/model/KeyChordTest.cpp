/*
 * Checks how a shortcut text is read into a KeyChord, and which sentence comes back when it can't
 * be. Each row of the table pairs a text with either the expected chord or the full error, and one
 * parameterized test runs them all. A parse result holds a chord or an error string, so the row's
 * error decides which of the two is examined.
 */
#include "model/KeyChord.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <variant>

namespace wf {
namespace {

struct ChordCase {
    const char* name;
    std::string text;
    KeyChord chord;
    // Empty means the text must parse to chord. Otherwise chord is not looked at, so the failing
    // rows leave it as {}.
    std::string error = "";
};

void PrintTo(const ChordCase& c, std::ostream* out)
{
    *out << c.name;
}

class KeyChordParse : public testing::TestWithParam<ChordCase> {};

TEST_P(KeyChordParse, ReadsThePortableForm)
{
    const auto parsed = KeyChord::parse(GetParam().text);
    if (!GetParam().error.empty()) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), GetParam().error);
        return;
    }
    // The streamed message is evaluated only when the assertion fails, so std::get never asks a
    // good result for a string it does not hold.
    ASSERT_TRUE(std::holds_alternative<KeyChord>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<KeyChord>(parsed), GetParam().chord);
}

const std::string kTail = " Choose another in Preferences\u2026";

// A chord carries a key name or a character, with the other left empty or 0: Ctrl++ gives the
// character +, Ctrl+PgDown the name Next. F7 may stand alone, Space may not.
INSTANTIATE_TEST_SUITE_P(
    Texts, KeyChordParse,
    testing::Values(
        ChordCase{"Default", "Ctrl+Alt+Space", {KeyChord::kControl | KeyChord::kAlt, "space", 0}},
        ChordCase{"LetterInLowerCase", "Meta+Shift+K", {KeyChord::kSuper | KeyChord::kShift, "", U'k'}},
        ChordCase{"PlusKey", "Ctrl++", {KeyChord::kControl, "", U'+'}},
        ChordCase{"NonAscii", "Alt+\xC3\xA4", {KeyChord::kAlt, "", U'\u00E4'}},
        ChordCase{"NamedKey", "Ctrl+PgDown", {KeyChord::kControl, "Next", 0}},
        ChordCase{"FunctionKeyAlone", "F7", {0, "F7", 0}},
        ChordCase{"NoModifier",
                  "Space",
                  {},
                  "The shortcut \u201CSpace\u201D would take that key away from your typing: it needs Ctrl, "
                  "Alt or Super." +
                      kTail},
        ChordCase{"NoSuchFunctionKey",
                  "F36",
                  {},
                  "The shortcut \u201CF36\u201D names no key Wrenfold knows." + kTail},
        ChordCase{"Empty", "", {}, "The shortcut \u201C\u201D names no key Wrenfold knows." + kTail},
        ChordCase{"ModifiersOnly",
                  "Ctrl+Alt",
                  {},
                  "The shortcut \u201CCtrl+Alt\u201D names no key Wrenfold knows." + kTail},
        ChordCase{
            "TwoKeys",
            "Ctrl+A+B",
            {},
            "The shortcut \u201CCtrl+A+B\u201D has more than one key besides Ctrl, Alt, Shift and Super." +
                kTail}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace wf
