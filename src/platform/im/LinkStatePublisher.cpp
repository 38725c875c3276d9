#include "platform/im/LinkStatePublisher.h"

#include "link/LinkCodec.h"

namespace wf {

LinkStatePublisher::LinkStatePublisher(LinkService& service, const std::shared_ptr<AppController>& controller,
                                       bool backendActive)
    : m_service(service), m_controller(controller), m_backendActive(backendActive)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPublishDelayMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { publishNow(); });
    m_storeSubscription = controller->store().snippetsChanged().subscribe([this] { schedule(); });
    m_controllerSubscription = controller->changed().subscribe([this] { schedule(); });
    m_exclusionsSubscription = controller->exclusions().changed().subscribe([this] { schedule(); });
    m_service.onExpansion = [weak = m_controller](const Uuid& id) {
        if (auto owner = weak.lock()) {
            owner->store().recordUse(id);
        }
    };
    if (m_backendActive) {
        m_service.onAttachmentChanged = [weak = m_controller] {
            if (auto owner = weak.lock()) {
                owner->requestAccess(false);
            }
        };
    }
    publishNow();
}

void LinkStatePublisher::setPickerShortcut(std::string portableText)
{
    m_pickerShortcut = std::move(portableText);
    schedule();
}

void LinkStatePublisher::schedule()
{
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void LinkStatePublisher::publishNow()
{
    const auto controller = m_controller.lock();
    if (!controller) {
        return;
    }
    link::StateMessage state;
    state.paused = controller->paused();
    state.backendActive = m_backendActive;
    state.pickerShortcut = m_pickerShortcut;
    for (const auto& snippet : controller->store().snippets()) {
        if (snippet.enabled && !snippet.abbreviation.empty()) {
            state.snippets.push_back(snippet);
        }
    }
    for (const auto& app : controller->exclusions().apps()) {
        // An X11 window class the link cannot carry names no program a component reports.
        if (!app.id.empty() && link::LinkCodec::isProgramName(app.id) &&
            state.excludedPrograms.size() < link::kMaxExcludedPrograms) {
            state.excludedPrograms.push_back(app.id);
        }
    }
    m_service.publish(state);
}

} // namespace wf
