#pragma once

#include "imcore/FieldState.h"

namespace wf::im {

// Whether the focused field is one never to expand. Fields do not keep saying so: a password
// field that shows what was typed may report free form from then on. A field that has said it is
// secret stays secret until the focus leaves it.
class FieldSecrecy {
public:
    // The framework reported the focused field's purpose: password, PIN or sensitive, or not.
    void purposeReported(bool secret);
    // The field as reported now: true when it is secret now or has said so since the focus came.
    bool secret(const FieldState& field);
    // The focus moved to another field, or away: what the last one said no longer holds.
    void focusMoved();

private:
    bool m_saidSecret = false;
    bool m_lastReportedSecret = false;
    bool m_reportedSinceFocus = false;
};

} // namespace wf::im
