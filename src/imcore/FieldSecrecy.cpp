#include "imcore/FieldSecrecy.h"

#include "imcore/FieldText.h"

namespace wf::im {

void FieldSecrecy::purposeReported(bool secret)
{
    // At a focus change gnome-shell first repeats the purpose of the field before, then reports
    // the new one's; a framework that reports only changes never repeats one right after a move.
    const bool repeated = !m_reportedSinceFocus && secret == m_lastReportedSecret;
    m_reportedSinceFocus = true;
    m_lastReportedSecret = secret;
    m_saidSecret = m_saidSecret || (secret && !repeated);
}

bool FieldSecrecy::secret(const FieldState& field)
{
    // While the user types, the purpose reported is the field's own. Black circles are judged
    // afresh each time: they say nothing of the field, only of its text now.
    m_saidSecret = m_saidSecret || field.secret;
    return m_saidSecret || isSecretField(field);
}

void FieldSecrecy::focusMoved()
{
    m_saidSecret = false;
    m_reportedSinceFocus = false;
}

} // namespace wf::im
