#pragma once

#include "platform/EventTap.h"
#include "platform/InputEvent.h"

#include <cstdint>
#include <memory>
#include <set>

namespace wf {

// One tap of the simulated system. It registers itself with its factory's list for as long as it
// lives, so the factory may die first.
class SimEventTap : public EventTap {
public:
    using Registry = std::set<SimEventTap*>;

    SimEventTap(std::uint64_t eventMask, EventTapCallback callback,
                const std::shared_ptr<Registry>& registry);
    ~SimEventTap() override;
    SimEventTap(const SimEventTap&) = delete;
    SimEventTap& operator=(const SimEventTap&) = delete;

    void enable() override { m_enabled = true; }
    // Prefiltered like a tap that reads on a thread of its own: what the prefilter takes in never
    // reaches the callback.
    void setPrefilter(EventPrefilter* prefilter) override { m_prefilter = prefilter; }

    // Hands over an event the way the system does: only while enabled and only the types asked for.
    // A lost text context always comes.
    void deliver(const InputEvent& event);

private:
    std::uint64_t m_eventMask;
    EventTapCallback m_callback;
    std::weak_ptr<Registry> m_registry;
    bool m_enabled = false;
    EventPrefilter* m_prefilter = nullptr;
};

} // namespace wf
