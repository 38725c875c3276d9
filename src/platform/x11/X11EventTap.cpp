#include "platform/x11/X11EventTap.h"

#include "platform/x11/X11Session.h"

namespace wf {

X11EventTap::X11EventTap(X11Session& session, std::uint64_t eventMask, EventTapCallback callback)
    : m_session(session), m_eventMask(eventMask), m_callback(std::move(callback))
{
    m_listening = m_session.startListening([this](const InputEvent& event) { receive(event); });
}

X11EventTap::~X11EventTap()
{
    // The session's callback captures this tap, so listening must end before the tap is gone.
    if (m_listening) {
        m_session.stopListening();
    }
}

void X11EventTap::setPrefilter(EventPrefilter* prefilter)
{
    if (prefilter == nullptr) {
        m_session.setPrefilter(nullptr, nullptr);
        return;
    }
    m_session.setPrefilter(
        [this, prefilter](const InputEvent& event) { return wanted(event) && prefilter->mustDeliver(event); },
        [prefilter] { prefilter->caughtUp(); });
}

bool X11EventTap::wanted(const InputEvent& event) const
{
    // A lost text context is no event type of the mask: it always goes through.
    const auto type = static_cast<std::uint32_t>(event.type);
    return event.type == EventType::textContextLost ||
           (type < 64 && (m_eventMask & (std::uint64_t{1} << type)) != 0);
}

void X11EventTap::receive(const InputEvent& event)
{
    if (wanted(event) && m_callback) {
        m_callback(event);
    }
}

std::unique_ptr<EventTap> X11EventTapFactory::createTap(std::uint64_t eventMask, EventTapCallback callback)
{
    if (m_session == nullptr) {
        return nullptr;
    }
    auto tap = std::make_unique<X11EventTap>(*m_session, eventMask, std::move(callback));
    if (!tap->listening()) {
        return nullptr;
    }
    return tap;
}

} // namespace wf
