#pragma once

#include "engine/TemplatePiece.h"
#include "model/Snippet.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wf {

// Fills in the placeholders of a snippet's formatted form, as Template does for its plain text.
class HtmlTemplate {
public:
    HtmlTemplate() = delete;

    // The formatted form with each placeholder's value put in as text, {cursor} taken out (the
    // caret's steps come from the plain text), and {clipboard} put in as the clipboard's own HTML
    // where it holds some, sanitized, else as its text. A single paragraph comes without its
    // paragraph, as text that joins the line it is pasted into.
    static std::string render(std::string_view html, const std::optional<std::string>& clipboardText,
                              const std::optional<std::string>& clipboardHtml,
                              std::chrono::system_clock::time_point now);

    // Whether these pieces are the snippet's content as it stands, so its formatted form says the
    // same; a form filled in or another snippet put in makes the pieces differ, and the plain text
    // goes in.
    static bool carries(const Snippet& snippet, std::span<const TemplatePiece> pieces);
};

} // namespace wf
