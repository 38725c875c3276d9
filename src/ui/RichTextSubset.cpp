/*
 * Turns a QTextDocument into a small HTML subset and loads such HTML back. htmlOf() walks the
 * blocks in document order, puts a list element around each run of blocks of one list, and writes
 * every block as one tagged element. Within a block, each fragment is compared with the inline
 * elements still open, so a format that goes on is not closed and opened again. Both directions
 * pass through HtmlSubset::sanitized(): on the way out as the last step, on the way in before Qt
 * parses the text.
 */
#include "ui/RichTextSubset.h"

#include "text/HtmlSubset.h"

#include <QFont>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <algorithm>
#include <vector>

namespace wf {

namespace {

// The inline formats, outermost first: fragments next to each other share their open elements.
struct Inline {
    std::string open;
    std::string close;
    friend bool operator==(const Inline&, const Inline&) = default;
};

// The push order is the nesting order and has to be the same for every fragment: appendInlines()
// compares these lists from the front, so a varying order would close and reopen elements that
// could have stayed open.
std::vector<Inline> inlinesOf(const QTextCharFormat& format, bool inHeading)
{
    std::vector<Inline> inlines;
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        inlines.push_back(
            {"<a href=\"" + text::HtmlSubset::escaped(format.anchorHref().toStdString()) + "\">", "</a>"});
    }
    // A heading is bold by its own style.
    if (!inHeading && format.fontWeight() >= QFont::DemiBold) {
        inlines.push_back({"<b>", "</b>"});
    }
    if (format.fontItalic()) {
        inlines.push_back({"<i>", "</i>"});
    }
    // A link shows underlined by its own style.
    if (format.fontUnderline() && !format.isAnchor()) {
        inlines.push_back({"<u>", "</u>"});
    }
    if (RichTextSubset::isMonospace(format)) {
        inlines.push_back({"<code>", "</code>"});
    }
    return inlines;
}

std::string blockTag(const QTextBlock& block)
{
    if (block.textList() != nullptr) {
        return "li";
    }
    const int heading = block.blockFormat().headingLevel();
    if (heading > 0) {
        // Levels past 3 are written as h3: level 5 gives min(5, 3) = 3, and '0' + 3 is the digit
        // '3'.
        return std::string("h").append(1, static_cast<char>('0' + std::min(heading, 3)));
    }
    return block.blockFormat().nonBreakableLines() ? "pre" : "p";
}

void appendInlines(const QTextBlock& block, bool inHeading, std::string& out)
{
    std::vector<Inline> open;
    bool empty = true;
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment piece = fragment.fragment();
        if (!piece.isValid() || piece.text().isEmpty()) {
            continue;
        }
        const std::vector<Inline> wanted = inlinesOf(piece.charFormat(), inHeading);
        std::size_t shared = 0;
        // Only a common prefix can stay open. Going from bold, italic to bold, underline, shared
        // ends at 1: italic is closed, bold goes on, underline is opened.
        while (shared < open.size() && shared < wanted.size() && open[shared] == wanted[shared]) {
            ++shared;
        }
        while (open.size() > shared) {
            out += open.back().close;
            open.pop_back();
        }
        for (std::size_t i = shared; i < wanted.size(); ++i) {
            out += wanted[i].open;
            open.push_back(wanted[i]);
        }
        QString text = piece.text();
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        // Objects (images) in the document are not text.
        text.remove(QChar::ObjectReplacementCharacter);
        // The local variable text does not hide the namespace here: a name in front of :: is
        // looked up among namespaces and types only.
        out += text::HtmlSubset::escaped(text.toStdString());
        // Judged after the removal above, so a block that holds nothing but images counts as empty
        // as well.
        empty = empty && text.isEmpty();
    }
    while (!open.empty()) {
        out += open.back().close;
        open.pop_back();
    }
    // An empty paragraph is a blank line, as browsers write one.
    if (empty) {
        out += "<br>";
    }
}

} // namespace

std::string RichTextSubset::htmlOf(const QTextDocument& document)
{
    if (document.isEmpty()) {
        return {};
    }
    std::string out;
    const QTextList* list = nullptr;
    const auto closeList = [&] {
        if (list != nullptr) {
            out += list->format().style() == QTextListFormat::ListDecimal ? "</ol>" : "</ul>";
            list = nullptr;
        }
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Lists are compared by address, so two neighbouring lists of the same style still become
        // two elements. A block outside any list gives null, which only closes the open one.
        if (block.textList() != list) {
            closeList();
            list = block.textList();
            if (list != nullptr) {
                out += list->format().style() == QTextListFormat::ListDecimal ? "<ol>" : "<ul>";
            }
        }
        const std::string tag = blockTag(block);
        out.append("<").append(tag).append(">");
        appendInlines(block, tag.front() == 'h', out);
        out.append("</").append(tag).append(">");
    }
    // A document that ends inside a list has no later block to close it.
    closeList();
    return text::HtmlSubset::sanitized(out);
}

bool RichTextSubset::isMonospace(const QTextCharFormat& format)
{
    if (format.fontFixedPitch()) {
        return true;
    }
    for (const QString& family : format.fontFamilies().toStringList()) {
        const QString name = family.toLower();
        if (name.contains(QLatin1String("mono")) || name.contains(QLatin1String("courier"))) {
            return true;
        }
    }
    return false;
}

void RichTextSubset::load(QTextDocument& document, const std::string& html)
{
    document.setHtml(QString::fromStdString(text::HtmlSubset::sanitized(html)));
}

} // namespace wf
