/*
 * Checks that a text counts as conflicted only when the opening, middle and closing markers stand
 * at the starts of lines in that order.
 */
#include "model/MergeConflictMarkers.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

TEST(MergeConflictMarkersTest, AWholeConflictAtTheStartsOfLines)
{
    // The sixth text has the three markers at line starts but the opening one last, so order
    // decides.
    const struct {
        const char* text;
        bool present;
    } cases[] = {
        {"[\n<<<<<<< HEAD\n  a\n=======\n  b\n>>>>>>> origin/main\n]\n", true},
        {"<<<<<<< ours\n=======\n>>>>>>> theirs", true},
        // diff3 style: the base between the two.
        {"<<<<<<< HEAD\na\n||||||| base\nc\n=======\nb\n>>>>>>> other\n", true},
        {"[{\"content\": \"<<<<<<< not at a line's start\"}]", false},
        {"<<<<<<< HEAD\nonly the first half\n", false},
        {"=======\n>>>>>>> x\n<<<<<<< y\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MergeConflictMarkers::present(c.text), c.present) << c.text;
    }
}

} // namespace
} // namespace wf
