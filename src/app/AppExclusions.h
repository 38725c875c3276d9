#pragma once

#include "model/SettingsStore.h"
#include "platform/AppIdentity.h"
#include "platform/ChangeSignal.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace wf {

// The applications in which nothing expands, kept in the settings file.
class AppExclusions {
public:
    explicit AppExclusions(SettingsStore& settings);
    AppExclusions(const AppExclusions&) = delete;
    AppExclusions& operator=(const AppExclusions&) = delete;

    bool empty() const { return m_ids.empty(); }
    bool contains(const std::string& id) const { return m_ids.count(id) != 0; }
    // In the order they were added.
    const std::vector<AppIdentity>& apps() const { return m_apps; }

    // Adds the application, or removes it when it is there already; the settings are saved.
    std::optional<SettingsError> toggle(const AppIdentity& app);

    // Raised whenever the list may have changed.
    ChangeSignal& changed() { return m_changed; }

private:
    void reload();

    SettingsStore& m_settings;
    std::vector<AppIdentity> m_apps;
    std::unordered_set<std::string> m_ids;
    ChangeSignal::Subscription m_settingsSubscription;
    ChangeSignal m_changed;
};

} // namespace wf
