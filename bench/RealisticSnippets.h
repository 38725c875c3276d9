#pragma once

#include "model/Snippet.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace wf::bench {

// Snippets as people keep them: a ".word" abbreviation (a quarter plain words, which take the
// boundary test), a label, and a three-line content of about a hundred characters with accents.
inline std::vector<Snippet> realisticSnippets(std::int64_t count, std::uint32_t seed = 7)
{
    // Narrow literals are UTF-8 here (GCC's and Clang's execution character set).
    static const std::vector<std::string> words = {
        "caf\u00E9", "r\u00E9sum\u00E9", "na\u00EFve", "fa\u00E7ade", "d\u00E9j\u00E0",
        "meeting",   "invoice",          "regards",    "schedule",    "contract",
        "\u00FCber", "stra\u00DFe",      "se\u00F1or", "ma\u00F1ana", "thanks"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> word(0, words.size() - 1);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::bernoulli_distribution plain(0.25);
    std::vector<Snippet> list;
    list.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        std::string abbreviation = plain(random) ? "" : ".";
        for (int n = 0; n < 4; ++n) {
            abbreviation += static_cast<char>(letter(random));
        }
        abbreviation += std::to_string(i);
        std::string content;
        for (int line = 0; line < 3; ++line) {
            for (int n = 0; n < 4; ++n) {
                content += words[word(random)] + ' ';
            }
            content += line < 2 ? "\n" : "{cursor}";
        }
        list.push_back(Snippet{.abbreviation = abbreviation,
                               .label = "Reply " + words[word(random)] + " " + std::to_string(i),
                               .content = content,
                               .enabled = true,
                               .useCount = i % 3});
    }
    return list;
}

} // namespace wf::bench
