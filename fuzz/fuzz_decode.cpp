// Any bytes through the snippets-file decoder: it must answer with a list or an error, and a
// list it answers with must come back unchanged through the encoder.
#include "model/SnippetCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = wf::SnippetCodec::decodeList(bytes);
    const auto* snippets = std::get_if<std::vector<wf::Snippet>>(&decoded);
    if (snippets == nullptr) {
        if (std::get<wf::DecodeError>(decoded).description.empty()) {
            std::abort();
        }
        return 0;
    }
    const auto again = wf::SnippetCodec::decodeList(wf::SnippetCodec::encodeList(*snippets));
    const auto* same = std::get_if<std::vector<wf::Snippet>>(&again);
    if (same == nullptr || *same != *snippets) {
        std::abort();
    }
    return 0;
}
