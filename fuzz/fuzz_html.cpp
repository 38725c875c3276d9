// The HTML subset over arbitrary bytes, and formatted rendering over arbitrary clipboard HTML: never a
// crash or a hang, and what comes out is the subset, valid UTF-8, that sanitizing leaves as it is.
#include "engine/HtmlTemplate.h"
#include "text/HtmlSubset.h"
#include "text/Utf.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>

namespace {

// Every "<" opens one of the subset's tags, with a link's href as its only attribute.
bool onlySubsetTags(std::string_view html)
{
    static constexpr std::array<std::string_view, 16> kNames{
        "b", "strong", "i", "em", "u", "a", "ul", "ol", "li", "h1", "h2", "h3", "code", "pre", "p", "br"};
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        std::size_t name = at + 1;
        if (name < html.size() && html[name] == '/') {
            ++name;
        }
        bool known = false;
        for (std::string_view tag : kNames) {
            const std::string_view rest = html.substr(name);
            if (rest.starts_with(tag) && (rest.substr(tag.size()).starts_with(">") ||
                                          (tag == "a" && rest.substr(tag.size()).starts_with(" href=\"")))) {
                known = true;
            }
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

void check(const std::string& html)
{
    if (!wf::text::isValidUtf8(html) || !onlySubsetTags(html) ||
        wf::text::HtmlSubset::sanitized(html) != html) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string stored = input.ConsumeRandomLengthString(4096);
    const std::string clipboard = input.ConsumeRemainingBytesAsString();
    check(wf::text::HtmlSubset::sanitized(stored));
    check(wf::HtmlTemplate::render(stored, clipboard, clipboard, std::chrono::system_clock::time_point{}));
    // The plain text of any input reads without failing.
    if (!wf::text::isValidUtf8(wf::text::HtmlSubset::plainText(wf::text::HtmlSubset::sanitized(clipboard)))) {
        __builtin_trap();
    }
    return 0;
}
