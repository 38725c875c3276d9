/*
 * Passes an event through the enabled flag, the event mask and the prefilter before the callback
 * sees it. The prefilter's caughtUp() follows even when it kept the event from the callback.
 */
#include "platform/sim/SimEventTap.h"

#include <utility>

namespace wf {

SimEventTap::SimEventTap(std::uint64_t eventMask, EventTapCallback callback,
                         const std::shared_ptr<Registry>& registry)
    : m_eventMask(eventMask), m_callback(std::move(callback)), m_registry(registry)
{
    registry->insert(this);
}

SimEventTap::~SimEventTap()
{
    if (auto registry = m_registry.lock()) {
        registry->erase(this);
    }
}

void SimEventTap::deliver(const InputEvent& event)
{
    if (!m_enabled) {
        return;
    }
    // A lost text context skips the mask test, but not the prefilter.
    const bool notice = event.type == EventType::textContextLost;
    if (!notice && (m_eventMask & eventMaskBit(event.type)) == 0) {
        return;
    }
    if (m_prefilter == nullptr || m_prefilter->mustDeliver(event)) {
        m_callback(event);
    }
    if (m_prefilter != nullptr) {
        m_prefilter->caughtUp();
    }
}

} // namespace wf
