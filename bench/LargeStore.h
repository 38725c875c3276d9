#pragma once

#include "model/SnippetStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimMainQueue.h"
#include "platform/sim/SimSystemLog.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace wf::bench {

// Many snippets of one shape: the same form letter with its number in the abbreviation, label and
// content; every seventh disabled, use counts spread over 0 to 12.
inline std::vector<Snippet> numberedSnippets(int count)
{
    std::vector<Snippet> snippets;
    snippets.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        snippets.push_back(
            Snippet{.abbreviation = ".s" + n,
                    .label = "Snippet number " + n,
                    .content = "Dear customer,\n\nthank you for your message about order " + n +
                               ". We will get back to you within two working days.\n\nBest "
                               "regards,\nZo\xC3\xAB M\xC3\xBCller \xE2\x80\x94 {date} {cursor}",
                    .enabled = i % 7 != 0,
                    .useCount = i % 13});
    }
    return snippets;
}

// An in-memory store on the simulated clock holding that many numbered snippets.
class LargeStore {
public:
    explicit LargeStore(int count) { m_store->setSnippets(numberedSnippets(count)); }
    SnippetStore& store() { return *m_store; }

private:
    SimMainQueue m_queue;
    SimClock m_clock{m_queue, std::chrono::system_clock::now()};
    SimSystemLog m_log;
    std::shared_ptr<SnippetStore> m_store = SnippetStore::create(m_queue, m_clock, m_log, std::nullopt);
};

} // namespace wf::bench
