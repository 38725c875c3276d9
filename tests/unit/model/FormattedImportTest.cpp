/*
 * Decodes fixture files and inline strings with SnippetImporter and compares the plain text and
 * the HTML of the snippets that come out. The fixture tests go through rowsOf, which cuts a
 * snippet down to three strings so that a whole file is compared in one step. The last test calls
 * MarkdownSubset::toHtml directly, with inputs at the edges of the Markdown it accepts.
 */
#include "model/SnippetCodec.h"
#include "model/import/MarkdownSubset.h"
#include "model/import/SnippetImporter.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace wf {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(WF_FIXTURES) / "import";

using Row = std::tuple<std::string, std::string, std::string>; // abbreviation, content, html

// A file that fails to decode is recorded as a failure and gives an empty list, so the caller's
// comparison with its expected rows fails as well.
std::vector<Row> rowsOf(const fs::path& file)
{
    auto result = SnippetImporter::decode(file, TempFolder::read(file));
    if (const auto* error = std::get_if<DecodeError>(&result)) {
        // The fatal FAIL returns without a value, which a function returning a vector cannot do,
        // hence the non-fatal form and an explicit return.
        ADD_FAILURE() << file << ": " << error->description;
        return {};
    }
    std::vector<Row> rows;
    for (const Snippet& s : std::get<ImportedList>(result).snippets) {
        rows.emplace_back(s.abbreviation, s.content, s.html);
    }
    return rows;
}

TEST(FormattedImport, EspansoHtmlAndMarkdownMatchesBecomeFormattedSnippets)
{
    // The plain form has a bare & where the HTML has &amp;, while placeholders such as {clipboard}
    // pass unchanged into both. The :plain row keeps its tags as characters and has an empty html.
    EXPECT_EQ(rowsOf(kFixtures / "espanso-formatted.yml"),
              (std::vector<Row>{
                  {":b", "Bold & {clipboard} {cursor}", "<b>Bold</b> &amp; <i>{clipboard}</i> {cursor}"},
                  {":md",
                   "Notes for {date:yyyy-MM-dd}\nDue soon, see the site and a < b.\n\u2022 one\n\u2022 "
                   "two\n1. first",
                   "<h1>Notes for {date:yyyy-MM-dd}</h1><p><b>Due</b> soon, see <a "
                   "href=\"https://example.org/?a=1&amp;b=2\">the site</a> and <code>a &lt; b</code>.</p>"
                   "<ul><li><i>one</i></li><li>two</li></ul><ol><li>first</li></ol>"},
                  {":plain", "<b>stays text</b>", ""},
              }));
}

TEST(FormattedImport, BeeftextHtmlCombosBecomeFormattedSnippets)
{
    EXPECT_EQ(rowsOf(kFixtures / "beeftext-formatted.json"),
              (std::vector<Row>{
                  {"sig", "Sam {cursor}\nSent {year}", "<p><b>Sam</b> {cursor}</p><p><i>Sent {year}</i></p>"},
                  {"pl", "<b>stays text</b>", ""},
              }));
}

TEST(FormattedImport, AnExportImportedAgainKeepsTheFormattedForm)
{
    const Snippet formatted{
        .abbreviation = ".f", .label = "", .content = "Bold {cursor}", .html = "<p><b>Bold</b> {cursor}</p>"};
    const std::string exported = SnippetCodec::encodeList(std::vector<Snippet>{formatted});
    auto result = SnippetImporter::decode("export.json", exported);
    ASSERT_TRUE(std::holds_alternative<ImportedList>(result));
    // front() on an empty vector is undefined, so the size is asserted first.
    ASSERT_EQ(std::get<ImportedList>(result).snippets.size(), 1U);
    EXPECT_EQ(std::get<ImportedList>(result).snippets.front().html, formatted.html);
    EXPECT_EQ(std::get<ImportedList>(result).snippets.front().content, formatted.content);
}

TEST(FormattedImport, AFormattedMatchThatIsNoTextRefusesTheFile)
{
    const auto result =
        SnippetImporter::decode("bad.yml", "matches:\n  - trigger: \":x\"\n    markdown: [1, 2]\n");
    ASSERT_TRUE(std::holds_alternative<DecodeError>(result));
    EXPECT_EQ(std::get<DecodeError>(result).description,
              "match 1: \"markdown\" is not a text (it is a list) (at line 3)");
}

TEST(MarkdownSubset, MarkupThatIsNotTheSubsetStaysText)
{
    // Four hashes still give h3, and three asterisks put i inside b. In the link case the text
    // starts at the first bracket, so the second one stays in it as a character.
    const std::pair<const char*, const char*> cases[] = {
        {"a * b * c", "<p>a * b * c</p>"},
        {"\\*not\\* <i>html</i>", "<p>*not* &lt;i&gt;html&lt;/i&gt;</p>"},
        {"[a [b](http://x.example)", "<p><a href=\"http://x.example\">a [b</a></p>"},
        {"```\n**raw** <b>\n```", "<pre>**raw** &lt;b&gt;</pre>"},
        {"#### deep", "<h3>deep</h3>"},
        {"line one\nline two", "<p>line one\nline two</p>"},
        {"__b__ _i_ ***bi***", "<p><b>b</b> <i>i</i> <b><i>bi</i></b></p>"},
    };
    for (const auto& [markdown, html] : cases) {
        EXPECT_EQ(MarkdownSubset::toHtml(markdown), html) << markdown;
    }
}

} // namespace
} // namespace wf
