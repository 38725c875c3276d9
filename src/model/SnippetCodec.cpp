/*
 * Writes snippets as JSON straight into one string and reads them back through an event parser.
 * decodeList tries FastListDecoder first and falls back to read(), where SnippetReader gathers the
 * members of one element at a time and snippetOf turns them into a Snippet. The fallback is also
 * where the error messages are worded. When a number overflows, read() parses a second time, on an
 * altered text of the same length, so that positions still fit the original.
 */
#include "model/SnippetCodec.h"

#include "model/FastListDecoder.h"
#include "model/SnippetMember.h"
#include "text/HtmlSubset.h"
#include "text/Utf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace wf {

namespace {

using Json = nlohmann::json;

// Beyond this a double no longer tells neighbouring integers apart.
constexpr double kLargestExactInteger = 9007199254740992.0;
// The id nlohmann::json gives the error for a number too large for a double. read() retries on
// this one alone.
constexpr int kNumberOverflowError = 406;

// What the top level has to be: a list of snippets, or one snippet object.
enum class Shape { list, object };

constexpr std::string_view kMemberIndent = "  ";

// The length of the well-formed UTF-8 sequence that starts at p, or 0.
std::size_t sequenceLength(const unsigned char* p, const unsigned char* end)
{
    std::size_t length = 0;
    // These bounds apply to the second byte only. The first byte narrows them where the full range
    // 80 to BF would let in a forbidden code point.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong forms, so two-byte sequences begin at C2.
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3;
        low = p[0] == 0xE0 ? 0xA0 : low;   // no overlong forms
        high = p[0] == 0xED ? 0x9F : high; // no surrogates
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4;
        low = p[0] == 0xF0 ? 0x90 : low;
        high = p[0] == 0xF4 ? 0x8F : high; // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so p[1] is not read past the end of a cut-off sequence.
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        // Each later byte must have 10 as its top two bits, the mark of a continuation byte.
        if ((p[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// Escapes and checks the UTF-8 in one pass, since saves run where keystrokes wait. False, with
// out as it was, when the text is not UTF-8.
bool appendEscaped(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = out.size();
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    // Start of the bytes not yet written. Plain bytes only move p, and the run between goes out in
    // one piece before an escape or at the end: for a"b that is a, then the escaped quote, then b.
    const auto* copied = begin;
    for (const auto* p = begin; p < end;) {
        const unsigned char c = *p;
        if (c >= 0x80) {
            const std::size_t length = sequenceLength(p, end);
            if (length == 0) {
                // Runs before the fault may already be in out, so they are cut off again and the
                // caller can append a mended text instead.
                out.resize(start);
                return false;
            }
            p += length;
            continue;
        }
        // JSON demands an escape only for the quote, the backslash and bytes below 0x20.
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(p - copied));
        out.push_back('\\');
        switch (c) {
        case '"':
        case '\\':
            out.push_back(static_cast<char>(c));
            break;
        case '\b':
            out.push_back('b');
            break;
        case '\f':
            out.push_back('f');
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\r':
            out.push_back('r');
            break;
        case '\t':
            out.push_back('t');
            break;
        default:
            // Other control characters take the four-digit form, one hex digit per half byte: 0x1F
            // gives 00, then 1, then f.
            out.append("u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
        copied = ++p;
    }
    out.append(reinterpret_cast<const char*>(copied), static_cast<std::size_t>(end - copied));
    return true;
}

void appendText(std::string& out, std::string_view text)
{
    out.push_back('"');
    // Bytes that are not UTF-8 become U+FFFD rather than failing every later save.
    if (!appendEscaped(out, text)) {
        // The failed attempt left nothing behind, so the mended text follows directly after the
        // opening quote.
        appendEscaped(out, text::toValidUtf8(text));
    }
    out.push_back('"');
}

// The name goes in without escaping, so callers have to pass names that need none.
void appendMember(std::string& out, std::string_view indent, std::string_view name)
{
    out.append(indent);
    out.append(kMemberIndent);
    out.push_back('"');
    out.append(name);
    out.append("\": ");
}

// The members sorted by name, one per line.
void appendObject(std::string& out, const Snippet& snippet, std::string_view indent)
{
    out.append("{\n");
    appendMember(out, indent, "abbreviation");
    appendText(out, snippet.abbreviation);
    out.append(",\n");
    appendMember(out, indent, "content");
    appendText(out, snippet.content);
    out.append(",\n");
    appendMember(out, indent, "enabled");
    out.append(snippet.enabled ? "true" : "false");
    out.append(",\n");
    // The optional members are written only when set, so a plain snippet's text stays as it was.
    if (!snippet.html.empty()) {
        appendMember(out, indent, "html");
        appendText(out, snippet.html);
        out.append(",\n");
    }
    appendMember(out, indent, "id");
    out.push_back('"');
    out.append(snippet.id.toString());
    out.append("\",\n");
    appendMember(out, indent, "label");
    appendText(out, snippet.label);
    out.append(",\n");
    if (snippet.matchCase) {
        appendMember(out, indent, "matchCase");
        out.append("true,\n");
    }
    appendMember(out, indent, "useCount");
    out.append(std::to_string(snippet.useCount));
    // When present this is the last member, so the comma before it is written here. Written after
    // useCount regardless, it would leave a trailing comma, which JSON forbids.
    if (!snippet.useCounts.empty()) {
        out.append(",\n");
        appendMember(out, indent, "useCounts");
        out.push_back('{');
        for (const auto& [device, count] : snippet.useCounts) {
            // The last character is a brace only before the first entry, since each entry ends in
            // a digit.
            out.append(out.back() == '{' ? "" : ", ");
            appendText(out, device);
            out.append(": ").append(std::to_string(count));
        }
        out.push_back('}');
    }
    out.push_back('\n');
    out.append(indent);
    out.push_back('}');
}

// Used only to reserve memory, so a low guess costs a reallocation and nothing else. Escapes and
// device counts are not included.
std::size_t encodedSizeGuess(const Snippet& snippet)
{
    constexpr std::size_t kFixedPart = 160;
    return kFixedPart + snippet.abbreviation.size() + snippet.label.size() + snippet.content.size() +
           snippet.html.size();
}

// What is not a whole number in range reads as 0 instead of failing the element: 1e3 gives 1000,
// while 2.5 and the text "7" give 0. Negative whole numbers are kept.
std::int64_t useCountOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto count = value.get<std::uint64_t>();
        // The parser reports non-negative integers as unsigned, so a value above the signed
        // maximum has to be caught before the cast.
        return count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(count)
                   : 0;
    }
    case Json::value_t::number_float: {
        // An integer written with a point or an exponent (3.0, 1e3) still holds an integer.
        const double count = value.get<double>();
        // The bound also keeps the cast defined, since converting a double outside the range of
        // int64_t is undefined behaviour.
        if (std::isfinite(count) && std::trunc(count) == count && std::fabs(count) <= kLargestExactInteger) {
            return static_cast<std::int64_t>(count);
        }
        return 0;
    }
    default:
        return 0;
    }
}

using Member = SnippetMember;
// The value of each member as given; a list or object stands in as an empty one.
using Members = std::array<std::optional<Json>, kMemberCount>;

// Returns the problem, or nothing once field is filled. The text is moved out of members, so a
// member can be taken only once.
std::optional<std::string> requiredText(Members& members, Member member, std::string& field)
{
    // Absent and null differ here: a member given as null is present, and is reported as not a
    // text.
    auto& value = members[member];
    if (!value) {
        return SnippetCodec::quoted(kSnippetMemberNames[member]) + " is missing";
    }
    if (!value->is_string()) {
        return SnippetCodec::quoted(kSnippetMemberNames[member]) + " is not a text (it is " +
               SnippetCodec::kindOf(*value) + ")";
    }
    field = std::move(value->get_ref<std::string&>());
    return std::nullopt;
}

// The problem names the first required member that is missing or not a text.
std::variant<Snippet, std::string> snippetOf(Members& members, SnippetCodec::DeviceCounts& deviceCounts)
{
    Snippet snippet;
    // An id that is missing, not a text or not parseable is no error: the snippet keeps the random
    // one it was made with.
    if (const auto& id = members[kId]; id && id->is_string()) {
        if (const auto parsed = Uuid::parse(id->get_ref<const std::string&>())) {
            snippet.id = *parsed;
        }
    }
    if (auto problem = requiredText(members, kAbbreviation, snippet.abbreviation)) {
        return *problem;
    }
    // Optional members of the wrong kind are passed over, so the default from Snippet stands.
    if (auto& label = members[kLabel]; label && label->is_string()) {
        snippet.label = std::move(label->get_ref<std::string&>());
    }
    // Checked after the abbreviation, so when both are missing the message names the abbreviation.
    if (auto problem = requiredText(members, kContent, snippet.content)) {
        return *problem;
    }
    if (const auto& enabled = members[kEnabled]; enabled && enabled->is_boolean()) {
        snippet.enabled = enabled->get<bool>();
    }
    if (const auto& useCount = members[kUseCount]) {
        snippet.useCount = useCountOf(*useCount);
    }
    if (auto& html = members[kHtml]; html && html->is_string()) {
        // Whatever wrote the file, only the subset is kept.
        snippet.html = text::HtmlSubset::sanitized(html->get_ref<const std::string&>());
    }
    if (const auto& matchCase = members[kMatchCase]; matchCase && matchCase->is_boolean()) {
        snippet.matchCase = matchCase->get<bool>();
    }
    // The reader collects device counts unsorted and possibly repeated; Snippet expects them
    // sorted by id, one entry each.
    snippet.useCounts = SnippetCodec::tidiedDeviceCounts(std::move(deviceCounts));
    return snippet;
}

// Where and why the parser gave up. position counts bytes from 1, and id is the library's own
// error number.
struct SyntaxError {
    std::size_t position = 0;
    int id = 0;
    bool badUtf8 = false;
};

// Parser events in, snippets out: each element is decoded as soon as it is complete, only the
// six members are kept, and the first fault ends the parse.
class SnippetReader {
public:
    // m_elementLevel is the depth at which a snippet object opens: 1 inside a list, 0 when the
    // text is the snippet itself.
    explicit SnippetReader(Shape shape) : m_shape(shape), m_elementLevel(shape == Shape::list ? 1 : 0) {}

    // The parser calls the handlers below in text order, and one that returns false ends the
    // parse.
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return scalar(Json(value)); }
    bool string(std::string& value) { return scalar(Json(std::move(value))); }
    // Binary values come from the library's binary formats, not from JSON text.
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t)
    {
        // m_depth counts the open containers. In [{"useCounts":{"a":1}}] it is 0 before the list,
        // 1 before the element, 2 among its members and 3 among the devices.
        if (m_depth < m_elementLevel) {
            return fail(topLevelProblem("an object"));
        }
        if (m_depth == m_elementLevel) {
            // Counted from 1 for the messages. The members and device counts are reset with it, or
            // an element that lacks a member would take over the one before's.
            ++m_element;
            m_members = Members{};
            m_deviceCounts.clear();
        } else if (!open(Json::object())) {
            return false;
        } else if (m_depth == m_elementLevel + 1 && m_member == kUseCounts) {
            // m_member is the key just read, so this object is the value of "useCounts" itself. If
            // the name is repeated, the entries join the same list and are merged when tidied.
            m_inUseCounts = true;
        }
        ++m_depth;
        return true;
    }

    bool key(std::string& name)
    {
        // Keys at other depths are ignored. When m_member ends up empty, keep() drops the value
        // that follows.
        if (m_depth == m_elementLevel + 1) {
            m_member = snippetMemberNamed(name);
        } else if (m_inUseCounts && m_depth == m_elementLevel + 2) {
            m_device = std::move(name);
        }
        return true;
    }

    bool end_object()
    {
        // Lowered first, so the comparisons see the depth at which the closed object stands: one
        // above the element level for a member's value, the element level for the snippet itself.
        --m_depth;
        if (m_depth == m_elementLevel + 1) {
            m_inUseCounts = false;
        }
        if (m_depth != m_elementLevel) {
            return true;
        }
        auto decoded = snippetOf(m_members, m_deviceCounts);
        if (auto* problem = std::get_if<std::string>(&decoded)) {
            // In a list the message says which element failed, as in: element 3: "content" is
            // missing.
            return fail(m_shape == Shape::list ? subject() + ": " + *problem : *problem);
        }
        m_snippets.push_back(std::move(std::get<Snippet>(decoded)));
        return true;
    }

    bool start_array(std::size_t)
    {
        // This is the list that holds the snippets. With an element level of 0 the test cannot
        // hold, so a list given in place of a single snippet is refused below.
        if (m_depth < m_elementLevel) {
            ++m_depth;
            return true;
        }
        if (m_depth == m_elementLevel) {
            ++m_element;
            return fail(notObjectProblem("a list"));
        }
        if (!open(Json::array())) {
            return false;
        }
        ++m_depth;
        return true;
    }

    bool end_array()
    {
        --m_depth;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const Json::exception& error)
    {
        // The library gives this fault the same id as other syntax errors, so its message is what
        // tells it apart.
        const std::string_view what = error.what();
        m_syntaxError =
            SyntaxError{position, error.id, what.find("ill-formed UTF-8") != std::string_view::npos};
        return false;
    }

    const std::optional<std::string>& problem() const { return m_problem; }
    const std::optional<SyntaxError>& syntaxError() const { return m_syntaxError; }
    std::vector<Snippet>& snippets() { return m_snippets; }

private:
    bool scalar(Json value)
    {
        if (m_depth < m_elementLevel) {
            return fail(topLevelProblem(SnippetCodec::kindOf(value)));
        }
        if (m_depth == m_elementLevel) {
            ++m_element;
            return fail(notObjectProblem(SnippetCodec::kindOf(value)));
        }
        // A value that is no valid count, or one past kMaxDevices, is dropped without failing the
        // element.
        if (m_inUseCounts && m_depth == m_elementLevel + 2) {
            if (const auto count = SnippetCodec::deviceCountOf(value);
                count && m_deviceCounts.size() < SnippetCodec::kMaxDevices) {
                m_deviceCounts.emplace_back(std::move(m_device), *count);
            }
            return true;
        }
        keep(std::move(value));
        return true;
    }

    // A list or object inside an element: a member's value when directly in it, then only
    // counted, since nothing in it is read.
    bool open(Json empty)
    {
        // Tested before the depth grows, so the container about to open is included in the count.
        if (m_depth + 1 > SnippetCodec::kMaxNestingLevels) {
            return fail(subject() + " is nested too deeply (more than " +
                        std::to_string(SnippetCodec::kMaxNestingLevels) + " levels)");
        }
        keep(std::move(empty));
        return true;
    }

    void keep(Json value)
    {
        // A name given twice keeps its last value. Values deeper inside are dropped, but a member
        // that is itself a list or object leaves an empty one, so its kind can still be reported.
        if (m_depth == m_elementLevel + 1 && m_member) {
            m_members[*m_member] = std::move(value);
        }
    }

    std::string subject() const
    {
        return m_shape == Shape::list ? "element " + std::to_string(m_element) : "the text";
    }
    std::string topLevelProblem(const std::string& kind) const
    {
        return "the file does not hold a list of snippets: its top level is " + kind;
    }
    std::string notObjectProblem(const std::string& kind) const
    {
        return subject() + " is not a snippet object (it is " + kind + ")";
    }
    bool fail(std::string problem)
    {
        // read() looks at this before any syntax error, so a stop made by the reader keeps its own
        // message.
        m_problem = std::move(problem);
        return false;
    }

    Shape m_shape;
    int m_elementLevel;
    int m_depth = 0;
    std::size_t m_element = 0;
    Members m_members;
    std::optional<Member> m_member;
    // The element's "useCounts" as read so far.
    bool m_inUseCounts = false;
    std::string m_device;
    SnippetCodec::DeviceCounts m_deviceCounts;
    std::vector<Snippet> m_snippets;
    std::optional<std::string> m_problem;
    std::optional<SyntaxError> m_syntaxError;
};

bool isNumberCharacter(char c)
{
    // Accepts more than legal numbers, such as 1-2. Conversion then stops before the end of the
    // run, and the caller leaves that run alone for the parser to refuse.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The parser refuses numbers beyond a double's range, which JSON allows. Each such number
// becomes a fraction of the same length: every member reads a fraction as it reads an
// out-of-range number, and later error positions stay where they were.
std::string withOverflowingNumbersTamed(std::string_view text)
{
    std::string tamed(text);
    bool inString = false;
    for (std::size_t i = 0; i < tamed.size(); ++i) {
        const char c = tamed[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        // Outside strings a JSON number starts with a minus or a digit; the e in true, for
        // instance, must not start one.
        if (c != '-' && (c < '0' || c > '9')) {
            continue;
        }
        std::size_t end = i;
        while (end < tamed.size() && isNumberCharacter(tamed[end])) {
            ++end;
        }
        double value = 0;
        const auto [stop, status] = std::from_chars(tamed.data() + i, tamed.data() + end, value);
        // 1e400 becomes 0.5 and two spaces. The shortest number beyond the range has five
        // characters, as 1e309 does, so the three of the fraction fit.
        if (status == std::errc::result_out_of_range && stop == tamed.data() + end) {
            const std::string_view fraction = "0.5";
            std::copy(fraction.begin(), fraction.end(), tamed.begin() + static_cast<std::ptrdiff_t>(i));
            std::fill(tamed.begin() + static_cast<std::ptrdiff_t>(i + fraction.size()),
                      tamed.begin() + static_cast<std::ptrdiff_t>(end), ' ');
        }
        // The loop's own increment then lands on the first character after the number.
        i = end - 1;
    }
    return tamed;
}

// Tests for the four whitespace characters JSON allows. An empty text is blank too, since all_of
// holds for an empty range.
bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

DecodeError syntaxProblem(std::string_view text, const SyntaxError& error, const std::string& what)
{
    if (isBlank(text)) {
        return {what + " is empty"};
    }
    // The parser reports one past the last byte when the input runs out, so the position is
    // limited to the text.
    const std::size_t byte = std::min(error.position, text.size());
    const auto line =
        1 +
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte > 0 ? byte - 1 : 0), '\n');
    const std::string where = " (at line " + std::to_string(line) + ", byte " + std::to_string(byte) + ")";
    // Uses the position as reported, since the limited one can no longer show that the input ran
    // out.
    if (error.position > text.size()) {
        return {what + " ends in the middle of its JSON" + where};
    }
    if (error.badUtf8) {
        return {what + " is not UTF-8 text" + where};
    }
    return {what + " is not valid JSON" + where};
}

std::variant<std::vector<Snippet>, DecodeError> read(Shape shape, std::string_view text)
{
    const std::string what = shape == Shape::list ? "the file" : "the text";
    std::string tamed;
    // Runs at most twice, because the retry is taken only on the first pass. Each pass has its own
    // reader, so no snippets from the stopped parse carry over.
    for (bool retried = false;; retried = true) {
        SnippetReader reader(shape);
        const std::string_view input = retried ? std::string_view(tamed) : text;
        if (Json::sax_parse(input.begin(), input.end(), &reader)) {
            return std::move(reader.snippets());
        }
        if (reader.problem()) {
            return DecodeError{*reader.problem()};
        }
        const SyntaxError error = reader.syntaxError().value_or(SyntaxError{});
        if (error.id == kNumberOverflowError && !retried) {
            tamed = withOverflowingNumbersTamed(text);
            continue;
        }
        // The original text is passed even after a retry; its length and line breaks match those
        // of the altered copy.
        return syntaxProblem(text, error, what);
    }
}

// Serves both the vector and SnippetList, which need empty(), size(), operator[] and iteration
// over snippets.
template <typename List> std::string encodedList(const List& snippets)
{
    // An empty list has a text of its own, not the start and end joined with nothing between.
    if (snippets.empty()) {
        return std::string(SnippetCodec::kEmptyList);
    }
    // Adds up the guesses first, so the string seldom has to grow while a long list is written.
    std::size_t size = SnippetCodec::kListStart.size() + SnippetCodec::kListEnd.size();
    for (const Snippet& snippet : snippets) {
        size += encodedSizeGuess(snippet) + SnippetCodec::kSeparator.size();
    }
    std::string out;
    out.reserve(size);
    out.append(SnippetCodec::kListStart);
    for (std::size_t i = 0; i < snippets.size(); ++i) {
        if (i > 0) {
            out.append(SnippetCodec::kSeparator);
        }
        out.append(kMemberIndent);
        appendObject(out, snippets[i], kMemberIndent);
    }
    out.append(SnippetCodec::kListEnd);
    return out;
}

} // namespace

std::string SnippetCodec::encode(const Snippet& snippet)
{
    std::string out;
    out.reserve(encodedSizeGuess(snippet));
    appendObject(out, snippet, "");
    return out;
}

std::string SnippetCodec::encodeList(const std::vector<Snippet>& snippets)
{
    return encodedList(snippets);
}

std::string SnippetCodec::encodeList(const SnippetList& snippets)
{
    return encodedList(snippets);
}

// Writes the same bytes as encodedList does for one element. The list's start, separators and end
// are left to the caller.
void SnippetCodec::appendElement(std::string& out, const Snippet& snippet)
{
    out.append(kMemberIndent);
    appendObject(out, snippet, kMemberIndent);
}

std::variant<Snippet, DecodeError> SnippetCodec::decode(std::string_view json)
{
    auto result = read(Shape::object, json);
    if (auto* error = std::get_if<DecodeError>(&result)) {
        return std::move(*error);
    }
    // front() is valid here: in object shape a parse that succeeds has closed exactly one
    // top-level object, and other top levels fail.
    return std::move(std::get<std::vector<Snippet>>(result).front());
}

std::variant<std::vector<Snippet>, DecodeError> SnippetCodec::decodeList(std::string_view json)
{
    return decodeList(json, json.size());
}

std::variant<std::vector<Snippet>, DecodeError> SnippetCodec::decodeList(std::string_view json,
                                                                         std::size_t readableBytes)
{
    // No result here is not yet an error. The full parser then decides whether the text is valid,
    // and words the problem if it is not.
    if (auto snippets = FastListDecoder::decode(json, readableBytes)) {
        return std::move(*snippets);
    }
    return read(Shape::list, json);
}

// Adds the quotes only and escapes nothing; meant for member names in messages.
std::string SnippetCodec::quoted(std::string_view member)
{
    std::string text;
    text.reserve(member.size() + 2);
    text.push_back('"');
    text.append(member);
    text.push_back('"');
    return text;
}

std::string SnippetCodec::kindOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "true or false";
    case Json::value_t::string:
        return "a text";
    case Json::value_t::array:
        return "a list";
    case Json::value_t::object:
        return "an object";
    // Signed, unsigned and floating-point numbers are separate types in the library, but one kind
    // to the user.
    default:
        return "a number";
    }
}

// Stricter than useCountOf: a negative number or one written as 3.0 gives nothing, so the entry is
// left out instead of counting as 0.
std::optional<std::int64_t> SnippetCodec::deviceCountOf(const Json& value)
{
    // Asked first because is_number_integer also holds for unsigned values, and reading one above
    // the signed maximum as signed would change it.
    if (value.is_number_unsigned()) {
        const auto count = value.get<std::uint64_t>();
        if (count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(count);
        }
    } else if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

SnippetCodec::DeviceCounts SnippetCodec::tidiedDeviceCounts(DeviceCounts counts)
{
    // Ids that are empty or longer than kMaxDeviceIdBytes are dropped before the sort and the
    // merge.
    std::erase_if(counts, [](const auto& entry) {
        return entry.first.empty() || entry.first.size() > kMaxDeviceIdBytes;
    });
    // Pairs compare by id and then by count, which the merge below depends on.
    std::sort(counts.begin(), counts.end());
    // Equal ids sit together, the larger count last.
    DeviceCounts tidied;
    tidied.reserve(counts.size());
    for (auto& entry : counts) {
        if (!tidied.empty() && tidied.back().first == entry.first) {
            // Overwriting is enough to keep the maximum: a 5, a 9, b 2 becomes a 9, b 2.
            tidied.back().second = entry.second;
        } else {
            tidied.push_back(std::move(entry));
        }
    }
    return tidied;
}

} // namespace wf
