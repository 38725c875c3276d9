#include "model/SnippetCodec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace wf {

namespace {

using Json = nlohmann::json;

constexpr int kJsonIndent = 2;
// Beyond this a double no longer tells neighbouring integers apart.
constexpr double kLargestExactInteger = 9007199254740992.0;
constexpr int kNumberOverflowError = 406;

enum class Shape { list, object };

std::string quoted(std::string_view member)
{
    return "\"" + std::string(member) + "\"";
}

std::string kindOf(const Json& value)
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
    default:
        return "a number";
    }
}

Json objectOf(const Snippet& snippet)
{
    // The default object keeps its members sorted by name, as the file wants them.
    Json object = Json::object();
    object["abbreviation"] = snippet.abbreviation;
    object["content"] = snippet.content;
    object["enabled"] = snippet.enabled;
    object["id"] = snippet.id.toString();
    object["label"] = snippet.label;
    object["useCount"] = snippet.useCount;
    return object;
}

std::string dumped(const Json& value)
{
    // Bytes that are not UTF-8 become U+FFFD rather than failing every later save.
    return value.dump(kJsonIndent, ' ', false, Json::error_handler_t::replace);
}

std::int64_t useCountOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto count = value.get<std::uint64_t>();
        return count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(count)
                   : 0;
    }
    case Json::value_t::number_float: {
        // An integer written with a point or an exponent (3.0, 1e3) still holds an integer.
        const double count = value.get<double>();
        if (std::isfinite(count) && std::trunc(count) == count && std::fabs(count) <= kLargestExactInteger) {
            return static_cast<std::int64_t>(count);
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Reads the members in the order id, abbreviation, label, content, enabled, useCount; the
// problem names the first required member that is missing or not a text.
std::variant<Snippet, std::string> snippetOf(Json& object)
{
    const auto member = [&object](const char* name) -> Json* {
        const auto found = object.find(name);
        return found == object.end() ? nullptr : &found.value();
    };
    const auto requiredText = [&member](const char* name, std::string& field) -> std::optional<std::string> {
        Json* value = member(name);
        if (value == nullptr) {
            return quoted(name) + " is missing";
        }
        if (!value->is_string()) {
            return quoted(name) + " is not a text (it is " + kindOf(*value) + ")";
        }
        field = std::move(value->get_ref<std::string&>());
        return std::nullopt;
    };

    Snippet snippet;
    if (const Json* id = member("id"); id != nullptr && id->is_string()) {
        if (const auto parsed = Uuid::parse(id->get_ref<const std::string&>())) {
            snippet.id = *parsed;
        }
    }
    if (auto problem = requiredText("abbreviation", snippet.abbreviation)) {
        return *problem;
    }
    if (Json* label = member("label"); label != nullptr && label->is_string()) {
        snippet.label = std::move(label->get_ref<std::string&>());
    }
    if (auto problem = requiredText("content", snippet.content)) {
        return *problem;
    }
    if (const Json* enabled = member("enabled"); enabled != nullptr && enabled->is_boolean()) {
        snippet.enabled = enabled->get<bool>();
    }
    if (const Json* useCount = member("useCount"); useCount != nullptr) {
        snippet.useCount = useCountOf(*useCount);
    }
    return snippet;
}

// Builds the value of one element from parser events.
class ValueBuilder {
public:
    void reset()
    {
        m_root = Json();
        m_open.clear();
    }
    void add(Json value) { place(std::move(value)); }
    void startObject() { m_open.push_back(place(Json::object())); }
    void startArray() { m_open.push_back(place(Json::array())); }
    void key(std::string& name) { m_key = std::move(name); }
    void end() { m_open.pop_back(); }
    Json& root() { return m_root; }

private:
    Json* place(Json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& slot = parent[m_key];
        slot = std::move(value);
        return &slot;
    }

    Json m_root;
    std::vector<Json*> m_open;
    std::string m_key;
};

struct SyntaxError {
    std::size_t position = 0;
    int id = 0;
    bool badUtf8 = false;
};

// Parser events in, snippets out: each element is decoded as soon as it is complete and its
// JSON dropped, so memory follows the snippets, and the first fault ends the parse.
class SnippetReader {
public:
    explicit SnippetReader(Shape shape) : m_shape(shape), m_elementLevel(shape == Shape::list ? 1 : 0) {}

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return scalar(Json(value)); }
    bool string(std::string& value) { return scalar(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t)
    {
        if (m_depth < m_elementLevel) {
            return fail(topLevelProblem("an object"));
        }
        if (m_depth == m_elementLevel) {
            ++m_element;
            m_builder.reset();
        } else if (m_depth + 1 > SnippetCodec::kMaxNestingLevels) {
            return fail(subject() + " is nested too deeply (more than " +
                        std::to_string(SnippetCodec::kMaxNestingLevels) + " levels)");
        }
        m_builder.startObject();
        ++m_depth;
        return true;
    }

    bool key(std::string& name)
    {
        m_builder.key(name);
        return true;
    }

    bool end_object()
    {
        --m_depth;
        m_builder.end();
        if (m_depth != m_elementLevel) {
            return true;
        }
        auto decoded = snippetOf(m_builder.root());
        if (auto* problem = std::get_if<std::string>(&decoded)) {
            return fail(m_shape == Shape::list ? subject() + ": " + *problem : *problem);
        }
        m_snippets.push_back(std::move(std::get<Snippet>(decoded)));
        m_builder.reset();
        return true;
    }

    bool start_array(std::size_t)
    {
        if (m_depth < m_elementLevel) {
            ++m_depth;
            return true;
        }
        if (m_depth == m_elementLevel) {
            ++m_element;
            return fail(notObjectProblem("a list"));
        }
        if (m_depth + 1 > SnippetCodec::kMaxNestingLevels) {
            return fail(subject() + " is nested too deeply (more than " +
                        std::to_string(SnippetCodec::kMaxNestingLevels) + " levels)");
        }
        m_builder.startArray();
        ++m_depth;
        return true;
    }

    bool end_array()
    {
        --m_depth;
        if (m_depth >= m_elementLevel) {
            m_builder.end();
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const Json::exception& error)
    {
        const std::string_view what = error.what();
        m_syntaxError = SyntaxError{position, error.id, what.find("ill-formed UTF-8") != std::string_view::npos};
        return false;
    }

    const std::optional<std::string>& problem() const { return m_problem; }
    const std::optional<SyntaxError>& syntaxError() const { return m_syntaxError; }
    std::vector<Snippet>& snippets() { return m_snippets; }

private:
    bool scalar(Json value)
    {
        if (m_depth < m_elementLevel) {
            return fail(topLevelProblem(kindOf(value)));
        }
        if (m_depth == m_elementLevel) {
            ++m_element;
            return fail(notObjectProblem(kindOf(value)));
        }
        m_builder.add(std::move(value));
        return true;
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
        m_problem = std::move(problem);
        return false;
    }

    Shape m_shape;
    int m_elementLevel;
    int m_depth = 0;
    std::size_t m_element = 0;
    ValueBuilder m_builder;
    std::vector<Snippet> m_snippets;
    std::optional<std::string> m_problem;
    std::optional<SyntaxError> m_syntaxError;
};

bool isNumberCharacter(char c)
{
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
        if (c != '-' && (c < '0' || c > '9')) {
            continue;
        }
        std::size_t end = i;
        while (end < tamed.size() && isNumberCharacter(tamed[end])) {
            ++end;
        }
        double value = 0;
        const auto [stop, status] = std::from_chars(tamed.data() + i, tamed.data() + end, value);
        if (status == std::errc::result_out_of_range && stop == tamed.data() + end) {
            tamed.replace(i, end - i, std::string("0.5").append(end - i - 3, ' '));
        }
        i = end - 1;
    }
    return tamed;
}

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
    const std::size_t byte = std::min(error.position, text.size());
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte > 0 ? byte - 1 : 0), '\n');
    const std::string where = " (at line " + std::to_string(line) + ", byte " + std::to_string(byte) + ")";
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
        return syntaxProblem(text, error, what);
    }
}

} // namespace

std::string SnippetCodec::encode(const Snippet& snippet)
{
    return dumped(objectOf(snippet));
}

std::string SnippetCodec::encodeList(const std::vector<Snippet>& snippets)
{
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(snippets.size());
    for (const Snippet& snippet : snippets) {
        list.push_back(objectOf(snippet));
    }
    return dumped(list) + "\n";
}

std::variant<Snippet, DecodeError> SnippetCodec::decode(std::string_view json)
{
    auto result = read(Shape::object, json);
    if (auto* error = std::get_if<DecodeError>(&result)) {
        return std::move(*error);
    }
    return std::move(std::get<std::vector<Snippet>>(result).front());
}

std::variant<std::vector<Snippet>, DecodeError> SnippetCodec::decodeList(std::string_view json)
{
    return read(Shape::list, json);
}

} // namespace wf
