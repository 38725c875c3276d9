/*
 * Hands out taps that share one registry and passes each event to those registered when delivery
 * starts.
 */
#include "platform/sim/SimEventTapFactory.h"

#include <utility>
#include <vector>

namespace wf {

std::unique_ptr<EventTap> SimEventTapFactory::createTap(std::uint64_t eventMask, EventTapCallback callback)
{
    if (m_refusing || !m_permission.granted()) {
        return nullptr;
    }
    ++m_tapsCreated;
    m_lastEventMask = eventMask;
    return std::make_unique<SimEventTap>(eventMask, std::move(callback), m_registry);
}

void SimEventTapFactory::deliver(const InputEvent& event)
{
    // A callback may make or drop taps.
    const std::vector<SimEventTap*> taps(m_registry->begin(), m_registry->end());
    for (auto* tap : taps) {
        // A tap dropped by an earlier callback has left the registry, so its dangling pointer is
        // not followed.
        if (m_registry->count(tap) != 0) {
            tap->deliver(event);
        }
    }
}

} // namespace wf
