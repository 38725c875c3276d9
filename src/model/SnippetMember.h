#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace wf {

// The members a snippet is read from in the file, in the order they are read; others are ignored.
enum SnippetMember : std::size_t {
    kId,
    kAbbreviation,
    kLabel,
    kContent,
    kEnabled,
    kUseCount,
    kHtml,
    kMatchCase,
    kUseCounts,
    kMemberCount
};

inline constexpr std::array<std::string_view, kMemberCount> kSnippetMemberNames{
    "id", "abbreviation", "label", "content", "enabled", "useCount", "html", "matchCase", "useCounts"};

inline std::optional<SnippetMember> snippetMemberNamed(std::string_view name)
{
    for (std::size_t i = 0; i < kMemberCount; ++i) {
        if (kSnippetMemberNames[i] == name) {
            return static_cast<SnippetMember>(i);
        }
    }
    return std::nullopt;
}

} // namespace wf
