/*
 * Cuts UTF-8 into grapheme clusters and either collects or counts them. ASCII text takes a short
 * path that needs no ICU; other text is first made valid and then walked by a break iterator,
 * created on first need and kept in the object. Both paths report byte ranges to a callback, so
 * split and count agree on the boundaries. Calls on one segmenter share that iterator and must not
 * overlap.
 */
#include "text/GraphemeSegmenter.h"

#include "text/Utf.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <utility>

namespace wf::text {

// Pairs the ICU iterator with a flag saying whether it can be used; when it cannot, forEach cuts
// by scalar instead.
struct GraphemeSegmenter::Iterator {
    std::unique_ptr<icu::BreakIterator> breaker;
    bool valid = false;

    Iterator()
    {
        UErrorCode status = U_ZERO_ERROR;
        breaker.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        valid = U_SUCCESS(status) && breaker;
    }

    // Calls emit(begin, end) with the byte range of each character of valid UTF-8.
    template <typename Emit> void forEach(std::string_view utf8, Emit&& emit)
    {
        UErrorCode status = U_ZERO_ERROR;
        UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status);
        // This check comes before breaker is touched, as it may be null when creation failed.
        if (!valid || U_FAILURE(status)) {
            utext_close(text);
            // Without ICU data every scalar stands alone; better than losing text.
            fallback(utf8, emit);
            return;
        }
        breaker->setText(text, status);
        if (U_FAILURE(status)) {
            utext_close(text);
            fallback(utf8, emit);
            return;
        }
        // Over a UTF-8 UText the boundaries are byte offsets, so they index the caller's view
        // directly. Each end becomes the next begin, which leaves no gaps.
        std::int32_t begin = breaker->first();
        for (std::int32_t end = breaker->next(); end != icu::BreakIterator::DONE; end = breaker->next()) {
            emit(static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
            begin = end;
        }
        // The iterator's shallow clone now dangles, but every use sets a new text first.
        utext_close(text);
    }

    template <typename Emit> static void fallback(std::string_view utf8, Emit& emit)
    {
        std::size_t begin = 0;
        while (begin < utf8.size()) {
            std::size_t end = begin + 1;
            // Bytes of the form 10xxxxxx continue a scalar, so the bytes C3 A9 come out as one
            // range of two.
            while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
                ++end;
            }
            emit(begin, end);
            begin = end;
        }
    }
};

namespace {

// In ASCII only CR LF forms a character of more than one byte.
template <typename Emit> void forEachAscii(std::string_view ascii, Emit&& emit)
{
    std::size_t i = 0;
    while (i < ascii.size()) {
        // "a\r\nb" gives the ranges 0-1, 1-3 and 3-4. A lone CR stands by itself.
        const std::size_t length = (ascii[i] == '\r' && i + 1 < ascii.size() && ascii[i + 1] == '\n') ? 2 : 1;
        emit(i, i + length);
        i += length;
    }
}

} // namespace

GraphemeSegmenter::GraphemeSegmenter() = default;
GraphemeSegmenter::~GraphemeSegmenter() = default;
// m_iterator starts out null here, and iterator() fills it on first need.
GraphemeSegmenter::GraphemeSegmenter(const GraphemeSegmenter&)
{
}
GraphemeSegmenter& GraphemeSegmenter::operator=(const GraphemeSegmenter&)
{
    // The target keeps its own iterator, since no text carries over from one call to the next.
    return *this;
}
GraphemeSegmenter::GraphemeSegmenter(GraphemeSegmenter&&) noexcept = default;
GraphemeSegmenter& GraphemeSegmenter::operator=(GraphemeSegmenter&&) noexcept = default;

GraphemeSegmenter::Iterator& GraphemeSegmenter::iterator()
{
    if (!m_iterator) {
        m_iterator = std::make_unique<Iterator>();
    }
    return *m_iterator;
}

void GraphemeSegmenter::split(std::string_view utf8, std::vector<std::string>& out)
{
    if (isAscii(utf8)) {
        forEachAscii(utf8, [&](std::size_t begin, std::size_t end) {
            out.emplace_back(utf8.substr(begin, end - begin));
        });
        return;
    }
    // The ranges index this repaired copy, not the input, and the copy must live until the walk
    // ends.
    const std::string valid = toValidUtf8(utf8);
    const std::string_view view = valid;
    iterator().forEach(
        view, [&](std::size_t begin, std::size_t end) { out.emplace_back(view.substr(begin, end - begin)); });
}

std::vector<std::string> GraphemeSegmenter::split(std::string_view utf8)
{
    std::vector<std::string> out;
    split(utf8, out);
    return out;
}

std::int64_t GraphemeSegmenter::count(std::string_view utf8)
{
    std::int64_t count = 0;
    auto tally = [&](std::size_t, std::size_t) { ++count; };
    if (isAscii(utf8)) {
        forEachAscii(utf8, tally);
        return count;
    }
    // The temporary string lasts to the end of this statement, which covers the whole walk.
    iterator().forEach(toValidUtf8(utf8), tally);
    return count;
}

} // namespace wf::text
