#pragma once

#include "fcitx5/AppLinkClient.h"
#include "imcore/ImSession.h"
#include "imcore/PickerRequests.h"
#include "imcore/SnippetMirror.h"

#include <fcitx-module/wayland/wayland_public.h>
#include <fcitx-utils/event.h>
#include <fcitx-utils/handlertable.h>
#include <fcitx-utils/trackableobject.h>
#include <fcitx/addoninstance.h>
#include <fcitx/addonmanager.h>
#include <fcitx/event.h>
#include <fcitx/instance.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wf::fcitx5 {

// A module addon that expands snippets in the focused field, beside whatever input method the
// user runs. It watches keys before the input method, keeps the app's snippets in a mirror and
// never blocks fcitx5's loop; anything that goes wrong is logged and the key passes untouched.
class WrenfoldAddon : public fcitx::AddonInstance {
public:
    explicit WrenfoldAddon(fcitx::Instance* instance);
    ~WrenfoldAddon() override;

    FCITX_ADDON_DEPENDENCY_LOADER(dbus, m_instance->addonManager())
    FCITX_ADDON_DEPENDENCY_LOADER(clipboard, m_instance->addonManager())
    FCITX_ADDON_DEPENDENCY_LOADER(wayland, m_instance->addonManager())

private:
    void watch(fcitx::EventType type, fcitx::EventWatcherPhase phase,
               std::function<void(fcitx::Event&)> handler);
    void beforeInputMethod(fcitx::KeyEvent& event);
    void afterInputMethod(fcitx::KeyEvent& event);
    void committed(fcitx::CommitStringEvent& event);
    void surroundingTextUpdated(fcitx::InputContext& context);
    void startAfresh();
    // The session follows the focused context; another context starts it afresh.
    bool follow(fcitx::InputContext& context);
    void carryOut(fcitx::InputContext& context, const im::InputOutcome& outcome);
    void armConfirmation();
    // fcitx5's Wayland connections send what is queued only after their own events: an edit made
    // on another cue (the program's answer, a timer) would wait for the next key.
    void watchWaylandConnections();
    void flushWaylandConnections();
    std::optional<std::string> clipboardText();
    // The picker's shortcut in a text field asks the program for its picker; true when it did.
    bool askForPicker(fcitx::KeyEvent& event);
    // A typed snippet asks for fields: the program shows its form for this field.
    void askForForm(fcitx::InputContext& context, const Snippet& typed);
    void pickerChosen(const link::PickerChoiceMessage& choice);
    // Commits the chosen snippet once the field it is for has the focus; focused is the field
    // that has just taken it, if one has.
    void commitChoice(fcitx::InputContext* focused);
    // The context that asked is gone or serves another field now: true once the context focused
    // last is plainly the field that asked, which then stands for it.
    bool recogniseReturningField();
    // The context that asked has served another field since (the program's form or picker): the
    // field that asked is known again only by what it shows.
    void askingFieldReplaced();
    // A key in this context: it is not a field coming back, and the one that asked may be elsewhere.
    void keyIn(fcitx::InputContext& context);
    void armReturnWait();

    fcitx::Instance* m_instance;
    im::SnippetMirror m_mirror;
    im::ImSession m_session;
    im::PickerRequests m_picker;
    // The field that asked for the picker or a form: the answer goes there and nowhere else.
    fcitx::TrackableObjectReference<fcitx::InputContext> m_pickerContext;
    // That context has had the focus again since it asked.
    bool m_pickerContextRefocused = false;
    // The context focused last, until a key is typed into it: the field that asked may be
    // coming back in it (the program's form, where the answer was typed, never is).
    fcitx::TrackableObjectReference<fcitx::InputContext> m_returningContext;
    std::unique_ptr<fcitx::EventSourceTime> m_returnWait;
    std::unique_ptr<AppLinkClient> m_link;
    std::vector<std::unique_ptr<fcitx::HandlerTableEntry<fcitx::EventHandler>>> m_watchers;
    std::map<std::string, wl_display*> m_waylandDisplays;
    std::unique_ptr<fcitx::HandlerTableEntry<fcitx::WaylandConnectionCreated>> m_waylandCreated;
    std::unique_ptr<fcitx::HandlerTableEntry<fcitx::WaylandConnectionClosed>> m_waylandClosed;
    fcitx::TrackableObjectReference<fcitx::InputContext> m_context;
    std::unique_ptr<fcitx::EventSourceTime> m_confirmation;
    // Our own commits come back as commit events; they are not typing.
    bool m_replacing = false;
    // The text of our latest commit until it comes back as a commit event.
    std::optional<std::string> m_ownCommit;
};

} // namespace wf::fcitx5
