#include "engine/HtmlTemplate.h"

#include "engine/DatePlaceholder.h"
#include "engine/Template.h"
#include "text/HtmlEntity.h"
#include "text/HtmlSubset.h"
#include "text/Utf.h"

#include <map>
#include <vector>

namespace wf {

namespace {

constexpr std::string_view kCursor = "{cursor}";

// Some owners (older browsers) write their HTML as UTF-16 with a byte order mark.
std::string utf8Html(const std::string& bytes)
{
    const bool little = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    const bool big = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
    if (!little && !big) {
        return bytes;
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        units.push_back(static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second));
    }
    return text::utf16ToUtf8(units);
}

// A stretch of text between tags, decoded, with where each of its bytes stands in the HTML.
struct DecodedText {
    std::string text;
    std::vector<std::size_t> htmlAt;
};

DecodedText decodedWithPlaces(std::string_view html)
{
    DecodedText decoded;
    decoded.text.reserve(html.size());
    decoded.htmlAt.reserve(html.size() + 1);
    for (std::size_t at = 0; at < html.size();) {
        const auto reference = html[at] == '&' ? text::HtmlEntity::readAt(html, at) : std::nullopt;
        if (reference && reference->text) {
            decoded.text += *reference->text;
            decoded.htmlAt.insert(decoded.htmlAt.end(), reference->text->size(), at);
            at += reference->length;
        } else {
            decoded.text.push_back(html[at]);
            decoded.htmlAt.push_back(at);
            ++at;
        }
    }
    decoded.htmlAt.push_back(html.size());
    return decoded;
}

// Placeholders are read as the text reads ("{date:'&lt;'}" is "{date:'<'}"); the text around them
// is kept as written.
// Each placeholder's value, read and rendered once per expansion: a date costs a formatter.
using RenderedValues = std::map<std::string, std::string, std::less<>>;

void fillText(std::string_view html, const std::string& clipboard, std::chrono::system_clock::time_point now,
              RenderedValues& values, std::string& out)
{
    if (html.find('{') == std::string_view::npos) {
        out.append(html);
        return;
    }
    const DecodedText decoded = decodedWithPlaces(html);
    const std::string_view text = decoded.text;
    std::size_t from = 0;
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        const std::string_view rest = text.substr(at);
        std::size_t length = 0;
        std::string filled;
        if (rest.starts_with(Template::kBracePlaceholder)) {
            filled = "{";
            length = Template::kBracePlaceholder.size();
        } else if (rest.starts_with(kCursor)) {
            length = kCursor.size();
        } else if (rest.starts_with(Template::kClipboardPlaceholder)) {
            filled = clipboard;
            length = Template::kClipboardPlaceholder.size();
        } else if (const auto known = values.find(text.substr(at, rest.find('}') + 1));
                   known != values.end()) {
            filled = known->second;
            length = known->first.size();
        } else if (const auto placeholder = DatePlaceholder::readAt(text, at)) {
            length = placeholder->length();
            filled = text::HtmlSubset::escaped(placeholder->render(now));
            values.emplace(text.substr(at, length), filled);
        } else {
            continue;
        }
        out.append(html.substr(decoded.htmlAt[from], decoded.htmlAt[at] - decoded.htmlAt[from]));
        out.append(filled);
        from = at + length;
        at = from - 1;
    }
    out.append(html.substr(decoded.htmlAt[from]));
}

} // namespace

std::string HtmlTemplate::render(std::string_view html, const std::optional<std::string>& clipboardText,
                                 const std::optional<std::string>& clipboardHtml,
                                 std::chrono::system_clock::time_point now)
{
    // Sanitized again here, so whatever the store holds the tags below are the subset's own.
    const std::string subset = text::HtmlSubset::sanitized(html);
    std::string clipboard;
    if (Template::placesClipboard(subset)) {
        clipboard = clipboardHtml && !clipboardHtml->empty()
                        ? text::HtmlSubset::sanitized(utf8Html(*clipboardHtml))
                        : text::HtmlSubset::escaped(clipboardText ? text::toValidUtf8(*clipboardText) : "");
    }
    RenderedValues values;
    std::string out;
    out.reserve(subset.size() + clipboard.size());
    std::size_t at = 0;
    while (at < subset.size()) {
        const std::size_t tag = subset.find('<', at);
        const std::size_t textEnd = tag == std::string::npos ? subset.size() : tag;
        fillText(std::string_view(subset).substr(at, textEnd - at), clipboard, now, values, out);
        if (tag == std::string::npos) {
            break;
        }
        // The subset writes every ">" inside a tag as "&gt;".
        const std::size_t close = subset.find('>', tag);
        out.append(subset, tag, close + 1 - tag);
        at = close + 1;
    }
    // The clipboard's blocks may stand inside a paragraph of the snippet: once more, so what goes
    // out is the subset as it reads back.
    std::string rendered = text::HtmlSubset::sanitized(out);
    // A single paragraph goes in as its text, so it joins the line it lands in: an application
    // would make a paragraph of its own of it, and the caret's steps would miss the break.
    constexpr std::string_view kOpen = "<p>";
    constexpr std::string_view kClose = "</p>";
    if (rendered.starts_with(kOpen) && rendered.find(kClose) == rendered.size() - kClose.size()) {
        rendered = rendered.substr(kOpen.size(), rendered.size() - kOpen.size() - kClose.size());
    }
    return rendered;
}

bool HtmlTemplate::carries(const Snippet& snippet, std::span<const TemplatePiece> pieces)
{
    if (snippet.html.empty()) {
        return false;
    }
    std::size_t at = 0;
    for (const TemplatePiece& piece : pieces) {
        if (piece.verbatim || snippet.content.compare(at, piece.text.size(), piece.text) != 0) {
            return false;
        }
        at += piece.text.size();
    }
    return at == snippet.content.size();
}

} // namespace wf
