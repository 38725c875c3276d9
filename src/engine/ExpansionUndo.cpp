/*
 * Works out the edits that take an expansion back and hands the remembered expansion to the first
 * key pressed after it. The counts are in user-visible characters, not bytes.
 */
#include "engine/ExpansionUndo.h"

#include "text/Graphemes.h"

#include <algorithm>
#include <utility>

namespace wf {

std::int64_t ExpansionUndo::charactersBeforeCaret(const InsertedExpansion& expansion)
{
    return std::max<std::int64_t>(0, text::graphemeCount(expansion.insertedText) -
                                         expansion.charactersAfterCaret);
}

bool ExpansionUndo::undoable(const InsertedExpansion& expansion, bool backspaceReachesApplication)
{
    if (expansion.typedAbbreviation.empty()) {
        return false;
    }
    if (expansion.reshapesLines && expansion.insertedText.find_first_of("\r\n") != std::string::npos) {
        return false;
    }
    return !backspaceReachesApplication || charactersBeforeCaret(expansion) > 0;
}

UndoSteps ExpansionUndo::steps(const InsertedExpansion& expansion, bool backspaceReachesApplication)
{
    const std::int64_t before = charactersBeforeCaret(expansion);
    // With "Hello" inserted and 2 characters after the caret, 3 stand before it; once the
    // application's own BackSpace took one, 2 are left to erase.
    return UndoSteps{std::max<std::int64_t>(0, before - (backspaceReachesApplication ? 1 : 0)),
                     expansion.charactersAfterCaret, expansion.typedAbbreviation};
}

std::optional<InsertedExpansion> ExpansionUndo::keyPressed(bool backspace)
{
    // Emptied before the key is looked at, so a second BackSpace finds nothing to take back.
    auto last = std::exchange(m_last, std::nullopt);
    if (!backspace) {
        return std::nullopt;
    }
    return last;
}

} // namespace wf
