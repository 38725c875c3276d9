#pragma once

#include "engine/RenderedSnippet.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace wf {

// Fills in a snippet's placeholders and finds where the cursor ends up.
class Template {
public:
    Template() = delete;

    static RenderedSnippet render(std::string_view content, const std::optional<std::string>& clipboard,
                                  std::chrono::system_clock::time_point now);

    static constexpr std::string_view kClipboardPlaceholder = "{clipboard}";
    static constexpr std::string_view help = "{date}  {time}  {year}  {clipboard}  {cursor}";

    // Whether rendering the content reads the clipboard.
    static bool placesClipboard(std::string_view content) { return content.find(kClipboardPlaceholder) != content.npos; }
};

} // namespace wf
