#include "model/import/BeeftextImport.h"
#include "model/import/ForeignDateFormat.h"
#include "model/import/ImportSummary.h"
#include "model/import/SnippetImporter.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace wf {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(WF_FIXTURES) / "import";

using Row = std::tuple<std::string, std::string, std::string>; // abbreviation, content, label
using Skip = std::pair<std::string, std::string>;              // name, reason

ImportedList imported(const fs::path& file, std::optional<std::string> bytes = std::nullopt)
{
    const std::string text = bytes ? *bytes : TempFolder::read(file);
    auto result = SnippetImporter::decode(file, text);
    if (const auto* error = std::get_if<DecodeError>(&result)) {
        ADD_FAILURE() << file << ": " << error->description;
        return {};
    }
    return std::get<ImportedList>(std::move(result));
}

std::string problemOf(const fs::path& file, const std::string& bytes)
{
    auto result = SnippetImporter::decode(file, bytes);
    if (const auto* error = std::get_if<DecodeError>(&result)) {
        return error->description;
    }
    return "(no error)";
}

std::vector<Row> rowsOf(const ImportedList& list)
{
    std::vector<Row> rows;
    for (const Snippet& s : list.snippets) {
        rows.emplace_back(s.abbreviation, s.content, s.label);
    }
    return rows;
}

std::vector<Skip> skipsOf(const ImportedList& list)
{
    std::vector<Skip> skips;
    for (const SkippedEntry& entry : list.skipped) {
        skips.emplace_back(entry.name, entry.reason);
    }
    return skips;
}

TEST(ForeignDateFormat, StrftimeFormatsBecomePlaceholdersOnlyWhenTheyGiveTheSameText)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"%d %b %Y", "{date}"},     {"%-I:%M %p", "{time}"},
        {"%Y", "{year}"},           {"On %d %b %Y at %-I:%M %p, 100%%", "On {date} at {time}, 100%"},
        {"%m/%d/%Y", std::nullopt}, {"%d %b %y", std::nullopt},
        {"%I:%M %p", std::nullopt}, {"no directive", std::nullopt},
        {"100%%", std::nullopt},
    };
    for (const auto& [format, expected] : cases) {
        EXPECT_EQ(ForeignDateFormat::fromStrftime(format), expected) << format;
    }
}

TEST(ForeignDateFormat, QtPatternsBecomePlaceholdersOnlyWhenTheyGiveTheSameText)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"dd MMM yyyy", "{date}"},
        {"h:mm AP", "{time}"},
        {"h:mm A", "{time}"},
        {"yyyy", "{year}"},
        {"'Year' yyyy ''", "Year {year} '"},
        {"yyyy-MM-dd", std::nullopt},
        {"yyyyy", std::nullopt},
        {"dd MMMM yyyy", std::nullopt},
        {"hh:mm AP", std::nullopt},
        {"'unclosed yyyy", std::nullopt},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(ForeignDateFormat::fromQtPattern(pattern), expected) << pattern;
    }
}

TEST(EspansoImport, MatchesBecomeSnippetsAndTheRestIsListedWithItsReason)
{
    const ImportedList list = imported(kFixtures / "espanso-base.yml");
    EXPECT_EQ(list.format, "espanso");
    EXPECT_EQ(rowsOf(list), (std::vector<Row>{
                                {":hi", "Hello there", "Greeting"},
                                {":sig", "Best regards,\nSam", ""},
                                {":signature", "Best regards,\nSam", ""},
                                {":stamp", "Written {date} at {time}, in {year}", ""},
                                {":quote", "\"{clipboard}\" {cursor} and ", ""},
                            }));
    EXPECT_EQ(skipsOf(list),
              (std::vector<Skip>{
                  {":us", "has the date format \"%m/%d/%Y\", which {date}, {time} and {year} cannot give"},
                  {":tomorrow", "has a date variable with an offset"},
                  {":ip", "runs a shell command"},
                  {"match 8", "has a regular-expression trigger"},
                  {":greet", "is a form"},
                  {":who", "uses the variable \"missing\", which the file does not declare"},
                  {":logo", "inserts an image"},
              }));
}

TEST(EspansoImport, AnUndeclaredClipboardVariableIsTheClipboard)
{
    const ImportedList list =
        imported("clip.yml", "matches:\n  - trigger: \":c\"\n    replace: \"<{{clipboard}}>\"\n");
    EXPECT_EQ(rowsOf(list), (std::vector<Row>{{":c", "<{clipboard}>", ""}}));
}

TEST(EspansoImport, MalformedFilesAreRefusedNamingTheMatchAndMember)
{
    EXPECT_EQ(problemOf(kFixtures / "espanso-bad-replace.yaml",
                        TempFolder::read(kFixtures / "espanso-bad-replace.yaml")),
              "match 2: \"replace\" is not a text (it is a list) (at line 6)");
    EXPECT_EQ(problemOf(kFixtures / "espanso-broken.yml", TempFolder::read(kFixtures / "espanso-broken.yml")),
              "the file is not valid YAML (at line 4: end of sequence flow not found)");
    EXPECT_EQ(problemOf("list.yml", "matches: {a: 1}\n"),
              "\"matches\" is not a list (it is a mapping) (at line 1)");
    EXPECT_EQ(problemOf("config.yml", "toggle_key: ALT\n"),
              "the file is not an espanso match file: it has no \"matches\" list");
    EXPECT_EQ(problemOf("vars.yml", "matches:\n  - trigger: a\n    replace: b\n    vars: [{type: date}]\n"),
              "match 1: \"vars\" item 1: \"name\" is missing (at line 4)");
}

TEST(BeeftextImport, CombosBecomeSnippetsAndTheRestIsListedWithItsReason)
{
    const ImportedList list = imported(kFixtures / "beeftext.json");
    EXPECT_EQ(list.format, "Beeftext");
    EXPECT_EQ(rowsOf(list), (std::vector<Row>{
                                {"adr", "12 High Street\nSpringfield", "Address"},
                                {"rpl", "Dear {clipboard},\n\n{cursor}\n\nSent {date} at {time}", "Reply"},
                                {"cpy", "(c) {year} 'quoted'", "Year note"},
                            }));
    ASSERT_EQ(list.snippets.size(), 3u);
    EXPECT_TRUE(list.snippets[0].enabled);
    EXPECT_FALSE(list.snippets[1].enabled);
    EXPECT_EQ(skipsOf(list),
              (std::vector<Skip>{
                  {"sd", "uses the system's date format (#{date})"},
                  {"iso", "has the date format \"yyyy-MM-dd\", which {date}, {time} and {year} cannot give"},
                  {"nest", "uses the variable #{combo:…}"},
                  {"ask", "uses the variable #{input:…}"},
              }));
}

TEST(BeeftextImport, OlderMemberNamesAreReadAndMalformedFilesRefused)
{
    EXPECT_EQ(rowsOf(imported(kFixtures / "beeftext-old.json")),
              (std::vector<Row>{{"oldk", "kept", "Old style"}}));
    EXPECT_EQ(problemOf(kFixtures / "beeftext-bad.json", TempFolder::read(kFixtures / "beeftext-bad.json")),
              "combo 2: \"keyword\" is not a text (it is a number)");
    EXPECT_EQ(problemOf("c.json", R"({"combos": [{"keyword": "k"}]})"), "combo 1: \"snippet\" is missing");
    EXPECT_EQ(problemOf("c.json", R"({"combos": {"keyword": "k"}})"),
              "\"combos\" is not a list (it is an object)");
    const auto deep =
        BeeftextImport::read("{\"combos\": " + std::string(500, '[') + std::string(500, ']') + "}");
    ASSERT_TRUE(std::holds_alternative<DecodeError>(deep));
    EXPECT_EQ(std::get<DecodeError>(deep).description,
              "the file is nested too deeply (more than 100 levels)");
}

TEST(AutoKeyImport, EitherFileOfAPhraseImportsItsWholeFolder)
{
    const std::vector<Row> rows{
        {"ksig", "Kind regards,\nSam", "Signature"},
        {"sig;", "Kind regards,\nSam", "Signature"},
        {"dtl", "Dated {date}, {cursor} ok", "Dated letter"},
    };
    const std::vector<Skip> skips{
        {"Greeter", "is a script"},
        {"Hotkey", "has no abbreviation (only a hotkey)"},
        {"Runner", "uses the macro <script>"},
    };
    for (const char* chosen : {"Signature.txt", ".Signature.json"}) {
        const ImportedList list = imported(kFixtures / "autokey" / chosen);
        EXPECT_EQ(list.format, "AutoKey") << chosen;
        EXPECT_EQ(rowsOf(list), rows) << chosen;
        EXPECT_EQ(skipsOf(list), skips) << chosen;
    }
}

TEST(AutoKeyImport, AMalformedPhraseRefusesTheFolderNamingTheFile)
{
    TempFolder folder;
    TempFolder::write(folder.path() / "Good.txt", "good");
    TempFolder::write(folder.path() / ".Good.json",
                      R"({"type": "phrase", "abbreviation": {"abbreviations": ["g"]}})");
    TempFolder::write(folder.path() / "sub" / ".Bad.json",
                      R"({"type": "phrase", "abbreviation": {"abbreviations": "b"}})");
    EXPECT_EQ(problemOf(folder.path() / ".Good.json", TempFolder::read(folder.path() / ".Good.json")),
              "\u201Csub/.Bad.json\u201D: \"abbreviation\": \"abbreviations\" is not a list");
    TempFolder::write(folder.path() / "sub" / ".Bad.json", "{\"type\": \"phrase\", ");
    EXPECT_EQ(problemOf(folder.path() / "Good.txt", "good"),
              "\u201Csub/.Bad.json\u201D is not valid JSON (at byte 20)");
}

TEST(SnippetImporter, TheFormatIsToldByContentNotByName)
{
    const std::string own = R"([{"abbreviation": ".own", "content": "mine"}])";
    const std::string espanso = "matches:\n  - trigger: \":e\"\n    replace: \"from espanso\"\n";
    const std::string espansoAsJson = R"({"matches": [{"trigger": ":j", "replace": "json espanso"}]})";
    const std::string beeftext = R"({"combos": [{"keyword": "bt", "snippet": "from beeftext"}]})";
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases{
        {"snippets.yml", "\xEF\xBB\xBF" + own, "Wrenfold", ".own"},
        {"exported.json", espanso, "espanso", ":e"},
        {"notes.txt", espansoAsJson, "espanso", ":j"},
        {"combos.yml", beeftext, "Beeftext", "bt"},
    };
    for (const auto& [name, bytes, format, abbreviation] : cases) {
        const ImportedList list = imported(name, bytes);
        EXPECT_EQ(list.format, format) << name;
        ASSERT_EQ(list.snippets.size(), 1u) << name;
        EXPECT_EQ(list.snippets[0].abbreviation, abbreviation) << name;
    }
}

TEST(SnippetImporter, AFileOfNoKnownFormatGivesTheOwnFormatsMessage)
{
    EXPECT_EQ(problemOf("a.json", "{\"abbreviation\": \"x\"}"),
              "the file does not hold a list of snippets: its top level is an object");
    EXPECT_EQ(problemOf("a.json", "just words"), "the file is not valid JSON (at line 1, byte 1)");
    EXPECT_EQ(problemOf("a.json", "[{\"abbreviation\": \"x\"}]"), "element 1: \"content\" is missing");
}

// Files no real expander writes, each refused with what is actually wrong and never an exception.
TEST(SnippetImporter, HostileFilesAreRefusedNamingTheirFault)
{
    const std::string deepList = std::string(150, '[') + std::string(150, ']');
    const std::string deepFlow = std::string(150, '[') + std::string(150, ']');
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases{
        {"nesting before the combos", "c.json", "{\"groups\": " + deepList + ", \"combos\": []}",
         "the file is nested too deeply (more than 100 levels)"},
        {"nesting inside the combos", "c.json", "{\"combos\": [" + deepList + "]}",
         "the file is nested too deeply (more than 100 levels)"},
        {"a number out of range in a combo", "c.json",
         R"({"combos": [{"keyword": "k", "snippet": "s", "weight": 1e999}]})",
         "the file holds a number too large to read (1e999, at byte 56)"},
        {"a number out of range before the combos", "c.json", R"({"version": -1e400, "combos": []})",
         "the file holds a number too large to read (-1e400, at byte 13)"},
        {"combos cut short", "c.json", R"({"combos": [{"keyword": "k", "snippet": "s"})",
         "the file is not valid JSON (at byte 45)"},
        {"combos of the wrong type", "c.json", R"({"combos": 1e5})",
         "\"combos\" is not a list (it is a number)"},
        {"a combo of the wrong type", "c.json", R"({"combos": [null]})",
         "combo 1 is not an object (it is null)"},
        {"matches nested too deeply", "m.yml", "matches: " + deepFlow + "\n",
         "the file is nested too deeply (more than 100 levels, at line 1)"},
        {"a replacement that is not UTF-8", "m.yml", "matches:\n  - trigger: a\n    replace: \"caf\xE9\"\n",
         "the file is not UTF-8 text (at line 3)"},
        {"a combo that is not UTF-8", "c.json",
         "{\"combos\": [{\"keyword\": \"k\", \"snippet\": \"caf\xE9\"}]}",
         "the file is not UTF-8 text (at byte 46)"},
        {"an alias inside its own anchor", "m.yml", "matches: &m [*m]\n",
         "the file is not valid YAML (at line 1: an alias refers to a value that contains it)"},
    };
    for (const auto& [what, name, bytes, reason] : cases) {
        EXPECT_EQ(problemOf(name, bytes), reason) << what;
    }
}

TEST(SnippetImporter, MoreThanAMillionEntriesAreRefused)
{
    const std::size_t count = ImportedList::kMaxEntries + 1;
    // Entries without a keyword or trigger: each is one skipped entry, in few bytes.
    std::string combos = R"({"combos": [{"keyword": "", "snippet": ""})";
    std::string matches = "matches: [{}";
    for (std::size_t i = 1; i < count; ++i) {
        combos += R"(,{"keyword": "", "snippet": ""})";
        matches += ",{}";
    }
    const std::vector<std::pair<std::string, std::string>> cases{
        {"combos.json", combos + "]}"},
        {"base.yml", matches + "]\n"},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(problemOf(name, bytes),
                  "the file holds more than a million snippets, more than Wrenfold imports "
                  "at once; split it into smaller files")
            << name;
    }
}

TEST(AutoKeyImport, AFileOfTheFolderThatCannotBeReadRefusesItNamingTheFile)
{
    TempFolder folder;
    TempFolder::write(folder.path() / "Good.txt", "good");
    TempFolder::write(folder.path() / ".Good.json",
                      R"({"type": "phrase", "abbreviation": {"abbreviations": ["g"]}})");
    TempFolder::write(folder.path() / ".Huge.json", R"({"type": "phrase", "modes": [1e999]})");
    EXPECT_EQ(problemOf(folder.path() / "Good.txt", "good"),
              "\u201C.Huge.json\u201D holds a number too large to read");
    TempFolder::write(folder.path() / ".Huge.json",
                      R"({"type": "phrase", "abbreviation": {"abbreviations": ["h"]}})");
    TempFolder::write(folder.path() / "Huge.txt", "caf\xE9");
    EXPECT_EQ(problemOf(folder.path() / "Good.txt", "good"), "\u201CHuge.txt\u201D is not UTF-8 text");
}

TEST(ImportSummary, CountsFollowTheMergeRuleAndNameEverySkip)
{
    const SnippetList current({Snippet{.abbreviation = ":hi", .label = "", .content = "old"}});
    ImportedList list{.format = "espanso",
                      .snippets = {Snippet{.abbreviation = ":hi", .label = "", .content = "new"},
                                   Snippet{.abbreviation = ":a", .label = "", .content = "1"},
                                   Snippet{.abbreviation = ":a", .label = "", .content = "2"},
                                   Snippet{.abbreviation = ":b", .label = "", .content = "3"}},
                      .skipped = {{":ip", "runs a shell command"}, {":greet", "is a form"}}};
    const ImportSummary summary = ImportSummary::of(current, list);
    EXPECT_EQ(summary.added(), 2u);
    EXPECT_EQ(summary.replaced(), 2u);
    EXPECT_EQ(summary.text(), "From espanso: 2 added, 2 replaced, 2 skipped.\n\n"
                              "Not imported, because Wrenfold cannot do the same:\n"
                              "\u2022 :ip: runs a shell command\n"
                              "\u2022 :greet: is a form");

    list.skipped.assign(ImportSummary::kMaxNamedSkips + 3, SkippedEntry{":x", "is a form"});
    const std::string text = ImportSummary::of(current, list).text();
    EXPECT_NE(text.find("23 skipped."), std::string::npos);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "\u2022 and 3 more");
}

} // namespace
} // namespace wf
