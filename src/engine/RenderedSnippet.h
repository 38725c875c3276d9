#pragma once

#include <cstdint>
#include <string>

namespace wf {

// The text to insert and how many of its characters lie after the final cursor position.
struct RenderedSnippet {
    std::string text;
    std::int64_t cursorOffsetFromEnd = 0;
    // The same text formatted, in the HTML subset; empty for a plain snippet.
    std::string html{};

    friend bool operator==(const RenderedSnippet&, const RenderedSnippet&) = default;
};

} // namespace wf
