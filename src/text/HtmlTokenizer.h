#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf::text {

// One piece of HTML as a tokenizer reads it. Text (for a tag, the whole tag) and attribute values
// are as written, entities and all; names are in lower case.
struct HtmlToken {
    enum class Kind { text, startTag, endTag, rawText };
    Kind kind = Kind::text;
    std::string_view text;
    std::string name;
    std::vector<std::pair<std::string, std::string_view>> attributes;
};

// Splits HTML into text and tags, as a browser would read them, in one pass without recursion.
// Comments, doctypes, processing instructions and CDATA sections are passed over; the content of
// elements a browser reads as raw text (script, style, textarea...) comes as one rawText token;
// a tag left open at the end of the input is dropped.
class HtmlTokenizer {
public:
    explicit HtmlTokenizer(std::string_view html) : m_html(html) {}

    std::optional<HtmlToken> next();

private:
    std::optional<HtmlToken> tagAt(std::size_t open);
    void readAttributes(HtmlToken& token);
    std::size_t skipMarkupDeclaration(std::size_t open) const;

    std::string_view m_html;
    std::size_t m_at = 0;
    // Set after the start tag of a raw-text element: its content runs to the matching end tag.
    std::string m_rawTextEnd;
};

} // namespace wf::text
