// Any bytes through the link's decoders: each answers with a message or an error that says why,
// and a message it answers with comes back unchanged through the encoder.
#include "link/LinkCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

template <typename Message, typename Decode> void roundTrip(std::string_view bytes, Decode decode)
{
    const auto decoded = decode(bytes);
    if (const auto* error = std::get_if<wf::link::LinkError>(&decoded)) {
        if (error->description.empty()) {
            std::abort();
        }
        return;
    }
    const auto& message = std::get<Message>(decoded);
    const auto again = decode(wf::link::LinkCodec::encode(message));
    const auto* same = std::get_if<Message>(&again);
    if (same == nullptr || !(*same == message)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using wf::link::LinkCodec;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    roundTrip<wf::link::StateMessage>(bytes, LinkCodec::decodeState);
    roundTrip<wf::link::HelloMessage>(bytes, LinkCodec::decodeHello);
    roundTrip<wf::link::ExpansionMessage>(bytes, LinkCodec::decodeExpansion);
    roundTrip<wf::link::PickerRequestMessage>(bytes, LinkCodec::decodePickerRequest);
    roundTrip<wf::link::PickerChoiceMessage>(bytes, LinkCodec::decodePickerChoice);
    roundTrip<wf::link::FocusMessage>(bytes, LinkCodec::decodeFocus);
    roundTrip<wf::link::ClipboardMessage>(bytes, LinkCodec::decodeClipboard);
    return 0;
}
