/*
 * Checks how a field's reported state is read: whether it counts as secret, which text lies before
 * the caret, and how long a UTF-8 string is. Caret positions and lengths are in Unicode scalars,
 * while the strings hold bytes.
 */
#include "imcore/FieldText.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace wf::im {
namespace {

const std::string kDot = "\xE2\x97\x8F"; // U+25CF, how hidden entries report their text
// One scalar in two bytes, so a caret wrongly counted in bytes would show.
const std::string kEAcute = "\xC3\xA9";

// A field that reports its text, with no composition open and no secret flag; differing cursor and
// anchor mean a selection.
FieldState field(std::string text, std::uint32_t cursor, std::uint32_t anchor)
{
    return FieldState{true, std::move(text), cursor, anchor, false, false};
}

TEST(FieldText, SecretFields)
{
    // Text makes a field secret only if it is reported and consists wholly of circles, at least
    // one.
    struct Case {
        const char* name;
        FieldState field;
        bool secret;
    } cases[] = {
        {"flagged by the framework", FieldState{false, "", 0, 0, false, true}, true},
        {"all black circles", field(kDot + kDot + kDot, 3, 3), true},
        {"one black circle", field(kDot, 1, 1), true},
        {"circles and a letter", field(kDot + "a" + kDot, 3, 3), false},
        {"empty text", field("", 0, 0), false},
        {"plain text", field("hello", 5, 5), false},
        {"circles reported without surrounding text", FieldState{false, kDot, 1, 1, false, false}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSecretField(c.field), c.secret) << c.name;
    }
}

TEST(FieldText, TextBeforeCaret)
{
    // With the accented letter, caret 4 must yield five bytes.
    struct Case {
        const char* name;
        FieldState field;
        std::optional<std::string> before;
    } cases[] = {
        {"caret at the end", field("hello", 5, 5), "hello"},
        {"caret inside", field("hello", 2, 2), "he"},
        {"caret at the start", field("hello", 0, 0), ""},
        {"scalars, not bytes", field("caf" + kEAcute + "!", 4, 4), "caf" + kEAcute},
        {"selection open", field("hello", 5, 2), std::nullopt},
        {"caret past the text", field("hi", 3, 3), std::nullopt},
        {"no surrounding text", FieldState{false, "hello", 5, 5, false, false}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto before = textBeforeCaret(c.field);
        // Keeps nullopt, where no text can be given, distinct from the empty string of a caret at
        // the start.
        EXPECT_EQ(before ? std::optional<std::string>(std::string(*before)) : std::nullopt, c.before)
            << c.name;
    }
}

TEST(FieldText, ScalarCount)
{
    EXPECT_EQ(scalarCount(""), 0);
    EXPECT_EQ(scalarCount("abc"), 3);
    EXPECT_EQ(scalarCount("e\xCC\x81"), 2);         // e + combining acute
    EXPECT_EQ(scalarCount("\xF0\x9F\x98\x80x"), 2); // U+1F600 and x
}

} // namespace
} // namespace wf::im
