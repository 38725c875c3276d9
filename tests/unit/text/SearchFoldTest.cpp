/*
 * Runs a table of UTF-8 inputs through searchFolded and compares each result byte for byte with
 * the expected folded text. The table covers case folding, composition, compatibility forms and
 * malformed input. Each row becomes its own test, named after the row.
 */
#include "text/SearchFold.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace wf::text {
namespace {

struct FoldCase {
    const char* name;
    std::string text;
    std::string folded;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FoldCase's namespace.
// Without it, a failure would dump the struct's raw bytes.
void PrintTo(const FoldCase& c, std::ostream* out)
{
    *out << c.name;
}

class SearchFold : public testing::TestWithParam<FoldCase> {};

TEST_P(SearchFold, GivesTheFormSearchCompares)
{
    EXPECT_EQ(searchFolded(GetParam().text), GetParam().folded);
}

// Row names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores. Literals are split where a hex digit follows an escape: "\x9F" "e" in one piece
// would read as the single escape \x9Fe. Folding can change the length: the two-byte sharp s
// becomes "ss", and the three-byte ligature becomes "fi".
INSTANTIATE_TEST_SUITE_P(Texts, SearchFold,
                         testing::Values(FoldCase{"Ascii", "Hello, World {CURSOR}", "hello, world {cursor}"},
                                         FoldCase{"Precomposed", "Caf\xC3\x89", "caf\xC3\xA9"},
                                         // The accent composes with the ASCII letter before it.
                                         FoldCase{"CombiningAfterAscii", "CAFE\xCC\x81!", "caf\xC3\xA9!"},
                                         FoldCase{"CombiningAtTheStart",
                                                  "\xCC\x81"
                                                  "a",
                                                  "\xCC\x81"
                                                  "a"},
                                         FoldCase{"SharpS",
                                                  "Stra\xC3\x9F"
                                                  "e",
                                                  "strasse"},
                                         FoldCase{"Ligature", "\xEF\xAC\x81le", "file"},
                                         FoldCase{"FullWidth",
                                                  "\xEF\xBC\xA1\xEF\xBC\xA2"
                                                  "c",
                                                  "abc"},
                                         FoldCase{"Greek", "\xCE\xA3\xCE\xA0", "\xCF\x83\xCF\x80"},
                                         FoldCase{"NotUtf8",
                                                  "a\xFF"
                                                  "B",
                                                  "a\xEF\xBF\xBD"
                                                  "b"},
                                         FoldCase{"Empty", "", ""}),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace wf::text
