#include "text/SearchFold.h"

#include "text/Utf.h"

#include <cstdint>
#include <cstring>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

namespace wf::text {

namespace {

bool isAsciiByte(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// Branch-free, so the compiler turns the loop over a run into vector code.
char asciiLower(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return static_cast<char>(byte + (static_cast<unsigned char>(byte - 'A') < 26 ? 32 : 0));
}

// Where the run of ASCII bytes from `from` ends, eight bytes at a time.
std::size_t asciiRunEnd(std::string_view text, std::size_t from)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (from + sizeof(std::uint64_t) <= text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + from, sizeof word);
        if ((word & kHighBits) != 0) {
            break;
        }
        from += sizeof word;
    }
    while (from < text.size() && isAsciiByte(text[from])) {
        ++from;
    }
    return from;
}

} // namespace

std::string searchFolded(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto appendLowered = [&out](std::string_view ascii) {
        const std::size_t at = out.size();
        out.append(ascii);
        char* const lowered = out.data();
        for (std::size_t k = at; k < out.size(); ++k) {
            lowered[k] = asciiLower(lowered[k]);
        }
    };
    const icu::Normalizer2* fold = nullptr;
    // Nothing before an ASCII character combines with it, so the text folds piece by piece: ASCII
    // runs by hand, and through ICU only each run of other characters with the one before it.
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t other = asciiRunEnd(utf8, i);
        if (other == utf8.size()) {
            appendLowered(utf8.substr(i));
            break;
        }
        const std::size_t pieceStart = other > i ? other - 1 : i;
        appendLowered(utf8.substr(i, pieceStart - i));
        std::size_t end = other;
        while (end < utf8.size() && !isAsciiByte(utf8[end])) {
            ++end;
        }
        const std::string valid = toValidUtf8(utf8.substr(pieceStart, end - pieceStart));
        UErrorCode status = U_ZERO_ERROR;
        if (fold == nullptr) {
            fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
        }
        if (U_SUCCESS(status)) {
            icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(valid.size()));
            fold->normalizeUTF8(0, icu::StringPiece(valid.data(), static_cast<std::int32_t>(valid.size())),
                                sink, nullptr, status);
        }
        if (U_FAILURE(status)) {
            out += valid;
        }
        i = end;
    }
    return out;
}

} // namespace wf::text
