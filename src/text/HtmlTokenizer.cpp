/*
 * Cuts HTML into tokens on demand, moving one position forward through the input and never back.
 * Each call of next returns a run of text, a tag, or the raw content of the element whose start
 * tag came just before. A start tag leaves that last case for the following call through
 * m_rawTextEnd, so the calls depend on their order. Texts and attribute values are views into the
 * input, which must outlive the tokens; names are owned copies because they are lowered.
 */
#include "text/HtmlTokenizer.h"

#include <array>

namespace wf::text {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes ASCII letters alone, whatever the locale, and leaves the bytes of UTF-8 sequences as
// they are.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = lower(c);
    }
    return out;
}

// Elements whose content a browser never reads as markup.
bool isRawTextElement(std::string_view name)
{
    static constexpr std::array<std::string_view, 10> kNames{"script",   "style",    "textarea", "title",
                                                             "xmp",      "iframe",   "noembed",  "noframes",
                                                             "noscript", "plaintext"};
    for (std::string_view raw : kNames) {
        if (raw == name) {
            return true;
        }
    }
    return false;
}

// Where "</name" begins, ending the name (case-insensitive); the end of the text if nowhere.
std::size_t findEndTag(std::string_view html, std::size_t from, std::string_view name)
{
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 1)) {
        const std::size_t nameEnd = at + 2 + name.size();
        // The name no longer fits before the end, and a later "</" would leave even less room.
        if (nameEnd > html.size()) {
            break;
        }
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i) {
            same = lower(html[at + 2 + i]) == name[i];
        }
        // The name has to end here too, so "</scripts>" does not close a script. name must be in
        // lower case, since just the input's side is lowered.
        if (same && (nameEnd == html.size() || isSpace(html[nameEnd]) || html[nameEnd] == '/' ||
                     html[nameEnd] == '>')) {
            return at;
        }
    }
    return html.size();
}

} // namespace

std::optional<HtmlToken> HtmlTokenizer::next()
{
    // The position is left at the "</", so the end tag itself comes out of the loop below as an
    // ordinary token. Empty content gives no token, and without an end tag the rest of the input
    // is the content.
    if (!m_rawTextEnd.empty()) {
        const std::size_t end = findEndTag(m_html, m_at, m_rawTextEnd);
        m_rawTextEnd.clear();
        HtmlToken raw{HtmlToken::Kind::rawText, m_html.substr(m_at, end - m_at), {}, {}};
        m_at = end;
        if (!raw.text.empty()) {
            return raw;
        }
    }
    while (m_at < m_html.size()) {
        // Text runs to the next "<" that begins markup; any other "<" is text.
        std::size_t open = m_at;
        while ((open = m_html.find('<', open)) != std::string_view::npos) {
            // A "<" as the last character reads as followed by a NUL, which begins no markup, so
            // it stays text.
            const char after = open + 1 < m_html.size() ? m_html[open + 1] : '\0';
            if (isLetter(after) || after == '/' || after == '!' || after == '?') {
                break;
            }
            ++open;
        }
        if (open == std::string_view::npos) {
            open = m_html.size();
        }
        if (open > m_at) {
            HtmlToken text{HtmlToken::Kind::text, m_html.substr(m_at, open - m_at), {}, {}};
            m_at = open;
            return text;
        }
        // No token here means a comment or the like was passed over, or the input ended in a tag.
        // Either way tagAt has moved m_at past open, so the loop gets further each round.
        if (auto tag = tagAt(open)) {
            return tag;
        }
    }
    return std::nullopt;
}

std::size_t HtmlTokenizer::skipMarkupDeclaration(std::size_t open) const
{
    if (m_html.substr(open, 4) == "<!--") {
        // "<!-->" and "<!--->" are empty comments; else it runs to "-->", or to the end.
        const std::size_t body = open + 4;
        // The four characters before body matched, so body is at most the input's size and substr
        // cannot throw.
        if (m_html.substr(body, 1) == ">") {
            return body + 1;
        }
        if (m_html.substr(body, 2) == "->") {
            return body + 2;
        }
        const std::size_t close = m_html.find("-->", body);
        return close == std::string_view::npos ? m_html.size() : close + 3;
    }
    // Doctypes, processing instructions, CDATA and "</" without a name run to the next ">".
    const std::size_t close = m_html.find('>', open + 1);
    return close == std::string_view::npos ? m_html.size() : close + 1;
}

// open must be a "<" that next accepted, so a character follows it. On return m_at is past the tag
// or the skipped markup, with or without a token.
std::optional<HtmlToken> HtmlTokenizer::tagAt(std::size_t open)
{
    const bool end = m_html[open + 1] == '/';
    const std::size_t nameStart = open + (end ? 2 : 1);
    // Covers "<!", "<?" and a "</" that no letter follows, even at the very end of the input.
    if (nameStart >= m_html.size() || !isLetter(m_html[nameStart])) {
        m_at = skipMarkupDeclaration(open);
        return std::nullopt;
    }
    std::size_t nameEnd = nameStart;
    while (nameEnd < m_html.size() && !isSpace(m_html[nameEnd]) && m_html[nameEnd] != '/' &&
           m_html[nameEnd] != '>') {
        ++nameEnd;
    }
    HtmlToken token{end ? HtmlToken::Kind::endTag : HtmlToken::Kind::startTag,
                    {},
                    lowered(m_html.substr(nameStart, nameEnd - nameStart)),
                    {}};
    m_at = nameEnd;
    readAttributes(token);
    // A position one past the size is readAttributes' sign for an unfinished tag. The size itself
    // would not do: it is the normal result when the closing ">" is the last character.
    if (m_at > m_html.size()) {
        // The input ended inside the tag: a browser drops it.
        m_at = m_html.size();
        return std::nullopt;
    }
    token.text = m_html.substr(open, m_at - open);
    // An end tag's attributes are read and then thrown away, because a ">" inside a quoted value
    // must not end the tag. A "/" before the ">" changes nothing: "<script/>" still makes what
    // follows raw text.
    if (end) {
        token.attributes.clear();
    } else if (isRawTextElement(token.name)) {
        m_rawTextEnd = token.name;
    }
    return token;
}

void HtmlTokenizer::readAttributes(HtmlToken& token)
{
    const std::size_t size = m_html.size();
    std::size_t at = m_at;
    while (true) {
        // A slash between attributes counts as a space, so "<br/>" and "<br />" read alike.
        while (at < size && (isSpace(m_html[at]) || m_html[at] == '/')) {
            ++at;
        }
        if (at >= size) {
            m_at = size + 1;
            return;
        }
        if (m_html[at] == '>') {
            m_at = at + 1;
            return;
        }
        const std::size_t nameStart = at;
        // A "=" first is part of the name, as in a browser.
        ++at;
        while (at < size && !isSpace(m_html[at]) && m_html[at] != '/' && m_html[at] != '>' &&
               m_html[at] != '=') {
            ++at;
        }
        std::string name = lowered(m_html.substr(nameStart, at - nameStart));
        // Looks past spaces for a "=", so "href = x" is one attribute. If there is none, at stays
        // behind the name: in "<a download href=x>" download gets an empty value and href is read
        // in the next round.
        std::size_t afterName = at;
        while (afterName < size && isSpace(m_html[afterName])) {
            ++afterName;
        }
        std::string_view value;
        if (afterName < size && m_html[afterName] == '=') {
            at = afterName + 1;
            while (at < size && isSpace(m_html[at])) {
                ++at;
            }
            if (at < size && (m_html[at] == '"' || m_html[at] == '\'')) {
                // Just the same kind of quote closes the value, so it may hold ">" and the other
                // quote. Without a closing one the tag never ends.
                const std::size_t close = m_html.find(m_html[at], at + 1);
                if (close == std::string_view::npos) {
                    m_at = size + 1;
                    return;
                }
                value = m_html.substr(at + 1, close - at - 1);
                at = close + 1;
            } else {
                const std::size_t valueStart = at;
                while (at < size && !isSpace(m_html[at]) && m_html[at] != '>') {
                    ++at;
                }
                value = m_html.substr(valueStart, at - valueStart);
            }
        }
        // The first of two attributes of the same name counts, as in a browser. Only the first
        // few are kept: the subset reads two at most, and the check stays short.
        constexpr std::size_t kMaxAttributes = 16;
        // Beyond the limit attributes are still read, though not kept, since the tag's end lies
        // behind them.
        bool seen = token.attributes.size() >= kMaxAttributes;
        for (const auto& [existing, ignored] : token.attributes) {
            seen = seen || existing == name;
        }
        if (!seen) {
            token.attributes.emplace_back(std::move(name), value);
        }
    }
}

} // namespace wf::text
