#pragma once

#include "model/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <string>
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

    // The four snippets a first run starts with; made once per process, same ids every time.
    static const std::vector<Snippet>& samples();

    // All fields equal, texts under canonical equivalence.
    friend bool operator==(const Snippet& a, const Snippet& b);
};

struct SnippetHash {
    std::size_t operator()(const Snippet& snippet) const;
};

} // namespace wf
