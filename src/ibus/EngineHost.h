#pragma once

#include "ibus/AppLink.h"
#include "ibus/StateDecoder.h"
#include "imcore/SnippetMirror.h"

#include <cstdint>
#include <optional>
#include <string>

namespace wf::ibus {

// What every input context's engine shares in the engine process: the mirror of the program's
// snippets and the link that fills it.
class EngineHost {
public:
    EngineHost();

    const im::SnippetMirror& mirror() const { return m_mirror; }
    AppLink& link() { return m_link; }
    // The clipboard's text as the program last sent it; none without the program or where it
    // cannot read the clipboard (GNOME on Wayland).
    const std::optional<std::string>& clipboardText() const { return m_clipboardText; }

private:
    im::SnippetMirror m_mirror;
    // Raised whenever the program goes away: a state decoded for an earlier link is stale.
    std::uint64_t m_generation = 0;
    std::optional<std::string> m_clipboardText;
    StateDecoder m_decoder;
    AppLink m_link;
};

} // namespace wf::ibus
