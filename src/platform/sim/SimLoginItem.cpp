/*
 * Moves a stored status between registered and unregistered as scripted. A set failure is returned
 * before the status is touched, and it repeats on each call until cleared.
 */
#include "platform/sim/SimLoginItem.h"

namespace wf {

std::optional<PlatformError> SimLoginItem::registerItem()
{
    if (m_failure) {
        return PlatformError{*m_failure};
    }
    m_status = m_statusAfterRegister;
    return std::nullopt;
}

std::optional<PlatformError> SimLoginItem::unregisterItem()
{
    if (m_failure) {
        return PlatformError{*m_failure};
    }
    m_status = kStatusNotRegistered;
    return std::nullopt;
}

} // namespace wf
