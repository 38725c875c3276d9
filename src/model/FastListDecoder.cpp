/*
 * Decodes a JSON array of snippets in one pass and gives up on the whole list at the first thing
 * it does not handle. Each element's members are first gathered by number, then checked and copied
 * into the snippet, so their order in the file does not matter. Some members of the wrong type are
 * passed over or read as a default, while others make the answer empty; that difference decides
 * whether the full decoder gets to run.
 */
#include "model/FastListDecoder.h"

#include "model/SnippetCodec.h"
#include "model/SnippetMember.h"
#include "text/HtmlSubset.h"

#include <array>
#include <cstdint>
#include <limits>
#include <simdjson.h>
#include <string>

namespace wf {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// A text member's value, or nothing when it holds what only the full decoder may judge: an
// escape that made a lone surrogate, which the parser lets through.
std::optional<std::string> text(element value)
{
    // The view points into the parser's storage, so the value is copied to outlive it.
    std::string_view view;
    if (value.get_string().get(view) != simdjson::SUCCESS ||
        !simdjson::validate_utf8(view.data(), view.size())) {
        return std::nullopt;
    }
    return std::string(view);
}

// False when the uses by device are not plainly whole numbers from 0 up.
bool readDeviceCounts(element value, Snippet& snippet)
{
    simdjson::dom::object object;
    // Too many devices is a refusal, not a cut: the full decoder has the say.
    if (value.get_object().get(object) != simdjson::SUCCESS || object.size() > SnippetCodec::kMaxDevices) {
        return false;
    }
    SnippetCodec::DeviceCounts counts;
    counts.reserve(object.size());
    for (const auto field : object) {
        std::int64_t count = 0;
        if (field.value.type() == element_type::INT64) {
            count = field.value.get_int64().value_unsafe();
        } else if (field.value.type() == element_type::UINT64 &&
                   field.value.get_uint64().value_unsafe() <=
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            count = static_cast<std::int64_t>(field.value.get_uint64().value_unsafe());
        } else {
            // Fractions, texts and nulls end here, and so do whole numbers above the signed 64-bit
            // maximum. The plain use count is more lenient and turns such a large number into 0.
            return false;
        }
        if (count < 0) {
            return false;
        }
        counts.emplace_back(std::string(field.key), count);
    }
    snippet.useCounts = SnippetCodec::tidiedDeviceCounts(std::move(counts));
    return true;
}

// False when the element is not plainly a snippet object.
bool readSnippet(element value, Snippet& snippet)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS) {
        return false;
    }
    // Places stay empty for members the object lacks. A name that occurs twice overwrites its
    // place, so the last one counts.
    std::array<std::optional<element>, kMemberCount> members;
    for (const auto field : object) {
        const element_type type = field.value.type();
        // Nesting has a depth limit with a message of its own.
        if (type == element_type::OBJECT && field.key == "useCounts") {
            // Handled before the nesting check below, since this is the one member allowed to be
            // an object.
            if (!readDeviceCounts(field.value, snippet)) {
                return false;
            }
            continue;
        }
        if (type == element_type::ARRAY || type == element_type::OBJECT) {
            return false;
        }
        // Plain values under unknown names are passed over without a refusal.
        if (const auto member = snippetMemberNamed(field.key)) {
            members[*member] = field.value;
        }
    }
    if (!members[kAbbreviation] || !members[kContent]) {
        return false;
    }
    // A value that is not a string fails here too, so both required members are present and of the
    // right type from here on.
    auto abbreviation = text(*members[kAbbreviation]);
    auto content = text(*members[kContent]);
    if (!abbreviation || !content) {
        return false;
    }
    snippet.abbreviation = std::move(*abbreviation);
    snippet.content = std::move(*content);
    // An id that is missing, not a string or not parseable is no refusal: the snippet keeps the id
    // it was constructed with.
    if (const auto& id = members[kId]; id && id->is_string()) {
        if (const auto parsed = Uuid::parse(id->get_string().value_unsafe())) {
            snippet.id = *parsed;
        }
    }
    // A label of another type leaves the default in place, but a string with bad UTF-8 sends the
    // whole list to the full decoder.
    if (const auto& label = members[kLabel]; label && label->is_string()) {
        auto read = text(*label);
        if (!read) {
            return false;
        }
        snippet.label = std::move(*read);
    }
    if (const auto& enabled = members[kEnabled]; enabled && enabled->is_bool()) {
        snippet.enabled = enabled->get_bool().value_unsafe();
    }
    if (const auto& html = members[kHtml]; html && html->is_string()) {
        auto read = text(*html);
        if (!read) {
            return false;
        }
        // Whatever wrote the file, only the subset is kept.
        snippet.html = text::HtmlSubset::sanitized(*read);
    }
    if (const auto& matchCase = members[kMatchCase]; matchCase && matchCase->is_bool()) {
        snippet.matchCase = matchCase->get_bool().value_unsafe();
    }
    // Whole numbers are taken as they are, negative ones included, if they fit 64 signed bits;
    // 9223372036854775808 is one too many and reads as 0. A fraction such as 2.5 refuses the list.
    if (const auto& useCount = members[kUseCount]) {
        switch (useCount->type()) {
        case element_type::INT64:
            snippet.useCount = useCount->get_int64().value_unsafe();
            break;
        case element_type::UINT64: {
            const std::uint64_t count = useCount->get_uint64().value_unsafe();
            snippet.useCount = count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                   ? static_cast<std::int64_t>(count)
                                   : 0;
            break;
        }
        case element_type::DOUBLE:
            return false;
        default:
            // Strings, booleans and null; lists and objects were refused above.
            snippet.useCount = 0;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<Snippet>> FastListDecoder::decode(std::string_view json, std::size_t readableBytes)
{
    static_assert(SnippetCodec::kReadPadding >= simdjson::SIMDJSON_PADDING);
    // The list and its elements refer to this parser's memory, so it has to live until the last
    // snippet is filled.
    simdjson::dom::parser parser;
    simdjson::padded_string copy;
    simdjson::dom::array list;
    // The parser reads past the end of the text in whole blocks. With a padding of 64, a text of
    // 1000 bytes is parsed in place only if 1064 bytes are readable; otherwise it is copied into a
    // padded buffer.
    const auto parsed = readableBytes >= json.size() + simdjson::SIMDJSON_PADDING
                            ? parser.parse(json.data(), json.size(), false)
                            : parser.parse(copy = simdjson::padded_string(json));
    // A syntax error travels through the chained result, so this one test covers both bad JSON and
    // a top level that is not an array.
    if (parsed.get_array().get(list) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::vector<Snippet> snippets;
    snippets.reserve(list.size());
    for (const element value : list) {
        Snippet& snippet = snippets.emplace_back();
        if (!readSnippet(value, snippet)) {
            // Snippets already decoded are dropped with the vector; a caller never sees part of a
            // list.
            return std::nullopt;
        }
    }
    return snippets;
}

} // namespace wf
