#pragma once

#include "platform/EventTap.h"
#include "platform/InputEvent.h"
#include "platform/sim/SimAccessPermission.h"
#include "platform/sim/SimEventTap.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace wf {

// Makes taps while the program holds input access, and delivers the simulated system's events
// to every live tap.
class SimEventTapFactory : public EventTapFactory {
public:
    explicit SimEventTapFactory(const SimAccessPermission& permission) : m_permission(permission) {}

    std::unique_ptr<EventTap> createTap(std::uint64_t eventMask, EventTapCallback callback) override;

    // Refuses taps even with access granted, as a broken input stack would.
    void setRefusing(bool refusing) { m_refusing = refusing; }
    std::int64_t tapsCreated() const { return m_tapsCreated; }
    std::optional<std::uint64_t> lastEventMask() const { return m_lastEventMask; }

    void deliver(const InputEvent& event);

private:
    const SimAccessPermission& m_permission;
    std::shared_ptr<SimEventTap::Registry> m_registry = std::make_shared<SimEventTap::Registry>();
    bool m_refusing = false;
    std::int64_t m_tapsCreated = 0;
    std::optional<std::uint64_t> m_lastEventMask;
};

} // namespace wf
