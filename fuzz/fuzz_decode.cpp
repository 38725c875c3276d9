// Any bytes through the snippets-file decoder: it must answer with a list or an error, and a
// list it answers with must come back unchanged through the encoder. The same bytes read as one
// snippet and as the only element of a file must give the same snippet, since a file takes a
// quicker path through the decoder than a single snippet does.
#include "model/SnippetCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

bool sameMembers(const wf::Snippet& a, const wf::Snippet& b)
{
    return a.abbreviation == b.abbreviation && a.label == b.label && a.content == b.content &&
           a.enabled == b.enabled && a.useCount == b.useCount;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto decoded = wf::SnippetCodec::decodeList(bytes);
    const auto* snippets = std::get_if<std::vector<wf::Snippet>>(&decoded);
    if (snippets == nullptr) {
        if (std::get<wf::DecodeError>(decoded).description.empty()) {
            std::abort();
        }
    } else {
        const auto again = wf::SnippetCodec::decodeList(wf::SnippetCodec::encodeList(*snippets));
        const auto* same = std::get_if<std::vector<wf::Snippet>>(&again);
        if (same == nullptr || *same != *snippets) {
            std::abort();
        }
    }

    const auto single = wf::SnippetCodec::decode(bytes);
    if (const auto* snippet = std::get_if<wf::Snippet>(&single)) {
        const auto listed = wf::SnippetCodec::decodeList("[" + std::string(bytes) + "]");
        const auto* list = std::get_if<std::vector<wf::Snippet>>(&listed);
        if (list == nullptr || list->size() != 1 || !sameMembers(list->front(), *snippet)) {
            std::abort();
        }
    }
    return 0;
}
