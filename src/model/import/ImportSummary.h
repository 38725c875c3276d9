#pragma once

#include "model/SnippetList.h"
#include "model/import/ImportedList.h"

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace wf {

// What merging an imported list does to the current one, in numbers and words for the user.
class ImportSummary {
public:
    // At most this many skipped entries are named; the rest are counted.
    static constexpr std::size_t kMaxNamedSkips = 20;

    // Counted by the merge rule: an abbreviation already there, or added earlier by the same
    // import, is replaced; any other is added.
    static ImportSummary of(const SnippetList& current, const ImportedList& imported);

    // The part that needs only the imported list, for the thread that decoded it: a large
    // import's abbreviations are put in canonical form there, not where the list is owned.
    explicit ImportSummary(const ImportedList& imported);
    // The rest, against the list as it stands just before the merge.
    void countAgainst(const SnippetList& current);

    std::size_t added() const { return m_added; }
    std::size_t replaced() const { return m_replaced; }
    const std::vector<SkippedEntry>& skipped() const { return m_skipped; }
    std::size_t withFields() const { return m_withFields; }

    // "From espanso: 3 added, 1 replaced, 2 skipped." with one line per skipped entry, and how
    // many snippets ask for fields ("; 3 with fields to fill in.") when any do.
    std::string text() const;

private:
    std::string m_format;
    std::size_t m_imported = 0;
    // Each abbreviation the import brings, once, until counted.
    std::unordered_set<std::string> m_brought;
    std::size_t m_added = 0;
    std::size_t m_replaced = 0;
    std::size_t m_withFields = 0;
    std::vector<SkippedEntry> m_skipped;
};

} // namespace wf
