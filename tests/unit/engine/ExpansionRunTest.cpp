#include "engine/ExpansionRun.h"

#include "text/Utf.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace wf {
namespace {

constexpr std::uint32_t kBackspaceKeycode = 22;
constexpr std::uint32_t kLeftKeycode = 113;

// Plays a run from a line of events and writes what it decides, step by step.
// Events: a character types it into the application, `+` before one has it held from the
// application; ⌫ BackSpace, ← Left, ^a Ctrl+A, `click` a mouse click; `start` an abbreviation
// completed, `refused` the hold refused by another client's grab, `look` the look at the typing
// before the erasing, `calloff`, `retyped` the keys of an undo posted, `paste` and `paste/seen`
// the paste keys out (the fetch unseen or seen), `fetch` a fetch answered, `boundN` / `settleN`
// the Nth such timer of the line passing, `sweep` the look for keys held during a release.
// Steps: typed(…) or off for a look, quiet or typed for a call-off, wait(s) and settle for
// timers, release(…) the held keys given back, caret(n) the caret step with n characters typed
// after the snippet or caret(moved), late(…) the keys swept.
class RunPlayer {
public:
    std::string play(const std::string& line)
    {
        std::istringstream events(line);
        std::string event;
        while (events >> event) {
            handle(event);
        }
        return m_out.str();
    }

private:
    void handle(const std::string& event)
    {
        if (event == "start") {
            m_run.start();
        } else if (event == "refused") {
            m_run.holdRefused();
        } else if (event == "look") {
            ExpansionSteps steps;
            const TypedMeanwhile typed = m_run.lookBeforeErase(steps);
            write(typed.cancelled ? "off" : "typed(" + typed.text + ")");
            show(steps);
        } else if (event == "calloff") {
            ExpansionSteps steps;
            write(m_run.callOff(steps) ? "quiet" : "typed");
            show(steps);
        } else if (event == "retyped") {
            show(m_run.typingPosted());
        } else if (event == "paste" || event == "paste/seen") {
            show(m_run.pastePosted(0.08, event == "paste/seen"));
        } else if (event == "fetch") {
            show(m_run.fetchAnswered());
        } else if (event.rfind("bound", 0) == 0) {
            pass(m_bounds, event, 5);
        } else if (event.rfind("settle", 0) == 0) {
            pass(m_settles, event, 6);
        } else if (event == "sweep") {
            const std::vector<std::uint32_t> late = m_run.lateHeld();
            if (!late.empty()) {
                write("late(" + keys(late) + ")");
            }
        } else {
            type(event);
        }
    }

    void pass(const std::vector<std::uint64_t>& timers, const std::string& event, std::size_t nameLength)
    {
        const std::size_t index = std::stoul(event.substr(nameLength)) - 1;
        if (index >= timers.size()) {
            write("(no " + event + ")");
            return;
        }
        show(m_run.timerPassed(timers[index]));
    }

    void type(std::string key)
    {
        const bool held = key.size() > 1 && key.front() == '+';
        if (held) {
            key.erase(0, 1);
        }
        InputEvent event;
        std::uint32_t keycode = 0;
        if (key == "⌫") {
            event.key = Key::backspace;
            keycode = kBackspaceKeycode;
        } else if (key == "←") {
            event.key = Key::leftArrow;
            keycode = kLeftKeycode;
        } else if (key == "click") {
            event.type = EventType::leftMouseDown;
        } else if (key.front() == '^') {
            event.modifiers = Modifier::control;
            event.text = text::utf8ToUtf16(key.substr(1));
            keycode = static_cast<unsigned char>(key[1]);
        } else {
            event.text = text::utf8ToUtf16(key);
            keycode = static_cast<unsigned char>(key.front());
            m_names[keycode] = key;
        }
        m_run.keyTyped(event, keycode, held);
    }

    std::string keys(const std::vector<std::uint32_t>& keycodes)
    {
        std::string names;
        for (const std::uint32_t keycode : keycodes) {
            names += keycode == kBackspaceKeycode ? "⌫" : keycode == kLeftKeycode ? "←" : m_names[keycode];
        }
        return names;
    }

    void show(const ExpansionSteps& steps)
    {
        if (steps.timer) {
            const bool settle = steps.watchFetch;
            (settle ? m_settles : m_bounds).push_back(steps.timer->token);
            std::ostringstream wait;
            wait << "wait(" << steps.timer->seconds << ")";
            write(settle ? "settle" : wait.str());
        }
        if (steps.release) {
            write("release(" + keys(*steps.release) + ")");
        }
        if (steps.moveCaret) {
            write(steps.moveCaret->caretMoved
                      ? "caret(moved)"
                      : "caret(" + std::to_string(steps.moveCaret->charactersAfter) + ")");
        }
    }

    void write(const std::string& step) { m_out << (m_out.tellp() > 0 ? " " : "") << step; }

    ExpansionRun m_run;
    std::vector<std::uint64_t> m_bounds;
    std::vector<std::uint64_t> m_settles;
    std::map<std::uint32_t, std::string> m_names;
    std::ostringstream m_out;
};

struct Row {
    const char* rule;
    const char* events;
    const char* steps;
};

void check(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        RunPlayer player;
        EXPECT_EQ(player.play(row.events), row.steps) << row.events;
    }
}

// Keys that reached the application before the erasing stand after the abbreviation there: they
// are erased with it and pasted after the snippet; keys held from it count only after the paste.
TEST(ExpansionRunTest, TheLookBeforeTheErasingReadsWhatReachedTheApplication)
{
    check({
        {"nothing typed", "start look", "typed()"},
        {"keys typed before the erasing", "start a b look", "typed(ab)"},
        {"keys typed before the abbreviation completed are not the run's", "a start look", "typed()"},
        {"a BackSpace takes the last key typed", "start a b ⌫ look", "typed(a)"},
        {"a BackSpace takes a whole character", "start e \u0301 ⌫ look", "typed()"},
        {"a BackSpace into the abbreviation calls it off", "start ⌫ look", "off release()"},
        {"a BackSpace after the typed keys are gone calls it off", "start a ⌫ ⌫ look", "off release()"},
        {"a caret key calls it off", "start a ← look", "off release()"},
        {"a shortcut calls it off", "start ^a look", "off release()"},
        {"a click calls it off", "start click look", "off release()"},
        {"held keys go out in order when it is called off", "start +x ← +y look", "off release(xy)"},
        {"held keys are not typed before the erasing", "start +x +y look", "typed()"},
        {"held keys do not call it off", "start +← +⌫ look", "typed()"},
        {"a refused hold: the held keys reached the application", "start +x +y refused look", "typed(xy)"},
        {"a refused hold: a caret key among them calls it off", "start +← refused look", "off release()"},
        {"the look before the paste reads only what came since", "start a look b +c look",
         "typed(a) typed(b)"},
    });
}

// The caret moves once the application has the text: after a fetch seen and a settle with no
// further fetch, or once the bound passes where the fetch cannot be seen.
TEST(ExpansionRunTest, TheCaretMovesOnceTheApplicationHasThePastedText)
{
    check({
        {"an unseen fetch: the paste's bound", "start look paste bound1",
         "typed() wait(0.08) release() caret(0)"},
        {"a seen fetch is waited for past the bound", "start look paste/seen", "typed() wait(1)"},
        {"a seen fetch answered, then a settle", "start look paste/seen fetch settle1",
         "typed() wait(1) settle release() caret(0)"},
        {"a second fetch: the caret waits for its answer and settle",
         "start look paste/seen fetch fetch settle1 settle2",
         "typed() wait(1) settle settle release() caret(0)"},
        {"a fetch that never comes: the bound", "start look paste/seen bound1",
         "typed() wait(1) release() caret(0)"},
        {"the bound after the caret moved does nothing", "start look paste/seen fetch settle1 bound1",
         "typed() wait(1) settle release() caret(0)"},
        {"a fetch answered after the caret moved does nothing", "start look paste bound1 fetch",
         "typed() wait(0.08) release() caret(0)"},
        {"a timer of the run before does nothing", "start look paste start look paste bound1",
         "typed() wait(0.08) typed() wait(0.08)"},
    });
}

// Keys held during the paste go out before the caret moves, and the caret steps back over them
// to its place in the snippet, unless one of them sent the caret elsewhere.
TEST(ExpansionRunTest, KeysHeldDuringThePasteGoOutBeforeTheCaretMoves)
{
    check({
        {"held characters follow the snippet", "start look paste/seen +x +y fetch settle1",
         "typed() wait(1) settle release(xy) caret(2)"},
        {"a held key typed before the look counts after the paste", "start +x look paste bound1",
         "typed() wait(0.08) release(x) caret(1)"},
        {"a held BackSpace takes a held character", "start look paste +x +y +⌫ bound1",
         "typed() wait(0.08) release(xy⌫) caret(1)"},
        {"a held BackSpace into the snippet: the caret stays", "start look paste +⌫ bound1",
         "typed() wait(0.08) release(⌫) caret(moved)"},
        {"a held caret key: the caret stays", "start look paste +x +← bound1",
         "typed() wait(0.08) release(x←) caret(moved)"},
        {"a held click: the caret stays", "start look paste click bound1",
         "typed() wait(0.08) release() caret(moved)"},
        {"keys held during the release go out after it", "start look paste bound1 +z sweep",
         "typed() wait(0.08) release() caret(0) late(z)"},
        {"nothing is swept once the run is over", "start look paste bound1 sweep +z sweep",
         "typed() wait(0.08) release() caret(0)"},
    });
}

// A run that goes no further (fields to fill in first) or that takes an expansion back with keys
// gives every held key to the application.
TEST(ExpansionRunTest, ARunCalledOffOrTypedBackGivesTheHeldKeysBack)
{
    check({
        {"called off with nothing typed", "start calloff", "quiet release()"},
        {"called off after keys reached the application", "start a calloff", "typed release()"},
        {"called off with keys held", "start +x +y calloff", "typed release(xy)"},
        {"called off by a caret key", "start a ← +x calloff", "typed release(x)"},
        {"an undo's keys posted: the held keys follow", "start look +x retyped", "typed() release(x)"},
        {"an undo's keys posted: keys held during the release too", "start look +x retyped +y sweep",
         "typed() release(x) late(y)"},
    });
}

// A window transient for the one pasted into (a terminal's question before a paste of several
// lines) may still paste the snippet: the clipboard waits for it, within a bound.
TEST(ExpansionRunTest, TheRestoreWaitsWhileAQuestionOfTheApplicationHasTheFocus)
{
    using Kind = RestoreStep::Kind;
    const struct {
        const char* rule;
        bool dialogFocused;
        double heldSeconds;
        RestoreStep step;
    } rows[] = {
        {"no question: at once", false, 0, {Kind::now, 0}},
        {"a question: ask again soon", true, 0, {Kind::askAgain, ExpansionRun::kDialogPollSeconds}},
        {"still there: ask again", true, 29.9, {Kind::askAgain, ExpansionRun::kDialogPollSeconds}},
        {"answered: time for its paste", false, 2.5, {Kind::after, ExpansionRun::kAfterDialogSeconds}},
        {"never answered: given back after the bound",
         true,
         ExpansionRun::kDialogHoldSeconds,
         {Kind::after, ExpansionRun::kAfterDialogSeconds}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        EXPECT_EQ(ExpansionRun::restoreDue(row.dialogFocused, row.heldSeconds), row.step);
    }
}

} // namespace
} // namespace wf
