#pragma once

#include <string>
#include <string_view>

namespace wf::text {

// The small HTML that formatted snippets hold: b, strong, i, em, u, a (http, https and mailto
// links), ul, ol, li, h1, h2, h3, code, pre, p and br. Nothing else survives: no scripts, styles,
// images or event handlers.
class HtmlSubset {
public:
    HtmlSubset() = delete;

    // Any HTML, even malformed or not UTF-8, as the subset: other elements lose their markup and
    // keep their text (the content of scripts and styles goes), attributes other than a link's
    // href go, what is left open is closed. Bold, italic, underline and monospace given as a
    // span's style become the subset's own elements. Applying it twice changes nothing.
    static std::string sanitized(std::string_view html);
    // The text the subset's HTML reads as: paragraphs, headings and list items on lines of their
    // own, list items marked, white space collapsed as a browser does (outside pre).
    static std::string plainText(std::string_view html);
    // Text as HTML that reads as that text.
    static std::string escaped(std::string_view text);
};

} // namespace wf::text
