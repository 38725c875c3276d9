#pragma once

#include "ibus/AppLink.h"
#include "ibus/StateDecoder.h"
#include "imcore/PickerRequests.h"
#include "imcore/SnippetMirror.h"
#include "link/LinkProtocol.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wf::ibus {

// What every input context's engine shares in the engine process: the mirror of the program's
// snippets and the link that fills it.
class EngineFrontEnd;

class EngineHost {
public:
    EngineHost();

    const im::SnippetMirror& mirror() const { return m_mirror; }
    AppLink& link() { return m_link; }
    // The clipboard's text as the program last sent it; none without the program or where it
    // cannot read the clipboard (GNOME on Wayland).
    const std::optional<std::string>& clipboardText() const { return m_clipboardText; }

    // The snippet picker: the shortcut to watch for, and the one request open with the program.
    const im::PickerRequests& picker() const { return m_picker; }
    // The shortcut was pressed in this engine's field: the choice goes there.
    void requestPicker(EngineFrontEnd& asking, const std::optional<link::CaretRect>& caret);
    // A snippet typed in this engine's field asks for fields: the filled-in form goes there.
    void requestForm(EngineFrontEnd& asking, const std::optional<link::CaretRect>& caret,
                     const Snippet& typed);
    // An engine took or lost the focus, or went away.
    void focused(EngineFrontEnd& engine);
    void unfocused(EngineFrontEnd& engine);
    void gone(EngineFrontEnd& engine);

private:
    void pickerChosen(const link::PickerChoiceMessage& choice);
    // Commits the kept choice once the engine it is for has the focus.
    void deliverChoice(EngineFrontEnd* focusedNow);

    im::SnippetMirror m_mirror;
    // Raised whenever the program goes away: a state decoded for an earlier link is stale.
    std::uint64_t m_generation = 0;
    std::optional<std::string> m_clipboardText;
    StateDecoder m_decoder;
    AppLink m_link;
    im::PickerRequests m_picker;
    EngineFrontEnd* m_pickerEngine = nullptr;
    // The input context that asked: one engine may serve several.
    std::string m_pickerContext;
    EngineFrontEnd* m_focusedEngine = nullptr;
};

} // namespace wf::ibus
