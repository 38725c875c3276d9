#include "ibus/EngineHost.h"

#include <utility>

namespace wf::ibus {

EngineHost::EngineHost()
    : m_link(AppLink::Callbacks{[this](link::StateMessage state) {
                                    m_mirror.update(std::move(state.snippets), state.paused,
                                                    state.backendActive);
                                },
                                [this] { m_mirror.disconnect(); }})
{
}

} // namespace wf::ibus
