#pragma once

#include "model/Snippet.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wf::bench {

// Abbreviations that end in letters the user types, so the lookup has real work to do, but begin
// with a full stop, which the typed text never holds: nothing fires. Each content is
// "Snippet number N" followed by `contentTail`.
inline std::vector<Snippet> unmatchedSnippets(std::int64_t count, std::uint32_t seed,
                                              std::string_view contentTail)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(1, 6);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::vector<Snippet> snippets;
    snippets.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        Snippet snippet;
        snippet.abbreviation = ".";
        for (int n = length(random); n > 0; --n) {
            snippet.abbreviation += static_cast<char>(letter(random));
        }
        snippet.content = "Snippet number " + std::to_string(i);
        snippet.content.append(contentTail);
        snippets.push_back(std::move(snippet));
    }
    return snippets;
}

} // namespace wf::bench
