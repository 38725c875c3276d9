/*
 * Reduces arbitrary HTML to a fixed set of elements, reads such HTML as plain text, and turns
 * plain text into HTML. The first two pull tokens from an HtmlTokenizer in document order.
 * Cleaning feeds them to one Output, which writes as it goes and keeps a stack of the elements it
 * has open. End tags are written only by unwinding that stack, so the result is well nested
 * whatever order the input closes things in, provided the stack is unwound fully at the end.
 * Reading as text needs no such stack and tracks just list and pre nesting.
 */
#include "text/HtmlSubset.h"

#include "text/HtmlEntity.h"
#include "text/HtmlTokenizer.h"
#include "text/Utf.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace wf::text {

namespace {

// The order is tied to kTagNames: a tag's number is its index there, and nameOf and tagNamed cast
// between the two. A new element goes at the same place in both, or it would be written under
// another's name.
enum class Tag { b, strong, i, em, u, a, ul, ol, li, h1, h2, h3, code, pre, p, br };
constexpr std::array<std::string_view, 16> kTagNames{"b",  "strong", "i",  "em", "u",    "a",   "ul", "ol",
                                                     "li", "h1",     "h2", "h3", "code", "pre", "p",  "br"};
// Deeper nesting keeps its text and loses its markup: the output stays small and flat to walk.
constexpr std::size_t kMaxDepth = 64;

std::string_view nameOf(Tag tag)
{
    return kTagNames[static_cast<std::size_t>(tag)];
}

// Compares exactly, so the name must already be in lower case, as the tokenizer's names are.
std::optional<Tag> tagNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kTagNames.size(); ++i) {
        if (kTagNames[i] == name) {
            return static_cast<Tag>(i);
        }
    }
    return std::nullopt;
}

bool isHeading(Tag tag)
{
    return tag == Tag::h1 || tag == Tag::h2 || tag == Tag::h3;
}

bool isList(Tag tag)
{
    return tag == Tag::ul || tag == Tag::ol;
}

// Decides which edges count as line ends, in Output and in plainText, and which start tags end an
// open paragraph. An li is a block for line ends, though start gives it rules of its own; br has
// no content, so callers handle it apart.
bool isBlock(Tag tag)
{
    return isHeading(tag) || isList(tag) || tag == Tag::li || tag == Tag::p || tag == Tag::pre;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Elements outside the subset whose edges a reader sees as line breaks.
bool breaksLine(std::string_view name)
{
    static constexpr std::array<std::string_view, 28> kNames{
        "div",    "table",    "tr",     "blockquote", "section", "article",    "header",
        "footer", "main",     "nav",    "aside",      "dl",      "dt",         "dd",
        "h4",     "h5",       "h6",     "address",    "figure",  "figcaption", "caption",
        "form",   "fieldset", "center", "details",    "summary", "hr",         "tbody"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// An attribute written without a value gives an empty view, which differs from none. The view
// points into the tokenizer's input and must not outlive it.
std::optional<std::string_view> attribute(const HtmlToken& token, std::string_view name)
{
    for (const auto& [key, value] : token.attributes) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The link a browser would follow, if it is one the subset keeps.
std::optional<std::string> safeHref(std::string_view written)
{
    // Decoding comes first because a reference can spell part of the scheme: "java&#115;cript:"
    // has to be compared as "javascript:". The result is plain text, so write escapes it again.
    const std::string decoded = HtmlEntity::decoded(written);
    // A browser drops tabs and line breaks anywhere in a URL and spaces at its ends, so
    // "java\tscript:" is a script; so does this, before the scheme is read.
    std::string url;
    for (const char c : decoded) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            url.push_back(c);
        }
    }
    url = std::string(trimmed(url));
    const std::size_t colon = url.find(':');
    // Without a colon there is no scheme, so a relative link such as "/page" is refused.
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    const std::string scheme = lowered(std::string_view(url).substr(0, colon));
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        return std::nullopt;
    }
    if (colon + 1 == url.size()) {
        return std::nullopt;
    }
    return url;
}

// What stands for a character that markup would read as its own, or nothing.
std::string_view entityFor(char c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    default:
        return {};
    }
}

// The value is decoded text, so an "&" is escaped even where it seems to begin a reference:
// "?a=1&b=2" becomes "?a=1&amp;b=2". Escaping the double quote keeps the value inside the quotes
// that write puts around it.
std::string escapedAttribute(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        if (const std::string_view entity = entityFor(c); !entity.empty()) {
            out.append(entity);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The toolbar's formats a style gives, as the subset writes them.
std::vector<Tag> tagsOfStyle(std::string_view style)
{
    std::vector<Tag> tags;
    const std::string declarations = lowered(HtmlEntity::decoded(style));
    std::string_view rest = declarations;
    while (!rest.empty()) {
        // The last declaration may lack its ";": find then gives npos, and min turns that into the
        // length of the rest. For "a:b;c:d" the first round takes 3 characters and removes 4; the
        // second takes 3 and leaves nothing.
        const std::size_t end = std::min(rest.find(';'), rest.size());
        const std::string_view declaration = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view property = trimmed(declaration.substr(0, colon));
        const std::string_view value = trimmed(declaration.substr(colon + 1));
        const auto add = [&tags](Tag tag) {
            // A tag goes in once, so "font-weight:bold;font-weight:700" opens one b and not two.
            if (std::find(tags.begin(), tags.end(), tag) == tags.end()) {
                tags.push_back(tag);
            }
        };
        // Weight and slant are compared whole. Decoration and font family are searched, since they
        // can hold several words: "underline dotted" gives u, and "courier new, monospace" gives
        // code.
        if (property == "font-weight" && (value == "bold" || value == "bolder" || value == "600" ||
                                          value == "700" || value == "800" || value == "900")) {
            add(Tag::b);
        } else if (property == "font-style" && (value == "italic" || value == "oblique")) {
            add(Tag::i);
        } else if ((property == "text-decoration" || property == "text-decoration-line") &&
                   value.find("underline") != std::string_view::npos) {
            add(Tag::u);
        } else if (property == "font-family" && (value.find("mono") != std::string_view::npos ||
                                                 value.find("courier") != std::string_view::npos)) {
            add(Tag::code);
        }
    }
    return tags;
}

// A bold element whose style says it is not bold (as office suites and web editors write a
// wrapper) keeps its text and loses its markup.
bool styledNotBold(const HtmlToken& token)
{
    const auto style = attribute(token, "style");
    if (!style) {
        return false;
    }
    const std::string declarations = lowered(*style);
    return declarations.find("font-weight:normal") != std::string::npos ||
           declarations.find("font-weight: normal") != std::string::npos ||
           declarations.find("font-weight:400") != std::string::npos ||
           declarations.find("font-weight: 400") != std::string::npos;
}

// One element the output holds open: an element of the subset, or one outside it (a span) that
// stands for the subset's elements its style gives.
struct OpenElement {
    // The name in the source, which end tags are matched against; the tags written for it may
    // differ.
    std::string name;
    // Written in this order and closed in reverse. Empty for a span whose style gives nothing and
    // for a bold element styled as not bold: these write no markup but still hold a place in the
    // stack, so that their end tag does not close an outer element of the same name.
    std::vector<Tag> tags;
};

// The tags of the elements in open are exactly those written to html and not yet closed. To keep
// that so, start writes and then pushes, and closeFrom writes and then pops; br is written without
// a push because it has no end tag.
struct Output {
    std::string html;
    std::vector<OpenElement> open;
    // At the start, or just after a line ends: an element outside the subset adds no break here.
    bool lineStart = true;

    // Writes a start tag and leaves the push to the caller. An inline tag does not touch
    // lineStart: after a "<b>" that begins a line, a div still adds no break.
    void write(Tag tag, const std::string& href = {})
    {
        html += '<';
        html += nameOf(tag);
        if (!href.empty()) {
            html += " href=\"" + escapedAttribute(href) + '"';
        }
        html += '>';
        if (isBlock(tag) || tag == Tag::br) {
            lineStart = true;
        }
    }

    // Closes the element at index and everything opened inside it, innermost first. With b, i and
    // a open, closeFrom(1) writes "</a></i>" and leaves b; an index equal to the stack's size
    // closes nothing.
    void closeFrom(std::size_t index)
    {
        while (open.size() > index) {
            const OpenElement& element = open.back();
            for (auto tag = element.tags.rbegin(); tag != element.tags.rend(); ++tag) {
                html += "</";
                html += nameOf(*tag);
                html += '>';
                lineStart = lineStart || isBlock(*tag);
            }
            open.pop_back();
        }
    }

    // The innermost open element the test picks, searched no further out than `stop` picks.
    template <typename Picks, typename Stops>
    std::optional<std::size_t> innermost(Picks picks, Stops stop) const
    {
        // A span has no Tag, so it is neither picked nor a reason to stop. The pick is tested
        // before the stop, so an element that fits both is picked.
        for (std::size_t i = open.size(); i-- > 0;) {
            const OpenElement& element = open[i];
            const auto tag = tagNamed(element.name);
            if (tag && picks(*tag)) {
                return i;
            }
            if (tag && stop(*tag)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // Both edges of an element ask for a break, and lineStart keeps them from doubling:
    // "<div>a</div><div>b</div>" becomes "a<br>b<br>".
    void lineBreak()
    {
        if (!lineStart) {
            write(Tag::br);
        }
    }

    void text(std::string_view text)
    {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '<') {
                html += "&lt;";
            } else if (c == '>') {
                html += "&gt;";
            } else if (c == '&') {
                const auto reference = HtmlEntity::readAt(text, at);
                if (!reference) {
                    html += "&amp;";
                    continue;
                }
                // A reference in text stays as written: it only ever reads as text.
                html.append(text.substr(at, reference->length));
                // The loop's own step covers the last character: for "&amp;", of length 5, at
                // moves 4 here and 1 there.
                at += reference->length - 1;
            } else if (c != '\0') {
                html.push_back(c);
            }
            // White space leaves the line at its start, so the blanks between two divs bring no
            // extra break.
            lineStart = lineStart && isSpace(c);
        }
    }

    void start(const HtmlToken& token)
    {
        const auto tag = tagNamed(token.name);
        if (!tag) {
            // The limit counts elements, not written tags: one span can write up to four, b, i, u
            // and code.
            if (token.name == "span" && open.size() < kMaxDepth) {
                const auto style = attribute(token, "style");
                OpenElement span{"span", style ? tagsOfStyle(*style) : std::vector<Tag>{}};
                for (const Tag styled : span.tags) {
                    write(styled);
                }
                open.push_back(std::move(span));
            } else if (breaksLine(token.name)) {
                lineBreak();
            }
            return;
        }
        // Comes before the depth check, since a br opens nothing and cannot add to the nesting.
        if (*tag == Tag::br) {
            write(Tag::br);
            return;
        }
        if (open.size() >= kMaxDepth) {
            return;
        }
        std::string href;
        const auto never = [](Tag) { return false; };
        if (*tag == Tag::a) {
            const auto given = attribute(token, "href");
            const auto safe = given ? safeHref(*given) : std::nullopt;
            if (!safe) {
                return;
            }
            href = *safe;
            // Links do not nest: a new one ends the one before.
            if (const auto link = innermost([](Tag t) { return t == Tag::a; }, never)) {
                // Formatting opened inside the old link ends with it and is not reopened: with a
                // and then b open, this writes "</b></a>".
                closeFrom(*link);
            }
        } else if (*tag == Tag::li) {
            // The nearest item or list decides. An item means its end tag was left out, as in
            // "<ul><li>a<li>b", and it is closed first. In "<ul><li>a<ul><li>b" the inner ul is
            // found first, so the outer item stays open around it. With neither open, the li loses
            // its markup.
            const auto item = innermost([](Tag t) { return t == Tag::li || isList(t); }, never);
            if (!item) {
                return;
            }
            if (open[*item].name == "li") {
                closeFrom(*item);
            }
        } else if (isBlock(*tag)) {
            // A block ends the paragraph it opens in (and a heading the heading).
            const bool heading = isHeading(*tag);
            // Repeats because a paragraph can sit in a heading: an h2 met inside "<h1><p>" ends
            // the p and then the h1. The stop at items and lists keeps a block inside an item from
            // closing a heading or paragraph around the whole list.
            while (const auto ended =
                       innermost([heading](Tag t) { return t == Tag::p || (heading && isHeading(t)); },
                                 [](Tag t) { return t == Tag::li || isList(t); })) {
                closeFrom(*ended);
            }
        }
        if ((*tag == Tag::b || *tag == Tag::strong) && styledNotBold(token)) {
            open.push_back({token.name, {}});
            return;
        }
        // Must follow the closings above, so that the new tag lands outside the elements it ended.
        write(*tag, href);
        open.push_back({token.name, {*tag}});
    }

    void end(const HtmlToken& token)
    {
        if (tagNamed(token.name) || token.name == "span") {
            // The nearest element of that name ends, with all that was opened inside it.
            // "<b><i>x</b>y</i>" gives "<b><i>x</i></b>y": the late "</i>" finds nothing open and
            // is ignored.
            for (std::size_t i = open.size(); i-- > 0;) {
                if (open[i].name == token.name) {
                    closeFrom(i);
                    return;
                }
            }
            return;
        }
        if (breaksLine(token.name)) {
            lineBreak();
        } else if ((token.name == "td" || token.name == "th") && !lineStart) {
            // Keeps neighbouring cells apart: a row with the cells a and b becomes "a b <br>", the
            // break coming from the end of the tr.
            html += ' ';
        }
    }
};

} // namespace

std::string HtmlSubset::sanitized(std::string_view html)
{
    // The tokens hold views into this string, so it has to outlive the tokenizer and the loop.
    const std::string valid = isValidUtf8(html) ? std::string(html) : toValidUtf8(html);
    HtmlTokenizer tokenizer(valid);
    Output output;
    output.html.reserve(valid.size());
    while (const auto token = tokenizer.next()) {
        switch (token->kind) {
        case HtmlToken::Kind::text:
            output.text(token->text);
            break;
        case HtmlToken::Kind::startTag:
            output.start(*token);
            break;
        case HtmlToken::Kind::endTag:
            output.end(*token);
            break;
        // Dropped whole, which takes the content of textarea and title as well.
        case HtmlToken::Kind::rawText:
            break;
        }
    }
    output.closeFrom(0);
    // A member is not moved by a plain return; without std::move the text would be copied.
    return std::move(output.html);
}

std::string HtmlSubset::plainText(std::string_view html)
{
    struct List {
        bool ordered = false;
        int next = 1;
    };
    // The open lists, outermost first: the size gives an item's indent, and the last one its
    // marker.
    std::vector<List> lists;
    std::string out;
    int preDepth = 0;
    // White space is just noted here and written as one space once a visible character follows.
    // The note outlives a token, so "a <b> b</b>" reads "a b", and a run at the end of a line is
    // never written.
    bool pendingSpace = false;
    bool spaceAllowed = false;
    // True while the last character is a newline that boundary added, not one from a br or from
    // the text of a pre.
    bool endsInBoundary = false;
    const auto boundary = [&] {
        if (!out.empty() && out.back() != '\n') {
            out.push_back('\n');
            endsInBoundary = true;
        }
        pendingSpace = false;
        spaceAllowed = false;
    };
    HtmlTokenizer tokenizer(html);
    while (const auto token = tokenizer.next()) {
        if (token->kind == HtmlToken::Kind::text) {
            // Decoded after the split into tokens, so "&lt;b&gt;" reads as the text "<b>" and not
            // as a tag.
            const std::string decoded = HtmlEntity::decoded(token->text);
            for (const char c : decoded) {
                if (preDepth == 0 && isSpace(c)) {
                    pendingSpace = true;
                    continue;
                }
                if (pendingSpace && spaceAllowed) {
                    out.push_back(' ');
                }
                pendingSpace = false;
                out.push_back(c);
                spaceAllowed = c != '\n';
                endsInBoundary = false;
            }
            continue;
        }
        const auto tag = tagNamed(token->name);
        if (!tag || token->kind == HtmlToken::Kind::rawText) {
            continue;
        }
        const bool starts = token->kind == HtmlToken::Kind::startTag;
        if (*tag == Tag::br) {
            if (starts) {
                out.push_back('\n');
                pendingSpace = false;
                spaceAllowed = false;
                endsInBoundary = false;
            }
            continue;
        }
        if (!isBlock(*tag)) {
            continue;
        }
        boundary();
        if (*tag == Tag::pre) {
            // An end tag without its start cannot take the depth below zero; the check for an
            // empty list below does the same for lists.
            preDepth = std::max(0, preDepth + (starts ? 1 : -1));
        } else if (isList(*tag)) {
            if (starts) {
                lists.push_back({*tag == Tag::ol, 1});
            } else if (!lists.empty()) {
                lists.pop_back();
            }
        } else if (*tag == Tag::li && starts) {
            // Two spaces for each list around the innermost: with two lists open, 2 * (2 - 1) = 2.
            // The size is tested first because the subtraction would wrap for an item outside a
            // list.
            out.append(lists.size() > 1 ? 2 * (lists.size() - 1) : 0, ' ');
            if (!lists.empty() && lists.back().ordered) {
                out += std::to_string(lists.back().next++) + ". ";
            } else {
                out += "\u2022 ";
            }
            endsInBoundary = false;
        }
    }
    // Takes off the newline of a closing edge alone: "<p>a</p>" gives "a", while "a<br>" keeps its
    // line end.
    if (endsInBoundary) {
        out.pop_back();
    }
    return out;
}

std::string HtmlSubset::escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (const std::string_view entity = entityFor(c); !entity.empty()) {
            out.append(entity);
            continue;
        }
        switch (c) {
        case '\r':
            out += "<br>";
            // A "\r\n" pair is one line end: "a\r\n\nb" becomes "a<br><br>b".
            if (at + 1 < text.size() && text[at + 1] == '\n') {
                ++at;
            }
            break;
        case '\n':
            out += "<br>";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace wf::text
