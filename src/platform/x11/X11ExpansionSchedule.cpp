#include "platform/x11/X11ExpansionSchedule.h"

#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/XTestKeyPoster.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace wf {

namespace {

int milliseconds(double seconds)
{
    return static_cast<int>(seconds * 1000 + 0.5);
}

// Keys that type text, BackSpace among them; anything else moves the caret or does something of
// its own.
bool editsText(const InputEvent& event)
{
    return event.type == EventType::keyDown &&
           !event.modifiers.hasAnyOf(Modifier::command | Modifier::control) &&
           !isNavigationOrLineKey(event.key);
}

std::int64_t characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::int64_t count = 0;
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

} // namespace

X11ExpansionSchedule::X11ExpansionSchedule(X11Session& session, X11Pasteboard& pasteboard,
                                           XTestKeyPoster& poster)
    : m_session(session), m_pasteboard(pasteboard), m_poster(poster), m_context(std::make_unique<QObject>())
{
    m_session.onUserInput = [this](const InputEvent& event, std::uint32_t keycode, bool held) {
        observe(event, keycode, held);
    };
}

X11ExpansionSchedule::~X11ExpansionSchedule()
{
    m_session.onUserInput = nullptr;
}

void X11ExpansionSchedule::observe(const InputEvent& event, std::uint32_t keycode, bool held)
{
    if (m_phase != Phase::idle) {
        m_typed.push_back({event, keycode, held});
    }
}

void X11ExpansionSchedule::whenMayErase(double, std::function<void()> erase)
{
    // What is typed into a screen locker or a password prompt is not ours to change.
    if (m_session.foreignKeyboardGrab()) {
        return;
    }
    m_pastedInto = m_session.focusedWindow();
    m_typed.clear();
    m_phase = Phase::beforeErase;
    ++m_run;
    // What the user types from here on would land between the erasing and the paste: it is held
    // and typed again after the paste. The look at the typing before the erasing tells whether
    // another client's key grab refused the hold.
    m_session.holdKeys(m_pastedInto);
    m_session.flush();
    // Once the events already read are handled: the keys typed after the abbreviation are known.
    QTimer::singleShot(0, m_context.get(), std::move(erase));
}

TypedMeanwhile X11ExpansionSchedule::typedMeanwhile()
{
    // Every key the server took before now has reached the application before what we send next,
    // but those held for us: they are typed again after the paste.
    m_session.sync();
    if (m_session.keysHoldRefused()) {
        // Another client's key grab on the window refused ours: what was typed since reached the
        // window. The whole keyboard is held from now on, and what came before that is read too.
        for (Typed& key : m_typed) {
            key.held = false;
        }
        m_session.resumeHold();
        m_session.sync();
    }
    // A held key has not reached the window: whatever it does, it does after the snippet, as if
    // the expansion had been instant.
    std::vector<Typed> held;
    TypedMeanwhile typed;
    QString text;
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
            if (text.isEmpty()) {
                // It took a character of the abbreviation.
                typed.cancelled = true;
                break;
            }
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
            finder.toEnd();
            text.truncate(static_cast<int>(finder.toPreviousBoundary()));
            continue;
        }
        text += QString::fromStdU16String(key.event.text);
    }
    typed.text = text.toStdString();
    m_phase = typed.cancelled ? Phase::idle : Phase::pasting;
    if (typed.cancelled) {
        // No paste follows: every key held goes to the application now, in order.
        m_session.releaseKeyboard(heldKeycodes(0), X11Session::kRetypedUserData);
        m_typed.clear();
    } else {
        m_typed = std::move(held);
    }
    return typed;
}

bool X11ExpansionSchedule::callOff()
{
    const TypedMeanwhile typed = typedMeanwhile();
    if (typed.cancelled) {
        return false;
    }
    const bool nothingTyped = typed.text.empty() && m_typed.empty();
    m_session.releaseKeyboard(heldKeycodes(0), X11Session::kRetypedUserData);
    m_typed.clear();
    m_phase = Phase::idle;
    return nothingTyped;
}

std::vector<std::uint32_t> X11ExpansionSchedule::heldKeycodes(std::size_t from) const
{
    std::vector<std::uint32_t> keycodes;
    for (std::size_t i = from; i < m_typed.size(); ++i) {
        if (m_typed[i].held) {
            keycodes.push_back(m_typed[i].keycode);
        }
    }
    return keycodes;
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
    m_session.releaseKeyboard(heldKeycodes(0), X11Session::kRetypedUserData);
    // As after a paste: keys the server took between the look and the release were held too.
    const std::size_t looked = m_typed.size();
    m_session.sync();
    const std::vector<std::uint32_t> late = heldKeycodes(looked);
    if (!late.empty()) {
        m_session.releaseKeyboard(late, X11Session::kRetypedUserData);
    }
    m_typed.clear();
    m_phase = Phase::idle;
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
    const std::uint64_t run = m_run;
    m_moveCursor = std::move(moveCursor);
    // Some applications take keys that come before the paste has arrived as typed before it:
    // until then the user's keys come to us, and are typed again after it. The hold makes way for
    // the paste keys and goes out again right behind them, so no key of the user's can fall
    // between them.
    m_session.sendPastHold([this] { m_poster.emitQueued(); });
    const QPointer<QObject> context(m_context.get());
    const bool seen = m_pasteboard.whenFetched(m_pastedInto, [this, context, run] {
        if (context) {
            fetched(run);
        }
    });
    const double bound = seen ? std::max(boundSeconds, kSeenFetchLimitSeconds) : boundSeconds;
    QTimer::singleShot(milliseconds(bound), m_context.get(), [this, run] { fetched(run); });
}

void X11ExpansionSchedule::fetched(std::uint64_t run)
{
    if (run != m_run || !m_moveCursor) {
        return;
    }
    const auto moveCursor = std::exchange(m_moveCursor, nullptr);
    m_session.sync();
    TypedWhilePasting typed;
    for (const Typed& key : m_typed) {
        if (!editsText(key.event)) {
            typed.caretMoved = true;
        } else if (key.event.key == Key::backspace) {
            typed.caretMoved = typed.caretMoved || typed.charactersAfter == 0;
            typed.charactersAfter = std::max<std::int64_t>(0, typed.charactersAfter - 1);
        } else {
            typed.charactersAfter += characterCount(QString::fromStdU16String(key.event.text));
        }
    }
    m_session.releaseKeyboard(heldKeycodes(0), X11Session::kRetypedUserData);
    // Keys the server took between our look and the release were held too: typed a moment late
    // rather than lost.
    const std::size_t looked = m_typed.size();
    m_session.sync();
    const std::vector<std::uint32_t> late = heldKeycodes(looked);
    if (!late.empty()) {
        m_session.releaseKeyboard(late, X11Session::kRetypedUserData);
    }
    m_typed.clear();
    m_phase = Phase::idle;
    moveCursor(typed);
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
    if (run == m_run && m_pastedInto != 0 && focus != 0 && focus != m_pastedInto &&
        heldSeconds < kDialogHoldSeconds && m_session.isTransientFor(focus, m_pastedInto)) {
        QTimer::singleShot(kDialogPollMilliseconds, m_context.get(), [this, run, heldSeconds, restore] {
            holdRestore(run, heldSeconds + kDialogPollMilliseconds / 1000.0, restore);
        });
        return;
    }
    if (heldSeconds > 0) {
        QTimer::singleShot(kAfterDialogMilliseconds, m_context.get(), restore);
        return;
    }
    restore();
}

} // namespace wf
