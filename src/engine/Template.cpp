#include "engine/Template.h"

#include "engine/DatePlaceholder.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

namespace wf {

namespace {

// Replaces every non-overlapping occurrence, left to right, without rescanning what it put in.
// The replacement is made only when the placeholder occurs.
template <typename Make>
std::string replaceAll(std::string_view text, std::string_view placeholder, Make&& make)
{
    std::size_t found = text.find(placeholder);
    if (found == std::string_view::npos) {
        return std::string(text);
    }
    const auto& replacement = make();
    std::string out;
    std::size_t from = 0;
    while (found != std::string_view::npos) {
        out.append(text.substr(from, found - from));
        out.append(replacement);
        from = found + placeholder.size();
        found = text.find(placeholder, from);
    }
    out.append(text.substr(from));
    return out;
}

// The moments first, in one pass: what they put in holds no braces, so nothing is rescanned.
std::string fillMoments(std::string_view text, std::chrono::system_clock::time_point now)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        if (const auto placeholder = DatePlaceholder::readAt(text, at)) {
            out.append(text.substr(from, at - from));
            out.append(placeholder->render(now));
            from = at + placeholder->length();
            at = from - 1;
        }
    }
    out.append(text.substr(from));
    return out;
}

} // namespace

RenderedSnippet Template::render(std::string_view content, const std::optional<std::string>& clipboard,
                                 std::chrono::system_clock::time_point now)
{
    constexpr std::string_view kCursor = "{cursor}";
    std::string s = fillMoments(text::toValidUtf8(content), now);

    std::string before = s;
    std::string after;
    if (const auto cursor = s.find(kCursor); cursor != std::string::npos) {
        before = s.substr(0, cursor);
        after = replaceAll(std::string_view(s).substr(cursor + kCursor.size()), kCursor,
                           [] { return std::string(); });
    }

    const std::string pasted = clipboard ? text::toValidUtf8(*clipboard) : std::string();
    const auto clip = [&pasted]() -> const std::string& { return pasted; };
    before = replaceAll(before, kClipboardPlaceholder, clip);
    after = replaceAll(after, kClipboardPlaceholder, clip);

    RenderedSnippet rendered;
    rendered.cursorOffsetFromEnd = text::graphemeCount(after);
    rendered.text = std::move(before) + after;
    return rendered;
}

} // namespace wf
