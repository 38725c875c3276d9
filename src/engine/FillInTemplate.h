#pragma once

#include "engine/FieldValues.h"
#include "engine/TemplateField.h"
#include "engine/TemplatePiece.h"
#include "model/Snippet.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// A snippet's content read for what it asks: fields ("{input:Name}", "{input:Name=Sam}",
// "{text:Notes}", "{choice:Size=S|M|L}"), optional parts ("{optional:Add the P.S.}…{/optional}")
// and other snippets put in place ("{snippet:.sig}"). Everything else stays template text for the
// renderer. What cannot be read is named in problems() and left as it was written, except an
// included snippet that cannot be had, which puts in nothing.
class FillInTemplate {
public:
    // The snippet with this abbreviation, disabled ones too, or none.
    using Lookup = std::function<const Snippet*(std::string_view abbreviation)>;

    static constexpr std::size_t kMaxIncludeDepth = 8;
    static constexpr std::size_t kMaxOptionalDepth = 8;
    // Included snippets that include others twice over could grow without end.
    static constexpr std::size_t kMaxTemplateBytes = 1 << 20;

    // The content of the snippet with this abbreviation (empty for a text of no snippet's).
    static FillInTemplate read(std::string_view content, const Lookup& lookup,
                               std::string_view abbreviation = {});

    // In the order they first appear; a label used twice is one field.
    const std::vector<TemplateField>& fields() const { return m_fields; }
    const std::vector<std::string>& problems() const { return m_problems; }
    bool asks() const { return !m_fields.empty(); }

    // The text to render with these values: fields verbatim, unticked parts left out.
    std::vector<TemplatePiece> pieces(const FieldValues& values) const;

private:
    struct Node {
        enum class Type { Text, Field, Optional };
        Type type = Type::Text;
        std::string text;
        std::size_t field = 0;
        std::vector<Node> children;
    };
    class Reader;

    void appendPieces(const std::vector<Node>& nodes, const FieldValues& values,
                      std::vector<TemplatePiece>& out) const;

    std::vector<Node> m_nodes;
    std::vector<TemplateField> m_fields;
    std::vector<std::string> m_problems;
};

} // namespace wf
