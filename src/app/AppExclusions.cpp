/*
 * Mirrors the excluded applications of the settings in an ordered list and a set of ids, refilled
 * together at each change signal. A toggle edits and saves a copy of the settings and leaves the
 * mirror to reload().
 */
#include "app/AppExclusions.h"

#include <algorithm>

namespace wf {

AppExclusions::AppExclusions(SettingsStore& settings) : m_settings(settings)
{
    reload();
    m_settingsSubscription = m_settings.changed().subscribe([this] { reload(); });
}

void AppExclusions::reload()
{
    m_apps.clear();
    m_ids.clear();
    for (auto& [id, name] : m_settings.settings().excludedApps()) {
        // A repeated id keeps its first place and name.
        if (m_ids.insert(id).second) {
            m_apps.push_back(AppIdentity{id, name});
        }
    }
    m_changed.notify();
}

std::optional<SettingsError> AppExclusions::toggle(const AppIdentity& app)
{
    std::vector<std::pair<std::string, std::string>> list;
    for (const AppIdentity& kept : m_apps) {
        if (kept.id != app.id) {
            list.emplace_back(kept.id, kept.name);
        }
    }
    // m_ids still holds a removed application here, so it is not added back.
    if (!contains(app.id)) {
        list.emplace_back(app.id, app.name);
    }
    Settings settings = m_settings.settings();
    settings.setExcludedApps(list);
    return m_settings.save(std::move(settings));
}

} // namespace wf
