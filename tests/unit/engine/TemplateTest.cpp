#include "engine/Template.h"

#include "support/TimeZoneTest.h"
#include "text/Graphemes.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace wf {
namespace {

struct RenderCase {
    const char* name;
    std::string content;
    std::optional<std::string> clipboard;
    std::string text;
    std::int64_t cursorOffsetFromEnd;
};

// 14:07 on the 5th of March 2024 in Berlin, whatever zone the test runs under.
class TemplateTest : public TimeZoneTest {
protected:
    void SetUp() override
    {
        TimeZoneTest::SetUp();
        m_now = local(2024, 3, 5, 14, 7);
    }

    template <std::size_t N> void check(const RenderCase (&cases)[N]) const
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const RenderedSnippet rendered = Template::render(c.content, c.clipboard, m_now);
            EXPECT_EQ(rendered, (RenderedSnippet{c.text, c.cursorOffsetFromEnd}))
                << rendered.text << " / " << rendered.cursorOffsetFromEnd;
        }
    }

    std::chrono::system_clock::time_point m_now;
};

TEST_F(TemplateTest, RendersPlaceholdersInOrder)
{
    const RenderCase cases[] = {
        {"NoPlaceholders", "plain {text}", "clip", "plain {text}", 0},
        {"Empty", "", std::nullopt, "", 0},
        {"SampleThankYou", "Thank you for reaching out! {cursor}\n\nBest regards,\nYour Name", std::nullopt,
         "Thank you for reaching out! \n\nBest regards,\nYour Name", 25},
        {"TwoCursors", "a{cursor}b{cursor}c", std::nullopt, "abc", 2},
        {"CursorAtEnd", "abc{cursor}", std::nullopt, "abc", 0},
        {"CursorAtStart", "{cursor}ab\xC3\xA9", std::nullopt, "ab\xC3\xA9", 3},
        {"NoClipboard", "[{clipboard}]", std::nullopt, "[]", 0},
        {"EmptyClipboard", "[{clipboard}]{cursor}", "", "[]", 0},
        {"ClipboardEverywhere", "{clipboard}-{clipboard}", "x", "x-x", 0},
        {"ClipboardIsLiteral", "{clipboard}{cursor}!", "{cursor}{date}{clipboard}",
         "{cursor}{date}{clipboard}!", 1},
        {"ClipboardAfterCursor", "a{cursor}b{clipboard}", "hello", "abhello", 6},
        {"ClipboardCutByCursor", "{clip{cursor}board}", "x", "{clipboard}", 6},
        {"DateAfterCursor", "{cursor}{date}", std::nullopt, "05 Mar 2024", 11},
        {"AllDates", "{date}|{time}|{year}", std::nullopt, "05 Mar 2024|2:07 PM|2024", 0},
        {"RepeatedDate", "{year}{year}", std::nullopt, "20242024", 0},
        {"OtherCapitals", "{Date} {DATE} {Cursor} {CLIPBOARD}", "x", "{Date} {DATE} {Cursor} {CLIPBOARD}", 0},
        {"UnknownBracedWord", "{name} {cursor}{}", std::nullopt, "{name} {}", 2},
        // Placeholders are found left to right without overlap.
        {"Overlapping", "{{date}}", std::nullopt, "{05 Mar 2024}", 0},
        // A placeholder put together by an earlier replacement stays literal.
        {"NoRescan", "{{cursor}date}", std::nullopt, "{date}", 5},
        {"SkinToneCountsOnce", "x{cursor}\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", std::nullopt,
         "x\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},
        {"CrLfCountsOnce", "{cursor}a\r\nb", std::nullopt, "a\r\nb", 3},
        {"CombiningMarkCountsWithItsLetter", "{cursor}e\xCC\x81", "z", "e\xCC\x81", 1},
        {"InvalidBytesBecomeReplacement", "\xFF{cursor}\xC3", "\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD", 1},
    };
    check(cases);
}

TEST_F(TemplateTest, MomentsTakeOffsetsAndPatterns)
{
    const RenderCase cases[] = {
        {"Pattern", "{date:yyyy-MM-dd}", std::nullopt, "2024-03-05", 0},
        {"Words", "{date:EEEE d MMMM}", std::nullopt, "Tuesday 5 March", 0},
        {"QuotedText", "{date:'week' w}", std::nullopt, "week 10", 0},
        {"DaysAhead", "{date+7d}", std::nullopt, "12 Mar 2024", 0},
        {"WeekBackWithPattern", "{date-1w:yyyy-MM-dd}", std::nullopt, "2024-02-27", 0},
        {"MinutesAhead", "{time+90m}", std::nullopt, "3:37 PM", 0},
        {"TimePatternWithColon", "{time-2h:HH:mm}", std::nullopt, "12:07", 0},
        {"LastDayOfNextMonth", "{date+1M-5d:d MMM}", std::nullopt, "31 Mar", 0},
        {"NextYear", "{date+1y}", std::nullopt, "05 Mar 2025", 0},
        {"WithCursorAndClipboard", "{date:d.M.}{cursor} {clipboard}", "x", "5.3. x", 2},
        // What is not a well-formed moment stays as it was written.
        {"EmptyPattern", "{date:}", std::nullopt, "{date:}", 0},
        {"SignWithoutNumber", "{date+}", std::nullopt, "{date+}", 0},
        {"NumberWithoutUnit", "{date+7}", std::nullopt, "{date+7}", 0},
        {"UnknownUnit", "{date+7x}", std::nullopt, "{date+7x}", 0},
        {"TooManyDigits", "{date+123456d}", std::nullopt, "{date+123456d}", 0},
        {"UnknownPatternLetters", "{date:nope}", std::nullopt, "{date:nope}", 0},
        {"YearTakesNoOffset", "{year+1y} {year:yy}", std::nullopt, "{year+1y} {year:yy}", 0},
        {"OtherCapitals", "{Date:yyyy} {TIME+1h}", std::nullopt, "{Date:yyyy} {TIME+1h}", 0},
        {"BraceInsidePattern", "{date:yyyy{cursor}}", std::nullopt, "{date:yyyy}", 1},
        {"Unclosed", "{date:yyyy", std::nullopt, "{date:yyyy", 0},
    };
    check(cases);
}

TEST_F(TemplateTest, ARaisedSpellingRaisesAllButTheClipboard)
{
    using enum text::CaseMapping::Form;
    const struct {
        const char* name;
        std::string content;
        text::CaseMapping::Form form;
        std::optional<std::string> clipboard;
        std::string text;
        std::int64_t cursorOffsetFromEnd;
    } cases[] = {
        {"AsStored", "thank you", asStored, std::nullopt, "thank you", 0},
        {"CapitalFirstLetter", "thank you. see you", capitalised, std::nullopt, "Thank you. see you", 0},
        {"Capitals", "thank you", capitals, std::nullopt, "THANK YOU", 0},
        {"FirstLetterAfterPunctuation", "\"yes\" {cursor}ok", capitalised, std::nullopt, "\"Yes\" ok", 2},
        {"DateValueInCapitals", "{date} it is", capitals, std::nullopt, "05 MAR 2024 IT IS", 0},
        {"DateValueFirst", "{date:'day' d} it is", capitalised, std::nullopt, "Day 5 it is", 0},
        {"NumberFirstIsNoLetter", "{year} plans", capitalised, std::nullopt, "2024 plans", 0},
        {"ClipboardLeftAsCopied", "{clipboard} and more", capitals, "mixed Case", "mixed Case AND MORE", 0},
        {"ClipboardFirstKeepsItsLetter", "{clipboard} and more", capitalised, "ann", "ann and more", 0},
        {"EmptyClipboardPassesTheCapitalOn", " {clipboard}x", capitalised, "", " X", 0},
        {"CursorCountsTheCapitals", "stra\u00DFe{cursor}\u00DF", capitals, std::nullopt, "STRASSESS", 2},
        {"BracePlaceholderStays", "{brace}x", capitals, std::nullopt, "{X", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Template::render(c.content, c.clipboard, m_now, c.form, text::CaseMapping("en")),
                  (RenderedSnippet{c.text, c.cursorOffsetFromEnd}));
    }
    // What the user filled in follows the spelling too, as it does where it comes back as one text.
    const TemplatePiece pieces[] = {{"dear ", false}, {"sam", true}, {",{cursor}", false}};
    EXPECT_EQ(Template::render(pieces, std::nullopt, m_now, capitals, text::CaseMapping("en")),
              (RenderedSnippet{"DEAR SAM,", 0}));
    const TemplatePiece valueFirst[] = {{"sam", true}, {" says hi", false}};
    EXPECT_EQ(Template::render(valueFirst, std::nullopt, m_now, capitalised, text::CaseMapping("en")).text,
              "Sam says hi");
}

TEST_F(TemplateTest, HelpListsThePlaceholders)
{
    EXPECT_EQ(text::graphemeCount(Template::help), 45);
    for (const char* placeholder : {"{date}", "{time}", "{year}", "{clipboard}", "{cursor}"}) {
        EXPECT_NE(Template::help.find(placeholder), std::string_view::npos) << placeholder;
    }
    // Rendering the help fills every placeholder and leaves the cursor before the last gap.
    EXPECT_EQ(Template::render(Template::help, "C", m_now),
              (RenderedSnippet{"05 Mar 2024  2:07 PM  2024  C  ", 0}));
}

} // namespace
} // namespace wf
