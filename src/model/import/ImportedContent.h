#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// A snippet's content put together from another program's text: that text is kept as it reads
// (a "{" that would begin a placeholder is written {brace}), placeholders are put in between.
class ImportedContent {
public:
    void addText(std::string_view text);
    void addText(char c) { addText(std::string_view(&c, 1)); }
    void addPlaceholder(std::string_view placeholder);
    // Another content's text, placeholders and fields, after this one's.
    void append(const ImportedContent& other);
    // A field to fill in, once per label; false, and nothing added, when the label already names
    // a different field (the form would ask one thing where the other program asked two).
    bool addField(const std::string& label, const std::string& token);

    bool asks() const { return !m_fields.empty(); }
    std::string take();

    // The text with every "{" that would begin a placeholder written {brace}.
    static std::string escaped(std::string_view text);
    // Whether a text can stand inside a field token as its label, default or choice.
    static bool fitsInField(std::string_view text);

private:
    struct Piece {
        bool placeholder = false;
        std::string text;
    };

    // Text is escaped only when taken, as one run up to the next placeholder: a "{" added in one
    // call may begin a placeholder with the text of the next.
    std::vector<Piece> m_pieces;
    std::map<std::string, std::string, std::less<>> m_fields;
};

} // namespace wf
