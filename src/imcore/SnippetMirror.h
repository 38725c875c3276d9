#pragma once

#include "engine/AbbreviationIndex.h"
#include "model/Snippet.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace wf::im {

// The component's copy of what the app publishes: its enabled snippets, whether it is paused,
// and whether its input-method backend is the one in use. Only the app writes the real store.
class SnippetMirror {
public:
    // Replaces everything with the app's latest state.
    void update(std::vector<Snippet> snippets, bool paused, bool backendActive,
                const std::vector<std::string>& excludedPrograms);
    // The app went away: nothing expands until it publishes again.
    void disconnect();

    // Keys may expand: the app is there, uses this backend and is not paused.
    bool expands() const { return m_connected && m_backendActive && !m_paused; }
    bool connected() const { return m_connected; }
    bool paused() const { return m_paused; }
    bool backendActive() const { return m_backendActive; }
    // The app's shortcut for its snippet picker, in the portable text form; empty for none.
    void setPickerShortcut(std::string portableText) { m_pickerShortcut = std::move(portableText); }
    const std::string& pickerShortcut() const { return m_pickerShortcut; }
    // Whether a BackSpace right after an expansion takes it back.
    void setUndoesWithBackspace(bool undoes) { m_undoesWithBackspace = undoes; }
    bool undoesWithBackspace() const { return m_undoesWithBackspace; }
    const AbbreviationIndex& index() const { return m_index; }
    const std::vector<Snippet>& snippets() const { return m_snippets; }
    // Nothing expands in this program; an unknown (empty) program is never excluded.
    bool excludes(const std::string& program) const
    {
        return !m_excludedPrograms.empty() && m_excludedPrograms.count(program) != 0;
    }

private:
    std::vector<Snippet> m_snippets;
    AbbreviationIndex m_index;
    std::unordered_set<std::string> m_excludedPrograms;
    bool m_connected = false;
    bool m_paused = false;
    bool m_backendActive = false;
    std::string m_pickerShortcut;
    bool m_undoesWithBackspace = true;
};

} // namespace wf::im
