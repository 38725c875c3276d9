// Template rendering over arbitrary content and clipboard bytes: it must never crash or hang,
// and its result must stay well-formed.
#include "engine/Template.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The order of these reads is the input format: moving one gives every saved input another
    // meaning.
    FuzzedDataProvider input(data, size);
    // Any moment from year -9999 to 9999.
    const auto seconds = input.ConsumeIntegralInRange<std::int64_t>(-377705116800LL, 253402300799LL);
    const bool hasClipboard = input.ConsumeBool();
    const std::string content = input.ConsumeRandomLengthString(4096);
    // Read last, as it takes all the bytes the content left. No clipboard and an empty clipboard
    // stay two separate cases.
    const std::optional<std::string> clipboard =
        hasClipboard ? std::optional<std::string>(input.ConsumeRemainingBytesAsString()) : std::nullopt;
    const std::chrono::system_clock::time_point now{std::chrono::seconds(seconds)};

    const wf::RenderedSnippet rendered = wf::Template::render(content, clipboard, now);

    // The cursor offset counts graphemes, not bytes, and both ends are allowed: for "abc" it may
    // be 0 to 3.
    if (!wf::text::isValidUtf8(rendered.text) || rendered.cursorOffsetFromEnd < 0 ||
        rendered.cursorOffsetFromEnd > wf::text::graphemeCount(rendered.text)) {
        __builtin_trap();
    }
    // With no brace there can be no placeholder, so the text may differ only by UTF-8 repair and
    // the cursor stays at the end.
    if (content.find('{') == std::string::npos &&
        (rendered.text != wf::text::toValidUtf8(content) || rendered.cursorOffsetFromEnd != 0)) {
        __builtin_trap();
    }
    return 0;
}
