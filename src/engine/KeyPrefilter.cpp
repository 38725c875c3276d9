#include "engine/KeyPrefilter.h"

#include "engine/SyntheticMarker.h"

#include <utility>

namespace wf {

KeyPrefilter::KeyPrefilter(const AbbreviationIndex& index, MatchEngine& mainEngine,
                           std::function<MainState()> mainState)
    : m_index(index), m_mainEngine(mainEngine), m_mainState(std::move(mainState))
{
}

bool KeyPrefilter::mustDeliver(const InputEvent& event)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_prefiltering) {
        return true;
    }
    switch (event.type) {
    case EventType::keyDown:
        break;
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown:
    case EventType::textContextLost:
        m_engine.reset();
        return false;
    }
    if (event.sourceUserData == kSyntheticMarker || m_paused || !m_engine.type(event) ||
        (!m_engine.match(m_index) && !(m_otherIndexes && m_otherIndexes(m_engine)))) {
        return false;
    }
    // The main thread decides this key for real, from the buffer as it stands after it.
    m_prefiltering = false;
    m_handedOver = true;
    m_keyInBuffer = true;
    return true;
}

void KeyPrefilter::caughtUp()
{
    const MainState state = m_mainState();
    if (!state.settled) {
        return;
    }
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (m_prefiltering) {
        return;
    }
    if (m_handedOver) {
        // The key the prefilter stopped at has not reached the main thread yet.
        return;
    }
    m_engine.takeBufferOf(m_mainEngine);
    m_paused = state.paused;
    m_prefiltering = true;
}

void KeyPrefilter::takeOver()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (m_prefiltering || m_handedOver) {
        m_mainEngine.takeBufferOf(m_engine);
        m_prefiltering = false;
        m_handedOver = false;
    }
}

bool KeyPrefilter::takeOverAtEvent()
{
    takeOver();
    const std::lock_guard<std::mutex> guard(m_mutex);
    return std::exchange(m_keyInBuffer, false);
}

} // namespace wf
