#pragma once

#include "model/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wf {

// An expansion as it went into the application, kept so a BackSpace can take it back.
struct InsertedExpansion {
    Uuid snippetId;
    // The abbreviation exactly as the user typed it: what goes back in.
    std::string typedAbbreviation;
    std::string insertedText;
    // Characters of the inserted text that stand after the caret (a cursor placeholder).
    std::int64_t charactersAfterCaret = 0;
    // The application may run, re-wrap or indent inserted lines (a terminal, a code editor).
    bool reshapesLines = false;

    friend bool operator==(const InsertedExpansion&, const InsertedExpansion&) = default;
};

// The edits that take an expansion back, from the caret where the expansion left it.
struct UndoSteps {
    // Characters to erase before the caret and after it.
    std::int64_t eraseBefore = 0;
    std::int64_t eraseAfter = 0;
    std::string retype;

    friend bool operator==(const UndoSteps&, const UndoSteps&) = default;
};

// The latest expansion while the next key may still take it back: only a BackSpace that comes
// first does; any other key, a click or a focus change forgets it.
class ExpansionUndo {
public:
    // Characters of the inserted text before the caret.
    static std::int64_t charactersBeforeCaret(const InsertedExpansion& expansion);
    // Whether an expansion can be taken back at all. Lines a terminal may have run or an editor
    // indented are left as they are; where the application takes the BackSpace itself, it must
    // erase a character of the inserted text, not one before it.
    static bool undoable(const InsertedExpansion& expansion, bool backspaceReachesApplication);
    // The edits for the expansion, after the application took the BackSpace or not.
    static UndoSteps steps(const InsertedExpansion& expansion, bool backspaceReachesApplication);

    // An expansion went in with nothing typed meanwhile: the next key decides.
    void expanded(InsertedExpansion expansion) { m_last = std::move(expansion); }
    // A key was pressed: the expansion to take back when it is the first one since and a BackSpace.
    std::optional<InsertedExpansion> keyPressed(bool backspace);
    void forget() { m_last.reset(); }
    bool waiting() const { return m_last.has_value(); }

private:
    std::optional<InsertedExpansion> m_last;
};

} // namespace wf
