/*
 * Turns the "matches" list of a YAML file into snippets, one per trigger. Both entry points parse
 * the text and hand the root to fromRoot, where a MatchReader first takes in the global variables
 * and then reads the matches in order. Faults of structure are kept in the reader as its problem,
 * which stops the loop and replaces the whole result with a DecodeError. A match that is well
 * formed but cannot be expressed goes to the skipped list, and reading continues.
 */
#include "model/import/EspansoImport.h"

#include "model/import/ForeignDateFormat.h"

#include <map>
#include <optional>
#include <string>
#include <yaml-cpp/yaml.h>

namespace wf {

namespace {

constexpr std::string_view kCursorMark = "$|$";

// Words for the end of "it is ..." in messages. A key with no value is a null node, hence "empty".
std::string kindOf(const YAML::Node& node)
{
    switch (node.Type()) {
    case YAML::NodeType::Sequence:
        return "a list";
    case YAML::NodeType::Map:
        return "a mapping";
    case YAML::NodeType::Null:
        return "empty";
    default:
        return "a text";
    }
}

std::string lineOf(const YAML::Node& node)
{
    return " (at line " + std::to_string(node.Mark().line + 1) + ")";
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
    // When the text is absent, the reason must be set, because render hands it on as the cause of
    // the skip.
    std::optional<std::string> text;
    std::string reason;
};

// Holds the global variables and the first problem across all matches of one file. The caller has
// to look at problem() after construction and after each read, as neither reports failure in any
// other way.
class MatchReader {
public:
    explicit MatchReader(const YAML::Node& globals) { readVariables(globals, "\"global_vars\"", m_globals); }

    const std::optional<Problem>& problem() const { return m_problem; }

    // Adds to the list either snippets or one skipped entry, or records a problem and adds
    // nothing. The number counts from 1 and names the match in messages.
    void read(const YAML::Node& match, std::size_t number, ImportedList& list)
    {
        const std::string subject = "match " + std::to_string(number);
        if (!match.IsMap()) {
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
        // The name for the skipped list: the first trigger, else the label, else "match 3" for the
        // third one.
        const std::string name = !triggers.empty() ? triggers.front() : !label.empty() ? label : subject;
        // Comes before the trigger test, so a match with a regex and no plain trigger is reported
        // for its regex and not for a missing trigger.
        if (const auto reason = unsupportedKind(match)) {
            list.skipped.push_back({name, *reason});
            return;
        }
        if (triggers.empty()) {
            list.skipped.push_back({name, "has no trigger"});
            return;
        }
        const YAML::Node replace = match["replace"];
        if (!replace) {
            list.skipped.push_back({name, "has no replacement text"});
            return;
        }
        if (!replace.IsScalar()) {
            fail(subject + ": \"replace\" is not a text (it is " + kindOf(replace) + ")" + lineOf(replace));
            return;
        }
        // A copy, so that the match's own variables replace global ones of the same name for this
        // match only and the next match starts from the globals again.
        std::map<std::string, Variable, std::less<>> locals = m_globals;
        if (!readVariables(match["vars"], subject + ": \"vars\"", locals)) {
            return;
        }
        std::string reason;
        const auto content = render(replace.Scalar(), locals, reason);
        if (!content) {
            list.skipped.push_back({name, reason});
            return;
        }
        for (const std::string& trigger : triggers) {
            list.snippets.push_back(Snippet{.abbreviation = trigger, .label = label, .content = *content});
        }
    }

private:
    // Keeps the first problem and ignores later ones. It returns false so that a reader can record
    // the fault and give up in one return statement.
    bool fail(std::string description)
    {
        if (!m_problem) {
            m_problem = Problem{std::move(description)};
        }
        return false;
    }

    // A missing member is fine and leaves out unchanged; one that is present but not a scalar is a
    // problem. False therefore means stop, not absent.
    bool optionalText(const YAML::Node& match, const char* member, const std::string& subject,
                      std::string& out)
    {
        const YAML::Node value = match[member];
        if (!value) {
            return true;
        }
        if (!value.IsScalar()) {
            return fail(subject + ": " + SnippetCodec::quoted(member) + " is not a text (it is " +
                        kindOf(value) + ")" + lineOf(value));
        }
        out = value.Scalar();
        return true;
    }

    // Joins both spellings, with "trigger" ahead of the items of "triggers", and drops empty ones.
    // Finding none is still a success here; the caller turns that into a skip.
    bool readTriggers(const YAML::Node& match, const std::string& subject, std::vector<std::string>& triggers)
    {
        std::string single;
        if (!optionalText(match, "trigger", subject, single)) {
            return false;
        }
        if (!single.empty()) {
            triggers.push_back(single);
        }
        const YAML::Node many = match["triggers"];
        if (!many) {
            return true;
        }
        if (!many.IsSequence()) {
            return fail(subject + ": \"triggers\" is not a list (it is " + kindOf(many) + ")" + lineOf(many));
        }
        for (std::size_t i = 0; i < many.size(); ++i) {
            if (!many[i].IsScalar()) {
                return fail(subject + ": \"triggers\" item " + std::to_string(i + 1) +
                            " is not a text (it is " + kindOf(many[i]) + ")" + lineOf(many[i]));
            }
            if (!many[i].Scalar().empty()) {
                triggers.push_back(many[i].Scalar());
            }
        }
        return true;
    }

    // The order decides which reason is given when a match has several of these keys. Only the
    // presence of a key counts, not its value.
    static std::optional<std::string> unsupportedKind(const YAML::Node& match)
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

    // Serves both the global list and a match's own. Bad structure is a problem for the whole
    // file, but a variable that cannot be expressed is stored with its reason and matters only
    // when a replacement uses it: an unused shell variable skips nothing.
    bool readVariables(const YAML::Node& vars, const std::string& subject,
                       std::map<std::string, Variable, std::less<>>& into)
    {
        if (!vars) {
            return true;
        }
        if (!vars.IsSequence()) {
            return fail(subject + " is not a list (it is " + kindOf(vars) + ")" + lineOf(vars));
        }
        for (std::size_t i = 0; i < vars.size(); ++i) {
            const YAML::Node var = vars[i];
            const std::string item = subject + " item " + std::to_string(i + 1);
            if (!var.IsMap()) {
                return fail(item + " is not a mapping (it is " + kindOf(var) + ")" + lineOf(var));
            }
            const YAML::Node name = var["name"];
            const YAML::Node type = var["type"];
            if (!name || !name.IsScalar()) {
                return fail(item + ": \"name\" is " + (name ? "not a text" : "missing") + lineOf(var));
            }
            if (!type || !type.IsScalar()) {
                return fail(item + ": \"type\" is " + (type ? "not a text" : "missing") + lineOf(var));
            }
            // Assignment overwrites, so a later declaration of a name wins over an earlier or
            // inherited one.
            into[name.Scalar()] = variable(type.Scalar(), var["params"]);
        }
        return true;
    }

    static Variable variable(const std::string& type, const YAML::Node& params)
    {
        if (type == "clipboard") {
            return {"{clipboard}", ""};
        }
        if (type != "date") {
            return {std::nullopt, variableReason(type)};
        }
        // Without a usable params mapping this is a null node, which still counts as defined. The
        // IsScalar test below is what refuses it.
        const YAML::Node format = params && params.IsMap() ? params["format"] : YAML::Node();
        if (!format || !format.IsScalar()) {
            return {std::nullopt, "has a date variable without a format"};
        }
        const YAML::Node offset = params["offset"];
        // A missing offset and a plain 0 both mean the current moment; other offsets have no
        // placeholder here.
        if (offset && !(offset.IsScalar() && offset.Scalar() == "0")) {
            return {std::nullopt, "has a date variable with an offset"};
        }
        const YAML::Node locale = params["locale"];
        // A prefix test: "en_US" and "en-GB" pass, "de_DE" does not. Without a locale the format
        // is taken as it is.
        if (locale && !(locale.IsScalar() && locale.Scalar().rfind("en", 0) == 0)) {
            return {std::nullopt, "has a date variable in another language"};
        }
        if (auto text = ForeignDateFormat::fromStrftime(format.Scalar())) {
            return {std::move(text), ""};
        }
        return {std::nullopt, "has the date format " + SnippetCodec::quoted(format.Scalar()) +
                                  ", which {date}, {time} and {year} cannot give"};
    }

    // The replacement with its variables and cursor mark as placeholders, or why it cannot be.
    static std::optional<std::string> render(const std::string& replace,
                                             const std::map<std::string, Variable, std::less<>>& vars,
                                             std::string& reason)
    {
        // For "Hi $|$ {{ clipboard }}" the result is "Hi {cursor} {clipboard}". Whatever is
        // neither a cursor mark nor a closed pair of braces is copied one character at a time.
        std::string content;
        bool cursorPlaced = false;
        for (std::size_t i = 0; i < replace.size();) {
            if (replace.compare(i, kCursorMark.size(), kCursorMark) == 0) {
                // Later marks are consumed but add nothing, so the content gets one {cursor} at
                // the first mark.
                if (!cursorPlaced) {
                    content += "{cursor}";
                    cursorPlaced = true;
                }
                i += kCursorMark.size();
                continue;
            }
            if (replace.compare(i, 2, "{{") == 0) {
                const std::size_t close = replace.find("}}", i + 2);
                // With no closing pair, control falls through to the plain copy and the braces
                // stay as text.
                if (close != std::string::npos) {
                    const std::string name = trimmed(replace.substr(i + 2, close - i - 2));
                    const auto found = vars.find(name);
                    // A clipboard variable is usually declared once, in another file's global_vars.
                    if (found == vars.end() && name == "clipboard") {
                        // Applies only while the name is undeclared; a variable the file itself
                        // declares as "clipboard" is used as declared, whatever its type.
                        content += "{clipboard}";
                        i = close + 2;
                        continue;
                    }
                    if (found == vars.end()) {
                        reason = "uses the variable " + SnippetCodec::quoted(name) +
                                 ", which the file does not declare";
                        return std::nullopt;
                    }
                    // The variable is declared but has no placeholder, so the reason stored by
                    // readVariables becomes the reason for this match.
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
        // Blanks and tabs only. For text made of nothing else both searches give npos, so that
        // case is settled before the length is computed.
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    // Filled in the constructor and only copied afterwards.
    std::map<std::string, Variable, std::less<>> m_globals;
    std::optional<Problem> m_problem;
};

// Gives the root node, or nothing with the cause in error; a null pointer asks for no explanation.
// ParserException derives from YAML::Exception, so it has to be caught first for its line number
// to be reported.
std::optional<YAML::Node> parsed(std::string_view text, std::string* error)
{
    try {
        return YAML::Load(std::string(text));
    } catch (const YAML::ParserException& exception) {
        if (error != nullptr) {
            *error = "the file is not valid YAML (at line " + std::to_string(exception.mark.line + 1) + ": " +
                     exception.msg + ")";
        }
    } catch (const YAML::Exception& exception) {
        if (error != nullptr) {
            *error = std::string("the file could not be read as YAML: ") + exception.what();
        }
    }
    return std::nullopt;
}

std::variant<ImportedList, DecodeError> fromRoot(const YAML::Node& root)
{
    // IsMap comes first because looking up a key in a scalar throws. A "matches" key without a
    // value passes this test and is refused below as "empty".
    if (!root.IsMap() || !root["matches"]) {
        return DecodeError{"the file is not an espanso match file: it has no \"matches\" list"};
    }
    try {
        const YAML::Node matches = root["matches"];
        if (!matches.IsSequence()) {
            return DecodeError{"\"matches\" is not a list (it is " + kindOf(matches) + ")" + lineOf(matches)};
        }
        MatchReader reader(root["global_vars"]);
        ImportedList list{.format = std::string(EspansoImport::kFormat), .snippets = {}, .skipped = {}};
        // A problem in the global variables is already set before the first round, so then no
        // match is read at all.
        for (std::size_t i = 0; i < matches.size() && !reader.problem(); ++i) {
            reader.read(matches[i], i + 1, list);
        }
        if (reader.problem()) {
            return DecodeError{reader.problem()->description};
        }
        return list;
    } catch (const YAML::Exception& exception) {
        // Node access can throw as well as parsing, so these exceptions also end as a DecodeError.
        return DecodeError{std::string("the file could not be read as YAML: ") + exception.what()};
    }
}

} // namespace

std::variant<ImportedList, DecodeError> EspansoImport::read(std::string_view text)
{
    std::string error;
    const auto root = parsed(text, &error);
    if (!root) {
        return DecodeError{error};
    }
    return fromRoot(*root);
}

// Nothing means the text is not this format, so invalid YAML or a missing "matches" key is no
// error here. Once the key is there, faults inside the file do come back as a DecodeError.
std::optional<std::variant<ImportedList, DecodeError>> EspansoImport::readIfMatchFile(std::string_view text)
{
    const auto root = parsed(text, nullptr);
    if (!root || !root->IsMap() || !(*root)["matches"]) {
        return std::nullopt;
    }
    return fromRoot(*root);
}

} // namespace wf
