#include "engine/ExpansionRun.h"

#include "text/Graphemes.h"
#include "text/Utf.h"

#include <algorithm>
#include <string>
#include <utility>

namespace wf {

namespace {

// Keys that type text, BackSpace among them; anything else moves the caret or does something of
// its own.
bool editsText(const InputEvent& event)
{
    return event.type == EventType::keyDown &&
           !event.modifiers.hasAnyOf(Modifier::command | Modifier::control) &&
           !isNavigationOrLineKey(event.key);
}

// The text without its last character, as BackSpace leaves it.
std::string withoutLastCharacter(const std::string& text)
{
    const std::int64_t count = text::graphemeCount(text);
    return text::prefixCharacters(text, count - 1);
}

} // namespace

RestoreStep ExpansionRun::restoreDue(bool dialogFocused, double heldSeconds)
{
    if (dialogFocused && heldSeconds < kDialogHoldSeconds) {
        return {RestoreStep::Kind::askAgain, kDialogPollSeconds};
    }
    if (heldSeconds > 0) {
        return {RestoreStep::Kind::after, kAfterDialogSeconds};
    }
    return {};
}

void ExpansionRun::start()
{
    m_typed.clear();
    m_released = 0;
    m_boundToken = 0;
    m_settleToken = 0;
    m_phase = Phase::beforeErase;
}

void ExpansionRun::keyTyped(const InputEvent& event, std::uint32_t keycode, bool held)
{
    if (m_phase != Phase::idle) {
        m_typed.push_back({event, keycode, held});
    }
}

void ExpansionRun::holdRefused()
{
    for (Typed& key : m_typed) {
        key.held = false;
    }
}

TypedMeanwhile ExpansionRun::lookBeforeErase(ExpansionSteps& steps)
{
    // A held key has not reached the application: whatever it does, it does after the snippet,
    // as if the expansion had been instant.
    std::vector<Typed> held;
    TypedMeanwhile typed;
    for (const Typed& key : m_typed) {
        if (key.held) {
            held.push_back(key);
            continue;
        }
        if (!editsText(key.event)) {
            typed.cancelled = true;
            break;
        }
        if (key.event.key == Key::backspace) {
            if (typed.text.empty()) {
                // It took a character of the abbreviation.
                typed.cancelled = true;
                break;
            }
            typed.text = withoutLastCharacter(typed.text);
            continue;
        }
        typed.text += text::utf16ToUtf8(key.event.text);
    }
    if (typed.cancelled) {
        // No paste follows: every key held goes to the application now, in order.
        typed.text.clear();
        addRelease(steps);
        m_typed.clear();
        m_phase = Phase::idle;
    } else {
        m_typed = std::move(held);
        m_phase = Phase::pasting;
    }
    return typed;
}

bool ExpansionRun::callOff(ExpansionSteps& steps)
{
    const TypedMeanwhile typed = lookBeforeErase(steps);
    if (typed.cancelled) {
        return false;
    }
    const bool nothingTyped = typed.text.empty() && m_typed.empty();
    addRelease(steps);
    m_typed.clear();
    m_phase = Phase::idle;
    return nothingTyped;
}

ExpansionSteps ExpansionRun::typingPosted()
{
    ExpansionSteps steps;
    steps.release = releaseHeld();
    return steps;
}

ExpansionSteps ExpansionRun::pastePosted(double boundSeconds, bool fetchSeen)
{
    m_phase = Phase::fetching;
    // A fetch that can be seen is waited for past the bound: an application that stalls takes
    // the keys after the paste key before it asks for the text.
    ExpansionSteps steps;
    steps.timer = timer(fetchSeen ? std::max(boundSeconds, kSeenFetchLimitSeconds) : boundSeconds);
    m_boundToken = steps.timer->token;
    return steps;
}

ExpansionSteps ExpansionRun::fetchAnswered()
{
    if (m_phase != Phase::fetching) {
        return {};
    }
    // Each answer starts the settle again: the caret waits for the last fetch.
    ExpansionSteps steps;
    steps.timer = timer(kFetchSettleSeconds);
    steps.watchFetch = true;
    m_settleToken = steps.timer->token;
    return steps;
}

ExpansionSteps ExpansionRun::timerPassed(std::uint64_t token)
{
    if (m_phase != Phase::fetching || token == 0 || (token != m_boundToken && token != m_settleToken)) {
        return {};
    }
    return caretStep();
}

std::vector<std::uint32_t> ExpansionRun::lateHeld()
{
    if (m_phase != Phase::closing) {
        return {};
    }
    std::vector<std::uint32_t> late = heldKeycodes(m_released);
    m_typed.clear();
    m_released = 0;
    m_phase = Phase::idle;
    return late;
}

ExpansionSteps ExpansionRun::caretStep()
{
    TypedWhilePasting typed;
    for (const Typed& key : m_typed) {
        if (!editsText(key.event)) {
            typed.caretMoved = true;
        } else if (key.event.key == Key::backspace) {
            typed.caretMoved = typed.caretMoved || typed.charactersAfter == 0;
            typed.charactersAfter = std::max<std::int64_t>(0, typed.charactersAfter - 1);
        } else {
            typed.charactersAfter += text::graphemeCount(text::utf16ToUtf8(key.event.text));
        }
    }
    ExpansionSteps steps;
    steps.release = releaseHeld();
    steps.moveCaret = typed;
    return steps;
}

std::vector<std::uint32_t> ExpansionRun::heldKeycodes(std::size_t from) const
{
    std::vector<std::uint32_t> keycodes;
    for (std::size_t i = from; i < m_typed.size(); ++i) {
        if (m_typed[i].held) {
            keycodes.push_back(m_typed[i].keycode);
        }
    }
    return keycodes;
}

void ExpansionRun::addRelease(ExpansionSteps& steps) const
{
    const std::vector<std::uint32_t> held = heldKeycodes(0);
    if (!steps.release) {
        steps.release.emplace();
    }
    steps.release->insert(steps.release->end(), held.begin(), held.end());
}

std::vector<std::uint32_t> ExpansionRun::releaseHeld()
{
    std::vector<std::uint32_t> release = heldKeycodes(0);
    m_released = m_typed.size();
    m_phase = Phase::closing;
    return release;
}

ExpansionSteps::Timer ExpansionRun::timer(double seconds)
{
    return {seconds, ++m_lastToken};
}

} // namespace wf
