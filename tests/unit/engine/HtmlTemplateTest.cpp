#include "engine/HtmlTemplate.h"

#include "support/TimeZoneTest.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace wf {
namespace {

struct HtmlRenderCase {
    const char* name;
    std::string html;
    std::optional<std::string> clipboardText;
    std::optional<std::string> clipboardHtml;
    std::string rendered;
};

// 14:07 on the 5th of March 2024 in Berlin, whatever zone the test runs under.
class HtmlTemplateTest : public TimeZoneTest {
protected:
    void SetUp() override
    {
        TimeZoneTest::SetUp();
        m_now = local(2024, 3, 5, 14, 7);
    }

    std::chrono::system_clock::time_point m_now;
};

TEST_F(HtmlTemplateTest, FillsPlaceholdersInsideTheFormatting)
{
    const HtmlRenderCase cases[] = {
        {"DateInBold", "<b>{date:yyyy-MM-dd}</b> at {time:HH:mm}", std::nullopt, std::nullopt,
         "<b>2024-03-05</b> at 14:07"},
        // A pattern's literal text is a value like any other: it goes in as text.
        {"ValuesAreEscaped", "<i>{date:'&lt;b&gt;&amp;'yyyy}</i> &eacute; &lt;", std::nullopt, std::nullopt,
         "<i>&lt;b&gt;&amp;2024</i> &eacute; &lt;"},
        {"CursorGoes", "<p>Hi {cursor}<b>there</b>{cursor}</p>", std::nullopt, std::nullopt,
         "Hi <b>there</b>"},
        {"BraceWritesABrace", "<code>{brace}date}</code>", std::nullopt, std::nullopt, "<code>{date}</code>"},
        {"ClipboardTextIsEscaped", "<b>{clipboard}</b>", "<script>x</script>\nline 2", std::nullopt,
         "<b>&lt;script&gt;x&lt;/script&gt;<br>line 2</b>"},
        {"ClipboardHtmlIsSanitized", "<p>[{clipboard}]</p>", "Hi",
         "<meta charset=\"utf-8\"><b onclick=\"alert(1)\">Hi</b><img "
         "src=https://t.example/x.gif><script>x</script>",
         "[<b>Hi</b>]"},
        {"ClipboardHtmlInUtf16", "{clipboard}", "\xC3\xA9",
         std::string("\xFF\xFE<\0i\0>\0\xE9\0<\0/\0i\0>\0", 18), "<i>\xC3\xA9</i>"},
        {"NoClipboard", "a{clipboard}b", std::nullopt, std::nullopt, "ab"},
        {"ParagraphsStayWhenThereAreSeveral", "<p>a</p><p>{year}</p>", std::nullopt, std::nullopt,
         "<p>a</p><p>2024</p>"},
        {"TheClipboardsParagraphsEndTheSnippets", "<p>a {clipboard} b</p>", std::nullopt, "<p>x</p><p>y</p>",
         "<p>a </p><p>x</p><p>y</p> b"},
        {"APlaceholderSplitByMarkupStaysText", "{da<b>te}</b>", std::nullopt, std::nullopt, "{da<b>te}</b>"},
        // The store sanitizes on the way in; rendering does not rely on it.
        {"StoredMarkupIsSanitizedAgain", "<b onclick=x>{year}</b><script>{year}</script>", std::nullopt,
         std::nullopt, "<b>2024</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlTemplate::render(c.html, c.clipboardText, c.clipboardHtml, m_now), c.rendered);
    }
}

TEST(HtmlTemplateCarries, OnlyTheContentAsItStands)
{
    const Snippet formatted{
        .abbreviation = ".f", .label = "", .content = "Hi {cursor}", .html = "<b>Hi</b> {cursor}"};
    EXPECT_TRUE(HtmlTemplate::carries(formatted, std::vector<TemplatePiece>{{"Hi {cursor}", false}}));
    EXPECT_TRUE(
        HtmlTemplate::carries(formatted, std::vector<TemplatePiece>{{"Hi ", false}, {"{cursor}", false}}));
    // A field filled in or another snippet put in: the formatted form says something else.
    EXPECT_FALSE(HtmlTemplate::carries(formatted, std::vector<TemplatePiece>{{"Hi ", false}, {"Sam", true}}));
    EXPECT_FALSE(HtmlTemplate::carries(formatted, std::vector<TemplatePiece>{{"Hi ", false}}));
    Snippet plain = formatted;
    plain.html.clear();
    EXPECT_FALSE(HtmlTemplate::carries(plain, std::vector<TemplatePiece>{{"Hi {cursor}", false}}));
}

} // namespace
} // namespace wf
