// The match engine over arbitrary snippet lists and keystroke texts: no crash or hang, the buffer
// stays within its bound and reads as its own characters, and the index answers exactly as the
// plain rule does.
#include "engine/AbbreviationIndex.h"
#include "engine/MatchEngine.h"
#include "text/Graphemes.h"
#include "text/Utf.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds) {
        __builtin_trap();
    }
}

// One backspace removes exactly the last character of the buffer read as a whole.
void checkLastCharacter(const wf::MatchEngine& engine)
{
    const std::string buffer = engine.buffer();
    const auto characters = wf::text::graphemes(buffer);
    wf::MatchEngine erased = engine;
    erased.backspace();
    const std::string rest = erased.buffer();
    if (characters.empty()) {
        check(rest.empty());
        return;
    }
    check(rest.size() + characters.back().size() == buffer.size() && buffer.starts_with(rest));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<wf::Snippet> list(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (auto& snippet : list) {
        snippet.abbreviation = input.ConsumeRandomLengthString(24);
        snippet.enabled = input.ConsumeProbability<float>() < 0.8F;
    }
    const wf::AbbreviationIndex index(list);
    wf::MatchEngine engine;
    const auto maxLength = input.ConsumeIntegralInRange<std::int64_t>(-1, 100);
    engine.setMaxLength(maxLength);

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
            engine.backspace();
            break;
        case 1:
            engine.reset();
            break;
        case 2:
            engine.setBuffer(input.ConsumeRandomLengthString(64));
            break;
        default:
            engine.append(input.ConsumeRandomLengthString(16));
            check(wf::text::graphemeCount(engine.buffer()) <= std::max<std::int64_t>(maxLength, 0));
            break;
        }
        check(wf::text::isValidUtf8(engine.buffer()));
        checkLastCharacter(engine);
        const auto plain = engine.match(list);
        const auto indexed = engine.match(index);
        check(plain.has_value() == indexed.has_value());
        check(!plain || plain->id == indexed->id);
    }
    return 0;
}
