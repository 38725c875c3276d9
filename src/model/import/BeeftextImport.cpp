#include "model/import/BeeftextImport.h"

#include "model/import/ForeignDateFormat.h"
#include "model/import/JsonListReader.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace wf {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kVariableOpen = "#{";

// The first of the members present (older files name them differently), or the problem.
std::optional<std::string> readText(const Json& combo, const std::string& subject,
                                    std::initializer_list<const char*> names, bool required, std::string& out)
{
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
    if (required) {
        return subject + ": " + SnippetCodec::quoted(*names.begin()) + " is missing";
    }
    return std::nullopt;
}

// The combo's text with its variables as placeholders, or why it cannot be expressed.
std::optional<std::string> render(const std::string& snippet, std::string& reason)
{
    std::string content;
    bool cursorPlaced = false;
    for (std::size_t i = 0; i < snippet.size();) {
        if (snippet.compare(i, kVariableOpen.size(), kVariableOpen) != 0) {
            content += snippet[i++];
            continue;
        }
        const std::size_t close = snippet.find('}', i);
        if (close == std::string::npos) {
            content += snippet.substr(i);
            break;
        }
        const std::string variable = snippet.substr(i + 2, close - i - 2);
        const std::string name = variable.substr(0, variable.find(':'));
        if (variable == "clipboard") {
            content += "{clipboard}";
        } else if (variable == "cursor") {
            content += cursorPlaced ? "" : "{cursor}";
            cursorPlaced = true;
        } else if (name == "dateTime" && variable.size() > name.size()) {
            const std::string pattern = variable.substr(name.size() + 1);
            const auto text = ForeignDateFormat::fromQtPattern(pattern);
            if (!text) {
                reason = "has the date format " + SnippetCodec::quoted(pattern) +
                         ", which {date}, {time} and {year} cannot give";
                return std::nullopt;
            }
            content += *text;
        } else if (name == "dateTime" || name == "date" || name == "time") {
            reason = "uses the system's date format (#{" + variable + "})";
            return std::nullopt;
        } else {
            reason = "uses the variable #{" + name + (name.size() < variable.size() ? ":…}" : "}");
            return std::nullopt;
        }
        i = close + 1;
    }
    return content;
}

// One combo as a snippet, a skipped entry, or the problem that refuses the file.
std::optional<std::string> readCombo(const Json& combo, std::size_t index, ImportedList& list)
{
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
    if (const auto enabled = combo.find("enabled"); enabled != combo.end() && enabled->is_boolean()) {
        snippet.enabled = enabled->get<bool>();
    }
    const std::string shownName = snippet.abbreviation.empty() ? subject : snippet.abbreviation;
    if (snippet.abbreviation.empty()) {
        list.skipped.push_back({shownName, "has no keyword"});
    } else if (const auto html = combo.find("useHtml");
               html != combo.end() && html->is_boolean() && html->get<bool>()) {
        list.skipped.push_back({shownName, "holds formatted text"});
    } else {
        std::string reason;
        if (auto content = render(snippet.content, reason)) {
            snippet.content = std::move(*content);
            list.snippets.push_back(std::move(snippet));
        } else {
            list.skipped.push_back({shownName, reason});
        }
    }
    if (list.snippets.size() + list.skipped.size() > ImportedList::kMaxEntries) {
        return ImportedList::tooManyEntries();
    }
    return std::nullopt;
}

} // namespace

std::variant<ImportedList, DecodeError> BeeftextImport::read(std::string_view json, ImportProgress* progress)
{
    ImportedList list{.format = std::string(kFormat), .snippets = {}, .skipped = {}};
    const auto problem = JsonListReader::read(
        json, "combos", "the file is not a Beeftext combo file: it has no \"combos\" list",
        [&list](const Json& combo, std::size_t index) { return readCombo(combo, index, list); }, progress);
    if (problem) {
        return *problem;
    }
    return list;
}

} // namespace wf
