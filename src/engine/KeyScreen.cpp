/*
 * Types incoming keys into a second match engine and says whether an event must go on to the main
 * thread. While screening, that engine's buffer is the newer one; a possible match stops the
 * screening and hands the key over. takeOver() then copies the buffer into the main engine, and
 * caughtUp() copies it back and resumes once the main side has settled.
 */
#include "engine/KeyScreen.h"

#include "engine/SyntheticMarker.h"

#include <utility>

namespace wf {

KeyScreen::KeyScreen(const AbbreviationIndex& index, MatchEngine& mainEngine,
                     std::function<MainState()> mainState)
    : m_index(index), m_mainEngine(mainEngine), m_mainState(std::move(mainState))
{
}

bool KeyScreen::mustDeliver(const InputEvent& event)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_screening) {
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
    case EventType::tapDisabledByTimeout:
    case EventType::tapDisabledByUserInput:
        return true;
    }
    // Synthetic and paused keys are turned away before type(), so they leave the buffer as it is.
    if (event.sourceUserData == kSyntheticMarker || m_paused || !m_engine.type(event) ||
        (!m_engine.match(m_index) && !(m_otherIndexes && m_otherIndexes(m_engine)))) {
        return false;
    }
    // The main thread decides this key for real, from the buffer as it stands after it.
    m_screening = false;
    m_handedOver = true;
    // type() has already put this key in the buffer that takeOver() copies; takeOverAtEvent()
    // reports that once.
    m_keyInBuffer = true;
    return true;
}

void KeyScreen::caughtUp()
{
    const MainState state = m_mainState();
    if (!state.settled) {
        return;
    }
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (m_screening) {
        return;
    }
    if (m_handedOver) {
        // The key the screen stopped at has not reached the main thread yet.
        return;
    }
    m_engine.takeBufferOf(m_mainEngine);
    m_paused = state.paused;
    m_screening = true;
}

void KeyScreen::takeOver()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    // With both flags down the main buffer is the newer one, and copying again would lose what it
    // gained.
    if (m_screening || m_handedOver) {
        m_mainEngine.takeBufferOf(m_engine);
        m_screening = false;
        m_handedOver = false;
    }
}

bool KeyScreen::takeOverAtEvent()
{
    takeOver();
    const std::lock_guard<std::mutex> guard(m_mutex);
    return std::exchange(m_keyInBuffer, false);
}

} // namespace wf
