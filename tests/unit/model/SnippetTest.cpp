/*
 * Pins down when two snippets count as equal and what the built-in samples hold. A parameterised
 * test alters one field of a copy at a time and expects the pair to differ, while a separate test
 * expects texts that differ only in their Unicode composition to compare equal and hash alike. The
 * last test reads the shared sample list and checks its order, texts and ids.
 */
#include "model/Snippet.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace wf {
namespace {

const std::string kComposed = "caf\xC3\xA9";    // café with U+00E9
const std::string kDecomposed = "cafe\xCC\x81"; // café with e + U+0301

struct FieldCase {
    const char* name;
    std::function<void(Snippet&)> change;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.name;
}

class SnippetField : public testing::TestWithParam<FieldCase> {};

TEST_P(SnippetField, EveryFieldTakesPartInEquality)
{
    const Snippet original{
        .abbreviation = ".a", .label = "L", .content = "C", .enabled = true, .useCount = 1};
    // The copy takes the id along too, so the one change is all that can set the two apart.
    Snippet changed = original;
    GetParam().change(changed);
    EXPECT_NE(changed, original);
}

// Nothing lists the fields by itself, so a field added to Snippet needs its own case here.
INSTANTIATE_TEST_SUITE_P(Model, SnippetField,
                         testing::Values(FieldCase{"Id", [](Snippet& s) { s.id = Uuid::random(); }},
                                         FieldCase{"Abbreviation", [](Snippet& s) { s.abbreviation = ".b"; }},
                                         FieldCase{"Label", [](Snippet& s) { s.label = "l"; }},
                                         FieldCase{"Content", [](Snippet& s) { s.content = "C "; }},
                                         FieldCase{"Enabled", [](Snippet& s) { s.enabled = false; }},
                                         FieldCase{"UseCount", [](Snippet& s) { s.useCount = 2; }}),
                         [](const auto& info) { return info.param.name; });

TEST(Snippet, CanonicallyEquivalentTextsAreEqualAndHashAlike)
{
    const Snippet composed{.abbreviation = kComposed, .label = kComposed, .content = kComposed};
    Snippet decomposed = composed;
    decomposed.abbreviation = kDecomposed;
    decomposed.label = kDecomposed;
    decomposed.content = kDecomposed;

    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(SnippetHash{}(composed), SnippetHash{}(decomposed));
}

TEST(Snippet, SamplesAreMadeOnceWithTheirOwnIds)
{
    const auto& samples = Snippet::samples();
    ASSERT_EQ(&samples, &Snippet::samples());
    // Asserted rather than expected, because the lines below index both lists up to 3.
    ASSERT_EQ(samples.size(), 4U);

    const std::vector<std::string> abbreviations{".seo", ".contact", ".ty", ".date"};
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].abbreviation, abbreviations[i]);
        EXPECT_TRUE(samples[i].enabled);
        EXPECT_EQ(samples[i].useCount, 0);
        EXPECT_NE(samples[i].content.back(), '\n');
        ids.insert(samples[i].id);
    }
    EXPECT_EQ(ids.size(), 4U);
    EXPECT_EQ(samples[2].content, "Thank you for reaching out! {cursor}\n\nBest regards,\nYour Name");
    EXPECT_EQ(samples[3].label, "Today's date");
    EXPECT_EQ(samples[3].content, "{date}");
}

} // namespace
} // namespace wf
