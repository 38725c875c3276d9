/*
 * Reads an espanso match file and turns its matches into snippets, one for each trigger. The YAML
 * is parsed into a tree, fromRoot() checks its outline, and MatchReader takes the matches in order
 * with the global variables already resolved. Variables become template text, fields or forms
 * before the replacement is rendered, and one that cannot be expressed carries its reason until a
 * match uses it. A malformed structure refuses the whole file; a match that is valid but cannot be
 * expressed is skipped with a reason. Forms written in place and HTML or Markdown matches are
 * first brought into the form of an ordinary replacement.
 */
#include "model/import/EspansoImport.h"

#include "model/import/ForeignDateFormat.h"
#include "model/import/ImportedContent.h"
#include "model/import/MarkdownSubset.h"
#include "model/import/YamlTree.h"
#include "text/HtmlSubset.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wf {

namespace {

constexpr std::string_view kCursorMark = "$|$";
// What espanso calls the form a match's "form:" text stands for.
constexpr std::string_view kShorthandForm = "form1";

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

// Begins with a space so that it can be appended directly to a message.
std::string lineOf(const YamlTree::Value& node)
{
    return " (at line " + std::to_string(node.line()) + ")";
}

// A fault that refuses the whole file, in contrast to the plain `reason` texts, which cost a
// single match.
struct Problem {
    std::string description;
};

// How each kind of variable this program cannot express is named in the summary.
std::string variableReason(const std::string& type)
{
    static const std::map<std::string, std::string, std::less<>> reasons{
        {"shell", "runs a shell command"},
        {"script", "runs a script"},
        {"random", "picks a random text"},
        {"match", "inserts another match"},
    };
    const auto found = reasons.find(type);
    // Types without an entry above are named in the message as the file spells them.
    return found != reasons.end() ? found->second : "uses a variable of type " + SnippetCodec::quoted(type);
}

// A field to fill in: its label and the placeholder that asks for it.
struct Field {
    std::string label;
    // The complete placeholder with its braces, such as "{input:name=Ann}". A label met again in
    // the same content must come with the same token, or put() refuses the match.
    std::string token;
};

// What one variable stands for: template text, a field, a form's fields by name, or why none.
struct Variable {
    // At most one of `text`, `field` and `form` is set. When none is, `reason` says why.
    std::optional<ImportedContent> text;
    std::optional<Field> field;
    std::optional<std::map<std::string, Field, std::less<>>> form;
    // Not reported when the variable is declared: an unusable variable does no harm to a match
    // that never refers to it.
    std::string reason;
};

bool isTrue(const YamlTree::Value& value)
{
    // The tree gives scalars as text, so the spellings of true are compared by hand. Other words,
    // "yes" among them, count as false.
    return value.isScalar() &&
           (value.scalar() == "true" || value.scalar() == "True" || value.scalar() == "TRUE");
}

bool isFieldNameByte(char c)
{
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so names with accented letters are
    // accepted. The cast is needed because plain char may be signed, and such bytes would then be
    // negative.
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           byte >= 0x80;
}

// The name of the "[[name]]" field that begins at layout[at], if one does; any other "[[" is text.
std::string_view fieldNameAt(std::string_view layout, std::size_t at)
{
    // The caller must pass the position of a "[[". In "Hi [[name]]" with `at` 3 the scan runs from
    // 5 to 9, finds "]]" there and returns the four bytes between. "[[]]" gives an empty name,
    // which callers treat as no field.
    std::size_t end = at + 2;
    while (end < layout.size() && isFieldNameByte(layout[end])) {
        ++end;
    }
    return layout.substr(end, 2) == "]]" ? layout.substr(at + 2, end - at - 2) : std::string_view();
}

// The names of a form layout's fields, in order.
std::vector<std::string> layoutFields(std::string_view layout)
{
    std::vector<std::string> names;
    // Moving on by one byte lets "[[[name]]" work: the attempt at the first bracket fails and the
    // one at the second finds the field. A name used twice is listed twice.
    for (std::size_t at = layout.find("[["); at != std::string_view::npos; at = layout.find("[[", at + 1)) {
        if (const std::string_view name = fieldNameAt(layout, at); !name.empty()) {
            names.emplace_back(name);
        }
    }
    return names;
}

// The layout as a replacement: each "[[name]]" becomes a reference to the form's field.
std::string layoutAsReplacement(std::string_view layout, std::string_view form)
{
    std::string replace;
    std::size_t from = 0;
    // Walks the layout exactly as layoutFields() does, so each reference written here has a field
    // in the form. With the form "form1", "Hi [[name]]!" becomes "Hi {{form1.name}}!".
    for (std::size_t at = layout.find("[["); at != std::string_view::npos; at = layout.find("[[", at + 1)) {
        const std::string_view name = fieldNameAt(layout, at);
        if (name.empty()) {
            // Nothing is copied yet; `from` stays behind, so these brackets go out with the next
            // piece of plain text.
            continue;
        }
        replace.append(layout.substr(from, at - from)).append("{{").append(form).append(".").append(name);
        replace.append("}}");
        // The 4 stands for the two pairs of brackets. `at` is set one short because the loop
        // header adds 1 before it searches again.
        from = at + name.size() + 4;
        at = from - 1;
    }
    replace.append(layout.substr(from));
    return replace;
}

// A choice's values: a list of texts, or one text with a value on each line.
std::optional<std::vector<std::string>> choiceValues(const YamlTree::Value& values)
{
    // Gives nothing when a list holds an item that is not a text. A value that is neither a list
    // nor a text gives an empty result instead, which choiceField() then reports as a choice
    // without values.
    std::vector<std::string> out;
    if (values.isSequence()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!values[i].isScalar()) {
                return std::nullopt;
            }
            out.emplace_back(values[i].scalar());
        }
    } else if (values.isScalar()) {
        const std::string_view text = values.scalar();
        // Each line is trimmed and blank ones are dropped, so "S\n M \n" gives "S" and "M". The
        // last pass may start at the very end of the text, where it finds an empty line and stops.
        for (std::size_t from = 0; from <= text.size();) {
            const std::size_t end = std::min(text.find('\n', from), text.size());
            const std::string_view line = text.substr(from, end - from);
            const std::size_t first = line.find_first_not_of(" \t\r");
            if (first != std::string_view::npos) {
                out.emplace_back(line.substr(first, line.find_last_not_of(" \t\r") + 1 - first));
            }
            from = end + 1;
        }
    }
    return out;
}

bool fitsAsLabel(std::string_view label)
{
    // In a token "=" parts the label from the default or the values, so a label that contains one
    // would be split in the wrong place.
    return !label.empty() && ImportedContent::fitsInField(label) && label.find('=') == std::string_view::npos;
}

std::optional<Field> choiceField(const std::string& label, std::vector<std::string> values,
                                 std::string_view defaultValue, std::string& reason)
{
    if (values.empty()) {
        reason = "has the choice " + SnippetCodec::quoted(label) + " without values to choose from";
        return std::nullopt;
    }
    const bool fits =
        fitsAsLabel(label) && std::all_of(values.begin(), values.end(), [](const std::string& value) {
            // The values are joined with "|" below, so a value containing that character would
            // turn into two.
            return ImportedContent::fitsInField(value) && value.find('|') == std::string::npos;
        });
    if (!fits) {
        reason = "has the choice " + SnippetCodec::quoted(label) +
                 ", whose name or values hold a brace, \"=\" or \"|\", which a Wrenfold field cannot hold";
        return std::nullopt;
    }
    // The first choice is the one already chosen.
    if (const auto chosen = std::find(values.begin(), values.end(), defaultValue); chosen != values.end()) {
        // Moves the default to the front and keeps the others in order: S, M, L with the default L
        // becomes L, S, M. A default that is not among the values changes nothing.
        std::rotate(values.begin(), chosen, chosen + 1);
    }
    // Builds a token such as "{choice:Size=S|M|L}".
    std::string token = "{choice:" + label + "=";
    for (std::size_t i = 0; i < values.size(); ++i) {
        token += (i == 0 ? "" : "|") + values[i];
    }
    return Field{label, token + "}"};
}

// One "[[name]]" field of a form as described under its "fields".
std::optional<Field> formField(const std::string& name, const YamlTree::Value& definition,
                               std::string& reason)
{
    // A field without a description is allowed and becomes a single-line text field without a
    // default; one that is described by something other than a mapping is not.
    if (definition && !definition.isMap()) {
        reason = "has the form field " + SnippetCodec::quoted(name) + ", which is not described by a mapping";
        return std::nullopt;
    }
    const YamlTree::Value type = definition["type"];
    // A type that is missing or is not a scalar is read as "text".
    const std::string kind = type.isScalar() ? std::string(type.scalar()) : "text";
    const YamlTree::Value given = definition["default"];
    const std::string defaultValue = given.isScalar() ? std::string(given.scalar()) : "";
    // Both kinds offer fixed values, so they end up as the same choice placeholder.
    if (kind == "choice" || kind == "list") {
        auto values = choiceValues(definition["values"]);
        if (!values) {
            reason = "has the choice " + SnippetCodec::quoted(name) + ", whose values are not texts";
            return std::nullopt;
        }
        return choiceField(name, std::move(*values), defaultValue, reason);
    }
    if (kind != "text") {
        reason = "has the form field " + SnippetCodec::quoted(name) + " of type " +
                 SnippetCodec::quoted(kind) + ", which Wrenfold cannot ask for";
        return std::nullopt;
    }
    if (!fitsAsLabel(name) || !ImportedContent::fitsInField(defaultValue)) {
        reason = "has the form field " + SnippetCodec::quoted(name) +
                 ", whose default holds a brace, which a Wrenfold field cannot hold";
        return std::nullopt;
    }
    // A multiline field opens with "{text:", others with "{input:". The name "to" with the default
    // "Ann" gives "{input:to=Ann}"; with an empty default the "=" is left out too.
    const std::string opening = isTrue(definition["multiline"]) ? "{text:" : "{input:";
    return Field{name, opening + name + (defaultValue.empty() ? "" : "=" + defaultValue) + "}"};
}

// A form's fields by name; a form that cannot be asked gives its reason instead.
Variable formVariable(std::string_view layout, const YamlTree::Value& fields)
{
    Variable form;
    form.form.emplace();
    for (const std::string& name : layoutFields(layout)) {
        // A layout may show a field more than once; one description serves all its places.
        if (form.form->contains(name)) {
            continue;
        }
        auto field = formField(name, fields[name], form.reason);
        if (!field) {
            // One field that cannot be asked makes the whole form unusable, so the fields already
            // built are dropped and just the reason is passed on.
            return {std::nullopt, std::nullopt, std::nullopt, form.reason};
        }
        form.form->emplace(name, std::move(*field));
    }
    return form;
}

// A choice variable: its values are texts, or an "id" to put in shown under a "label".
Variable choiceVariable(const std::string& name, const YamlTree::Value& values)
{
    std::vector<std::string> texts;
    if (values.isSequence()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const YamlTree::Value value = values[i];
            // A plain item serves as its own id and label, which lets it pass the comparison below
            // without a special case.
            const YamlTree::Value id = value.isMap() ? value["id"] : value;
            const YamlTree::Value label = value.isMap() ? value["label"] : value;
            // The choice placeholder shows the very text it inserts, so a label that differs from
            // its id cannot be kept. A missing label, or one equal to the id, is fine.
            if (!id.isScalar() || (label && !(label.isScalar() && label.scalar() == id.scalar()))) {
                return {std::nullopt, std::nullopt, std::nullopt,
                        "has the choice " + SnippetCodec::quoted(name) +
                            ", which shows other words than it puts in"};
            }
            texts.emplace_back(id.scalar());
        }
    } else if (auto lines = choiceValues(values)) {
        texts = std::move(*lines);
    }
    Variable choice;
    // If the choice cannot be built, `field` stays empty and `reason` is filled by the same call.
    choice.field = choiceField(name, std::move(texts), {}, choice.reason);
    return choice;
}

// Turns one match after another into entries of the caller's list. It keeps the file's global
// variables and the first fault found; once problem() is set the caller is expected to stop and
// refuse the file.
class MatchReader {
public:
    explicit MatchReader(const YamlTree::Value& globals)
    {
        // A fault in the global variables is already recorded here, so problem() has to be checked
        // before the first call to read().
        readVariables(globals, "\"global_vars\"", m_globals);
    }

    const std::optional<Problem>& problem() const { return m_problem; }

    // Ends in one of three ways: snippets are added, a skipped entry is added, or a problem is
    // recorded and the list is left alone. `number` counts from 1 and is used in messages.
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
        // Name for the summary: the first trigger, else the label, else the place in the file.
        // Triggers and label are therefore read before anything can be skipped.
        const std::string name = !triggers.empty() ? triggers.front() : !label.empty() ? label : subject;
        // Comes before the test for missing triggers, so a match with just a regular expression is
        // reported as that and not as having no trigger.
        if (const auto reason = unsupportedKind(match)) {
            list.skipped.push_back({name, *reason});
            return;
        }
        if (triggers.empty()) {
            list.skipped.push_back({name, "has no trigger"});
            return;
        }
        // A copy, so that the match's own variables can replace global ones of the same name
        // without affecting the matches after it.
        std::map<std::string, Variable, std::less<>> locals = m_globals;
        if (!readVariables(match["vars"], subject + ": \"vars\"", locals)) {
            return;
        }
        std::string replace;
        // Formatted matches are rendered as HTML; the plain text is read from that.
        bool formatted = false;
        // The first member present wins, in the order form, html, markdown, replace; the others
        // are then not looked at.
        if (const YamlTree::Value form = match["form"]) {
            // A form written in place stands for a form variable and a replacement of its fields.
            if (!form.isScalar()) {
                fail(subject + ": \"form\" is not a text (it is " + kindOf(form) + ")" + lineOf(form));
                return;
            }
            const YamlTree::Value fields = match["form_fields"];
            if (fields && !fields.isMap()) {
                fail(subject + ": \"form_fields\" is not a mapping (it is " + kindOf(fields) + ")" +
                     lineOf(fields));
                return;
            }
            // Takes the place of any declared variable with this name. If the form cannot be
            // asked, its reason is stored here and comes to light in render(), through the
            // references in the replacement.
            locals[std::string(kShorthandForm)] = formVariable(form.scalar(), fields);
            replace = layoutAsReplacement(form.scalar(), kShorthandForm);
        } else if (const YamlTree::Value html = match["html"] ? match["html"] : match["markdown"]) {
            if (!html.isScalar()) {
                const std::string member = match["html"] ? "\"html\"" : "\"markdown\"";
                fail(subject + ": " + member + " is not a text (it is " + kindOf(html) + ")" + lineOf(html));
                return;
            }
            formatted = true;
            replace = match["html"] ? std::string(html.scalar()) : MarkdownSubset::toHtml(html.scalar());
        } else if (const YamlTree::Value text = match["replace"]; !text) {
            list.skipped.push_back({name, "has no replacement text"});
            return;
        } else if (!text.isScalar()) {
            fail(subject + ": \"replace\" is not a text (it is " + kindOf(text) + ")" + lineOf(text));
            return;
        } else {
            replace = text.scalar();
        }
        std::string reason;
        ImportedContent built;
        // Rendering comes before the conversion to plain text, so the placeholders are carried
        // through the HTML.
        if (!render(replace, locals, built, reason)) {
            list.skipped.push_back({name, reason});
            return;
        }
        if (built.asks()) {
            // Counts snippets, not matches: a match with three triggers adds three.
            list.withFields += triggers.size();
        }
        // Taken once and then used for every trigger. The plain text of a formatted match is
        // derived from the sanitized HTML, so both say the same.
        const std::string taken = built.take();
        const std::string html = formatted ? text::HtmlSubset::sanitized(taken) : std::string();
        const std::string content = formatted ? text::HtmlSubset::plainText(html) : taken;
        for (const std::string& trigger : triggers) {
            list.snippets.push_back(
                Snippet{.abbreviation = trigger, .label = label, .content = content, .html = html});
        }
    }

private:
    // Keeps the first fault and disregards later ones. The result is false in every case, so that
    // callers can write "return fail(...)".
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
        // An absent member is no fault: `out` keeps its value and the result is true. False means
        // that a problem has been recorded.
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

    // Collects "trigger" first and then "triggers", since both may be given; the order matters
    // because the first one names the match in the summary. Finding none is still a success, and
    // read() skips the match.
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
            // Empty triggers are dropped in silence, as for the single "trigger" above.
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
        if (match["image_path"]) {
            return "inserts an image";
        }
        return std::nullopt;
    }

    // Adds the variables to `into`, replacing those of the same name. This one function serves for
    // the globals and for a match's own variables, which is how the latter override the former.
    // False means that a problem was recorded.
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
            // A variable that cannot be expressed is stored as well, with its reason, so that
            // using it is reported differently from using an undeclared name.
            into[std::string(name.scalar())] =
                variable(std::string(name.scalar()), std::string(type.scalar()), var["params"]);
        }
        return true;
    }

    // Works out what a variable stands for from its type and parameters. It does not refuse the
    // file: whatever cannot be expressed comes back as a Variable with just a reason.
    static Variable variable(const std::string& name, const std::string& type, const YamlTree::Value& params)
    {
        // Parameters that are absent or no mapping are replaced by an empty value, so the lookups
        // below find nothing and each type reports what it lacks.
        const YamlTree::Value given = params && params.isMap() ? params : YamlTree::Value();
        if (type == "clipboard") {
            Variable clipboard;
            clipboard.text.emplace().addPlaceholder("{clipboard}");
            return clipboard;
        }
        if (type == "echo") {
            const YamlTree::Value echo = given["echo"];
            if (!echo.isScalar()) {
                return {std::nullopt, std::nullopt, std::nullopt, "has an echo variable without a text"};
            }
            // The echoed text is added as plain text and is not searched for references, so one
            // inside it would appear literally in the snippet.
            if (echo.scalar().find("{{") != std::string_view::npos) {
                return {std::nullopt, std::nullopt, std::nullopt,
                        "has an echo variable that uses another variable"};
            }
            Variable text;
            text.text.emplace().addText(echo.scalar());
            return text;
        }
        if (type == "choice") {
            return choiceVariable(name, given["values"]);
        }
        if (type == "form") {
            const YamlTree::Value layout = given["layout"];
            if (!layout.isScalar()) {
                return {std::nullopt, std::nullopt, std::nullopt, "has a form without a layout"};
            }
            return formVariable(layout.scalar(), given["fields"]);
        }
        if (type != "date") {
            return {std::nullopt, std::nullopt, std::nullopt, variableReason(type)};
        }
        const YamlTree::Value format = given["format"];
        if (!format || !format.isScalar()) {
            return {std::nullopt, std::nullopt, std::nullopt, "has a date variable without a format"};
        }
        std::int64_t offset = 0;
        if (const YamlTree::Value seconds = given["offset"]) {
            // An offset that is not a scalar becomes an empty text here and is refused by the test
            // below.
            const std::string_view text = seconds.isScalar() ? seconds.scalar() : std::string_view();
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), offset);
            // The number must take up the whole text. "-3600" passes; "1.5" stops at the point,
            // and a number too large for 64 bits sets `error`.
            if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
                return {std::nullopt, std::nullopt, std::nullopt,
                        "has a date variable whose offset is not a whole number of seconds"};
            }
        }
        const YamlTree::Value locale = given["locale"];
        // A test of the first two letters, so "en_US" and "en-GB" pass. Without a locale the date
        // is accepted as well.
        if (locale && !(locale.isScalar() && locale.scalar().rfind("en", 0) == 0)) {
            return {std::nullopt, std::nullopt, std::nullopt, "has a date variable in another language"};
        }
        Variable date;
        // If the format cannot be expressed, `text` stays empty and put() falls back on `reason`.
        date.text = ForeignDateFormat::templateOfStrftime(format.scalar(), offset, date.reason);
        return date;
    }

    // The variable or form field a "{{name}}" stands for, put into the content, or why it cannot be.
    static bool put(const std::string& name, const std::map<std::string, Variable, std::less<>>& vars,
                    ImportedContent& content, std::string& reason)
    {
        const std::size_t dot = name.find('.');
        // The full name is tried first, so a variable with a dot in its own name wins over a
        // form's field. Otherwise "form1.name" is looked up as the variable "form1", and "name" is
        // sought in its form.
        auto found = vars.find(name);
        const bool whole = found != vars.end();
        if (!whole && dot != std::string::npos) {
            found = vars.find(std::string_view(name).substr(0, dot));
        }
        // A clipboard variable is usually declared once, in another file's global_vars.
        if (found == vars.end() && name == "clipboard") {
            content.addPlaceholder("{clipboard}");
            return true;
        }
        if (found == vars.end()) {
            reason = "uses the variable " + SnippetCodec::quoted(name) + ", which the file does not declare";
            return false;
        }
        const Variable& variable = found->second;
        const Field* field = variable.field ? &*variable.field : nullptr;
        // `whole` is false here just when the name has a dot, so `dot` is a valid position.
        if (variable.form && !whole) {
            const auto part = variable.form->find(std::string_view(name).substr(dot + 1));
            if (part == variable.form->end()) {
                reason = "uses the field " + SnippetCodec::quoted(name) + ", which its form does not have";
                return false;
            }
            field = &part->second;
        } else if (variable.form || (!whole && variable.reason.empty())) {
            reason = "uses the variable " + SnippetCodec::quoted(name) + ", which the file does not declare";
            return false;
        }
        if (field != nullptr) {
            // The same label with the same token may occur again; with a different token one
            // answer could not serve both places, so the match is refused.
            if (!content.addField(field->label, field->token)) {
                reason = "asks for " + SnippetCodec::quoted(field->label) + " twice, in different ways";
                return false;
            }
            return true;
        }
        // No field and no text is left to insert, so the variable is one that was stored with the
        // reason it cannot be used.
        if (!variable.text) {
            reason = variable.reason;
            return false;
        }
        content.append(*variable.text);
        return true;
    }

    // The replacement with its variables and cursor mark as placeholders, or why it cannot be.
    static bool render(const std::string& replace, const std::map<std::string, Variable, std::less<>>& vars,
                       ImportedContent& content, std::string& reason)
    {
        bool cursorPlaced = false;
        for (std::size_t i = 0; i < replace.size();) {
            if (replace.compare(i, kCursorMark.size(), kCursorMark) == 0) {
                // Further cursor marks are removed from the text without adding a second
                // placeholder.
                if (!cursorPlaced) {
                    content.addPlaceholder("{cursor}");
                    cursorPlaced = true;
                }
                i += kCursorMark.size();
                continue;
            }
            // In "{{{name}}" the first brace is text.
            if (replace.compare(i, 2, "{{") == 0 && replace.compare(i + 2, 1, "{") != 0) {
                const std::size_t close = replace.find("}}", i + 2);
                // Without a closing "}}" the braces are kept as ordinary text.
                if (close != std::string::npos) {
                    // Spaces inside the braces do not matter: "{{ name }}" and "{{name}}" are the
                    // same reference.
                    if (!put(trimmed(replace.substr(i + 2, close - i - 2)), vars, content, reason)) {
                        return false;
                    }
                    i = close + 2;
                    continue;
                }
            }
            content.addText(replace[i++]);
        }
        return true;
    }

    static std::string trimmed(const std::string& text)
    {
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        // A text of blanks alone has no first character to start from and gives an empty name,
        // which substr() could not have produced from npos.
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }

    // The transparent comparison lets put() search with a string_view, without building a string
    // for the part before the dot.
    std::map<std::string, Variable, std::less<>> m_globals;
    std::optional<Problem> m_problem;
};

// Parsing the YAML takes most of the time; turning matches into snippets the rest.
constexpr int kParsePermille = 750;

// Every this many matches the reader reports its place and looks for a cancel.
constexpr std::size_t kMatchesPerCheck = 1024;

// Turns the parsed tree into the list. `textSize` is the length of the whole source, against which
// the matches' byte offsets give the share done.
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
    ImportedList list{
        .format = std::string(EspansoImport::kFormat), .snippets = {}, .skipped = {}, .withFields = 0};
    // The condition is tested before the first match too, so a fault in the global variables ends
    // the loop before anything is read.
    for (std::size_t i = 0; i < matches.size() && !reader.problem(); ++i) {
        // True for the first match as well, so a cancel made during parsing is noticed before any
        // match is read.
        if (progress != nullptr && i % kMatchesPerCheck == 0) {
            if (progress->isCancelled()) {
                return DecodeError{"the import was cancelled"};
            }
            progress->setShare(matches[i].byteOffset(), textSize);
        }
        reader.read(matches[i], i + 1, list);
        // Checked after each match, since a single one can add a snippet for each of many
        // triggers.
        if (list.snippets.size() + list.skipped.size() > ImportedList::kMaxEntries) {
            return DecodeError{ImportedList::tooManyEntries()};
        }
    }
    // The loop also ends early on a problem, so this has to come before the list is returned; the
    // entries gathered until then are dropped.
    if (reader.problem()) {
        return DecodeError{reader.problem()->description};
    }
    return list;
}

} // namespace

std::variant<ImportedList, DecodeError> EspansoImport::read(std::string_view text, ImportProgress* progress)
{
    if (progress != nullptr) {
        // Parsing gets the first 750 of the progress scale. The second beginPart() opens the rest,
        // so the shares set in fromRoot() carry on from there and do not start again at zero.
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

// For a file whose type is not yet known. Text that does not parse, or has no "matches", gives
// nothing, so the caller can tell it from a match file with faults; those still come back as a
// DecodeError.
std::optional<std::variant<ImportedList, DecodeError>>
EspansoImport::readIfMatchFile(std::string_view text, ImportProgress* progress)
{
    if (progress != nullptr) {
        progress->beginPart(0, kParsePermille);
    }
    const auto tree = YamlTree::parse(text, progress);
    const auto* parsed = std::get_if<YamlTree>(&tree);
    // The same outline test that fromRoot() makes first, so that its "not an espanso match file"
    // error does not arise on this path.
    if (parsed == nullptr || !parsed->root().isMap() || !parsed->root()["matches"]) {
        return std::nullopt;
    }
    if (progress != nullptr) {
        progress->beginPart(kParsePermille, ImportProgress::kWhole);
    }
    return fromRoot(parsed->root(), progress, text.size());
}

} // namespace wf
