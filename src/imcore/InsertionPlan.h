#pragma once

#include "model/Uuid.h"

#include <cstdint>
#include <string>

namespace wf::im {

// One replacement in the focused field: delete around the caret, commit, then move the caret left.
struct InsertionPlan {
    enum class Deletion {
        // Delete through the surrounding-text request, counted in Unicode scalars.
        surroundingText,
        // Forward BackSpace keys, one per user-perceived character.
        backspaceKeys,
    };

    Deletion deletion = Deletion::surroundingText;
    std::int64_t deleteScalars = 0;
    std::int64_t deleteCharacters = 0;
    // After the caret as well (the text after a cursor placeholder): through the same request,
    // or with forward Delete keys.
    std::int64_t deleteAfterScalars = 0;
    std::int64_t deleteAfterCharacters = 0;
    std::string commitText;
    // Left keys after the commit, one per user-perceived character.
    std::int64_t leftKeys = 0;
    // The expanded snippet, to report its use.
    Uuid snippetId;
    // The plan takes that snippet's expansion back: its use is reported as taken back.
    bool undoesExpansion = false;

    friend bool operator==(const InsertionPlan&, const InsertionPlan&) = default;
};

} // namespace wf::im
