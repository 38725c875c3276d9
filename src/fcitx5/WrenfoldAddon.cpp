/*
 * Connects fcitx5's events to the snippet session and the picker requests, and carries out the
 * edits they decide on. A key press goes through beforeInputMethod, and text then arrives through
 * afterInputMethod or as a commit event; the session gets a fresh field snapshot each time, and
 * carryOut turns its outcome into deletions, a commit and cursor moves. Answers from the program's
 * picker or form wait in m_picker until commitChoice finds their field. The contexts are held as
 * weak references, since a client can destroy one during a wait, and timers end the waits that no
 * event ends.
 */
#include "fcitx5/WrenfoldAddon.h"

#include "fcitx5/AddonLog.h"
#include "fcitx5/FcitxInput.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fcitx-module/clipboard/clipboard_public.h>
#include <fcitx-module/dbus/dbus_public.h>
#include <fcitx-utils/keysym.h>
#include <fcitx/addonfactory.h>
#include <fcitx/addonmanager.h>
#include <fcitx/inputcontext.h>
#include <time.h>
#include <unistd.h>
#include <utility>

FCITX_DEFINE_LOG_CATEGORY(wrenfold_log, "wrenfold")

namespace wf::fcitx5 {

namespace {

constexpr std::uint64_t kMicrosecondsPerMillisecond = 1000;
// How the program's own windows name themselves to fcitx5.
constexpr std::string_view kProgramName = "wrenfold";

// Runs a handler so that nothing it throws reaches fcitx5: the key then passes as it came.
template <typename Work> void guarded(const char* what, Work&& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        WF_FCITX_WARN() << "Wrenfold skipped " << what << ": " << error.what();
    } catch (...) {
        WF_FCITX_WARN() << "Wrenfold skipped " << what << " after an unknown error";
    }
}

// The key fcitx5 reports for the chord, normalised the way it normalises what the user presses.
fcitx::Key keyOf(const KeyChord& chord)
{
    fcitx::KeyStates states;
    if ((chord.modifiers & KeyChord::kControl) != 0) {
        states |= fcitx::KeyState::Ctrl;
    }
    if ((chord.modifiers & KeyChord::kAlt) != 0) {
        states |= fcitx::KeyState::Alt;
    }
    if ((chord.modifiers & KeyChord::kShift) != 0) {
        states |= fcitx::KeyState::Shift;
    }
    if ((chord.modifiers & KeyChord::kSuper) != 0) {
        states |= fcitx::KeyState::Super;
    }
    // A key name wins over the character, which is read only while the name is empty; this lets a
    // chord use a key without a character, such as F5.
    const fcitx::KeySym sym = chord.keysymName.empty() ? fcitx::Key::keySymFromUnicode(chord.character)
                                                       : fcitx::Key::keySymFromString(chord.keysymName);
    return fcitx::Key(sym, states).normalize();
}

// Screen coordinates on X11; a Wayland compositor places the program's window itself.
std::optional<link::CaretRect> caretOf(fcitx::InputContext& context)
{
    const auto& caret = context.cursorRect();
    // An empty rectangle at 0,0 is taken as no known position. An empty one elsewhere, such as a
    // caret of width 0 at 400,300, still says where the caret is and is passed on.
    if (caret.isEmpty() && caret.left() == 0 && caret.top() == 0) {
        return std::nullopt;
    }
    return link::CaretRect{caret.left(), caret.top(), std::max(caret.width(), 0),
                           std::max(caret.height(), 0)};
}

// fcitx5's Wayland input-method frontends keep one context for every field: after a focus change
// the same context may be serving another field.
bool servesEveryField(fcitx::InputContext& context)
{
    const std::string_view frontend = context.frontend();
    return frontend == "wayland" || frontend == "wayland_v2";
}

// Each tap is a press and its release, forwarded to the client and not to the input method. A
// count of zero sends nothing, so callers need no test of their own.
void tapKey(fcitx::InputContext& context, fcitx::KeySym sym, std::int64_t times)
{
    for (std::int64_t i = 0; i < times; ++i) {
        context.forwardKey(fcitx::Key(sym), false);
        context.forwardKey(fcitx::Key(sym), true);
    }
}

} // namespace

// Sets up the link to the program first and the event watchers after it. The process id keeps the
// name given to the picker requests distinct between running fcitx5 processes, which matters
// because choices for another component's request can arrive here too.
WrenfoldAddon::WrenfoldAddon(fcitx::Instance* instance)
    : m_instance(instance),
      m_session(m_mirror, im::ExpansionSources{[this] { return clipboardText(); },
                                               [] { return std::chrono::system_clock::now(); }}),
      m_picker("fcitx5-" + std::to_string(::getpid()),
               im::ExpansionSources{[this] { return clipboardText(); },
                                    [] { return std::chrono::system_clock::now(); }})
{
    // Without the dbus addon or its bus, m_link stays null and the mirror never receives a state.
    // The watchers are set up all the same, so code that uses m_link has to test it first.
    auto* dbusAddon = dbus();
    auto* bus = dbusAddon ? dbusAddon->call<fcitx::IDBusModule::bus>() : nullptr;
    if (bus) {
        m_link = std::make_unique<AppLinkClient>(
            *bus, instance->eventLoop(),
            AppLinkClient::Callbacks{[this](std::shared_ptr<im::SnippetMirror> mirror) {
                                         guarded("a state update", [&] {
                                             m_mirror = std::move(*mirror);
                                             // The shortcut travels with the state, so the picker
                                             // must be given it again each time a new mirror is
                                             // taken over.
                                             m_picker.setShortcut(m_mirror.pickerShortcut());
                                         });
                                     },
                                     [this] { m_mirror.disconnect(); },
                                     [this](link::PickerChoiceMessage choice) {
                                         guarded("a picker choice", [&] { pickerChosen(choice); });
                                     }});
    } else {
        WF_FCITX_WARN() << "Wrenfold cannot reach the session bus through fcitx5's dbus addon; "
                           "snippets will not expand";
    }

    watchWaylandConnections();

    using fcitx::EventType;
    using fcitx::EventWatcherPhase;
    // Key events are watched twice: before the input method, to see deletions, commands and the
    // picker's shortcut whatever it would do with them, and after it, to see the characters it let
    // through.
    watch(EventType::InputContextKeyEvent, EventWatcherPhase::PreInputMethod,
          [this](fcitx::Event& event) { beforeInputMethod(static_cast<fcitx::KeyEvent&>(event)); });
    watch(EventType::InputContextKeyEvent, EventWatcherPhase::PostInputMethod,
          [this](fcitx::Event& event) { afterInputMethod(static_cast<fcitx::KeyEvent&>(event)); });
    watch(EventType::InputContextCommitString, EventWatcherPhase::Default,
          [this](fcitx::Event& event) { committed(static_cast<fcitx::CommitStringEvent&>(event)); });
    watch(EventType::InputContextSurroundingTextUpdated, EventWatcherPhase::Default,
          [this](fcitx::Event& event) {
              surroundingTextUpdated(*static_cast<fcitx::InputContextEvent&>(event).inputContext());
          });
    watch(EventType::InputContextFocusIn, EventWatcherPhase::Default, [this](fcitx::Event& event) {
        startAfresh();
        m_session.focusMoved();
        if (m_link) {
            // The dbus frontend (the toolkits' fcitx modules) names the program; Wayland's does not.
            m_link->reportFocus(static_cast<fcitx::InputContextEvent&>(event).inputContext()->program());
        }
    });
    // These events break off what was being typed but leave the focus where it is, so unlike the
    // focus events they do not call focusMoved.
    for (auto type : {EventType::InputContextReset, EventType::InputContextSwitchInputMethod}) {
        watch(type, EventWatcherPhase::Default, [this](fcitx::Event&) { startAfresh(); });
    }
    for (auto type : {EventType::InputContextFocusOut, EventType::InputContextDestroyed}) {
        watch(type, EventWatcherPhase::Default, [this](fcitx::Event&) {
            startAfresh();
            m_session.focusMoved();
        });
    }
    // The field that asked for the picker gets its snippet when it has the focus back.
    watch(EventType::InputContextFocusIn, EventWatcherPhase::Default, [this](fcitx::Event& event) {
        auto* context = static_cast<fcitx::InputContextEvent&>(event).inputContext();
        if (context == m_pickerContext.get()) {
            m_pickerContextRefocused = true;
        }
        // Must be set before commitChoice, which looks here for the field when the context that
        // asked is gone.
        m_returningContext = context->watch();
        commitChoice(context);
    });
    watch(EventType::InputContextDestroyed, EventWatcherPhase::Default, [this](fcitx::Event& event) {
        // The context still exists while this event is handled, so it can be compared here.
        // Letting go of it now starts the wait for the field to come back in another context.
        if (static_cast<fcitx::InputContextEvent&>(event).inputContext() == m_pickerContext.get()) {
            askingFieldReplaced();
        }
    });
}

WrenfoldAddon::~WrenfoldAddon() = default;

void WrenfoldAddon::watchWaylandConnections()
{
    auto* waylandAddon = wayland();
    // Without the wayland addon the map of displays stays empty and flushing does nothing.
    if (waylandAddon == nullptr) {
        return;
    }
    m_waylandCreated = waylandAddon->call<fcitx::IWaylandModule::addConnectionCreatedCallback>(
        [this](const std::string& name, wl_display* display, fcitx::FocusGroup*) {
            m_waylandDisplays[name] = display;
        });
    // Dropping the entry keeps flushWaylandConnections from using a display whose connection has
    // closed.
    m_waylandClosed = waylandAddon->call<fcitx::IWaylandModule::addConnectionClosedCallback>(
        [this](const std::string& name, wl_display*) { m_waylandDisplays.erase(name); });
}

void WrenfoldAddon::flushWaylandConnections()
{
    for (const auto& [name, display] : m_waylandDisplays) {
        // Writes out the queued requests without waiting for a reply, so the loop is not held up.
        wl_display_flush(display);
    }
}

void WrenfoldAddon::watch(fcitx::EventType type, fcitx::EventWatcherPhase phase,
                          std::function<void(fcitx::Event&)> handler)
{
    // fcitx5 ends a watch when its entry is destroyed, so the entries are kept as long as the
    // addon.
    m_watchers.push_back(
        m_instance->watchEvent(type, phase, [handler = std::move(handler)](fcitx::Event& event) {
            guarded("an input-method event", [&] { handler(event); });
        }));
}

bool WrenfoldAddon::follow(fcitx::InputContext& context)
{
    // startAfresh may clear m_context, so it has to run before the new context is stored. The
    // result says whether the program's state is at hand, not whether the context changed: a
    // context is followed even while the program is away.
    if (m_context.get() != &context) {
        startAfresh();
        m_session.focusMoved();
        m_context = context.watch();
        m_session.setProgram(context.program());
    }
    return m_mirror.connected();
}

void WrenfoldAddon::startAfresh()
{
    if (m_session.awaitingConfirmation()) {
        WF_FCITX_DEBUG() << "a focus change or reset dropped a waiting abbreviation";
    }
    // The session decides whether a wait survives the reset, so it is asked again afterwards. If
    // it still waits, the timer and m_context must stay, because the end of the wait is carried
    // out in m_context.
    m_session.reset();
    // A filled-in form waits on in the field it is for.
    if (m_session.awaitingConfirmation()) {
        return;
    }
    m_confirmation.reset();
    m_context.unwatch();
}

void WrenfoldAddon::beforeInputMethod(fcitx::KeyEvent& event)
{
    if (event.isRelease()) {
        return;
    }
    // Runs before the connection test, so a key rules its context out as a returning field even
    // while the program is away.
    keyIn(*event.inputContext());
    if (!follow(*event.inputContext())) {
        return;
    }
    // A new key ends the match with our last commit. Kept longer, the same text coming from the
    // input method later would be taken for ours and ignored.
    m_ownCommit.reset();
    if (askForPicker(event)) {
        return;
    }
    auto& context = *event.inputContext();
    const auto outcome = m_session.keyPressed(keyInput(event.key()), fieldState(context));
    // Filtering the key also makes afterInputMethod pass over it, so a withheld key is not counted
    // as typed as well.
    if (outcome.withholdKey) {
        event.filterAndAccept();
    }
    carryOut(context, outcome);
}

bool WrenfoldAddon::askForPicker(fcitx::KeyEvent& event)
{
    const auto& chord = m_picker.shortcut();
    if (!chord || !m_link || !m_mirror.backendActive() || !event.key().normalize().check(keyOf(*chord))) {
        return false;
    }
    auto& context = *event.inputContext();
    // In a secret field the shortcut is not acted on, and false lets the session treat the press
    // like any other key.
    if (m_session.secretField(fieldState(context))) {
        return false;
    }
    event.filterAndAccept();
    m_session.reset();
    m_pickerContext = context.watch();
    m_pickerContextRefocused = false;
    // The id ties the program's answer to this request. The field's state is recorded before the
    // message goes out, while the field still has the focus, because a field that comes back is
    // later judged by what it shows.
    const std::string requestId = m_picker.open();
    m_picker.askedFrom(fieldState(context));
    m_link->openPicker(link::PickerRequestMessage{requestId, caretOf(context)});
    return true;
}

void WrenfoldAddon::askForForm(fcitx::InputContext& context, const Snippet& typed)
{
    if (!m_link) {
        return;
    }
    WF_FCITX_DEBUG() << "a typed snippet asks for fields, asking for its form";
    m_pickerContext = context.watch();
    m_pickerContextRefocused = false;
    const std::string requestId = m_picker.openForm(typed);
    // As with the picker, the field's state is taken before the program is asked to show a window
    // that may take the focus.
    m_picker.askedFrom(fieldState(context));
    m_link->openFillIn(link::FillInRequestMessage{requestId, typed.id, caretOf(context)});
}

void WrenfoldAddon::pickerChosen(const link::PickerChoiceMessage& choice)
{
    // A message is the end of a request, a choice for whatever field has the focus, or the answer
    // to one request. closed and chosen check the id, so a message about another component's
    // request leaves the asking field alone.
    if (choice.closed) {
        if (m_picker.closed(choice.requestId)) {
            m_pickerContext.unwatch();
        }
    } else if (choice.requestId == link::kFocusedFieldRequest) {
        m_pickerContext.unwatch();
        m_picker.chosenForAnyField(choice.snippetId, choice.content);
        // The most recent context may be null or the program's own window. commitChoice then takes
        // nothing and the choice stays in m_picker for the next focus change.
        commitChoice(m_instance->mostRecentInputContext());
    } else if (m_picker.chosen(choice.requestId, choice.snippetId, choice.content)) {
        // A shared context focused again that shows other text serves another field (the
        // program's picker, chosen from with the mouse).
        auto* asker = m_pickerContext.get();
        if (asker != nullptr && m_pickerContextRefocused && asker->hasFocus() && servesEveryField(*asker) &&
            m_picker.showsAnotherField(fieldState(*asker))) {
            askingFieldReplaced();
        }
        // An answer to our own request finds its field through m_pickerContext or, once that is
        // empty, m_returningContext, so no focused field is passed.
        commitChoice(nullptr);
    }
}

void WrenfoldAddon::commitChoice(fcitx::InputContext* focused)
{
    // A missing asking context is acceptable just for a choice meant for any field. Otherwise
    // recogniseReturningField must first put a new context in its place, or the choice goes on
    // waiting.
    if (!m_picker.forAnyField() && m_pickerContext.get() == nullptr && !recogniseReturningField()) {
        return;
    }
    auto* context = m_picker.forAnyField() ? focused : m_pickerContext.get();
    if (context == nullptr) {
        return;
    }
    // The program's own windows (the picker's search field among them) never get the choice.
    if (m_picker.forAnyField() && context->program() == kProgramName) {
        return;
    }
    if (m_picker.answersForm()) {
        // Nothing may come back here, for instance while the field lacks the focus.
        // m_pickerContext is kept in that case, so a later focus event can try again.
        auto filled = m_picker.takeFilledIn(context->hasFocus());
        if (!filled) {
            return;
        }
        m_pickerContext.unwatch();
        // The order matters: follow binds the session to this field, the reset drops what was
        // typed before, and only then does formFilled set up its own edit or wait, which a later
        // reset could disturb.
        follow(*context);
        m_session.reset();
        m_confirmation.reset();
        carryOut(*context, m_session.formFilled(std::move(*filled), fieldState(*context)));
        return;
    }
    auto plan = m_picker.take(context->hasFocus());
    if (!plan) {
        return;
    }
    m_pickerContext.unwatch();
    follow(*context);
    m_session.reset();
    // A picker choice is already a finished plan, so it skips the session and is wrapped in an
    // outcome just to share carryOut.
    im::InputOutcome outcome;
    outcome.plan = std::move(plan);
    carryOut(*context, outcome);
}

bool WrenfoldAddon::recogniseReturningField()
{
    m_picker.askingFieldGone();
    // Focus changes lead here even when nobody asked for a snippet, and this test turns them away.
    if (!m_picker.awaitsReturn()) {
        return false;
    }
    // One deadline covers the whole wait. Arming it again on each focus change would put off the
    // end for as long as the user moves between windows.
    if (!m_returnWait) {
        armReturnWait();
    }
    auto* candidate = m_returningContext.get();
    if (candidate == nullptr || !candidate->hasFocus() || candidate->program() == kProgramName ||
        !m_picker.returned(fieldState(*candidate))) {
        return false;
    }
    WF_FCITX_DEBUG() << "the field that asked is back in a new context";
    // The timer goes with the wait it limited, so it cannot expire a request that has just found
    // its field.
    m_returnWait.reset();
    m_pickerContext = candidate->watch();
    return true;
}

void WrenfoldAddon::askingFieldReplaced()
{
    // With the reference empty, commitChoice can reach the field only by recognising it from what
    // it shows.
    m_pickerContext.unwatch();
    m_picker.askingFieldGone();
    if (m_picker.awaitsReturn() && !m_returnWait) {
        armReturnWait();
    }
}

void WrenfoldAddon::keyIn(fcitx::InputContext& context)
{
    if (m_returningContext.get() == &context) {
        m_returningContext.unwatch();
    }
    // A context that serves a single field is still the one that asked when it gets a key. Just a
    // shared Wayland context may have moved on to another field, so only there does the key cut
    // the tie.
    if (m_pickerContext.get() == &context && m_pickerContextRefocused && servesEveryField(context)) {
        askingFieldReplaced();
    }
}

void WrenfoldAddon::armReturnWait()
{
    // The deadline is an absolute time in microseconds on the monotonic clock, which changes of
    // the wall clock do not move. A window of 200 milliseconds, for example, adds 200,000.
    const auto deadline = fcitx::now(CLOCK_MONOTONIC) +
                          im::PickerRequests::kReturnWindowMilliseconds * kMicrosecondsPerMillisecond;
    m_returnWait = m_instance->eventLoop().addTimeEvent(
        CLOCK_MONOTONIC, deadline, 0, [this](fcitx::EventSourceTime*, std::uint64_t) {
            guarded("the end of a wait for a field", [this] {
                if (m_picker.expire()) {
                    WF_FCITX_WARN() << "Wrenfold inserted nothing: the field that asked for the snippet did "
                                       "not come back in time, or came back showing other text";
                }
            });
            // Stands outside the guarded part so that it runs even if the handler threw. A timer
            // left here would keep the next wait from being armed, since that happens only while
            // m_returnWait is null.
            m_returnWait.reset();
            return true;
        });
}

void WrenfoldAddon::afterInputMethod(fcitx::KeyEvent& event)
{
    // Only presses that nobody filtered count as typing here; text the input method makes itself
    // arrives in committed instead.
    if (event.isRelease() || event.filtered() || !follow(*event.inputContext()) ||
        keyInput(event.key()) != im::KeyInput::character) {
        return;
    }
    auto& context = *event.inputContext();
    // Passes true because the text comes from a key that can still be withheld; committed passes
    // false and has no key to hold back.
    const auto outcome = m_session.typed(keyText(event.key()), true, fieldState(context));
    if (outcome.withholdKey) {
        event.filterAndAccept();
    }
    carryOut(context, outcome);
}

void WrenfoldAddon::committed(fcitx::CommitStringEvent& event)
{
    // Our own commit, which a client's frontend may hand back only once the key's handling is over.
    if (m_ownCommit && event.text() == *m_ownCommit) {
        m_ownCommit.reset();
        return;
    }
    // While m_replacing is set, carryOut is in the middle of an edit, and a commit event raised
    // then belongs to that edit.
    if (m_replacing || !follow(*event.inputContext())) {
        return;
    }
    auto& context = *event.inputContext();
    auto field = fieldState(context);
    // The commit ends the composition that may still show (a dead key's accent, say).
    field.preeditOpen = false;
    carryOut(context, m_session.typed(event.text(), false, field));
}

void WrenfoldAddon::surroundingTextUpdated(fcitx::InputContext& context)
{
    // A field coming back in a new context shows its text only after its focus came.
    if (m_picker.awaitsReturn() && m_returningContext.get() == &context) {
        commitChoice(&context);
    }
    // Every report counts: whether the field shows what is typed decides how it is edited.
    if (m_context.get() != &context) {
        return;
    }
    // The session may have been waiting for just this text, so the outcome can hold the plan that
    // an earlier awaitConfirmation put off.
    carryOut(context, m_session.surroundingTextChanged(fieldState(context)));
}

void WrenfoldAddon::carryOut(fcitx::InputContext& context, const im::InputOutcome& outcome)
{
    if (outcome.askForm) {
        askForForm(context, *outcome.askForm);
    }
    if (outcome.awaitConfirmation) {
        WF_FCITX_DEBUG() << "abbreviation typed, waiting for the field's text";
        armConfirmation();
    }
    if (!outcome.plan) {
        return;
    }
    m_confirmation.reset();
    const auto& plan = *outcome.plan;
    m_replacing = true;
    if (plan.deletion == im::InsertionPlan::Deletion::surroundingText) {
        if (plan.deleteScalars + plan.deleteAfterScalars > 0) {
            // The offset counts from the cursor and a negative one reaches back. With
            // deleteScalars 4 and deleteAfterScalars 1, the offset is -4 and the length 5: one
            // call removes four scalars before the cursor and one after it.
            context.deleteSurroundingText(
                -static_cast<int>(plan.deleteScalars),
                static_cast<unsigned int>(plan.deleteScalars + plan.deleteAfterScalars));
        }
    } else {
        // Without surrounding text the same range is removed by key taps, Backspace before the
        // cursor and Delete after it. They are counted in characters, because one tap may remove
        // several scalars, such as a letter with its combining accent.
        tapKey(context, FcitxKey_BackSpace, plan.deleteCharacters);
        tapKey(context, FcitxKey_Delete, plan.deleteAfterCharacters);
    }
    // Set before the commit, because the commit event may come back while commitString is still
    // running.
    m_ownCommit = plan.commitText;
    context.commitString(plan.commitText);
    // The commit leaves the cursor behind the new text; with leftKeys 3 it then moves three places
    // back into it.
    tapKey(context, FcitxKey_Left, plan.leftKeys);
    m_replacing = false;
    flushWaylandConnections();
    if (m_link) {
        m_link->reportExpansion(plan.snippetId, plan.undoesExpansion);
    }
}

void WrenfoldAddon::armConfirmation()
{
    const auto deadline =
        fcitx::now(CLOCK_MONOTONIC) + im::ImSession::kConfirmWindowMilliseconds * kMicrosecondsPerMillisecond;
    // Storing the new timer destroys an earlier one, so the newest wait gets its full time.
    m_confirmation = m_instance->eventLoop().addTimeEvent(
        CLOCK_MONOTONIC, deadline, 0, [this](fcitx::EventSourceTime*, std::uint64_t) {
            WF_FCITX_DEBUG() << "the field's text did not show the abbreviation in time";
            guarded("the end of a wait", [this] {
                // The session is told that the time is up in any case, so that it leaves its wait.
                // If the field was destroyed meanwhile, the context is null and the plan is
                // dropped.
                const auto outcome = m_session.confirmationExpired();
                if (auto* context = m_context.get(); context != nullptr && outcome.plan) {
                    carryOut(*context, outcome);
                }
            });
            m_confirmation.reset();
            return true;
        });
}

std::optional<std::string> WrenfoldAddon::clipboardText()
{
    auto* addon = clipboard();
    auto* context = m_context.get();
    // The clipboard is read for a context, so there is no answer until one is followed. Having no
    // value is kept apart from an empty clipboard, which gives an empty string.
    if (!addon || !context) {
        return std::nullopt;
    }
    return addon->call<fcitx::IClipboard::clipboard>(context);
}

// fcitx5 reaches this factory through the entry point that the macro at the end exports, and it
// owns the addon that create returns.
class WrenfoldAddonFactory : public fcitx::AddonFactory {
    fcitx::AddonInstance* create(fcitx::AddonManager* manager) override
    {
        return new WrenfoldAddon(manager->instance());
    }
};

} // namespace wf::fcitx5

FCITX_ADDON_FACTORY(wf::fcitx5::WrenfoldAddonFactory)
