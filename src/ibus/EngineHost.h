#pragma once

#include "ibus/AppLink.h"
#include "imcore/SnippetMirror.h"

namespace wf::ibus {

// What every input context's engine shares in the engine process: the mirror of the program's
// snippets and the link that fills it.
class EngineHost {
public:
    EngineHost();

    const im::SnippetMirror& mirror() const { return m_mirror; }
    AppLink& link() { return m_link; }

private:
    im::SnippetMirror m_mirror;
    AppLink m_link;
};

} // namespace wf::ibus
