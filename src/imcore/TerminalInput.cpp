/*
 * Rewrites a plan that erases with BackSpace keys into one whose commit text holds the key bytes;
 * other plans come back unchanged.
 */
#include "imcore/TerminalInput.h"

#include <string>
#include <string_view>

namespace wf::im {

namespace {

constexpr std::string_view kBackSpaceByte = "\x7F";
constexpr std::string_view kCursorLeft = "\x1B[D";
constexpr std::string_view kCursorRight = "\x1B[C";

} // namespace

InsertionPlan asTerminalInput(InsertionPlan plan)
{
    if (plan.deletion != InsertionPlan::Deletion::backspaceKeys) {
        return plan;
    }
    std::string bytes;
    // Line editors know Right and DEL far more widely than a forward delete.
    for (std::int64_t i = 0; i < plan.deleteAfterCharacters; ++i) {
        bytes += kCursorRight;
    }
    // With 3 characters before the caret and 1 after: one Right, then four DELs.
    for (std::int64_t i = 0; i < plan.deleteCharacters + plan.deleteAfterCharacters; ++i) {
        bytes += kBackSpaceByte;
    }
    bytes += plan.commitText;
    for (std::int64_t i = 0; i < plan.leftKeys; ++i) {
        bytes += kCursorLeft;
    }
    plan.commitText = std::move(bytes);
    // The bytes now do this work; counts left set would ask for it twice.
    plan.deleteCharacters = 0;
    plan.deleteScalars = 0;
    plan.deleteAfterCharacters = 0;
    plan.deleteAfterScalars = 0;
    plan.leftKeys = 0;
    return plan;
}

} // namespace wf::im
