#include "model/JsonDocument.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace wf {

namespace {

using Json = nlohmann::json;

std::string where(std::string_view text, std::size_t byte)
{
    const std::size_t before = std::min(byte > 0 ? byte - 1 : 0, text.size());
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(before), '\n');
    return " (at line " + std::to_string(line) + ", byte " + std::to_string(byte) + ")";
}

constexpr int kNumberOverflowError = 406;
// A number shown in a message is cut to this many characters.
constexpr std::size_t kShownNumberLength = 24;

struct SyntaxError {
    std::size_t position = 0;
    int id = 0;
    std::string token;
    bool badUtf8 = false;
};

// Parser events in, the document out. The parser throws for a number beyond a double's range
// when it builds the document itself; here every fault comes back as a value, and a value
// nested too deeply ends the parse before it is built.
class DocumentBuilder {
public:
    explicit DocumentBuilder(int maxNestingLevels) : m_maxNestingLevels(maxNestingLevels) {}

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return add(Json(value)); }
    bool string(std::string& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& name)
    {
        m_key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const Json::exception& error)
    {
        const std::string_view what = error.what();
        m_syntaxError =
            SyntaxError{position, error.id, token, what.find("ill-formed UTF-8") != std::string_view::npos};
        return false;
    }

    Json& document() { return m_document; }
    bool tooDeep() const { return m_tooDeep; }
    const std::optional<SyntaxError>& syntaxError() const { return m_syntaxError; }

private:
    // Where the value went: an open list or object is only ever changed while it is the
    // innermost one, so the places of those around it stay put.
    Json* place(Json value)
    {
        if (m_open.empty()) {
            m_document = std::move(value);
            return &m_document;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& member = parent[m_key];
        member = std::move(value);
        return &member;
    }

    bool add(Json value)
    {
        place(std::move(value));
        return true;
    }

    bool open(Json empty)
    {
        if (m_open.size() >= static_cast<std::size_t>(m_maxNestingLevels)) {
            m_tooDeep = true;
            return false;
        }
        m_open.push_back(place(std::move(empty)));
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    int m_maxNestingLevels;
    Json m_document;
    std::vector<Json*> m_open;
    std::string m_key;
    bool m_tooDeep = false;
    std::optional<SyntaxError> m_syntaxError;
};

DecodeError syntaxProblem(std::string_view json, const std::string& what, const SyntaxError& error)
{
    if (error.position > json.size()) {
        return DecodeError{what + " ends in the middle of its JSON" + where(json, error.position)};
    }
    if (error.id == kNumberOverflowError) {
        // Where the number starts, not where the parser stopped after it.
        const std::size_t start =
            error.position >= error.token.size() ? error.position - error.token.size() + 1 : 1;
        const std::string shown = error.token.size() > kShownNumberLength
                                      ? error.token.substr(0, kShownNumberLength) + "\u2026"
                                      : error.token;
        return DecodeError{what + " holds the number " + shown + ", which is too large for Wrenfold to read" +
                           where(json, start)};
    }
    return DecodeError{what + (error.badUtf8 ? " is not UTF-8 text" : " is not valid JSON") +
                       where(json, error.position)};
}

} // namespace

std::variant<nlohmann::json, DecodeError> JsonDocument::parse(std::string_view json, std::string_view what,
                                                              int maxNestingLevels)
{
    DocumentBuilder builder(maxNestingLevels);
    if (!Json::sax_parse(json.begin(), json.end(), &builder)) {
        if (builder.tooDeep()) {
            return DecodeError{std::string(what) + " nests deeper than " + std::to_string(maxNestingLevels) +
                               " levels"};
        }
        return syntaxProblem(json, std::string(what), builder.syntaxError().value_or(SyntaxError{}));
    }
    return std::move(builder.document());
}

} // namespace wf
