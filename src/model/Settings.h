#pragma once

#include "model/LibraryChoice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf {

// The user's preferences: named members, each one JSON value. Members this program does not
// know are kept as they are, so a newer or older version's settings survive a save.
class Settings {
public:
    // The shortcut that opens the snippet picker, in the portable form "Ctrl+Alt+Space".
    static constexpr const char* kPickerShortcut = "pickerShortcut";
    static constexpr const char* kDefaultPickerShortcut = "Ctrl+Alt+Space";
    // How many daily copies of the snippets file are kept; 0 keeps none.
    static constexpr const char* kBackupCount = "backupCount";
    static constexpr std::size_t kDefaultBackupCount = 14;
    static constexpr std::size_t kMaxBackupCount = 1000;
    // The applications in which nothing expands, by the id the platform reports, and their
    // names in the same order.
    static constexpr const char* kExcludedApps = "excludedApps";
    static constexpr const char* kExcludedAppNames = "excludedAppNames";
    // Whether what the user fills in a snippet's fields is kept as their next defaults.
    static constexpr const char* kRememberFieldValues = "rememberFieldValues";
    // Whether a BackSpace right after an expansion takes it back.
    static constexpr const char* kUndoExpansionWithBackspace = "undoExpansionWithBackspace";
    // The other snippets files in use beside the user's own, in the order they take precedence.
    static constexpr const char* kLibraries = "libraries";

    // Each getter gives nothing when the member is missing or holds another kind of value.
    std::optional<std::string> text(std::string_view name) const;
    std::optional<std::int64_t> integer(std::string_view name) const;
    std::optional<bool> flag(std::string_view name) const;
    std::optional<std::vector<std::string>> textList(std::string_view name) const;

    void setText(std::string_view name, std::string_view value);
    void setInteger(std::string_view name, std::int64_t value);
    void setFlag(std::string_view name, bool value);
    void setTextList(std::string_view name, const std::vector<std::string>& value);
    void remove(std::string_view name);

    std::string pickerShortcut() const;
    std::size_t backupCount() const;
    bool rememberFieldValues() const;
    bool undoExpansionWithBackspace() const;
    // Pairs of id and name; a missing name is the id.
    std::vector<std::pair<std::string, std::string>> excludedApps() const;
    void setExcludedApps(const std::vector<std::pair<std::string, std::string>>& apps);
    // Entries without a path, and later entries of a path already listed, are left out.
    std::vector<LibraryChoice> libraries() const;
    void setLibraries(const std::vector<LibraryChoice>& libraries);

    // Every member, by name, as compact JSON text; the codec reads and writes these.
    const std::map<std::string, std::string, std::less<>>& members() const { return m_members; }
    void setMemberJson(std::string name, std::string json) { m_members[std::move(name)] = std::move(json); }

    friend bool operator==(const Settings&, const Settings&) = default;

private:
    std::map<std::string, std::string, std::less<>> m_members;
};

} // namespace wf
