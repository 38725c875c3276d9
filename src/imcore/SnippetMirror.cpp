/*
 * Swaps the whole published state in at once and rebuilds the index with it, so that the index and
 * the snippet list describe the same set.
 */
#include "imcore/SnippetMirror.h"

#include <utility>

namespace wf::im {

void SnippetMirror::update(std::vector<Snippet> snippets, bool paused, bool backendActive,
                           const std::vector<std::string>& excludedPrograms)
{
    m_excludedPrograms = {excludedPrograms.begin(), excludedPrograms.end()};
    m_snippets = std::move(snippets);
    // Built from the member after the move, because the positions it reports are used to index
    // m_snippets.
    m_index.rebuild(m_snippets);
    m_paused = paused;
    m_backendActive = backendActive;
    m_connected = true;
}

void SnippetMirror::disconnect()
{
    m_snippets.clear();
    m_index.rebuild(m_snippets);
    m_excludedPrograms.clear();
    m_connected = false;
    m_paused = false;
    m_backendActive = false;
    m_pickerShortcut.clear();
}

} // namespace wf::im
