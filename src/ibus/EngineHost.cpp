#include "ibus/EngineHost.h"

#include "link/LinkCodec.h"

#include <cstdio>
#include <utility>
#include <variant>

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
              m_clipboardText.reset();
          },
          [this](const std::string& payload) {
              auto decoded = link::LinkCodec::decodeClipboard(payload);
              if (auto* clipboard = std::get_if<link::ClipboardMessage>(&decoded)) {
                  m_clipboardText = std::move(clipboard->text);
              } else {
                  std::fprintf(stderr, "wrenfold-ibus: dropped Wrenfold's clipboard message: %s\n",
                               std::get<link::LinkError>(decoded).description.c_str());
              }
          }})
{
}

} // namespace wf::ibus
