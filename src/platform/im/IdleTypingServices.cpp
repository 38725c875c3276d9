/*
 * Hands out a tap that never calls its callback and turns down each key post, so the wiring has
 * inert endpoints.
 */
#include "platform/im/IdleTypingServices.h"

namespace wf {

namespace {

class IdleTap final : public EventTap {
public:
    void enable() override {}
};

} // namespace

std::unique_ptr<EventTap> IdleTypingServices::createTap(std::uint64_t, EventTapCallback)
{
    return std::make_unique<IdleTap>();
}

bool IdleTypingServices::postKey(Key, bool, ModifierSet, std::int64_t)
{
    return false;
}

} // namespace wf
