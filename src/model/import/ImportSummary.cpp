/*
 * Counts what a merge will add and replace, by removing the current list's abbreviations from the
 * set the import brings. The constructor builds that set, countAgainst uses it up, and text()
 * gives meaningful numbers only after both.
 */
#include "model/import/ImportSummary.h"

#include "text/Graphemes.h"

namespace wf {

ImportSummary::ImportSummary(const ImportedList& imported)
    : m_format(imported.format), m_imported(imported.snippets.size()), m_withFields(imported.withFields),
      m_skipped(imported.skipped)
{
    m_brought.reserve(imported.snippets.size());
    for (const Snippet& snippet : imported.snippets) {
        m_brought.insert(text::normalized(snippet.abbreviation));
    }
}

// To be called once per summary: the set is emptied at the end, so a second call would count
// nothing as added.
void ImportSummary::countAgainst(const SnippetList& current)
{
    for (const Snippet& snippet : current) {
        m_brought.erase(text::normalized(snippet.abbreviation));
    }
    m_added = m_brought.size();
    // Repeats within the import count as replaced too: 5 snippets with 4 distinct abbreviations,
    // one of them already in the list, give 3 added and 2 replaced.
    m_replaced = m_imported - m_added;
    m_brought = {};
}

ImportSummary ImportSummary::of(const SnippetList& current, const ImportedList& imported)
{
    ImportSummary summary(imported);
    summary.countAgainst(current);
    return summary;
}

std::string ImportSummary::text() const
{
    std::string text =
        "From " + m_format + ": " + std::to_string(m_added) + " added, " + std::to_string(m_replaced) +
        " replaced, " + std::to_string(m_skipped.size()) + " skipped" +
        (m_withFields == 0 ? "." : "; " + std::to_string(m_withFields) + " with fields to fill in.");
    if (m_skipped.empty()) {
        return text;
    }
    text += "\n\nNot imported, because Wrenfold cannot do the same:";
    for (std::size_t i = 0; i < m_skipped.size() && i < kMaxNamedSkips; ++i) {
        text += "\n\u2022 " + m_skipped[i].name + ": " + m_skipped[i].reason;
    }
    if (m_skipped.size() > kMaxNamedSkips) {
        text += "\n\u2022 and " + std::to_string(m_skipped.size() - kMaxNamedSkips) + " more";
    }
    return text;
}

} // namespace wf
