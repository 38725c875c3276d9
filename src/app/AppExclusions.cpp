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
    m_list.clear();
    m_ids.clear();
    for (std::string& id : m_settings.settings().excludedApps()) {
        if (!id.empty() && m_ids.insert(id).second) {
            m_list.push_back(std::move(id));
        }
    }
    m_changed.notify();
}

std::optional<SettingsError> AppExclusions::toggle(const AppIdentity& app)
{
    if (contains(app.id)) {
        return remove(app.id);
    }
    std::vector<std::string> list = m_list;
    list.push_back(app.id);
    return save(std::move(list));
}

std::optional<SettingsError> AppExclusions::remove(const std::string& id)
{
    std::vector<std::string> list = m_list;
    std::erase(list, id);
    return save(std::move(list));
}

std::optional<SettingsError> AppExclusions::save(std::vector<std::string> list)
{
    Settings settings = m_settings.settings();
    settings.setTextList(Settings::kExcludedApps, list);
    return m_settings.save(std::move(settings));
}

} // namespace wf
