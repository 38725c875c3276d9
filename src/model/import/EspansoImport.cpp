#include "model/import/EspansoImport.h"

#include "model/import/ForeignDateFormat.h"
#include "model/import/YamlTree.h"

#include <map>
#include <optional>
#include <string>

namespace wf {

namespace {

constexpr std::string_view kCursorMark = "$|$";

std::string kindOf(const YamlTree::Value& node)
{
    switch (node.kind()) {
    case YamlTree::Kind::Sequence:
        return "a list";
    case YamlTree::Kind::Map:
        return "a mapping";
    case YamlTree::Kind::Null:
        return "empty";
    default:
        return "a text";
    }
}

std::string lineOf(const YamlTree::Value& node)
{
    return " (at line " + std::to_string(node.line()) + ")";
}

struct Problem {
    std::string description;
};

// How each kind of variable this program cannot express is named in the summary.
std::string variableReason(const std::string& type)
{
    static const std::map<std::string, std::string, std::less<>> reasons{
        {"form", "asks for input in a form"}, {"shell", "runs a shell command"},
        {"script", "runs a script"},          {"choice", "asks the user to choose"},
        {"random", "picks a random text"},    {"match", "inserts another match"},
        {"echo", "uses an echo variable"},
    };
    const auto found = reasons.find(type);
    return found != reasons.end() ? found->second : "uses a variable of type " + SnippetCodec::quoted(type);
}

// One variable's placeholder text, or why it has none.
struct Variable {
    std::optional<std::string> text;
    std::string reason;
};

class MatchReader {
public:
    explicit MatchReader(const YamlTree::Value& globals)
    {
        readVariables(globals, "\"global_vars\"", m_globals);
    }

    const std::optional<Problem>& problem() const { return m_problem; }

    void read(const YamlTree::Value& match, std::size_t number, ImportedList& list)
    {
        const std::string subject = "match " + std::to_string(number);
        if (!match.isMap()) {
            fail(subject + " is not a mapping (it is " + kindOf(match) + ")" + lineOf(match));
            return;
        }
        std::vector<std::string> triggers;
        if (!readTriggers(match, subject, triggers)) {
            return;
        }
        std::string label;
        if (!optionalText(match, "label", subject, label)) {
            return;
        }
        const std::string name = !triggers.empty() ? triggers.front() : !label.empty() ? label : subject;
        if (const auto reason = unsupportedKind(match)) {
            list.skipped.push_back({name, *reason});
            return;
        }
        if (triggers.empty()) {
            list.skipped.push_back({name, "has no trigger"});
            return;
        }
        const YamlTree::Value replace = match["replace"];
        if (!replace) {
            list.skipped.push_back({name, "has no replacement text"});
            return;
        }
        if (!replace.isScalar()) {
            fail(subject + ": \"replace\" is not a text (it is " + kindOf(replace) + ")" + lineOf(replace));
            return;
        }
        std::map<std::string, Variable, std::less<>> locals = m_globals;
        if (!readVariables(match["vars"], subject + ": \"vars\"", locals)) {
            return;
        }
        std::string reason;
        const auto content = render(std::string(replace.scalar()), locals, reason);
        if (!content) {
            list.skipped.push_back({name, reason});
            return;
        }
        for (const std::string& trigger : triggers) {
            list.snippets.push_back(Snippet{.abbreviation = trigger, .label = label, .content = *content});
        }
    }

private:
    bool fail(std::string description)
    {
        if (!m_problem) {
            m_problem = Problem{std::move(description)};
        }
        return false;
    }

    bool optionalText(const YamlTree::Value& match, const char* member, const std::string& subject,
                      std::string& out)
    {
        const YamlTree::Value value = match[member];
        if (!value) {
            return true;
        }
        if (!value.isScalar()) {
            return fail(subject + ": " + SnippetCodec::quoted(member) + " is not a text (it is " +
                        kindOf(value) + ")" + lineOf(value));
        }
        out = value.scalar();
        return true;
    }

    bool readTriggers(const YamlTree::Value& match, const std::string& subject,
                      std::vector<std::string>& triggers)
    {
        std::string single;
        if (!optionalText(match, "trigger", subject, single)) {
            return false;
        }
        if (!single.empty()) {
            triggers.push_back(single);
        }
        const YamlTree::Value many = match["triggers"];
        if (!many) {
            return true;
        }
        if (!many.isSequence()) {
            return fail(subject + ": \"triggers\" is not a list (it is " + kindOf(many) + ")" + lineOf(many));
        }
        for (std::size_t i = 0; i < many.size(); ++i) {
            if (!many[i].isScalar()) {
                return fail(subject + ": \"triggers\" item " + std::to_string(i + 1) +
                            " is not a text (it is " + kindOf(many[i]) + ")" + lineOf(many[i]));
            }
            if (!many[i].scalar().empty()) {
                triggers.emplace_back(many[i].scalar());
            }
        }
        return true;
    }

    static std::optional<std::string> unsupportedKind(const YamlTree::Value& match)
    {
        if (match["regex"]) {
            return "has a regular-expression trigger";
        }
        if (match["form"]) {
            return "is a form";
        }
        if (match["image_path"]) {
            return "inserts an image";
        }
        if (match["html"] || match["markdown"]) {
            return "inserts formatted text";
        }
        return std::nullopt;
    }

    bool readVariables(const YamlTree::Value& vars, const std::string& subject,
                       std::map<std::string, Variable, std::less<>>& into)
    {
        if (!vars) {
            return true;
        }
        if (!vars.isSequence()) {
            return fail(subject + " is not a list (it is " + kindOf(vars) + ")" + lineOf(vars));
        }
        for (std::size_t i = 0; i < vars.size(); ++i) {
            const YamlTree::Value var = vars[i];
            const std::string item = subject + " item " + std::to_string(i + 1);
            if (!var.isMap()) {
                return fail(item + " is not a mapping (it is " + kindOf(var) + ")" + lineOf(var));
            }
            const YamlTree::Value name = var["name"];
            const YamlTree::Value type = var["type"];
            if (!name || !name.isScalar()) {
                return fail(item + ": \"name\" is " + (name ? "not a text" : "missing") + lineOf(var));
            }
            if (!type || !type.isScalar()) {
                return fail(item + ": \"type\" is " + (type ? "not a text" : "missing") + lineOf(var));
            }
            into[std::string(name.scalar())] = variable(std::string(type.scalar()), var["params"]);
        }
        return true;
    }

    static Variable variable(const std::string& type, const YamlTree::Value& params)
    {
        if (type == "clipboard") {
            return {"{clipboard}", ""};
        }
        if (type != "date") {
            return {std::nullopt, variableReason(type)};
        }
        const YamlTree::Value format = params && params.isMap() ? params["format"] : YamlTree::Value();
        if (!format || !format.isScalar()) {
            return {std::nullopt, "has a date variable without a format"};
        }
        const YamlTree::Value offset = params["offset"];
        if (offset && !(offset.isScalar() && offset.scalar() == "0")) {
            return {std::nullopt, "has a date variable with an offset"};
        }
        const YamlTree::Value locale = params["locale"];
        if (locale && !(locale.isScalar() && locale.scalar().rfind("en", 0) == 0)) {
            return {std::nullopt, "has a date variable in another language"};
        }
        if (auto text = ForeignDateFormat::fromStrftime(format.scalar())) {
            return {std::move(text), ""};
        }
        return {std::nullopt, "has the date format " + SnippetCodec::quoted(format.scalar()) +
                                  ", which {date}, {time} and {year} cannot give"};
    }

    // The replacement with its variables and cursor mark as placeholders, or why it cannot be.
    static std::optional<std::string> render(const std::string& replace,
                                             const std::map<std::string, Variable, std::less<>>& vars,
                                             std::string& reason)
    {
        std::string content;
        bool cursorPlaced = false;
        for (std::size_t i = 0; i < replace.size();) {
            if (replace.compare(i, kCursorMark.size(), kCursorMark) == 0) {
                if (!cursorPlaced) {
                    content += "{cursor}";
                    cursorPlaced = true;
                }
                i += kCursorMark.size();
                continue;
            }
            if (replace.compare(i, 2, "{{") == 0) {
                const std::size_t close = replace.find("}}", i + 2);
                if (close != std::string::npos) {
                    const std::string name = trimmed(replace.substr(i + 2, close - i - 2));
                    const auto found = vars.find(name);
                    // A clipboard variable is usually declared once, in another file's global_vars.
                    if (found == vars.end() && name == "clipboard") {
                        content += "{clipboard}";
                        i = close + 2;
                        continue;
                    }
                    if (found == vars.end()) {
                        reason = "uses the variable " + SnippetCodec::quoted(name) +
                                 ", which the file does not declare";
                        return std::nullopt;
                    }
                    if (!found->second.text) {
                        reason = found->second.reason;
                        return std::nullopt;
                    }
                    content += *found->second.text;
                    i = close + 2;
                    continue;
                }
            }
            content += replace[i++];
        }
        return content;
    }

    static std::string trimmed(const std::string& text)
    {
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    std::map<std::string, Variable, std::less<>> m_globals;
    std::optional<Problem> m_problem;
};

// Parsing the YAML takes most of the time; turning matches into snippets the rest.
constexpr int kParsePermille = 750;

// Every this many matches the reader reports its place and looks for a cancel.
constexpr std::size_t kMatchesPerCheck = 1024;

std::variant<ImportedList, DecodeError> fromRoot(const YamlTree::Value& root, ImportProgress* progress,
                                                 std::size_t textSize)
{
    if (!root.isMap() || !root["matches"]) {
        return DecodeError{"the file is not an espanso match file: it has no \"matches\" list"};
    }
    const YamlTree::Value matches = root["matches"];
    if (!matches.isSequence()) {
        return DecodeError{"\"matches\" is not a list (it is " + kindOf(matches) + ")" + lineOf(matches)};
    }
    MatchReader reader(root["global_vars"]);
    ImportedList list{.format = std::string(EspansoImport::kFormat), .snippets = {}, .skipped = {}};
    for (std::size_t i = 0; i < matches.size() && !reader.problem(); ++i) {
        if (progress != nullptr && i % kMatchesPerCheck == 0) {
            if (progress->isCancelled()) {
                return DecodeError{"the import was cancelled"};
            }
            progress->setShare(matches[i].byteOffset(), textSize);
        }
        reader.read(matches[i], i + 1, list);
        if (list.snippets.size() + list.skipped.size() > ImportedList::kMaxEntries) {
            return DecodeError{ImportedList::tooManyEntries()};
        }
    }
    if (reader.problem()) {
        return DecodeError{reader.problem()->description};
    }
    return list;
}

} // namespace

std::variant<ImportedList, DecodeError> EspansoImport::read(std::string_view text, ImportProgress* progress)
{
    if (progress != nullptr) {
        progress->beginPart(0, kParsePermille);
    }
    auto tree = YamlTree::parse(text, progress);
    if (auto* error = std::get_if<std::string>(&tree)) {
        return DecodeError{std::move(*error)};
    }
    if (progress != nullptr) {
        progress->beginPart(kParsePermille, ImportProgress::kWhole);
    }
    return fromRoot(std::get<YamlTree>(tree).root(), progress, text.size());
}

std::optional<std::variant<ImportedList, DecodeError>>
EspansoImport::readIfMatchFile(std::string_view text, ImportProgress* progress)
{
    if (progress != nullptr) {
        progress->beginPart(0, kParsePermille);
    }
    const auto tree = YamlTree::parse(text, progress);
    const auto* parsed = std::get_if<YamlTree>(&tree);
    if (parsed == nullptr || !parsed->root().isMap() || !parsed->root()["matches"]) {
        return std::nullopt;
    }
    if (progress != nullptr) {
        progress->beginPart(kParsePermille, ImportProgress::kWhole);
    }
    return fromRoot(parsed->root(), progress, text.size());
}

} // namespace wf
