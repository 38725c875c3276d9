#pragma once

#include "model/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace wf {

// One entry of the user's list: an abbreviation and the template text it expands to.
struct Snippet {
    Uuid id = Uuid::random();
    std::string abbreviation;
    std::string label;
    std::string content;
    bool enabled = true;
    std::int64_t useCount = 0;
    // The formatted form of `content`, a sanitized HTML subset; empty for a plain snippet.
    std::string html{};
    // `.Ty` gives the content capitalised and `.TY` in capitals.
    bool matchCase = false;
    // Uses by device id, sorted by it, so copies of the file that grew apart on several machines
    // join by the larger count of each device, counting no use twice; `useCount` is their sum
    // plus the uses counted before devices were told apart (or by a program that does not).
    std::vector<std::pair<std::string, std::int64_t>> useCounts = {};

    // The four snippets a first run starts with; made once per process, same ids every time.
    static const std::vector<Snippet>& samples();

    // All fields equal, texts under canonical equivalence.
    friend bool operator==(const Snippet& a, const Snippet& b);
};

struct SnippetHash {
    std::size_t operator()(const Snippet& snippet) const;
};

} // namespace wf
