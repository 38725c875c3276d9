#pragma once

#include "engine/AbbreviationIndex.h"
#include "engine/MatchEngine.h"
#include "platform/EventPrefilter.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace wf {

// Keeps the match buffer on the tap's own thread while the main thread has nothing to do with the
// typing: it follows the same rules as the main thread's engine, and hands the buffer back at the
// first key that may complete an abbreviation, or whenever the main thread takes over.
class KeyPrefilter final : public EventPrefilter {
public:
    // What the main thread is doing, asked on the main thread.
    struct MainState {
        // No expansion running or about to, and the index covers the whole list.
        bool settled = false;
        bool paused = false;
    };

    KeyPrefilter(const AbbreviationIndex& index, MatchEngine& mainEngine,
                 std::function<MainState()> mainState);

    bool mustDeliver(const InputEvent& event) override;
    void caughtUp() override;

    // On the main thread, before it uses its engine: the buffer the prefilter kept comes back into
    // it, and every event goes to the callback from now on.
    void takeOver();
    // takeOver() for an event the callback got: true when it is a key the buffer holds already.
    bool takeOverAtEvent();
    // Held by the main thread while it edits the index, or the engine's length.
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }
    // Other indexes a key may complete an abbreviation of too; called under lock() on the tap's thread.
    void setOtherIndexes(std::function<bool(const MatchEngine&)> matches)
    {
        m_otherIndexes = std::move(matches);
    }
    // Under lock(): the prefilter's buffer keeps as many characters as the main thread's.
    void setMaxLength(std::int64_t maxLength) { m_engine.setMaxLength(maxLength); }

private:
    std::mutex m_mutex;
    const AbbreviationIndex& m_index;
    MatchEngine& m_mainEngine;
    std::function<MainState()> m_mainState;
    std::function<bool(const MatchEngine&)> m_otherIndexes;
    MatchEngine m_engine;
    // The prefilter holds the buffer; the main thread's engine is stale meanwhile.
    bool m_prefiltering = false;
    bool m_paused = false;
    // The prefilter stopped at a key it put into its buffer, which the main thread has not taken yet.
    bool m_handedOver = false;
    bool m_keyInBuffer = false;
};

} // namespace wf
