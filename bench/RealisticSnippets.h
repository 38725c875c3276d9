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
    static const std::vector<std::string> words = {
        "caf\xC3\xA9",  "r\xC3\xA9sum\xC3\xA9", "na\xC3\xAFve", "fa\xC3\xA7" "ade", "d\xC3\xA9j\xC3\xA0",
        "meeting",      "invoice",               "regards",      "schedule",           "contract",
        "\xC3\xBC" "ber", "stra\xC3\x9F" "e",    "se\xC3\xB1or", "ma\xC3\xB1" "ana",   "thanks"};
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
