#pragma once

#include "imcore/InsertionPlan.h"
#include "model/Snippet.h"

#include <optional>

namespace wf::im {

// What the front end does with one key, typed text or field update.
struct InputOutcome {
    // The key must not reach the app (its text is part of the replacement).
    bool withholdKey = false;
    // A replacement to carry out now, before the key (if it passes) goes on.
    std::optional<InsertionPlan> plan;
    // An abbreviation was typed and waits for the app's text to show it: start the confirmation
    // window (ImSession::kConfirmWindowMilliseconds) and call confirmationExpired() when it ends.
    bool awaitConfirmation = false;
    // The typed abbreviation's snippet asks for fields: have the app show its form. Nothing was
    // edited; the abbreviation stays in the field until the form comes back filled in.
    std::optional<Snippet> askForm;
};

} // namespace wf::im
