#pragma once

#include "ibus/KeysymCompose.h"
#include "imcore/FieldState.h"
#include "imcore/ImSession.h"

#include <cstdint>
#include <ibus.h>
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
    void contentTypeChanged(std::uint32_t purpose);
    // program: the client's program, "" where IBus does not tell it.
    void focusIn(const std::string& program);
    // Focus out, reset, disable: start afresh.
    void startAfresh();

private:
    im::FieldState fieldState();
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
    bool m_secretPurpose = false;
    guint m_confirmation = 0;
    bool m_offsetsInBytes = false;
};

} // namespace wf::ibus
