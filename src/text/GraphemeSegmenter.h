#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wf::text {

// Splits UTF-8 text into user-perceived characters. Keeps one ICU break iterator for reuse, made
// on first need, so a caller that splits often (the match buffer) pays for it once. Invalid UTF-8
// is read as U+FFFD per bad sequence.
class GraphemeSegmenter {
public:
    GraphemeSegmenter();
    ~GraphemeSegmenter();
    // A copy gets an iterator of its own when it needs one.
    GraphemeSegmenter(const GraphemeSegmenter&);
    GraphemeSegmenter& operator=(const GraphemeSegmenter&);
    GraphemeSegmenter(GraphemeSegmenter&&) noexcept;
    GraphemeSegmenter& operator=(GraphemeSegmenter&&) noexcept;

    // Appends the characters of utf8 to out.
    void split(std::string_view utf8, std::vector<std::string>& out);
    std::vector<std::string> split(std::string_view utf8);
    std::int64_t count(std::string_view utf8);

private:
    struct Iterator;
    Iterator& iterator();

    std::unique_ptr<Iterator> m_iterator;
};

} // namespace wf::text
