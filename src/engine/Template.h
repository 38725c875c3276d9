#pragma once

#include "engine/RenderedSnippet.h"
#include "engine/TemplatePiece.h"
#include "text/CaseMapping.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wf {

// Fills in a snippet's placeholders and finds where the cursor ends up. Typed in a raised
// spelling, the text follows it: all of it but the clipboard's text, which is the user's own.
class Template {
public:
    Template() = delete;

    static RenderedSnippet render(std::string_view content, const std::optional<std::string>& clipboard,
                                  std::chrono::system_clock::time_point now,
                                  text::CaseMapping::Form form = text::CaseMapping::Form::asStored,
                                  const text::CaseMapping& caseMapping = text::CaseMapping::ofProgram());
    // The same over pieces; verbatim ones are never read for placeholders.
    static RenderedSnippet render(std::span<const TemplatePiece> pieces,
                                  const std::optional<std::string>& clipboard,
                                  std::chrono::system_clock::time_point now,
                                  text::CaseMapping::Form form = text::CaseMapping::Form::asStored,
                                  const text::CaseMapping& caseMapping = text::CaseMapping::ofProgram());

    // One content that renders as the pieces do, for a renderer that takes a content only.
    static std::string joined(std::span<const TemplatePiece> pieces);

    static constexpr std::string_view kClipboardPlaceholder = "{clipboard}";
    // Writes a "{" that starts no placeholder.
    static constexpr std::string_view kBracePlaceholder = "{brace}";
    static constexpr std::string_view help = "{date}  {time}  {year}  {clipboard}  {cursor}";

    // Whether rendering the content reads the clipboard.
    static bool placesClipboard(std::string_view content)
    {
        return content.find(kClipboardPlaceholder) != content.npos;
    }
};

} // namespace wf
