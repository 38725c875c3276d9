#include "platform/x11/X11ExpansionSchedule.h"

#include "engine/ExpansionRun.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XTestKeyPoster.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace wf {

namespace {

int milliseconds(double seconds)
{
    return static_cast<int>(seconds * 1000 + 0.5);
}

} // namespace

X11ExpansionSchedule::X11ExpansionSchedule(X11Session& session, X11Pasteboard& pasteboard,
                                           XTestKeyPoster& poster)
    : m_session(session), m_pasteboard(pasteboard), m_poster(poster), m_context(std::make_unique<QObject>()),
      m_expansion(std::make_unique<ExpansionRun>())
{
    m_session.onUserInput = [this](const InputEvent& event, std::uint32_t keycode, bool held) {
        m_expansion->keyTyped(event, keycode, held);
    };
}

X11ExpansionSchedule::~X11ExpansionSchedule()
{
    m_session.onUserInput = nullptr;
}

void X11ExpansionSchedule::whenMayErase(double, std::function<void()> erase)
{
    // What is typed into a screen locker or a password prompt is not ours to change.
    if (m_session.foreignKeyboardGrab()) {
        return;
    }
    m_pastedInto = m_session.focusedWindow();
    m_expansion->start();
    ++m_run;
    // What the user types from here on would land between the erasing and the paste: it is held
    // and typed again after the paste. The look at the typing before the erasing tells whether
    // another client's key grab refused the hold.
    m_session.holdKeys(m_pastedInto);
    m_session.flush();
    // Once the events already read are handled: the keys typed after the abbreviation are known.
    QTimer::singleShot(0, m_context.get(), std::move(erase));
}

void X11ExpansionSchedule::readTyping()
{
    // Every key the server took before now has reached the application before what we send next,
    // but those held for us: they are typed again after the paste.
    m_session.sync();
    if (m_session.keysHoldRefused()) {
        // Another client's key grab on the window refused ours: what was typed since reached the
        // window. The whole keyboard is held from now on, and what came before that is read too.
        m_expansion->holdRefused();
        m_session.resumeHold();
        m_session.sync();
    }
}

TypedMeanwhile X11ExpansionSchedule::typedMeanwhile()
{
    readTyping();
    ExpansionSteps steps;
    const TypedMeanwhile typed = m_expansion->lookBeforeErase(steps);
    carryOut(steps);
    return typed;
}

bool X11ExpansionSchedule::callOff()
{
    readTyping();
    ExpansionSteps steps;
    const bool nothingTyped = m_expansion->callOff(steps);
    carryOut(steps);
    return nothingTyped;
}

void X11ExpansionSchedule::erasePosted()
{
    // Our erasing keys would come back to us through the hold: it makes way for them and goes out
    // again right behind them.
    m_session.sendPastHold([this] { m_poster.emitQueued(); });
}

void X11ExpansionSchedule::typingPosted()
{
    m_session.sendPastHold([this] { m_poster.emitQueued(); });
    release(m_expansion->typingPosted().release.value_or(std::vector<std::uint32_t>{}));
}

void X11ExpansionSchedule::whenMayPaste(double boundSeconds, std::function<void()> paste)
{
    // The server names us the owner once the write returns: from then on the paste may go.
    const int wait = m_pasteboard.ownsClipboard() ? 0 : milliseconds(boundSeconds);
    QTimer::singleShot(wait, m_context.get(), std::move(paste));
}

void X11ExpansionSchedule::whenPasteFetched(double boundSeconds,
                                            std::function<void(const TypedWhilePasting&)> moveCursor)
{
    m_moveCursor = std::move(moveCursor);
    // Some applications take keys that come before the paste has arrived as typed before it:
    // until then the user's keys come to us, and are typed again after it. The hold makes way for
    // the paste keys and goes out again right behind them, so no key of the user's can fall
    // between them.
    m_session.sendPastHold([this] { m_poster.emitQueued(); });
    const bool seen = watchFetch();
    carryOut(m_expansion->pastePosted(boundSeconds, seen));
}

void X11ExpansionSchedule::carryOut(const ExpansionSteps& steps)
{
    if (steps.watchFetch) {
        watchFetch();
    }
    if (steps.timer) {
        QTimer::singleShot(milliseconds(steps.timer->seconds), m_context.get(),
                           [this, token = steps.timer->token] {
                               // The keys the server took until now count for the caret.
                               m_session.sync();
                               carryOut(m_expansion->timerPassed(token));
                           });
    }
    if (steps.moveCaret) {
        release(steps.release.value_or(std::vector<std::uint32_t>{}));
        if (const auto moveCursor = std::exchange(m_moveCursor, nullptr)) {
            moveCursor(*steps.moveCaret);
        }
    } else if (steps.release) {
        m_session.releaseKeyboard(*steps.release, X11Session::kRetypedUserData);
    }
}

bool X11ExpansionSchedule::watchFetch()
{
    return m_pasteboard.whenFetched(m_pastedInto, [this, context = QPointer<QObject>(m_context.get())] {
        if (context) {
            carryOut(m_expansion->fetchAnswered());
        }
    });
}

void X11ExpansionSchedule::release(const std::vector<std::uint32_t>& keycodes)
{
    m_session.releaseKeyboard(keycodes, X11Session::kRetypedUserData);
    // Keys the server took between the last look and the release were held too: typed a moment
    // late rather than lost.
    m_session.sync();
    const std::vector<std::uint32_t> late = m_expansion->lateHeld();
    if (!late.empty()) {
        m_session.releaseKeyboard(late, X11Session::kRetypedUserData);
    }
}

void X11ExpansionSchedule::whenMayRestore(double delaySeconds, std::function<void()> restore)
{
    const std::uint64_t run = m_run;
    QTimer::singleShot(milliseconds(delaySeconds), m_context.get(),
                       [this, run, restore = std::move(restore)] { holdRestore(run, 0, restore); });
}

void X11ExpansionSchedule::holdRestore(std::uint64_t run, double heldSeconds, std::function<void()> restore)
{
    const unsigned long focus = m_session.focusedWindow();
    const bool dialogFocused = run == m_run && m_pastedInto != 0 && focus != 0 && focus != m_pastedInto &&
                               m_session.isTransientFor(focus, m_pastedInto);
    const RestoreStep step = ExpansionRun::restoreDue(dialogFocused, heldSeconds);
    switch (step.kind) {
    case RestoreStep::Kind::askAgain:
        QTimer::singleShot(milliseconds(step.seconds), m_context.get(),
                           [this, run, heldSeconds, step, restore] {
                               holdRestore(run, heldSeconds + step.seconds, restore);
                           });
        return;
    case RestoreStep::Kind::after:
        QTimer::singleShot(milliseconds(step.seconds), m_context.get(), restore);
        return;
    case RestoreStep::Kind::now:
        restore();
        return;
    }
}

} // namespace wf
