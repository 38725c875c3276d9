#include "platform/im/LinkStatePublisher.h"

#include "link/LinkCodec.h"

#include <unordered_set>
#include <utility>

namespace wf {

namespace {

// Only these members travel; a use count or a label changes nothing a component sees.
constexpr unsigned kPublishedMembers = SnippetChange::kAbbreviation | SnippetChange::kContent |
                                       SnippetChange::kEnabled | SnippetChange::kMatchCase;

// A snippet change of a kind other than Updated counts whatever its members; an update counts when
// at least one published bit is set, so content changed together with a label does.
bool changesWhatIsPublished(const StoreChange& change)
{
    if (change.kind == StoreChange::Kind::Reset) {
        return true;
    }
    for (const SnippetChange& snippet : change.snippets) {
        if (snippet.kind != SnippetChange::Kind::Updated || (snippet.members & kPublishedMembers) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

LinkStatePublisher::LinkStatePublisher(LinkService& service, const std::shared_ptr<AppController>& controller,
                                       bool backendActive)
    : m_service(service), m_controller(controller), m_backendActive(backendActive)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kPublishDelayMilliseconds);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { publishNow(); });
    QObject::connect(&m_service, &LinkService::statePublished, &m_timer, [this] { statePublished(); });
    m_storeSubscription = controller->store().changes().subscribe([this](const StoreChange& change) {
        if (m_backendActive && changesWhatIsPublished(change)) {
            schedule();
        }
    });
    // Until the list is in, components keep the link's first state, which expands nothing.
    m_loadedSubscription = controller->store().listLoaded().subscribe([this] { publishNow(); });
    m_controllerSubscription = controller->changed().subscribe([this] { schedule(); });
    m_exclusionsSubscription = controller->exclusions().changed().subscribe([this] { schedule(); });
    m_settingsSubscription = controller->settings().changed().subscribe([this] { schedule(); });
    m_librariesSubscription = controller->libraries().changed().subscribe([this] {
        followLibraries();
        if (m_backendActive) {
            schedule();
        }
    });
    followLibraries();
    m_service.onExpansion = [weak = m_controller](const Uuid& id) {
        if (auto owner = weak.lock()) {
            owner->recordUse(id);
        }
    };
    m_service.onUndo = [weak = m_controller](const Uuid& id) {
        if (auto owner = weak.lock()) {
            owner->takeBackUse(id);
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

void LinkStatePublisher::followLibraries()
{
    m_libraryStoreSubscriptions.clear();
    const auto controller = m_controller.lock();
    if (!controller) {
        return;
    }
    for (const auto& library : controller->libraries().all()) {
        m_libraryStoreSubscriptions.push_back(
            library->store().changes().subscribe([this](const StoreChange& change) {
                if (m_backendActive && changesWhatIsPublished(change)) {
                    schedule();
                }
            }));
    }
}

void LinkStatePublisher::setPickerShortcut(std::string portableText)
{
    m_pickerShortcut = std::move(portableText);
    schedule();
}

void LinkStatePublisher::schedule()
{
    // A running timer is not restarted, so a steady run of changes cannot keep pushing the publish
    // back; later changes go out with the first.
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void LinkStatePublisher::publishNow()
{
    const auto controller = m_controller.lock();
    if (!controller || !controller->store().isLoaded()) {
        return;
    }
    if (m_service.publishing()) {
        m_publishAgain = true;
        return;
    }
    link::StateMessage state;
    state.paused = controller->paused();
    state.backendActive = m_backendActive;
    state.pickerShortcut = m_pickerShortcut;
    state.undoWithBackspace = controller->settings().settings().undoExpansionWithBackspace();
    // A component beside another backend passes every key: it needs no snippets nor exclusions.
    if (!m_backendActive) {
        m_service.publish(state);
        return;
    }
    for (const auto& app : controller->exclusions().apps()) {
        // An id the link cannot carry names no program a component reports.
        if (!app.id.empty() && link::LinkCodec::isProgramName(app.id) &&
            state.excludedPrograms.size() < link::kMaxExcludedPrograms) {
            state.excludedPrograms.push_back(app.id);
        }
    }
    // Rows are immutable and shared: the copy holds the list as it is now without copying a text.
    std::vector<SnippetList::Rows> lists{controller->store().snippets().rows()};
    for (const auto& library : controller->libraries().all()) {
        lists.push_back(library->store().snippets().rows());
    }
    m_service.publish([state = std::move(state), lists = std::move(lists)]() mutable {
        // A library copied from another file shares its ids: the first holder speaks for the id,
        // as it does when a component reports a use.
        std::unordered_set<Uuid, UuidHash> published;
        for (const auto& rows : lists) {
            for (const auto& row : rows) {
                if (row->enabled && !row->abbreviation.empty() &&
                    (lists.size() == 1 || published.insert(row->id).second)) {
                    state.snippets.push_back(*row);
                }
            }
        }
        return std::move(state);
    });
}

void LinkStatePublisher::statePublished()
{
    if (std::exchange(m_publishAgain, false)) {
        publishNow();
    }
}

} // namespace wf
