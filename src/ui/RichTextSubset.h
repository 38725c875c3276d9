#pragma once

#include <string>

class QTextCharFormat;
class QTextDocument;

namespace wf {

// A rich text document as the HTML subset formatted snippets hold, and back.
class RichTextSubset {
public:
    RichTextSubset() = delete;

    // Paragraphs, headings 1 to 3, lists, preformatted blocks; bold, italic, underline, monospace
    // and links. Other formatting (colours, sizes, fonts) is not carried. Empty for an empty
    // document.
    static std::string htmlOf(const QTextDocument& document);
    static void load(QTextDocument& document, const std::string& html);
    // Qt reads <code> as a Courier family, the toolbar writes a fixed pitch: either is monospace.
    static bool isMonospace(const QTextCharFormat& format);
};

} // namespace wf
