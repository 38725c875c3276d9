#include "engine/FillInTemplate.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace wf {

namespace {

constexpr std::string_view kOptionalOpen = "{optional:";
constexpr std::string_view kOptionalClose = "{/optional}";
constexpr std::string_view kInclude = "{snippet:";
constexpr std::size_t kMaxWordLength = 16;

struct FieldSyntax {
    std::string_view opening;
    TemplateField::Kind kind;
};
constexpr std::array kFieldSyntax{
    FieldSyntax{"{input:", TemplateField::Kind::Line},
    FieldSyntax{"{text:", TemplateField::Kind::Lines},
    FieldSyntax{"{choice:", TemplateField::Kind::Choice},
};
// Words before a colon that are placeholders of the renderer's, not fields.
constexpr std::array<std::string_view, 2> kRendererWords{"date", "time"};

std::string quoted(std::string_view token)
{
    return "\u201C" + std::string(token) + "\u201D";
}

// The text from at up to its closing brace, if it closes before any other opens.
std::string_view tokenAt(std::string_view text, std::size_t at)
{
    const std::size_t close = text.find_first_of("{}", at + 1);
    if (close == std::string_view::npos || text[close] != '}') {
        return {};
    }
    return text.substr(at, close + 1 - at);
}

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        parts.emplace_back(
            text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) {
            return parts;
        }
        from = at + 1;
    }
}

bool isLowerWord(std::string_view word)
{
    return !word.empty() && word.size() <= kMaxWordLength &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

class FillInTemplate::Reader {
public:
    Reader(FillInTemplate& result, const Lookup& lookup) : m_result(result), m_lookup(lookup) {}

    void read(std::string_view content, std::vector<Node>& out, std::vector<std::string>& chain);

private:
    struct Level {
        std::vector<Node> nodes;
        std::string opening;
        std::size_t option = 0;
    };

    void problem(std::string text);
    std::size_t fieldFor(TemplateField field);
    // A field token, or nothing when it is not well formed (the problem is told).
    std::optional<TemplateField> fieldOf(std::string_view token, const FieldSyntax& syntax);
    void include(std::string_view token, std::vector<Node>& out, std::vector<std::string>& chain);

    FillInTemplate& m_result;
    const Lookup& m_lookup;
    std::size_t m_bytes = 0;
    // Snippets put in one within another at this point.
    std::size_t m_depth = 0;
};

void FillInTemplate::Reader::problem(std::string text)
{
    if (std::find(m_result.m_problems.begin(), m_result.m_problems.end(), text) ==
        m_result.m_problems.end()) {
        m_result.m_problems.push_back(std::move(text));
    }
}

std::size_t FillInTemplate::Reader::fieldFor(TemplateField field)
{
    const bool option = field.kind == TemplateField::Kind::Option;
    auto& fields = m_result.m_fields;
    const auto same = std::find_if(fields.begin(), fields.end(), [&](const TemplateField& known) {
        return known.label == field.label && (known.kind == TemplateField::Kind::Option) == option;
    });
    if (same != fields.end()) {
        return static_cast<std::size_t>(same - fields.begin());
    }
    fields.push_back(std::move(field));
    return fields.size() - 1;
}

std::optional<TemplateField> FillInTemplate::Reader::fieldOf(std::string_view token,
                                                             const FieldSyntax& syntax)
{
    const std::string_view inside =
        token.substr(syntax.opening.size(), token.size() - syntax.opening.size() - 1);
    const std::size_t equals = inside.find('=');
    TemplateField field;
    field.kind = syntax.kind;
    field.label = std::string(inside.substr(0, equals));
    if (field.label.empty()) {
        problem(quoted(token) + " has no label: write the field's name after the colon.");
        return std::nullopt;
    }
    const std::string_view given =
        equals == std::string_view::npos ? std::string_view() : inside.substr(equals + 1);
    if (syntax.kind == TemplateField::Kind::Choice) {
        if (equals == std::string_view::npos) {
            problem(quoted(token) +
                    " has no choices: write them after \u201C=\u201D, separated by \u201C|\u201D.");
            return std::nullopt;
        }
        field.choices = split(given, '|');
        field.defaultValue = field.choices.front();
    } else {
        field.defaultValue = std::string(given);
    }
    return field;
}

void FillInTemplate::Reader::include(std::string_view token, std::vector<Node>& out,
                                     std::vector<std::string>& chain)
{
    const std::string abbreviation(token.substr(kInclude.size(), token.size() - kInclude.size() - 1));
    const Snippet* snippet = m_lookup ? m_lookup(abbreviation) : nullptr;
    if (snippet == nullptr) {
        problem(quoted(token) + ": no snippet has the abbreviation " + abbreviation + ".");
    } else if (!snippet->enabled) {
        problem(quoted(token) + ": the snippet " + abbreviation + " is disabled.");
    } else if (std::find(chain.begin(), chain.end(), abbreviation) != chain.end()) {
        problem(quoted(token) + " puts in a snippet that puts this one in again: remove one of the two.");
    } else if (m_depth == kMaxIncludeDepth) {
        problem(quoted(token) + " goes more than " + std::to_string(kMaxIncludeDepth) + " snippets deep.");
    } else {
        chain.push_back(abbreviation);
        ++m_depth;
        read(snippet->content, out, chain);
        --m_depth;
        chain.pop_back();
    }
}

void FillInTemplate::Reader::read(std::string_view content, std::vector<Node>& out,
                                  std::vector<std::string>& chain)
{
    m_bytes += content.size();
    if (m_bytes > kMaxTemplateBytes) {
        problem("The snippets put in one another come to more than 1 MiB of text: the rest is left out.");
        return;
    }
    std::vector<Level> levels(1);
    std::string text;
    const auto flush = [&] {
        if (!text.empty()) {
            levels.back().nodes.push_back({Node::Type::Text, std::exchange(text, {}), 0, {}});
        }
    };
    std::size_t from = 0;
    for (std::size_t at = content.find('{'); at != std::string_view::npos; at = content.find('{', from)) {
        text.append(content.substr(from, at - from));
        const std::string_view rest = content.substr(at);
        const std::string_view token = tokenAt(content, at);
        from = at + 1;
        if (rest.starts_with(kOptionalClose)) {
            if (levels.size() == 1) {
                problem(quoted(kOptionalClose) +
                        " ends no optional part: remove it, or begin the part with " +
                        std::string(kOptionalOpen) + "\u2026}.");
                text.append(kOptionalClose);
            } else {
                flush();
                Level closed = std::move(levels.back());
                levels.pop_back();
                levels.back().nodes.push_back(
                    {Node::Type::Optional, {}, closed.option, std::move(closed.nodes)});
            }
            from = at + kOptionalClose.size();
            continue;
        }
        if (!token.empty() && token.starts_with(kOptionalOpen) && token.size() > kOptionalOpen.size() + 1 &&
            levels.size() <= kMaxOptionalDepth) {
            flush();
            TemplateField option;
            option.kind = TemplateField::Kind::Option;
            option.label =
                std::string(token.substr(kOptionalOpen.size(), token.size() - kOptionalOpen.size() - 1));
            levels.push_back({{}, std::string(token), fieldFor(std::move(option))});
            from = at + token.size();
            continue;
        }
        if (!token.empty() && token.starts_with(kInclude)) {
            flush();
            include(token, levels.back().nodes, chain);
            from = at + token.size();
            continue;
        }
        const auto syntax =
            std::find_if(kFieldSyntax.begin(), kFieldSyntax.end(),
                         [&](const FieldSyntax& known) { return token.starts_with(known.opening); });
        if (!token.empty() && syntax != kFieldSyntax.end()) {
            if (auto field = fieldOf(token, *syntax)) {
                flush();
                levels.back().nodes.push_back({Node::Type::Field, {}, fieldFor(std::move(*field)), {}});
                from = at + token.size();
                continue;
            }
        } else if (token.starts_with(kOptionalOpen)) {
            problem(token.size() == kOptionalOpen.size() + 1
                        ? quoted(token) + " has no label: write what the part is after the colon."
                        : quoted(token) + " nests optional parts more than " +
                              std::to_string(kMaxOptionalDepth) + " deep.");
        } else if (!token.empty()) {
            const std::size_t colon = token.find(':');
            const std::string_view word = token.substr(1, colon == std::string_view::npos ? 0 : colon - 1);
            if (isLowerWord(word) &&
                std::find(kRendererWords.begin(), kRendererWords.end(), word) == kRendererWords.end()) {
                problem(quoted(token) +
                        " is not a placeholder: fields are written {input:\u2026}, {text:\u2026} "
                        "and {choice:\u2026}.");
            }
        }
        text.push_back('{');
    }
    text.append(content.substr(std::min(from, content.size())));
    flush();
    // A part never ended stays as it was written.
    while (levels.size() > 1) {
        Level open = std::move(levels.back());
        levels.pop_back();
        problem(quoted(open.opening) + " has no " + std::string(kOptionalClose) +
                " to end it: add one where the part ends.");
        levels.back().nodes.push_back({Node::Type::Text, open.opening, 0, {}});
        for (Node& node : open.nodes) {
            levels.back().nodes.push_back(std::move(node));
        }
    }
    for (Node& node : levels.front().nodes) {
        out.push_back(std::move(node));
    }
}

FillInTemplate FillInTemplate::read(std::string_view content, const Lookup& lookup,
                                    std::string_view abbreviation)
{
    FillInTemplate result;
    std::vector<std::string> chain;
    if (!abbreviation.empty()) {
        chain.emplace_back(abbreviation);
    }
    Reader(result, lookup).read(content, result.m_nodes, chain);
    return result;
}

std::vector<TemplatePiece> FillInTemplate::pieces(const FieldValues& values) const
{
    std::vector<TemplatePiece> out;
    appendPieces(m_nodes, values, out);
    return out;
}

void FillInTemplate::appendPieces(const std::vector<Node>& nodes, const FieldValues& values,
                                  std::vector<TemplatePiece>& out) const
{
    for (const Node& node : nodes) {
        switch (node.type) {
        case Node::Type::Text:
            out.push_back({node.text, false});
            break;
        case Node::Type::Field: {
            const TemplateField& field = m_fields[node.field];
            const auto given = values.texts.find(field.label);
            out.push_back({given == values.texts.end() ? field.defaultValue : given->second, true});
            break;
        }
        case Node::Type::Optional: {
            const auto ticked = values.options.find(m_fields[node.field].label);
            if (ticked != values.options.end() && ticked->second) {
                appendPieces(node.children, values, out);
            }
            break;
        }
        }
    }
}

} // namespace wf
