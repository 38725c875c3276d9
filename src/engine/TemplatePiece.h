#pragma once

#include <string>

namespace wf {

// A stretch of a snippet's text on its way to rendering: template text, whose placeholders are
// filled in, or verbatim text (what the user typed into a field), put in as it is.
struct TemplatePiece {
    std::string text;
    bool verbatim = false;

    friend bool operator==(const TemplatePiece&, const TemplatePiece&) = default;
};

} // namespace wf
