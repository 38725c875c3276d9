/*
 * Works out what an import would do to the current list and puts it into words. The counting
 * changes neither list, and the message is built only from what the counting stored.
 */
#include "model/import/ImportSummary.h"

#include "text/Graphemes.h"

#include <unordered_set>

namespace wf {

ImportSummary ImportSummary::of(const SnippetList& current, const ImportedList& imported)
{
    ImportSummary summary;
    summary.m_format = imported.format;
    summary.m_skipped = imported.skipped;
    // Starts with the current abbreviations and grows with the imported ones, so a failed insert
    // means a replacement. With "a" in the current list, importing "a", "b", "b" counts one added
    // and two replaced. Both sides are normalized alike, or equal abbreviations could count as
    // different.
    std::unordered_set<std::string> present;
    for (const Snippet& snippet : current) {
        present.insert(text::normalized(snippet.abbreviation));
    }
    for (const Snippet& snippet : imported.snippets) {
        if (present.insert(text::normalized(snippet.abbreviation)).second) {
            ++summary.m_added;
        } else {
            ++summary.m_replaced;
        }
    }
    return summary;
}

std::string ImportSummary::text() const
{
    std::string text = "From " + m_format + ": " + std::to_string(m_added) + " added, " +
                       std::to_string(m_replaced) + " replaced, " + std::to_string(m_skipped.size()) +
                       " skipped.";
    if (m_skipped.empty()) {
        return text;
    }
    text += "\n\nNot imported, because Wrenfold cannot do the same:";
    for (std::size_t i = 0; i < m_skipped.size() && i < kMaxNamedSkips; ++i) {
        text += "\n\u2022 " + m_skipped[i].name + ": " + m_skipped[i].reason;
    }
    // With 23 skipped entries, 20 are named and this line says "and 3 more"; with exactly 20 it is
    // left out.
    if (m_skipped.size() > kMaxNamedSkips) {
        text += "\n\u2022 and " + std::to_string(m_skipped.size() - kMaxNamedSkips) + " more";
    }
    return text;
}

} // namespace wf
