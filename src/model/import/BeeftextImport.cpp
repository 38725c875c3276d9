/*
 * Reads a Beeftext combo file and turns each combo into a snippet, rewriting its "#{...}"
 * variables as placeholders. JsonListReader hands the combos over one by one; readCombo() checks
 * the members, render() walks the text, and putDateTime() with shiftsOf() handles dates. A member
 * of the wrong type refuses the whole file, while a combo that is well formed but cannot be
 * expressed goes into `skipped` with its reason. Both kinds of entry count towards the same limit.
 */
#include "model/import/BeeftextImport.h"

#include "model/import/ForeignDateFormat.h"
#include "model/import/ImportedContent.h"
#include "model/import/JsonListReader.h"
#include "text/HtmlSubset.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace wf {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kVariableOpen = "#{";
// Five digits give at most 99999, which std::stoi and the signed 32-bit amount hold with ease.
constexpr std::size_t kMaxShiftDigits = 5;

// The first of the members present (older files name them differently), or the problem.
std::optional<std::string> readText(const Json& combo, const std::string& subject,
                                    std::initializer_list<const char*> names, bool required, std::string& out)
{
    // The order of `names` is the order of preference. The first one present settles the matter,
    // even if it has the wrong type: a later name is then not tried.
    for (const char* name : names) {
        const auto it = combo.find(name);
        if (it == combo.end()) {
            continue;
        }
        if (!it->is_string()) {
            return subject + ": " + SnippetCodec::quoted(name) + " is not a text (it is " +
                   SnippetCodec::kindOf(*it) + ")";
        }
        out = it->get<std::string>();
        return std::nullopt;
    }
    // An optional member that is absent leaves `out` as it was. For a required one the message
    // gives the preferred name.
    if (required) {
        return subject + ": " + SnippetCodec::quoted(*names.begin()) + " is missing";
    }
    return std::nullopt;
}

// The steps of a "+1d-2h" shift in a "#{dateTime:<shift>:<format>}", or nothing when the text
// before the colon is no shift (the whole parameter is then the format). Steps of seconds or
// milliseconds, or of more than five digits, are read but leave `makeable` false.
std::optional<std::vector<text::DateShift>> shiftsOf(std::string_view shift, bool& makeable)
{
    // The position of a letter here is cast to text::DateShift::Unit, so the order must match that
    // enumeration. The longer set tested below adds "s" and "z", which are understood as steps but
    // have no unit here.
    static constexpr std::string_view kUnits = "mhdwMy";
    std::vector<text::DateShift> shifts;
    makeable = true;
    for (std::size_t at = 0; at < shift.size();) {
        // For "+1d-2h" the first pass finds its unit at index 2 and adds 1 day; the second starts
        // at index 3, finds "h" at index 5 and adds -2 hours.
        std::size_t end = at + 1;
        while (end < shift.size() && shift[end] >= '0' && shift[end] <= '9') {
            ++end;
        }
        // A step needs a sign, at least one digit and a known unit. The "HH" of "HH:mm" fails on
        // the sign, which is how a format that contains a colon is told from a shift.
        if ((shift[at] != '+' && shift[at] != '-') || end == at + 1 || end == shift.size() ||
            std::string_view("mhdwMysz").find(shift[end]) == std::string_view::npos) {
            return std::nullopt;
        }
        const std::size_t unit = kUnits.find(shift[end]);
        const std::string_view digits = shift.substr(at + 1, end - at - 1);
        if (unit == std::string_view::npos || digits.size() > kMaxShiftDigits) {
            // Such a step is left out of `shifts`, so the list is incomplete from here on and the
            // caller has to look at `makeable` before using it.
            makeable = false;
        } else {
            const std::int32_t sign = shift[at] == '-' ? -1 : 1;
            shifts.push_back(
                {static_cast<text::DateShift::Unit>(unit), sign * std::stoi(std::string(digits))});
        }
        at = end + 1;
    }
    if (shift.empty()) {
        return std::nullopt;
    }
    return shifts;
}

std::string variableReason(const std::string& variable)
{
    // Shows the kind of variable without its parameter: "envVar:HOME" is reported as
    // "#{envVar:…}".
    const std::string name = variable.substr(0, variable.find(':'));
    return "uses the variable #{" + name + (name.size() < variable.size() ? ":…}" : "}");
}

// "#{dateTime:<format>}" or "#{dateTime:<shift>:<format>}" as a moment placeholder.
bool putDateTime(const std::string& variable, const std::string& parameter, ImportedContent& content,
                 std::string& reason)
{
    const std::size_t colon = parameter.find(':');
    bool makeable = true;
    const auto shifts = colon == std::string::npos
                            ? std::nullopt
                            : shiftsOf(std::string_view(parameter).substr(0, colon), makeable);
    // "+1d:HH:mm" splits at its first colon into a shift of one day and the pattern "HH:mm". In
    // "HH:mm" the part before the colon is no shift, so the whole text is the pattern.
    const std::string pattern = shifts ? parameter.substr(colon + 1) : parameter;
    if (pattern.empty()) {
        reason = "uses the system's date format (#{" + variable + "})";
        return false;
    }
    if (!makeable) {
        reason = "moves the date by seconds or by more than five digits of a unit (#{" + variable + "})";
        return false;
    }
    const auto text = ForeignDateFormat::templateOfQtPattern(
        pattern, shifts ? *shifts : std::vector<text::DateShift>(), reason);
    if (!text) {
        return false;
    }
    content.append(*text);
    return true;
}

// The variable's text up to its closing brace, with "\}" and "\\" read as the characters.
std::optional<std::string> variableAt(const std::string& snippet, std::size_t from, std::size_t& close)
{
    std::string variable;
    // From "input:a\}b}" this reads "input:a}b" and sets `close` to the last brace. The caller
    // needs `close` because removed backslashes make the result shorter than its source. Without a
    // closing brace nothing is returned and `close` is untouched.
    for (std::size_t at = from; at < snippet.size(); ++at) {
        if (snippet[at] == '\\' && at + 1 < snippet.size()) {
            variable += snippet[++at];
        } else if (snippet[at] == '}') {
            close = at;
            return variable;
        } else {
            variable += snippet[at];
        }
    }
    return std::nullopt;
}

// The combo's text with its variables as placeholders, or why it cannot be expressed.
bool render(const std::string& snippet, ImportedContent& content, std::string& reason)
{
    bool cursorPlaced = false;
    for (std::size_t i = 0; i < snippet.size();) {
        if (snippet.compare(i, kVariableOpen.size(), kVariableOpen) != 0) {
            // With no further variable find() gives npos, which min() turns into the end of the
            // text. As `i` is not at an opening here, `next` lies beyond it and the loop advances.
            const std::size_t next = std::min(snippet.find(kVariableOpen, i), snippet.size());
            content.addText(std::string_view(snippet).substr(i, next - i));
            i = next;
            continue;
        }
        std::size_t close = 0;
        const auto read = variableAt(snippet, i + kVariableOpen.size(), close);
        if (!read) {
            // A variable that is never closed is no variable: the rest of the text is kept
            // literally, opening included.
            content.addText(std::string_view(snippet).substr(i));
            break;
        }
        const std::string& variable = *read;
        const std::string name = variable.substr(0, variable.find(':'));
        const std::string parameter = name.size() < variable.size() ? variable.substr(name.size() + 1) : "";
        // The whole variable is compared, not just its name, so "clipboard:x" is not taken for the
        // clipboard and ends in the last branch.
        if (variable == "clipboard") {
            content.addPlaceholder("{clipboard}");
        } else if (variable == "cursor") {
            if (!cursorPlaced) {
                content.addPlaceholder("{cursor}");
            }
            cursorPlaced = true;
        } else if (name == "dateTime" && variable.size() > name.size()) {
            if (!putDateTime(variable, parameter, content, reason)) {
                return false;
            }
        } else if (name == "dateTime" || name == "date" || name == "time") {
            reason = "uses the system's date format (#{" + variable + "})";
            return false;
        } else if (name == "input" && variable.size() > name.size()) {
            // The name goes into "{input:name}" as it stands, where a brace would end the token
            // early and "=" would start a default value.
            if (parameter.empty() || !ImportedContent::fitsInField(parameter) ||
                parameter.find('=') != std::string::npos) {
                reason = "asks for " + SnippetCodec::quoted(parameter) +
                         ", a name a Wrenfold field cannot hold (it has a brace or \"=\", or is empty)";
                return false;
            }
            // The token follows from the name alone, so asking for the same name twice gives the
            // same field both times.
            content.addField(parameter, "{input:" + parameter + "}");
        } else if (name == "combo" && !parameter.empty() && ImportedContent::fitsInField(parameter)) {
            content.addPlaceholder("{snippet:" + parameter + "}");
        } else {
            reason = variableReason(variable);
            return false;
        }
        i = close + 1;
    }
    return true;
}

// One combo as a snippet, a skipped entry, or the problem that refuses the file.
std::optional<std::string> readCombo(const Json& combo, std::size_t index, ImportedList& list)
{
    // Counted from 1 for the reader of the message, while `index` starts at 0.
    const std::string subject = "combo " + std::to_string(index + 1);
    if (!combo.is_object()) {
        return subject + " is not an object (it is " + SnippetCodec::kindOf(combo) + ")";
    }
    Snippet snippet;
    if (auto problem = readText(combo, subject, {"keyword", "comboText"}, true, snippet.abbreviation)) {
        return problem;
    }
    if (auto problem = readText(combo, subject, {"snippet", "substitutionText"}, true, snippet.content)) {
        return problem;
    }
    if (auto problem = readText(combo, subject, {"name"}, false, snippet.label)) {
        return problem;
    }
    // An "enabled" that is not a boolean is ignored, leaving the snippet's default, rather than
    // refusing the file.
    if (const auto enabled = combo.find("enabled"); enabled != combo.end() && enabled->is_boolean()) {
        snippet.enabled = enabled->get<bool>();
    }
    const std::string shownName = snippet.abbreviation.empty() ? subject : snippet.abbreviation;
    if (snippet.abbreviation.empty()) {
        list.skipped.push_back({shownName, "has no keyword"});
    } else {
        // A combo in HTML has its variables in the HTML's text; the plain text is read from that.
        const auto html = combo.find("useHtml");
        const bool formatted = html != combo.end() && html->is_boolean() && html->get<bool>();
        std::string reason;
        ImportedContent content;
        // On success the raw text in `snippet.content` is replaced by the rendered one. asks() is
        // read before take() hands the content over.
        if (render(snippet.content, content, reason)) {
            list.withFields += content.asks() ? 1 : 0;
            snippet.content = content.take();
            if (formatted) {
                // Variables are rendered first, so the placeholders are part of the HTML. The
                // plain text is then derived from the sanitized HTML, which keeps the two forms in
                // step.
                snippet.html = text::HtmlSubset::sanitized(snippet.content);
                snippet.content = text::HtmlSubset::plainText(snippet.html);
            }
            list.snippets.push_back(std::move(snippet));
        } else {
            list.skipped.push_back({shownName, reason});
        }
    }
    // Tested after each combo, so the list passes the limit by one entry at most before the import
    // is refused.
    if (list.snippets.size() + list.skipped.size() > ImportedList::kMaxEntries) {
        return ImportedList::tooManyEntries();
    }
    return std::nullopt;
}

} // namespace

std::variant<ImportedList, DecodeError> BeeftextImport::read(std::string_view json, ImportProgress* progress)
{
    ImportedList list{.format = std::string(kFormat), .snippets = {}, .skipped = {}, .withFields = 0};
    // The callback fills `list` as the combos arrive. If a problem comes up midway, the entries
    // gathered so far are discarded with it.
    const auto problem = JsonListReader::read(
        json, "combos", "the file is not a Beeftext combo file: it has no \"combos\" list",
        [&list](const Json& combo, std::size_t index) { return readCombo(combo, index, list); }, progress);
    if (problem) {
        return *problem;
    }
    return list;
}

} // namespace wf
