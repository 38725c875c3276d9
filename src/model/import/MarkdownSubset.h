#pragma once

#include <string>
#include <string_view>

namespace wf {

// The Markdown other expanders' formatted matches are written in, as the HTML subset: bold,
// italic, inline code, links, bulleted and numbered lists, headings (#, ##, ### and deeper as
// ###), fenced code and paragraphs. Anything else is text; HTML in it is text too.
class MarkdownSubset {
public:
    MarkdownSubset() = delete;

    static std::string toHtml(std::string_view markdown);
};

} // namespace wf
