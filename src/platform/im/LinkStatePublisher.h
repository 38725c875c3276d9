#pragma once

#include "app/AppController.h"
#include "platform/ChangeSignal.h"
#include "platform/im/LinkService.h"

#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace wf {

// Keeps the link's published state in step with the program: the enabled snippets (the user's
// own first, then each library's in order, so components pick the same winner), the pause
// state and the excluded applications, a moment after each burst of changes, and counts each
// reported expansion in the store. The main thread only takes a snapshot of the list's rows;
// the list is read and encoded off it, one state at a time.
class LinkStatePublisher {
public:
    // Well inside the 100 ms in which components must see a change.
    static constexpr int kPublishDelayMilliseconds = 20;

    // backendActive: the program serves the session through its input-method backend.
    LinkStatePublisher(LinkService& service, const std::shared_ptr<AppController>& controller,
                       bool backendActive);

    // The picker's shortcut the components watch for; empty for none.
    void setPickerShortcut(std::string portableText);

private:
    void schedule();
    void publishNow();
    void statePublished();
    void followLibraries();

    LinkService& m_service;
    std::weak_ptr<AppController> m_controller;
    bool m_backendActive;
    std::string m_pickerShortcut;
    // A change came while a state was being encoded: publish again once it is out.
    bool m_publishAgain = false;
    QTimer m_timer;
    ChangeSignal::Subscription m_storeSubscription;
    ChangeSignal::Subscription m_loadedSubscription;
    ChangeSignal::Subscription m_controllerSubscription;
    ChangeSignal::Subscription m_exclusionsSubscription;
    ChangeSignal::Subscription m_settingsSubscription;
    ChangeSignal::Subscription m_librariesSubscription;
    std::vector<ChangeSignal::Subscription> m_libraryStoreSubscriptions;
};

} // namespace wf
