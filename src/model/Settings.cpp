/*
 * Keeps each setting as the JSON text of its value in a map by name, and parses that text anew on
 * each read. The typed getters answer nothing for a missing member or one of the wrong type; the
 * named settings build on them and put defaults and limits in place. Setters replace a member's
 * whole text, so nothing parsed has to be kept in step.
 */
#include "model/Settings.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace wf {

namespace {

using Json = nlohmann::json;

// Member texts come from the codec or from the setters; one that still would not parse reads
// as missing rather than throwing.
std::optional<Json> parsed(const std::map<std::string, std::string, std::less<>>& members,
                           std::string_view name)
{
    // The map's transparent comparison lets a string view be looked up without making a string.
    const auto found = members.find(name);
    if (found == members.end()) {
        return std::nullopt;
    }
    // The last argument turns exceptions off; a fault comes back as a discarded value instead.
    Json value = Json::parse(found->second, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> Settings::text(std::string_view name) const
{
    const auto value = parsed(m_members, name);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> Settings::integer(std::string_view name) const
{
    const auto value = parsed(m_members, name);
    // True for signed and unsigned whole numbers alike, but not for 3.0, which is stored as a
    // floating-point number.
    if (!value || !value->is_number_integer()) {
        return std::nullopt;
    }
    // Values above the signed maximum would turn negative in the conversion below.
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::optional<bool> Settings::flag(std::string_view name) const
{
    const auto value = parsed(m_members, name);
    if (!value || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<std::vector<std::string>> Settings::textList(std::string_view name) const
{
    const auto value = parsed(m_members, name);
    if (!value || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> list;
    for (const Json& element : *value) {
        if (!element.is_string()) {
            // One element that is not a string voids the whole list, so positions in a returned
            // list are those of the file.
            return std::nullopt;
        }
        list.push_back(element.get<std::string>());
    }
    return list;
}

void Settings::setText(std::string_view name, std::string_view value)
{
    // Replacement characters stand in for bytes that are not UTF-8, so the file stays JSON.
    m_members[std::string(name)] =
        Json(std::string(value)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Settings::setInteger(std::string_view name, std::int64_t value)
{
    m_members[std::string(name)] = Json(value).dump();
}

void Settings::setFlag(std::string_view name, bool value)
{
    m_members[std::string(name)] = Json(value).dump();
}

void Settings::setTextList(std::string_view name, const std::vector<std::string>& value)
{
    m_members[std::string(name)] = Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Settings::remove(std::string_view name)
{
    // Erasing goes through the iterator because the name is a view; a name not stored is no error.
    if (const auto found = m_members.find(name); found != m_members.end()) {
        m_members.erase(found);
    }
}

std::string Settings::pickerShortcut() const
{
    // Only a missing or non-text member gives the default; a stored empty text is returned as it
    // is.
    return text(kPickerShortcut).value_or(kDefaultPickerShortcut);
}

std::size_t Settings::backupCount() const
{
    const auto count = integer(kBackupCount);
    // Zero is a valid count and stays zero. A negative, fractional or missing one gives the
    // default, and one above the maximum is cut to it.
    if (!count || *count < 0) {
        return kDefaultBackupCount;
    }
    return static_cast<std::size_t>(std::min<std::int64_t>(*count, kMaxBackupCount));
}

bool Settings::rememberFieldValues() const
{
    return flag(kRememberFieldValues).value_or(true);
}

bool Settings::undoExpansionWithBackspace() const
{
    return flag(kUndoExpansionWithBackspace).value_or(true);
}

// Ids and names are two lists matched by position. Ids "a", "", "b" with names "Editor", "X" give
// ("a", "Editor") and ("b", "b"): an empty id is skipped without shifting the rest, and an app
// without a name shows its id.
std::vector<std::pair<std::string, std::string>> Settings::excludedApps() const
{
    const auto ids = textList(kExcludedApps).value_or(std::vector<std::string>{});
    const auto names = textList(kExcludedAppNames).value_or(std::vector<std::string>{});
    std::vector<std::pair<std::string, std::string>> apps;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i].empty()) {
            apps.emplace_back(ids[i], i < names.size() && !names[i].empty() ? names[i] : ids[i]);
        }
    }
    return apps;
}

void Settings::setExcludedApps(const std::vector<std::pair<std::string, std::string>>& apps)
{
    std::vector<std::string> ids;
    std::vector<std::string> names;
    for (const auto& [id, name] : apps) {
        ids.push_back(id);
        names.push_back(name);
    }
    // Both lists are written together, equally long and in the same order, as the reader pairs
    // them by index.
    setTextList(kExcludedApps, ids);
    setTextList(kExcludedAppNames, names);
}

std::vector<LibraryChoice> Settings::libraries() const
{
    std::vector<LibraryChoice> libraries;
    const auto value = parsed(m_members, kLibraries);
    if (!value || !value->is_array()) {
        return libraries;
    }
    for (const Json& element : *value) {
        // Unlike in a text list, a malformed entry is skipped alone. The member's presence is
        // checked first because indexing a constant object needs an existing key.
        if (!element.is_object() || !element.contains("path") || !element["path"].is_string()) {
            continue;
        }
        LibraryChoice choice{.path = element["path"].get<std::string>(), .readOnly = false};
        if (const auto readOnly = element.find("readOnly");
            readOnly != element.end() && readOnly->is_boolean()) {
            choice.readOnly = readOnly->get<bool>();
        }
        // The first entry for a path wins, along with its read-only flag. Paths are compared as
        // plain text, so two spellings of one file count as two.
        const bool listed =
            std::any_of(libraries.begin(), libraries.end(),
                        [&choice](const LibraryChoice& earlier) { return earlier.path == choice.path; });
        if (!choice.path.empty() && !listed) {
            libraries.push_back(std::move(choice));
        }
    }
    return libraries;
}

void Settings::setLibraries(const std::vector<LibraryChoice>& libraries)
{
    // Made an array explicitly, so that no libraries are written as [] and not as null.
    Json list = Json::array();
    for (const LibraryChoice& library : libraries) {
        list.push_back(Json{{"path", library.path}, {"readOnly", library.readOnly}});
    }
    m_members[std::string(kLibraries)] = list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace wf
