/*
 * Walks the text line by line and looks for one marker at a time, in order, until all three were
 * met.
 */
#include "model/MergeConflictMarkers.h"

#include <array>

namespace wf {

bool MergeConflictMarkers::present(std::string_view text)
{
    constexpr std::array<std::string_view, 3> kMarkers{"<<<<<<< ", "=======", ">>>>>>> "};
    std::size_t next = 0;
    std::size_t lineStart = 0;
    while (lineStart < text.size() && next < kMarkers.size()) {
        const std::size_t lineEnd = text.find('\n', lineStart);
        const std::string_view line = text.substr(
            lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
        // Other lines may lie between markers. A "=======" underline before any "<<<<<<< " is not
        // counted, as the first marker is still awaited.
        if (line.starts_with(kMarkers[next])) {
            ++next;
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        lineStart = lineEnd + 1;
    }
    return next == kMarkers.size();
}

} // namespace wf
