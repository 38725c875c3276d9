#include "imcore/FieldSecrecy.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wf::im {
namespace {

// One step: the field as seen at a key (plain, secret, shown as black circles), a report of
// its purpose (secret or free form), or the focus moving on.
enum class Step { plain, secret, circles, reportsSecret, reportsFreeForm, focusMoved };

FieldState seen(Step step)
{
    const std::string dots = "\xE2\x97\x8F\xE2\x97\x8F"; // U+25CF twice, a hidden entry's text
    const bool circles = step == Step::circles;
    const auto caret = circles ? 2U : 0U;
    return FieldState{true, circles ? dots : "", caret, caret, false, step == Step::secret};
}

TEST(FieldSecrecy, SecretUntilTheFocusMoves)
{
    using enum Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // What the field is judged at each key, in order.
        std::vector<bool> secret;
    } cases[] = {
        {"a plain field", {plain, plain}, {false, false}},
        {"secret at a key, then free form", {secret, plain, plain}, {true, true, true}},
        {"free form, then secret, then free form", {plain, secret, plain}, {false, true, true}},
        {"the next field is judged on its own", {secret, focusMoved, plain}, {true, false}},
        {"the next field is secret too", {secret, focusMoved, secret, plain}, {true, true, true}},
        {"black circles count while shown", {circles, plain, circles}, {true, false, true}},
        {"reported secret, then free form before a key", {reportsSecret, reportsFreeForm, plain}, {true}},
        {"the purpose of the field before, repeated after the move",
         {reportsSecret, focusMoved, reportsSecret, reportsFreeForm, plain},
         {false}},
        {"after the repeat, the field's own report",
         {reportsSecret, focusMoved, reportsSecret, reportsFreeForm, reportsSecret, reportsFreeForm, plain},
         {true}},
        {"a free-form field before, then a secret one",
         {reportsFreeForm, focusMoved, reportsSecret, reportsFreeForm, plain},
         {true}},
    };
    for (const auto& c : cases) {
        FieldSecrecy secrecy;
        std::vector<bool> answers;
        for (const Step step : c.steps) {
            if (step == focusMoved) {
                secrecy.focusMoved();
            } else if (step == reportsSecret || step == reportsFreeForm) {
                secrecy.purposeReported(step == reportsSecret);
            } else {
                answers.push_back(secrecy.secret(seen(step)));
            }
        }
        EXPECT_EQ(answers, c.secret) << c.name;
    }
}

} // namespace
} // namespace wf::im
