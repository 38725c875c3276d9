#include "model/import/MarkdownSubset.h"

#include "text/HtmlSubset.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace wf {

namespace {

bool isPunctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// One line's inline markup. Links do not hold links, so the reading never nests deeper than
// the four kinds of emphasis.
std::string inlineHtml(std::string_view text, bool links)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\' && at + 1 < text.size() && isPunctuation(text[at + 1])) {
            out += text::HtmlSubset::escaped(text.substr(at + 1, 1));
            at += 2;
            continue;
        }
        if (c == '`') {
            if (const std::size_t close = text.find('`', at + 1); close != std::string_view::npos) {
                out += "<code>" + text::HtmlSubset::escaped(text.substr(at + 1, close - at - 1)) + "</code>";
                at = close + 1;
                continue;
            }
        }
        if (c == '[' && links) {
            const std::size_t labelEnd = text.find("](", at + 1);
            const std::size_t urlEnd =
                labelEnd == std::string_view::npos ? labelEnd : text.find(')', labelEnd + 2);
            if (urlEnd != std::string_view::npos) {
                const std::string_view label = text.substr(at + 1, labelEnd - at - 1);
                const std::string_view url = text.substr(labelEnd + 2, urlEnd - labelEnd - 2);
                out +=
                    "<a href=\"" + text::HtmlSubset::escaped(url) + "\">" + inlineHtml(label, false) + "</a>";
                at = urlEnd + 1;
                continue;
            }
        }
        if (c == '*' || c == '_') {
            std::size_t width = 1;
            while (width < 3 && at + width < text.size() && text[at + width] == c) {
                ++width;
            }
            const std::string delimiter(width, c);
            const std::size_t close = text.find(delimiter, at + width);
            const bool opens = at + width < text.size() && text[at + width] != ' ';
            if (opens && close != std::string_view::npos && close > at + width && text[close - 1] != ' ') {
                static constexpr const char* kOpen[] = {"", "<i>", "<b>", "<b><i>"};
                static constexpr const char* kClose[] = {"", "</i>", "</b>", "</i></b>"};
                out += kOpen[width] + inlineHtml(text.substr(at + width, close - at - width), links) +
                       kClose[width];
                at = close + width;
                continue;
            }
        }
        out += text::HtmlSubset::escaped(text.substr(at, 1));
        ++at;
    }
    return out;
}

std::size_t leadingSpaces(std::string_view line)
{
    std::size_t count = 0;
    while (count < line.size() && (line[count] == ' ' || line[count] == '\t')) {
        ++count;
    }
    return count;
}

// "- item", "* item", "+ item", "1. item", "1) item": whether it is an ordered one, and its text.
std::optional<std::pair<bool, std::string_view>> listItem(std::string_view line)
{
    line.remove_prefix(leadingSpaces(line));
    if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ') {
        return std::pair{false, line.substr(2)};
    }
    std::size_t digits = 0;
    while (digits < line.size() && digits < 9 && line[digits] >= '0' && line[digits] <= '9') {
        ++digits;
    }
    if (digits > 0 && digits + 1 < line.size() && (line[digits] == '.' || line[digits] == ')') &&
        line[digits + 1] == ' ') {
        return std::pair{true, line.substr(digits + 2)};
    }
    return std::nullopt;
}

} // namespace

std::string MarkdownSubset::toHtml(std::string_view markdown)
{
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from <= markdown.size();) {
        std::size_t end = markdown.find('\n', from);
        if (end == std::string_view::npos) {
            end = markdown.size();
        }
        std::string_view line = markdown.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        from = end + 1;
    }
    std::string out;
    // The block open now: none, a paragraph, or a list (ordered or not).
    enum class Open { none, paragraph, bullets, numbers } open = Open::none;
    const auto close = [&] {
        if (open == Open::paragraph) {
            out += "</p>";
        } else if (open == Open::bullets) {
            out += "</ul>";
        } else if (open == Open::numbers) {
            out += "</ol>";
        }
        open = Open::none;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string_view unindented = line.substr(leadingSpaces(line));
        if (unindented.empty()) {
            close();
            continue;
        }
        if (unindented.starts_with("```")) {
            close();
            std::string code;
            for (++i; i < lines.size() && !lines[i].substr(leadingSpaces(lines[i])).starts_with("```"); ++i) {
                if (!code.empty()) {
                    code.push_back('\n');
                }
                code.append(lines[i]);
            }
            out += "<pre>" + text::HtmlSubset::escaped(code) + "</pre>";
            continue;
        }
        std::size_t level = 0;
        while (level < unindented.size() && unindented[level] == '#') {
            ++level;
        }
        if (level > 0 && level <= 6 && level < unindented.size() && unindented[level] == ' ') {
            close();
            const char digit = static_cast<char>('0' + std::min<std::size_t>(level, 3));
            out.append("<h").append(1, digit).append(">");
            out.append(inlineHtml(unindented.substr(level + 1), true));
            out.append("</h").append(1, digit).append(">");
            continue;
        }
        if (const auto item = listItem(line)) {
            const Open list = item->first ? Open::numbers : Open::bullets;
            if (open != list) {
                close();
                out += item->first ? "<ol>" : "<ul>";
                open = list;
            }
            out += "<li>" + inlineHtml(item->second, true) + "</li>";
            continue;
        }
        if (open != Open::paragraph) {
            close();
            out += "<p>";
            open = Open::paragraph;
        } else {
            out += '\n';
        }
        out += inlineHtml(unindented, true);
    }
    close();
    return out;
}

} // namespace wf
