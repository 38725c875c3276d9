#include "fcitx5/WrenfoldAddon.h"

#include "fcitx5/AddonLog.h"
#include "fcitx5/FcitxInput.h"

#include <chrono>
#include <exception>
#include <fcitx-utils/keysym.h>
#include <fcitx/addonfactory.h>
#include <fcitx/addonmanager.h>
#include <fcitx/inputcontext.h>
#include <fcitx-module/clipboard/clipboard_public.h>
#include <fcitx-module/dbus/dbus_public.h>
#include <time.h>
#include <utility>

FCITX_DEFINE_LOG_CATEGORY(wrenfold_log, "wrenfold")

namespace wf::fcitx5 {

namespace {

constexpr std::uint64_t kMicrosecondsPerMillisecond = 1000;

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

void tapKey(fcitx::InputContext& context, fcitx::KeySym sym, std::int64_t times)
{
    for (std::int64_t i = 0; i < times; ++i) {
        context.forwardKey(fcitx::Key(sym), false);
        context.forwardKey(fcitx::Key(sym), true);
    }
}

} // namespace

WrenfoldAddon::WrenfoldAddon(fcitx::Instance* instance)
    : m_instance(instance),
      m_session(m_mirror, im::ExpansionSources{[this] { return clipboardText(); },
                                               [] { return std::chrono::system_clock::now(); }})
{
    auto* dbusAddon = dbus();
    auto* bus = dbusAddon ? dbusAddon->call<fcitx::IDBusModule::bus>() : nullptr;
    if (bus) {
        m_link = std::make_unique<AppLinkClient>(
            *bus, instance->eventLoop(),
            AppLinkClient::Callbacks{[this](std::shared_ptr<im::SnippetMirror> mirror) {
                                         guarded("a state update", [&] { m_mirror = std::move(*mirror); });
                                     },
                                     [this] { m_mirror.disconnect(); }});
    } else {
        WF_FCITX_WARN() << "Wrenfold cannot reach the session bus through fcitx5's dbus addon; "
                           "snippets will not expand";
    }

    using fcitx::EventType;
    using fcitx::EventWatcherPhase;
    watch(EventType::InputContextKeyEvent, EventWatcherPhase::PreInputMethod,
          [this](fcitx::Event& event) { beforeInputMethod(static_cast<fcitx::KeyEvent&>(event)); });
    watch(EventType::InputContextKeyEvent, EventWatcherPhase::PostInputMethod,
          [this](fcitx::Event& event) { afterInputMethod(static_cast<fcitx::KeyEvent&>(event)); });
    watch(EventType::InputContextCommitString, EventWatcherPhase::Default,
          [this](fcitx::Event& event) { committed(static_cast<fcitx::CommitStringEvent&>(event)); });
    watch(EventType::InputContextSurroundingTextUpdated, EventWatcherPhase::Default, [this](fcitx::Event& event) {
        surroundingTextUpdated(*static_cast<fcitx::InputContextEvent&>(event).inputContext());
    });
    watch(EventType::InputContextFocusIn, EventWatcherPhase::Default, [this](fcitx::Event& event) {
        startAfresh();
        if (m_link) {
            // The dbus frontend (the toolkits' fcitx modules) names the program; Wayland's does not.
            m_link->reportFocus(static_cast<fcitx::InputContextEvent&>(event).inputContext()->program());
        }
    });
    for (auto type : {EventType::InputContextFocusOut, EventType::InputContextReset,
                      EventType::InputContextSwitchInputMethod, EventType::InputContextDestroyed}) {
        watch(type, EventWatcherPhase::Default, [this](fcitx::Event&) { startAfresh(); });
    }
}

WrenfoldAddon::~WrenfoldAddon() = default;

void WrenfoldAddon::watch(fcitx::EventType type, fcitx::EventWatcherPhase phase,
                          std::function<void(fcitx::Event&)> handler)
{
    m_watchers.push_back(m_instance->watchEvent(type, phase, [handler = std::move(handler)](fcitx::Event& event) {
        guarded("an input-method event", [&] { handler(event); });
    }));
}

bool WrenfoldAddon::follow(fcitx::InputContext& context)
{
    if (m_context.get() != &context) {
        startAfresh();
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
    m_session.reset();
    m_confirmation.reset();
    m_context.unwatch();
}

void WrenfoldAddon::beforeInputMethod(fcitx::KeyEvent& event)
{
    if (event.isRelease() || !follow(*event.inputContext())) {
        return;
    }
    auto& context = *event.inputContext();
    carryOut(context, m_session.keyPressed(keyInput(event.key()), fieldState(context)));
}

void WrenfoldAddon::afterInputMethod(fcitx::KeyEvent& event)
{
    if (event.isRelease() || event.filtered() || !follow(*event.inputContext()) ||
        keyInput(event.key()) != im::KeyInput::character) {
        return;
    }
    auto& context = *event.inputContext();
    const auto outcome = m_session.typed(keyText(event.key()), true, fieldState(context));
    if (outcome.withholdKey) {
        event.filterAndAccept();
    }
    carryOut(context, outcome);
}

void WrenfoldAddon::committed(fcitx::CommitStringEvent& event)
{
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
    if (m_context.get() != &context || !m_session.awaitingConfirmation()) {
        return;
    }
    carryOut(context, m_session.surroundingTextChanged(fieldState(context)));
}

void WrenfoldAddon::carryOut(fcitx::InputContext& context, const im::InputOutcome& outcome)
{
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
        if (plan.deleteScalars > 0) {
            context.deleteSurroundingText(-static_cast<int>(plan.deleteScalars),
                                          static_cast<unsigned int>(plan.deleteScalars));
        }
    } else {
        tapKey(context, FcitxKey_BackSpace, plan.deleteCharacters);
    }
    context.commitString(plan.commitText);
    tapKey(context, FcitxKey_Left, plan.leftKeys);
    m_replacing = false;
    if (m_link) {
        m_link->reportExpansion(plan.snippetId);
    }
}

void WrenfoldAddon::armConfirmation()
{
    const auto deadline = fcitx::now(CLOCK_MONOTONIC) +
                          im::ImSession::kConfirmWindowMilliseconds * kMicrosecondsPerMillisecond;
    m_confirmation = m_instance->eventLoop().addTimeEvent(
        CLOCK_MONOTONIC, deadline, 0, [this](fcitx::EventSourceTime*, std::uint64_t) {
            WF_FCITX_DEBUG() << "the field's text did not show the abbreviation in time";
            guarded("the end of a wait", [this] { m_session.confirmationExpired(); });
            m_confirmation.reset();
            return true;
        });
}

std::optional<std::string> WrenfoldAddon::clipboardText()
{
    auto* addon = clipboard();
    auto* context = m_context.get();
    if (!addon || !context) {
        return std::nullopt;
    }
    return addon->call<fcitx::IClipboard::clipboard>(context);
}

class WrenfoldAddonFactory : public fcitx::AddonFactory {
    fcitx::AddonInstance* create(fcitx::AddonManager* manager) override
    {
        return new WrenfoldAddon(manager->instance());
    }
};

} // namespace wf::fcitx5

FCITX_ADDON_FACTORY(wf::fcitx5::WrenfoldAddonFactory)
