/*
 * Feeds files of other text expanders, from fixtures or written inline, through
 * SnippetImporter::decode and compares what comes out: snippets, skipped entries with their
 * reasons, or the error that refuses the whole file. ForeignDateFormat is also tested by itself,
 * since foreign dates have to become the program's own placeholders. Later tests render imported
 * content at a fixed moment and check the summary text. Small helpers turn the results into plain
 * values that can be compared. Reasons are compared as text, so a reworded message has to be
 * changed here as well.
 */
#include "engine/FillInTemplate.h"
#include "engine/Template.h"
#include "model/import/BeeftextImport.h"
#include "model/import/ForeignDateFormat.h"
#include "model/import/ImportSummary.h"
#include "model/import/SnippetImporter.h"
#include "support/TempFolder.h"
#include "support/TimeZoneTest.h"

#include <array>
#include <ctime>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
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

// With bytes given, this function does not read the file; without them it does. An error is
// recorded with ADD_FAILURE, as the ASSERT macros return no value and cannot be used in a function
// that must return one. The caller goes on with an empty list.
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

// An accepted file gives "(no error)", so the comparison fails with a readable value instead of an
// exception.
std::string problemOf(const fs::path& file, const std::string& bytes)
{
    auto result = SnippetImporter::decode(file, bytes);
    if (const auto* error = std::get_if<DecodeError>(&result)) {
        return error->description;
    }
    return "(no error)";
}

// The enabled flag is left out, so a test that cares about it looks at the snippets directly.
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
    // nullopt means that no plain placeholder gives the same text. {date} has a four-digit year,
    // so "%d %b %y" fails, and {time} has no leading zero in its hour, so "%I:%M %p" fails where
    // "%-I:%M %p" passes. A format without a date directive, such as "100%%", gives nullopt too.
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
    // Quoted parts are literal text in Qt patterns and '' is one quote character, hence "'Year'
    // yyyy ''" gives "Year {year} '". A run of letters counts as a whole: "yyyyy" is not {year}
    // with a y after it.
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
                                {":us", "{date:MM/dd/yyyy}", ""},
                                {":tomorrow", "{date+1d}", ""},
                                {":greet", "Hey {input:name}, welcome", ""},
                            }));
    // Of the rows above, just :greet holds a field to fill in.
    EXPECT_EQ(list.withFields, 1u);
    // The match with a regular-expression trigger is named by its position.
    EXPECT_EQ(skipsOf(list), (std::vector<Skip>{
                                 {":ip", "runs a shell command"},
                                 {"match 8", "has a regular-expression trigger"},
                                 {":who", "uses the variable \"missing\", which the file does not declare"},
                                 {":logo", "inserts an image"},
                             }));
}

TEST(EspansoImport, AnUndeclaredClipboardVariableIsTheClipboard)
{
    // The match declares no variables. An undeclared name is otherwise a reason to skip the entry,
    // as with "missing" above, so the clipboard is a special case.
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
                                {"iso", "{date:yyyy-MM-dd}", "ISO date"},
                                {"nest", "see {snippet:adr}", "Nested"},
                                {"ask", "Name: {input:Your name}", "Prompt"},
                            }));
    ASSERT_EQ(list.snippets.size(), 6u);
    EXPECT_TRUE(list.snippets[0].enabled);
    // A combo that is switched off is still imported and stays off.
    EXPECT_FALSE(list.snippets[1].enabled);
    EXPECT_EQ(list.withFields, 1u);
    EXPECT_EQ(skipsOf(list), (std::vector<Skip>{{"sd", "uses the system's date format (#{date})"}}));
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
    // Calls the reader directly, without the step that finds out the format. 500 open brackets are
    // far beyond the limit of 100 levels.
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
    // Text file and hidden JSON file give the same result, because the import covers the folder
    // and not just the chosen file.
    for (const char* chosen : {"Signature.txt", ".Signature.json"}) {
        const ImportedList list = imported(kFixtures / "autokey" / chosen);
        EXPECT_EQ(list.format, "AutoKey") << chosen;
        EXPECT_EQ(rowsOf(list), rows) << chosen;
        EXPECT_EQ(skipsOf(list), skips) << chosen;
    }
}

TEST(AutoKeyImport, AMalformedPhraseRefusesTheFolderNamingTheFile)
{
    // The chosen phrase is valid; the fault is in a subfolder, where "abbreviations" is a text
    // instead of a list. One bad phrase refuses the whole import, and the reason gives its path
    // relative to the chosen file's folder.
    TempFolder folder;
    TempFolder::write(folder.path() / "Good.txt", "good");
    TempFolder::write(folder.path() / ".Good.json",
                      R"({"type": "phrase", "abbreviation": {"abbreviations": ["g"]}})");
    TempFolder::write(folder.path() / "sub" / ".Bad.json",
                      R"({"type": "phrase", "abbreviation": {"abbreviations": "b"}})");
    EXPECT_EQ(problemOf(folder.path() / ".Good.json", TempFolder::read(folder.path() / ".Good.json")),
              "\u201Csub/.Bad.json\u201D: \"abbreviation\": \"abbreviations\" is not a list");
    TempFolder::write(folder.path() / "sub" / ".Bad.json", "{\"type\": \"phrase\", ");
    // The JSON is cut off after 19 bytes, and the error points at byte 20, just past the end.
    EXPECT_EQ(problemOf(folder.path() / "Good.txt", "good"),
              "\u201Csub/.Bad.json\u201D is not valid JSON (at byte 20)");
}

TEST(SnippetImporter, TheFormatIsToldByContentNotByName)
{
    const std::string own = R"([{"abbreviation": ".own", "content": "mine"}])";
    const std::string espanso = "matches:\n  - trigger: \":e\"\n    replace: \"from espanso\"\n";
    const std::string espansoAsJson = R"({"matches": [{"trigger": ":j", "replace": "json espanso"}]})";
    const std::string beeftext = R"({"combos": [{"keyword": "bt", "snippet": "from beeftext"}]})";
    // None of the names gives the right hint. The first text starts with a UTF-8 byte order mark,
    // which must not keep the list from being recognised. The third has the espanso structure in
    // JSON syntax.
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
    // An object with neither "combos" nor "matches" fits no foreign format, so it is judged as the
    // program's own. So is "just words", which YAML would accept as a plain scalar but which is
    // reported as bad JSON.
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
    // Bytes are counted from 1. The combos cut short are 44 bytes long and fail at byte 45, just
    // past the end; 1e999 is reported at byte 56, where it starts. In the combo with \xE9 that
    // byte is the 45th and announces a three-byte UTF-8 character. The quote at byte 46 cannot
    // continue it, so the error is given there. An alias inside its own anchor would make a value
    // that contains itself, which could be walked without end.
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
    // Both texts start with one entry and the loop adds count - 1, so each list holds exactly one
    // entry more than allowed. As none of them could become a snippet, the limit must count
    // skipped entries as well.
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
    // .Huge.json is valid now, so the fault lies in its text file: the \xE9 at the end starts a
    // multi-byte character that never continues.
    TempFolder::write(folder.path() / "Huge.txt", "caf\xE9");
    EXPECT_EQ(problemOf(folder.path() / "Good.txt", "good"), "\u201CHuge.txt\u201D is not UTF-8 text");
}

// What one entry became: its content, or why it was skipped.
std::string outcomeOf(const ImportedList& list)
{
    if (list.snippets.size() == 1 && list.skipped.empty()) {
        return list.snippets[0].content;
    }
    if (list.skipped.size() == 1 && list.snippets.empty()) {
        return "skipped: " + list.skipped[0].reason;
    }
    // Any other result gives the counts, which equal no expected outcome, so the failure shows
    // what came out instead.
    return "(" + std::to_string(list.snippets.size()) + " snippets, " + std::to_string(list.skipped.size()) +
           " skipped)";
}

// The entry is written in the syntax of the program being imported, and the test that uses it
// wraps it into a whole file. The outcome is what outcomeOf returns: the content, or "skipped: "
// and the reason.
struct MappingCase {
    const char* name;
    std::string entry;
    std::string outcome;
};

TEST(ForeignDateFormat, AnyFormatWithAnEquivalentBecomesAPattern)
{
    // The number is an offset in seconds, written in larger units: -5400 is -1h-30m, and 8 * 86400
    // is +1w+1d for a date, whereas one day on a time is +24h. Text between two directives goes
    // into the pattern, quoted where it has letters and with a quote doubled, as in HH' o''clock
    // 'mm. A brace ends the pattern, so "{%Y-%m} {%d}" gives two. A literal { becomes {brace}
    // where it would open a placeholder, as in front of date}.
    const std::vector<std::tuple<std::string, std::int64_t, std::string>> strftime{
        {"%d %b %Y", 0, "{date}"},
        {"%A %-d %B", 0, "{date:EEEE d MMMM}"},
        {"Week of %F, %H:%M", 0, "Week of {date:yyyy-MM-dd, HH:mm}"},
        {"%Y-%m-%dT%H", 0, "{date:yyyy-MM-dd'T'HH}"},
        {"%-I:%M %p", -5400, "{time-1h-30m}"},
        {"%H:%M", 86400, "{time+24h:HH:mm}"},
        {"%d %b %Y", 8 * 86400, "{date+1w+1d}"},
        {"%Y", -3600, "{date-1h:yyyy}"},
        {"{%Y} {date}", 0, "{{year}} {brace}date}"},
        {"{%Y-%m} {%d}", 86400, "{{date+1d:yyyy-MM}} {{date+1d:dd}}"},
        {"it's %Hh", 0, "it's {time:HH}h"},
        {"%H o'clock %M", 0, "{time:HH' o''clock 'mm}"},
        {"%D %T %%", 0, "{date:MM/dd/yy HH:mm:ss} %"},
    };
    for (const auto& [format, offset, expected] : strftime) {
        std::string reason;
        auto text = ForeignDateFormat::templateOfStrftime(format, offset, reason);
        ASSERT_TRUE(text) << format << ": " << reason;
        EXPECT_EQ(text->take(), expected) << format;
    }
    // Shifts are units with signed counts here and keep their order, so one day and minus two
    // hours give +1d-2h. Qt reads hh as a 24-hour clock unless the pattern has AP, hence "hh:mm"
    // becomes HH:mm. The 'o''clock' at the end stays outside the pattern, while the 'h' between
    // two fields goes inside.
    const std::vector<std::tuple<std::string, std::vector<text::DateShift>, std::string>> qt{
        {"dd MMM yyyy", {}, "{date}"},
        {"dddd d MMMM", {}, "{date:EEEE d MMMM}"},
        {"hh:mm", {}, "{time:HH:mm}"},
        {"h:mm AP", {{text::DateShift::Unit::Day, 1}, {text::DateShift::Unit::Hour, -2}}, "{time+1d-2h}"},
        {"HH:mm:ss.zzz 'o''clock'", {}, "{time:HH:mm:ss.SSS} o'clock"},
        {"H 'h' m", {}, "{time:H' h 'm}"},
        {"'{'yyyy'}'", {}, "{{year}}"},
    };
    for (const auto& [pattern, shifts, expected] : qt) {
        std::string reason;
        auto text = ForeignDateFormat::templateOfQtPattern(pattern, shifts, reason);
        ASSERT_TRUE(text) << pattern << ": " << reason;
        EXPECT_EQ(text->take(), expected) << pattern;
    }
}

TEST(ForeignDateFormat, FormatsWithoutAnEquivalentGiveTheirReason)
{
    // One directive without an equivalent refuses the whole format, so "%d %e" fails for its "%e"
    // alone. An offset of 90 seconds is one and a half minutes and cannot be written. The 201
    // dashes lie between two directives and so belong to the pattern, which takes it over 200
    // characters.
    const std::vector<std::tuple<std::string, std::int64_t, std::string>> strftime{
        {"%d %e", 0, "has the date format \"%d %e\", whose \"%e\" Wrenfold cannot write"},
        {"%c", 0, "has the date format \"%c\", whose \"%c\" Wrenfold cannot write"},
        {"100%", 0, "has the date format \"100%\", whose \"%\" Wrenfold cannot write"},
        {"%H", 90, "has a date variable moved by 90 seconds, which is not a whole number of minutes"},
        {"%H", 100000LL * 3600,
         "has a date variable moved by 360000000 seconds, more than Wrenfold moves a date"},
        {"%Y" + std::string(201, '-') + "%m", 60,
         "has the date format \"%Y" + std::string(201, '-') +
             "%m\", longer than the 200 characters a Wrenfold date holds"},
    };
    for (const auto& [format, offset, expected] : strftime) {
        std::string reason;
        EXPECT_FALSE(ForeignDateFormat::templateOfStrftime(format, offset, reason)) << format;
        EXPECT_EQ(reason, expected) << format;
    }
    for (const std::string pattern : {"ap", "yyy", "t", "'open"}) {
        std::string reason;
        EXPECT_FALSE(ForeignDateFormat::templateOfQtPattern(pattern, {}, reason)) << pattern;
        // Only the beginning of the reason is compared; which part of the pattern it blames is
        // left open.
        EXPECT_NE(reason.find("has the date format \"" + pattern + "\", whose"), std::string::npos) << reason;
    }
}

TEST(EspansoImport, FormsChoicesEchoesAndDatesBecomeFieldsAndPlaceholders)
{
    // Later lines of an entry carry their own indentation, because the loop puts the entry behind
    // four spaces. The default of a choice comes out first: S, M, L with default M give M|S|L.
    // Values written as one text are split at line breaks and trimmed. -604800 seconds are seven
    // days, thus -1w. Braces are judged in the joined text: {{{x}} is a literal { followed by the
    // value cursor}, which together would read as {cursor}, so the brace is replaced. {name} is no
    // placeholder and stays.
    const std::vector<MappingCase> cases{
        {"form written in place",
         "form: \"Hi [[name]], [[notes]] [[size]] [[name]]\"\n"
         "    form_fields:\n"
         "      notes: {multiline: true, default: none}\n"
         "      size: {type: choice, values: [S, M, L], default: M}\n",
         "Hi {input:name}, {text:notes=none} {choice:size=M|S|L} {input:name}"},
        {"form variable",
         "replace: \"{{f.fruit}} for {{f.who}}\"\n"
         "    vars:\n"
         "      - {name: f, type: form, params: {layout: \"[[who]] [[fruit]]\", fields: {fruit: {type: list, "
         "values: \"Apples\\n Pears \\n\"}, who: {default: Sam}}}}\n",
         "{choice:fruit=Apples|Pears} for {input:who=Sam}"},
        {"unclosed form field is text", "form: \"Hey [[name, [[ x ]] [[ok]]\"\n",
         "Hey [[name, [[ x ]] {input:ok}"},
        {"choice variable",
         "replace: \"{{c}}!\"\n"
         "    vars: [{name: c, type: choice, params: {values: [a, {label: b, id: b}]}}]\n",
         "{choice:c=a|b}!"},
        {"echo variable is text",
         "replace: \"[{{e}}]\"\n    vars: [{name: e, type: echo, params: {echo: \"{date}\"}}]\n",
         "[{brace}date}]"},
        {"date with an offset",
         "replace: \"{{d}}\"\n    vars: [{name: d, type: date, params: {format: \"%A\", offset: -604800}}]\n",
         "{date-1w:EEEE}"},
        {"literal braces that would be placeholders",
         "replace: \"{date} {input:a} {name} {{{x}} {\"\n    vars: [{name: x, type: echo, params: {echo: "
         "\"cursor}\"}}]\n",
         "{brace}date} {brace}input:a} {name} {brace}cursor} {"},
        {"unknown field type", "form: \"[[n]]\"\n    form_fields: {n: {type: slider}}\n",
         "skipped: has the form field \"n\" of type \"slider\", which Wrenfold cannot ask for"},
        {"field its form lacks",
         "replace: \"{{f.b}}\"\n    vars: [{name: f, type: form, params: {layout: \"[[a]]\"}}]\n",
         "skipped: uses the field \"f.b\", which its form does not have"},
        {"choice shown under other words",
         "replace: \"{{c}}\"\n    vars: [{name: c, type: choice, params: {values: [{label: Yes, id: y}]}}]\n",
         "skipped: has the choice \"c\", which shows other words than it puts in"},
        {"choice value with a separator",
         "form: \"[[s]]\"\n    form_fields: {s: {type: choice, values: [\"a|b\"]}}\n",
         "skipped: has the choice \"s\", whose name or values hold a brace, \"=\" or \"|\", which a Wrenfold "
         "field cannot hold"},
        {"default with a brace", "form: \"[[s]]\"\n    form_fields: {s: {default: \"}\"}}\n",
         "skipped: has the form field \"s\", whose default holds a brace, which a Wrenfold field cannot "
         "hold"},
        {"one label asked two ways",
         "replace: \"{{f.c}} {{c}}\"\n    vars:\n"
         "      - {name: f, type: form, params: {layout: \"[[c]]\"}}\n"
         "      - {name: c, type: choice, params: {values: [a]}}\n",
         "skipped: asks for \"c\" twice, in different ways"},
        {"date format without an equivalent",
         "replace: \"{{d}}\"\n    vars: [{name: d, type: date, params: {format: \"%U\"}}]\n",
         "skipped: has the date format \"%U\", whose \"%U\" Wrenfold cannot write"},
        {"offset that is no number",
         "replace: \"{{d}}\"\n    vars: [{name: d, type: date, params: {format: \"%Y\", offset: soon}}]\n",
         "skipped: has a date variable whose offset is not a whole number of seconds"},
    };
    for (const MappingCase& c : cases) {
        EXPECT_EQ(outcomeOf(imported("m.yml", "matches:\n  - trigger: \":t\"\n    " + c.entry)), c.outcome)
            << c.name;
    }
    // A member of the wrong type refuses the whole file, unlike the entries above, which are
    // skipped one by one.
    EXPECT_EQ(problemOf("m.yml", "matches:\n  - trigger: \":t\"\n    form: [a]\n"),
              "match 1: \"form\" is not a text (it is a list) (at line 3)");
}

TEST(BeeftextImport, InputsCombosAndShiftedDatesBecomeFieldsAndPlaceholders)
{
    // A shift and a pattern are separated by a colon. In h:mm ap the part before the first colon
    // is no shift, so the whole is the pattern, as the reason shows. With nothing after the colon,
    // as in +1d:, the system's format is meant and the combo is skipped. {cursor} without a # is
    // plain text in the source, so its brace is replaced to keep it from turning into a
    // placeholder.
    const std::vector<MappingCase> cases{
        {"input", "Hi #{input:Your name}, #{input:Your name}!", "Hi {input:Your name}, {input:Your name}!"},
        {"another combo", "#{combo:adr} and #{combo:sig}", "{snippet:adr} and {snippet:sig}"},
        {"pattern", "#{dateTime:dddd d MMMM}", "{date:EEEE d MMMM}"},
        {"shift", "#{dateTime:+1d-2h:dd MMM yyyy}", "{date+1d-2h}"},
        {"shift and pattern", "#{dateTime:-1w+3M:yyyy-MM-dd HH:mm}", "{date-1w+3M:yyyy-MM-dd HH:mm}"},
        {"escaped brace", "#{dateTime:'\\}'yyyy}", "}{year}"},
        {"literal placeholders", "{cursor} {clipboard}", "{brace}cursor} {brace}clipboard}"},
        {"seconds", "#{dateTime:+30s:HH}",
         "skipped: moves the date by seconds or by more than five digits of a unit (#{dateTime:+30s:HH})"},
        {"system format with a shift", "#{dateTime:+1d:}",
         "skipped: uses the system's date format (#{dateTime:+1d:})"},
        {"lower-case day half", "#{dateTime:h:mm ap}",
         "skipped: has the date format \"h:mm ap\", whose \"ap\" Wrenfold cannot write"},
        {"case of another combo", "#{upper:adr}", "skipped: uses the variable #{upper:…}"},
        {"input named with =", "#{input:a=b}",
         "skipped: asks for \"a=b\", a name a Wrenfold field cannot hold (it has a brace or \"=\", or is "
         "empty)"},
    };
    for (const MappingCase& c : cases) {
        // nlohmann::json makes an object of a list whose elements are all pairs starting with a
        // string; the additional braces make "combos" an array with one object. dump() escapes the
        // entry, so the table needs no JSON escapes.
        const nlohmann::json file{{"combos", {{{"keyword", "k"}, {"snippet", c.entry}}}}};
        EXPECT_EQ(outcomeOf(imported("c.json", file.dump())), c.outcome) << c.name;
    }
}

TEST(AutoKeyImport, AnyDateFormatBecomesAPatternAndBracesStayText)
{
    // <cursor> is a macro and becomes the placeholder {cursor}, while a written {cursor} or {year}
    // is text and has its brace replaced.
    const std::vector<MappingCase> cases{
        {"pattern", "On <date format=%A %-d %B>", "On {date:EEEE d MMMM}"},
        {"placeholder words", "{cursor} <cursor> {year}", "{brace}cursor} {cursor} {brace}year}"},
        {"unsupported directive", "<date format=%e>",
         "skipped: has the date format \"%e\", whose \"%e\" Wrenfold cannot write"},
    };
    for (const MappingCase& c : cases) {
        // Each case needs a new folder, since phrases left from an earlier one would be imported
        // too and outcomeOf would see more than one entry. P.txt and .P.json belong together by
        // name.
        TempFolder folder;
        TempFolder::write(folder.path() / "P.txt", c.entry);
        TempFolder::write(folder.path() / ".P.json",
                          R"({"type": "phrase", "abbreviation": {"abbreviations": ["p"]}})");
        EXPECT_EQ(outcomeOf(imported(folder.path() / ".P.json")), c.outcome) << c.name;
    }
}

// Imported content renders as the other program would have written it, at 14:07 on 5 March 2024.
class ImportedContentRender : public TimeZoneTest {
protected:
    // Works in two stages: the fill-in template turns included snippets and field values into
    // pieces, then Template::render puts in the dates for the fixed moment. Problems in the
    // content are recorded as a failure, but rendering goes on.
    std::string rendered(const std::string& content, const FieldValues& values = {})
    {
        // The callback knows one abbreviation and returns nullptr for others. Its pointer leads to
        // a member of the fixture, which outlives the form.
        const FillInTemplate form = FillInTemplate::read(content, [this](std::string_view abbreviation) {
            return abbreviation == m_included.abbreviation ? &m_included : nullptr;
        });
        EXPECT_TRUE(form.problems().empty()) << content << ": " << form.problems().front();
        const auto pieces = form.pieces(values);
        return Template::render(pieces, std::string("CLIP"), local(2024, 3, 5, 14, 7)).text;
    }

    Snippet m_included{.abbreviation = "adr", .label = "", .content = "12 High Street"};
};

TEST_F(ImportedContentRender, FieldsDatesAndBracesRenderAsIntended)
{
    // Only the name is filled in, so the size falls back to its default M, and the braces around
    // it stay as text. The written {date} is text too and must not turn into a date. 5400 seconds
    // move 14:07 to 15:37.
    const std::string espanso =
        "matches:\n"
        "  - trigger: \":f\"\n"
        "    form: \"Hi [[name]] {[[size]]} {date} on {{when}}\"\n"
        "    form_fields: {size: {type: list, values: [S, M], default: M}}\n"
        "    vars: [{name: when, type: date, params: {format: \"%A %-d %B, %H:%M\", offset: 5400}}]\n";
    EXPECT_EQ(rendered(imported("m.yml", espanso).snippets.at(0).content, {{{"name", "Sam"}}, {}}),
              "Hi Sam {M} {date} on Tuesday 5 March, 15:37");
    // One day more and two hours less than Tuesday 14:07 is Wednesday 12:07, which is PM.
    // #{combo:adr} is filled from m_included, so the abbreviations have to agree.
    const nlohmann::json combos{
        {"combos",
         {{{"keyword", "k"}, {"snippet", "#{combo:adr}, #{dateTime:+1d-2h:dddd hh:mm AP} {cursor}"}}}}};
    EXPECT_EQ(rendered(imported("c.json", combos.dump()).snippets.at(0).content),
              "12 High Street, Wednesday 12:07 PM {cursor}");
}

// Each mapped directive writes what the C library's strftime writes, morning and afternoon.
TEST_F(ImportedContentRender, StrftimeFormatsRenderAsStrftimeWritesThem)
{
    const std::string format =
        "%a %A %b %h %B %d %-d %-e %m %-m %y %Y %j %-j %D %F %H %-H %I %-I %M %-M %S %-S "
        "%p %T %R %z%n%t%%";
    std::string reason;
    auto content = ForeignDateFormat::templateOfStrftime(format, 0, reason);
    ASSERT_TRUE(content) << reason;
    const std::string text = content->take();
    // The first moment has a one-digit day, month, hour and minute, the second has two digits in
    // each, so %d and %-d differ in the first and agree in the second. 2 January also shows
    // whether %j is padded to 002.
    for (const auto moment : {local(2024, 1, 2, 3, 4), local(2024, 11, 23, 15, 45)}) {
        const std::time_t time = std::chrono::system_clock::to_time_t(moment);
        std::tm civil{};
        localtime_r(&time, &civil);
        std::array<char, 256> written{};
        // strftime returns 0 when the result does not fit the buffer, whose contents are then
        // undefined, so the test stops before comparing.
        ASSERT_NE(std::strftime(written.data(), written.size(), format.c_str(), &civil), 0u);
        EXPECT_EQ(Template::render(text, std::nullopt, moment).text, written.data()) << text;
    }
}

TEST(ImportSummary, CountsFollowTheMergeRuleAndNameEverySkip)
{
    const SnippetList current({Snippet{.abbreviation = ":hi", .label = "", .content = "old"}});
    // Entries are counted in order: :hi replaces the one already there, the first :a is new, the
    // second :a replaces the first, and :b is new. That makes two added and two replaced, although
    // the current list holds just one of these abbreviations.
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

    // Set by hand, as none of these contents has a field. A count above zero adds a clause to the
    // first line, so that line alone is compared.
    list.withFields = 2;
    const std::string asking = ImportSummary::of(current, list).text();
    EXPECT_EQ(asking.substr(0, asking.find('\n')),
              "From espanso: 2 added, 2 replaced, 2 skipped; 2 with fields to fill in.");

    // Three more than the summary names one by one. The total of 23 means that 20 are named; the
    // first line still gives the full count, and the last line stands for the remaining three.
    list.skipped.assign(ImportSummary::kMaxNamedSkips + 3, SkippedEntry{":x", "is a form"});
    const std::string text = ImportSummary::of(current, list).text();
    EXPECT_NE(text.find("23 skipped;"), std::string::npos);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "\u2022 and 3 more");
}

} // namespace
} // namespace wf
