/*
 * Turns template pieces into the final text and the cursor's distance from its end. Rendering goes
 * in passes whose order matters: dates and braces first, then the first cursor mark splits the
 * text, then the clipboard goes in, and last the raised spelling is applied. What one pass puts in
 * is kept apart as a verbatim piece or a stretch of its own, so a later pass does not read it as a
 * placeholder. joined() goes the other way and writes pieces as one content, escaping braces that
 * could start a placeholder.
 */
#include "engine/Template.h"

#include "engine/DatePlaceholder.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

#include <vector>

namespace wf {

namespace {

constexpr std::string_view kCursor = "{cursor}";

// Replaces every non-overlapping occurrence, left to right, without rescanning what it put in.
std::string replaceAll(std::string_view text, std::string_view placeholder, std::string_view replacement)
{
    std::size_t found = text.find(placeholder);
    if (found == std::string_view::npos) {
        return std::string(text);
    }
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

// A stretch of the rendered text: the clipboard's is never raised.
struct Stretch {
    std::string text;
    bool raised = true;
    // Splits the text in two at the end of render(); the part after the cursor gives the offset.
    bool afterCursor = false;
};

// Template text with its clipboard placeholders filled in, as stretches.
void addFilled(std::vector<Stretch>& out, std::string_view text, const std::string& pasted, bool afterCursor)
{
    // "a{clipboard}b" becomes "a", the pasted text and "b". A placeholder at either end leaves an
    // empty stretch, which adds nothing to the text.
    std::size_t from = 0;
    for (std::size_t found = text.find(Template::kClipboardPlaceholder); found != std::string_view::npos;
         found = text.find(Template::kClipboardPlaceholder, from)) {
        out.push_back({std::string(text.substr(from, found - from)), true, afterCursor});
        out.push_back({pasted, false, afterCursor});
        from = found + Template::kClipboardPlaceholder.size();
    }
    out.push_back({std::string(text.substr(from)), true, afterCursor});
}

void raise(std::vector<Stretch>& stretches, text::CaseMapping::Form form,
           const text::CaseMapping& caseMapping)
{
    // Capitals go through all stretches but the clipboard's. Capitalising stops at the first
    // stretch in which a word starts, passing over those without one, so at most one stretch
    // changes.
    for (Stretch& stretch : stretches) {
        if (form == text::CaseMapping::Form::capitals) {
            if (stretch.raised) {
                stretch.text = caseMapping.capitals(stretch.text);
            }
        } else if (text::CaseMapping::firstWordStart(stretch.text) != std::string::npos) {
            // The text's first letter, which may be the clipboard's: then nothing is raised.
            if (stretch.raised) {
                stretch.text = caseMapping.capitalised(stretch.text);
            }
            return;
        }
    }
}

void addTemplateText(std::vector<TemplatePiece>& pieces, std::string_view text)
{
    // Empty text is left out, so a content of just "{brace}" gives a single verbatim piece.
    if (!text.empty()) {
        pieces.push_back({std::string(text), false});
    }
}

// The moments and braces first, each put in verbatim: what they give holds no placeholder.
void fillMoments(std::string_view text, std::chrono::system_clock::time_point now,
                 std::vector<TemplatePiece>& out)
{
    // Everything before this position has been written out; the text between it and the next
    // placeholder goes out as one template piece.
    std::size_t from = 0;
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        std::string filled;
        std::size_t length = 0;
        if (text.substr(at, Template::kBracePlaceholder.size()) == Template::kBracePlaceholder) {
            filled = "{";
            length = Template::kBracePlaceholder.size();
        } else if (const auto placeholder = DatePlaceholder::readAt(text, at)) {
            filled = placeholder->render(now);
            length = placeholder->length();
        } else {
            // Other braces, those of the cursor and clipboard marks among them, stay in the
            // template text for render() to read.
            continue;
        }
        addTemplateText(out, text.substr(from, at - from));
        // Being verbatim keeps the brace from joining its neighbour: "{brace}cursor}" comes out as
        // the text "{cursor}" and sets no cursor.
        out.push_back({std::move(filled), true});
        from = at + length;
        // The loop searches from one past this, so the next search starts right behind the
        // placeholder. In "{brace}{brace}" the first sets from to 7 and this to 6, and the second
        // is found at 7.
        at = from - 1;
    }
    addTemplateText(out, text.substr(from));
}

} // namespace

RenderedSnippet Template::render(std::string_view content, const std::optional<std::string>& clipboard,
                                 std::chrono::system_clock::time_point now, text::CaseMapping::Form form,
                                 const text::CaseMapping& caseMapping)
{
    // Named because the span only points at it; it has to live until the inner call returns.
    const TemplatePiece whole{std::string(content), false};
    return render(std::span(&whole, 1), clipboard, now, form, caseMapping);
}

RenderedSnippet Template::render(std::span<const TemplatePiece> pieces,
                                 const std::optional<std::string>& clipboard,
                                 std::chrono::system_clock::time_point now, text::CaseMapping::Form form,
                                 const text::CaseMapping& caseMapping)
{
    std::vector<TemplatePiece> filled;
    for (const TemplatePiece& piece : pieces) {
        if (piece.verbatim) {
            // Validated here, before anything is searched or split, as the clipboard's text is
            // below.
            filled.push_back({text::toValidUtf8(piece.text), true});
        } else {
            fillMoments(text::toValidUtf8(piece.text), now, filled);
        }
    }

    // The first cursor mark splits the text; later ones go, and only then is the clipboard put in.
    const std::string pasted = clipboard ? text::toValidUtf8(*clipboard) : std::string();
    std::vector<Stretch> stretches;
    bool cursorFound = false;
    for (const TemplatePiece& piece : filled) {
        if (piece.verbatim) {
            // Not searched for marks, but still raised like template text and counted on its side
            // of the cursor.
            stretches.push_back({piece.text, true, cursorFound});
            continue;
        }
        std::string_view text = piece.text;
        if (!cursorFound) {
            const std::size_t cursor = text.find(kCursor);
            if (cursor == std::string_view::npos) {
                addFilled(stretches, text, pasted, false);
                continue;
            }
            // "a{cursor}b{cursor}c" gives "a" before and "bc" after, so the offset is 2.
            cursorFound = true;
            addFilled(stretches, text.substr(0, cursor), pasted, false);
            text = text.substr(cursor + kCursor.size());
        }
        // Later marks are removed before the clipboard goes in, so a "{cursor}" within the pasted
        // text stays.
        addFilled(stretches, replaceAll(text, kCursor, ""), pasted, true);
    }
    // Done before the offset is counted, so the count is of the text as it will be inserted.
    if (form != text::CaseMapping::Form::asStored) {
        raise(stretches, form, caseMapping);
    }
    std::string before;
    std::string after;
    for (const Stretch& stretch : stretches) {
        (stretch.afterCursor ? after : before) += stretch.text;
    }

    RenderedSnippet rendered;
    // Counted in user-perceived characters, not bytes: an accented letter after the cursor counts
    // once.
    rendered.cursorOffsetFromEnd = text::graphemeCount(after);
    rendered.text = std::move(before) + after;
    return rendered;
}

std::string Template::joined(std::span<const TemplatePiece> pieces)
{
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const TemplatePiece& piece = pieces[i];
        // A verbatim "{" must start nothing; so must a "{" of template text left open where
        // verbatim text follows, which could close it.
        const bool verbatimNext = i + 1 < pieces.size() && pieces[i + 1].verbatim;
        // Text before this position is copied as it is. Without a "}", find_last_of gives npos,
        // and adding one wraps to 0, so the whole text is checked. "{date} {x" before verbatim
        // text gives 6 and is written as "{date} {brace}x".
        const std::size_t openFrom =
            piece.verbatim ? 0 : (verbatimNext ? piece.text.find_last_of('}') + 1 : piece.text.size());
        out.append(piece.text, 0, std::min(openFrom, piece.text.size()));
        for (std::size_t at = openFrom; at < piece.text.size(); ++at) {
            if (piece.text[at] == '{') {
                out.append(kBracePlaceholder);
            } else {
                out.push_back(piece.text[at]);
            }
        }
    }
    return out;
}

} // namespace wf
