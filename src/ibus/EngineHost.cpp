#include "ibus/EngineHost.h"

#include <cstdio>
#include <utility>

namespace wf::ibus {

EngineHost::EngineHost()
    : m_decoder(StateDecoder::Callbacks{
          [this](std::uint64_t generation, im::SnippetMirror mirror) {
              if (generation == m_generation) {
                  m_mirror = std::move(mirror);
              }
          },
          [](const std::string& description) {
              std::fprintf(stderr, "wrenfold-ibus: dropped Wrenfold's state message: %s\n",
                           description.c_str());
          }}),
      m_link(AppLink::Callbacks{
          [this](std::string payload) { m_decoder.decode(std::move(payload), m_generation); },
          [this] {
              ++m_generation;
              m_mirror.disconnect();
          }})
{
}

} // namespace wf::ibus
