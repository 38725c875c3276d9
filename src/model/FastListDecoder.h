#pragma once

#include "model/Snippet.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace wf {

// The quick way through a well-formed snippets file, with a vectorized JSON parser. It takes only
// what it can decode exactly as SnippetCodec::decodeList does; for anything else (every fault,
// nested values, fractions) it answers nothing and the full decoder runs, so every error
// message stays that decoder's own.
class FastListDecoder {
public:
    // `readableBytes` as for SnippetCodec::decodeList.
    static std::optional<std::vector<Snippet>> decode(std::string_view json, std::size_t readableBytes);
};

} // namespace wf
