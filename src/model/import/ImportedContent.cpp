/*
 * Collects literal text and placeholders as separate pieces and joins them into one content string
 * on take(). Only literal pieces are escaped then, so placeholders added on purpose keep their
 * braces while look-alikes in the text lose their meaning. Fields are also remembered by label, to
 * notice when one label would stand for two different fields.
 */
#include "model/import/ImportedContent.h"

#include <array>

namespace wf {

namespace {

// Read as placeholders wherever they stand.
constexpr std::array<std::string_view, 5> kWholePlaceholders{"{brace}", "{clipboard}", "{cursor}", "{year}",
                                                             "{/optional}"};
// Read as placeholders when their closing brace comes before any other "{".
constexpr std::array<std::string_view, 5> kOpenings{
    "{input:", "{text:", "{choice:", "{optional:", "{snippet:"};
// Read as a moment when an offset, a pattern or the closing brace follows.
constexpr std::array<std::string_view, 2> kMoments{"{date", "{time"};

// Expects text that starts at a "{". The tables above decide which kinds need only a prefix and
// which need a closing brace as well.
bool beginsPlaceholder(std::string_view rest)
{
    for (const std::string_view whole : kWholePlaceholders) {
        if (rest.starts_with(whole)) {
            return true;
        }
    }
    for (const std::string_view moment : kMoments) {
        if (rest.starts_with(moment) && rest.size() > moment.size() &&
            std::string_view("+-:}").find(rest[moment.size()]) != std::string_view::npos) {
            return true;
        }
    }
    // The search starts at 1 to pass the opening brace itself. In "{input:a{b}" the next brace is
    // a "{", so the first one stays plain text.
    const std::size_t close = rest.find_first_of("{}", 1);
    if (close == std::string_view::npos || rest[close] != '}') {
        return false;
    }
    for (const std::string_view opening : kOpenings) {
        if (rest.starts_with(opening)) {
            return true;
        }
    }
    return false;
}

} // namespace

void ImportedContent::addText(std::string_view text)
{
    if (text.empty()) {
        return;
    }
    // A new piece is begun only after a placeholder, so that neighbouring texts form one run for
    // escaping.
    if (m_pieces.empty() || m_pieces.back().placeholder) {
        m_pieces.push_back({false, {}});
    }
    m_pieces.back().text.append(text);
}

void ImportedContent::addPlaceholder(std::string_view placeholder)
{
    m_pieces.push_back({true, std::string(placeholder)});
}

void ImportedContent::append(const ImportedContent& other)
{
    m_fields.insert(other.m_fields.begin(), other.m_fields.end());
    for (const Piece& piece : other.m_pieces) {
        if (piece.placeholder) {
            addPlaceholder(piece.text);
        } else {
            // Through addText, so this content's last text and the other's first become one run
            // and a placeholder spelled across the join is still escaped.
            addText(piece.text);
        }
    }
}

bool ImportedContent::addField(const std::string& label, const std::string& token)
{
    // An existing label keeps its token. The same label with the same token passes and puts the
    // placeholder in again, so one answer can appear in several places.
    const auto [known, added] = m_fields.try_emplace(label, token);
    if (!added && known->second != token) {
        return false;
    }
    addPlaceholder(token);
    return true;
}

std::string ImportedContent::take()
{
    std::string content;
    for (const Piece& piece : m_pieces) {
        content += piece.placeholder ? piece.text : escaped(piece.text);
    }
    m_pieces.clear();
    m_fields.clear();
    return content;
}

std::string ImportedContent::escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only the opening brace is replaced: "{date}" becomes "{brace}date}", while the "{" in
        // "{dated}" is copied as it is.
        if (text[at] == '{' && beginsPlaceholder(text.substr(at))) {
            out += "{brace}";
        } else {
            out += text[at];
        }
    }
    return out;
}

// A "}" inside would close the token early, and a "{" would keep it from being read as a
// placeholder.
bool ImportedContent::fitsInField(std::string_view text)
{
    return text.find_first_of("{}") == std::string_view::npos;
}

} // namespace wf
