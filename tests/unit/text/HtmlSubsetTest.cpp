/*
 * Checks the three ways HtmlSubset turns text and markup into each other. sanitized reduces
 * arbitrary HTML to a small set of elements and must leave its own output unchanged, plainText
 * renders markup as lines of text, and escaped turns plain text into markup. The tests chain them,
 * so a change to the entities or breaks that one writes can fail the checks of another. Tables
 * hold the single rules, and a separate test feeds in very large input.
 */
#include "text/HtmlSubset.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace wf::text {
namespace {

struct HtmlCase {
    const char* name;
    // A std::string rather than a char pointer, because one row carries a NUL byte in the middle
    // and needs its length given.
    std::string html;
    // Written in one normal form: attribute values in double quotes, bare ampersands and angle
    // brackets as entities, and an end tag for each open element other than br.
    std::string sanitized;
};

void PrintTo(const HtmlCase& c, std::ostream* out)
{
    *out << c.name;
}

class HtmlSanitizing : public testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlSanitizing, KeepsTheSubsetAndTheText)
{
    // The second pass over this result catches double escaping: an "&amp;" written by the first
    // pass must not become "&amp;amp;".
    const std::string once = HtmlSubset::sanitized(GetParam().html);
    EXPECT_EQ(once, GetParam().sanitized);
    // What it gives is already the subset.
    EXPECT_EQ(HtmlSubset::sanitized(once), once);
}

// Where a tag goes, its text stays, except for elements such as script and style, whose content
// goes too. A link's scheme is judged after entities are decoded and without regard to case, so
// "java&#x09;script:" is refused though a tab splits the word, while "HTTP:" passes and keeps its
// spelling. An end tag first closes what was opened inside it: in "<b>a<i>b</b>c</i>" the i closes
// before the b, and the later "</i>" matches nothing and is dropped. "&#x110000;" lies past the
// last code point, U+10FFFF, so its ampersand is escaped.
INSTANTIATE_TEST_SUITE_P(
    Hostile, HtmlSanitizing,
    testing::Values(
        HtmlCase{"TheSubsetStays",
                 "<b>B</b><strong>S</strong><i>I</i><em>E</em><u>U</u><code>c</code><br>"
                 "<h1>1</h1><h2>2</h2><h3>3</h3><pre>p  re</pre><p>para</p>"
                 "<ul><li>a</li></ul><ol><li>b</li></ol>",
                 "<b>B</b><strong>S</strong><i>I</i><em>E</em><u>U</u><code>c</code><br>"
                 "<h1>1</h1><h2>2</h2><h3>3</h3><pre>p  re</pre><p>para</p>"
                 "<ul><li>a</li></ul><ol><li>b</li></ol>"},
        HtmlCase{"ScriptGoesWithItsCode", "a<script>alert('<b>x</b>')</script>b<SCRIPT src=x></SCRIPT >c",
                 "abc"},
        HtmlCase{"StyleGoesWithItsRules", "<style>b{color:red}</style><b style=\"color:red\">x</b>",
                 "<b>x</b>"},
        HtmlCase{"EventAttributesGo",
                 "<b onclick=\"alert(1)\" onmouseover=x>x</b><img src=x onerror=alert(1)>", "<b>x</b>"},
        HtmlCase{"RemoteImagesGo", "<p>a<img src=\"https://tracker.example/p.gif\">b</p>", "<p>ab</p>"},
        HtmlCase{"OtherTagsKeepTheirText", "<span>a</span><font color=red>b</font><blink>c</blink>", "abc"},
        HtmlCase{"ScriptLinksGo",
                 "<a href=\"javascript:alert(1)\">1</a><a href=\"JaVaScRiPt:alert(1)\">2</a>"
                 "<a href=\"java&#x09;script:alert(1)\">3</a><a href=\" java\nscript:x\">4</a>"
                 "<a href=\"javascript&colon;alert(1)\">5</a><a href=\"data:text/html,<script>\">6</a>"
                 "<a href=\"vbscript:x\">7</a><a href=\"//evil.example/\">8</a><a>9</a>",
                 "123456789"},
        HtmlCase{"WebAndMailLinksStay",
                 "<a href=\"https://example.org/?a=1&amp;b=2\" target=_blank>w</a>"
                 "<a href='mailto:sam@example.org'>m</a><a href=HTTP://example.org/x>h</a>",
                 "<a href=\"https://example.org/?a=1&amp;b=2\">w</a><a href=\"mailto:sam@example.org\">m</a>"
                 "<a href=\"HTTP://example.org/x\">h</a>"},
        HtmlCase{"AQuoteCannotLeaveTheHref", "<a href='https://x.example/\"onmouseover=\"alert(1)'>x</a>",
                 "<a href=\"https://x.example/&quot;onmouseover=&quot;alert(1)\">x</a>"},
        HtmlCase{"UnquotedAttributes", "<a href=https://x.example/a?b=c onclick=alert(1)>x</a>",
                 "<a href=\"https://x.example/a?b=c\">x</a>"},
        HtmlCase{"UnclosedTagsAreClosed", "<ul><li>a<li><b>b<i>c",
                 "<ul><li>a</li><li><b>b<i>c</i></b></li></ul>"},
        HtmlCase{"MisnestedTagsCloseWhatTheyCross", "<b>a<i>b</b>c</i>", "<b>a<i>b</i></b>c"},
        HtmlCase{"StrayEndTagsGo", "</b></p>a</li></ul>", "a"},
        HtmlCase{"ListItemOutsideAList", "<li>a</li>", "a"},
        HtmlCase{"ABlockEndsTheParagraph", "<p>a<p>b<ul><li>c</ul>", "<p>a</p><p>b</p><ul><li>c</li></ul>"},
        HtmlCase{"AHeadingEndsTheHeadingItOpensIn", "<h3>a<p>b<h3>c", "<h3>a<p>b</p></h3><h3>c</h3>"},
        HtmlCase{"LinksDoNotNest", "<a href=http://a.example>a<a href=http://b.example>b</a>",
                 "<a href=\"http://a.example\">a</a><a href=\"http://b.example\">b</a>"},
        HtmlCase{"CommentsGo", "a<!-- <script>x</script> -->b<!---->c<!-->d<!-- never closed <b>e", "abcd"},
        // As in a browser, a CDATA section in HTML ends at its first ">".
        HtmlCase{"CdataAndDeclarationsGo", "<!DOCTYPE html><?xml version=\"1.0\"?>a<![CDATA[<b>x]]>b",
                 "ax]]&gt;b"},
        HtmlCase{"EntitiesStay", "&lt;script&gt; &amp; &eacute; &#233; &#xE9; &nbsp;",
                 "&lt;script&gt; &amp; &eacute; &#233; &#xE9; &nbsp;"},
        HtmlCase{"BareAmpersandsAndBracketsAreEscaped", "a & b < c > d &; &#; &#x110000;",
                 "a &amp; b &lt; c &gt; d &amp;; &amp;#; &#x110000;"},
        HtmlCase{"ATagLeftOpenAtTheEndGoes", "a<b onclick=\"x", "a"},
        HtmlCase{"LessThanThatStartsNoTag", "1 <2 and 3<= 4", "1 &lt;2 and 3&lt;= 4"},
        HtmlCase{"InvalidUtf8", "a\xFF\xC3(b</b>", "a\xEF\xBF\xBD\xEF\xBF\xBD(b"},
        HtmlCase{"NulCharactersGo", std::string("a\0b", 3), "ab"},
        HtmlCase{"BlocksOutsideTheSubsetBreakLines",
                 "<div>a</div>\n<div>b</div><table><tr><td>c</td><td>d</td></tr></table>",
                 "a<br>\nb<br>c d <br>"},
        HtmlCase{"StylesBecomeTheToolbarsFormats",
                 "<span style=\" font-weight:700; font-style:italic;\">bi</span>"
                 "<span style=\"text-decoration: underline\">u</span><span style=\"font-family:'Courier "
                 "New'\">m</span>"
                 "<span style=\"color:red\">plain</span>",
                 "<b><i>bi</i></b><u>u</u><code>m</code>plain"},
        HtmlCase{"ABoldWrapperThatIsNotBold", "<b style=\"font-weight:normal;\" id=x><p>a</p></b>",
                 "<p>a</p>"},
        HtmlCase{"RawTextElementsLeftOpen", "a<textarea><b>x", "a"}));

TEST(HtmlSanitizing, HugeAndDeepInputStaysBoundedAndClosed)
{
    constexpr int kDepth = 200000;
    std::string deep;
    for (int i = 0; i < kDepth; ++i) {
        // Each pass opens two levels, so the text ends up 400000 elements deep; code that recursed
        // once per level could run out of stack.
        deep += "<b><i>";
    }
    // The only text sits at the deepest point, beyond the cap, and still has to come through.
    deep += "x";
    const std::string once = HtmlSubset::sanitized(deep);
    EXPECT_EQ(HtmlSubset::plainText(once), "x");
    // Nesting is capped: the markup beyond it goes, every element opened is closed.
    EXPECT_LT(once.size(), 1000U);
    // A pair of b and i with its end tags takes 14 bytes, so the limit above leaves room for 71
    // pairs around the x; without a cap there would be about 2.8 million bytes.
    EXPECT_EQ(HtmlSubset::sanitized(once), once);

    std::string attributes = "<b";
    for (int i = 0; i < kDepth; ++i) {
        // The names all differ, so dropping repeated attributes would not shorten the list.
        // Comparing each name with all earlier ones would make the time grow with the square of
        // the count.
        attributes += " a" + std::to_string(i) + "=x";
    }
    attributes += ">y</b>";
    EXPECT_EQ(HtmlSubset::sanitized(attributes), "<b>y</b>");
}

struct PlainCase {
    const char* name;
    std::string html;
    std::string plain;
};

// Overloaded for this type as well, since GoogleTest picks the printer by parameter type.
void PrintTo(const PlainCase& c, std::ostream* out)
{
    *out << c.name;
}

class HtmlPlainText : public testing::TestWithParam<PlainCase> {};

// Unlike sanitized, the result is text and not markup, so it is not passed through a second time.
TEST_P(HtmlPlainText, ReadsAsABrowserShowsIt)
{
    EXPECT_EQ(HtmlSubset::plainText(GetParam().html), GetParam().plain);
}

// Blocks and br each end a line, and spaces next to a break vanish: "two  <br> three" becomes two
// lines with no padding. Inline tags leave no gap, so "{cursor}<i>{clipboard}</i>" joins up. A
// nested list is indented by two spaces and an ordered one is numbered from 1. Numeric references
// are decoded, yet "&eacute;" stays as written, so not every named entity is translated.
INSTANTIATE_TEST_SUITE_P(
    Subset, HtmlPlainText,
    testing::Values(PlainCase{"Inline", "Hello <b>bold</b> and <a href=\"http://x.example\">link</a>",
                              "Hello bold and link"},
                    PlainCase{"Paragraphs", "<p>one</p>\n<p>two  <br> three</p>", "one\ntwo\nthree"},
                    PlainCase{"WhiteSpaceCollapses", "  a \n\t b  ", "a b"},
                    PlainCase{"PreKeepsItsSpaces", "<pre>a  b\n c</pre>", "a  b\n c"},
                    PlainCase{"Lists", "<h1>T</h1><ul><li>a</li><li>b<ol><li>c</li><li>d</li></ol></li></ul>",
                              "T\n\u2022 a\n\u2022 b\n  1. c\n  2. d"},
                    PlainCase{"Entities", "&lt;b&gt; &amp; &eacute; &#233; &#x1F600;",
                              "<b> & &eacute; \u00E9 \U0001F600"},
                    PlainCase{"Placeholders", "<b>{date}</b> {cursor}<i>{clipboard}</i>",
                              "{date} {cursor}{clipboard}"}));

// The way back is not byte for byte: "\r\n" and "\n" both become one br, which plainText reads as
// "\n". The escaped tags must return as visible characters and not as bold text.
TEST(HtmlEscaping, ReadsAsTheText)
{
    const std::string text = "<b>Tom & \"Jerry\"</b>\nline\r\nend";
    const std::string html = HtmlSubset::escaped(text);
    EXPECT_EQ(html, "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;<br>line<br>end");
    EXPECT_EQ(HtmlSubset::plainText(html), "<b>Tom & \"Jerry\"</b>\nline\nend");
    // Escaped text already counts as the subset, so sanitizing it must not touch the quotes
    // written as "&quot;".
    EXPECT_EQ(HtmlSubset::sanitized(html), html);
}

} // namespace
} // namespace wf::text
