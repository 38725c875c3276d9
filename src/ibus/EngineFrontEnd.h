#pragma once

#include "ibus/KeysymCompose.h"
#include "imcore/FieldState.h"
#include "imcore/ImSession.h"
#include "imcore/InsertionPlan.h"
#include "link/LinkProtocol.h"

#include <cstdint>
#include <ibus.h>
#include <optional>
#include <string>

namespace wf::ibus {

class EngineHost;

// One input context's engine: IBus's calls in, the core's rules applied, their outcome carried
// out with IBus's requests. Nothing here waits: the app answers later or not at all.
class EngineFrontEnd {
public:
    EngineFrontEnd(IBusEngine* engine, EngineHost& host);
    ~EngineFrontEnd();
    EngineFrontEnd(const EngineFrontEnd&) = delete;
    EngineFrontEnd& operator=(const EngineFrontEnd&) = delete;

    // True when the key is used up here (part of a compose sequence, or replaced).
    bool keyEvent(std::uint32_t keyval, std::uint32_t state);
    void surroundingTextChanged();
    void contentTypeChanged(std::uint32_t purpose, std::uint32_t hints);
    // The input context that took the focus, as IBus names it (object path and client); empty
    // where IBus does not say. The client names the program for GTK's IBus module only.
    void focusIn(const std::string& contextPath, const std::string& client);
    void focusOut();
    // Reset, disable: start afresh.
    void startAfresh();
    // Where the client says the caret is, in screen pixels.
    void cursorLocation(int x, int y, int width, int height);

    bool hasFocus() const;
    const std::string& contextPath() const { return m_contextPath; }
    const std::string& client() const { return m_client; }
    // The snippet the user chose in the program's picker for this field.
    void commitChoice(const im::InsertionPlan& plan);
    // The form of a snippet typed in this field came back filled in: it replaces the abbreviation.
    void commitFilledIn(Snippet filled);

private:
    im::FieldState fieldState();
    // The picker's shortcut asks the program for its picker; true when it did.
    bool askForPicker(std::uint32_t keyval, std::uint32_t state);
    // The field once it has taken text this engine committed.
    im::FieldState fieldAfterCommit(const std::string& committed);
    // `field` is the state the outcome was decided on.
    void carryOut(const im::InputOutcome& outcome, const im::FieldState& field);
    void forwardTap(std::uint32_t keyval, std::uint32_t keycode, std::int64_t times);
    void armConfirmation();
    void cancelConfirmation();
    static gboolean confirmationEnded(gpointer self);

    IBusEngine* m_engine;
    EngineHost& m_host;
    im::ImSession m_session;
    KeysymCompose m_compose;
    // The field's last content type says password, PIN or private; IBus repeats no unchanged one.
    bool m_secretContent = false;
    // Its purpose says it is a terminal's.
    bool m_terminalContent = false;
    guint m_confirmation = 0;
    bool m_offsetsInBytes = false;
    std::optional<link::CaretRect> m_caret;
    // Between IBus's focus-in and focus-out calls.
    bool m_hasFocus = false;
    // A client of IBus's XIM server (xterm and other X-only programs): it hands the client the
    // engine's forwarded keys and commits out of order when they come together, so nothing is
    // expanded there.
    bool m_ximClient = false;
    std::string m_contextPath;
    std::string m_client;
};

} // namespace wf::ibus
