/*
 * Compares, normalizes and cuts text by whole characters. ASCII input skips ICU where it can,
 * since it is already in NFC and only CR LF joins two bytes into one character. Other text goes
 * through GraphemeSegmenter for the boundaries and normalized for equality, so precomposed and
 * combining forms match.
 */
#include "text/Graphemes.h"

#include "text/GraphemeSegmenter.h"
#include "text/Utf.h"

#include <algorithm>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

namespace wf::text {

namespace {

// ASCII cut at `at` would split a CR LF pair into two characters.
bool splitsCrLf(std::string_view text, std::size_t at)
{
    return at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n';
}

bool charactersEqual(const std::string& a, const std::string& b)
{
    // Equal bytes settle the common case without normalizing either side.
    return a == b || normalized(a) == normalized(b);
}

} // namespace

std::vector<std::string> graphemes(std::string_view utf8)
{
    return GraphemeSegmenter().split(utf8);
}

std::int64_t graphemeCount(std::string_view utf8)
{
    return GraphemeSegmenter().count(utf8);
}

std::string normalized(std::string_view utf8)
{
    if (isAscii(utf8)) {
        return std::string(utf8);
    }
    std::string valid = toValidUtf8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        // If ICU fails, the caller gets the repaired text without composition.
        return valid;
    }
    const icu::StringPiece piece(valid.data(), static_cast<std::int32_t>(valid.size()));
    if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
        return valid;
    }
    // A failed check must not carry over, as normalizeUTF8 does nothing when given a failed
    // status.
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(valid.size()));
    nfc->normalizeUTF8(0, piece, sink, nullptr, status);
    return U_SUCCESS(status) ? out : valid;
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    return a == b || normalized(a) == normalized(b);
}

bool hasPrefix(std::string_view text, std::string_view prefix)
{
    if (isAscii(text) && isAscii(prefix)) {
        // "a\r" is no prefix of "a\r\n", because the cut would fall inside the last character.
        return text.starts_with(prefix) && !splitsCrLf(text, prefix.size());
    }
    GraphemeSegmenter segmenter;
    const auto head = segmenter.split(prefix);
    const auto all = segmenter.split(text);
    // The size test comes first, since std::equal reads as many elements of all as head has. A
    // bare e does not match an e with a combining accent, which is one character.
    return head.size() <= all.size() && std::equal(head.begin(), head.end(), all.begin(), charactersEqual);
}

bool hasSuffix(std::string_view text, std::string_view suffix)
{
    if (isAscii(text) && isAscii(suffix)) {
        // ends_with has already shown that the suffix is no longer than the text, so the
        // subtraction cannot wrap.
        return text.ends_with(suffix) && !splitsCrLf(text, text.size() - suffix.size());
    }
    GraphemeSegmenter segmenter;
    const auto tail = segmenter.split(suffix);
    const auto all = segmenter.split(text);
    return tail.size() <= all.size() && std::equal(tail.rbegin(), tail.rend(), all.rbegin(), charactersEqual);
}

std::string prefixCharacters(std::string_view utf8, std::int64_t count)
{
    std::string out;
    // A negative count would turn into a huge size in the cast below.
    if (count <= 0) {
        return out;
    }
    const auto all = GraphemeSegmenter().split(utf8);
    const auto take = std::min<std::size_t>(all.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < take; ++i) {
        out += all[i];
    }
    return out;
}

} // namespace wf::text
