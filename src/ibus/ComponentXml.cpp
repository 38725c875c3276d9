/*
 * Builds the XML text from which ibus-daemon learns of the engines. componentXml appends the
 * component's own fields, then one engine block per entry of layoutVariants(), to a single string;
 * element writes the leaf tags and passes their values through escaped, while container tags are
 * written as literals.
 */
#include "ibus/ComponentXml.h"

#include "ibus/ComponentName.h"
#include "ibus/LayoutVariants.h"

#include <string_view>

namespace wf {

namespace {

// Works in one pass over the input, so the ampersand that a replacement brings in is not escaped
// again: "R&D" becomes "R&amp;D".
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Only value is escaped; indent and name go out as they are, so callers must pass a valid tag
// name.
void element(std::string& out, std::string_view indent, std::string_view name, std::string_view value)
{
    out += indent;
    out += '<';
    out += name;
    out += '>';
    out += escaped(value);
    out += "</";
    out += name;
    out += ">\n";
}

} // namespace

std::string componentXml(const ComponentFacts& facts)
{
    constexpr std::string_view kAuthor = "The Wrenfold developers";
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<component>\n";
    element(out, "  ", "name", kComponentName);
    element(out, "  ", "description", "Wrenfold text expander");
    // The path and the option form one command line, so they are joined before escaping.
    element(out, "  ", "exec", facts.execPath + " --ibus");
    element(out, "  ", "version", facts.version);
    element(out, "  ", "author", kAuthor);
    element(out, "  ", "homepage", facts.homepage);
    element(out, "  ", "textdomain", "wrenfold");
    out += "  <engines>\n";
    for (const auto& variant : layoutVariants()) {
        out += "    <engine>\n";
        element(out, "      ", "name", variant.engineName);
        element(out, "      ", "language", variant.language);
        element(out, "      ", "author", kAuthor);
        element(out, "      ", "layout", variant.layout);
        // A layout without a variant leaves the tag out instead of writing an empty one.
        if (!variant.variant.empty()) {
            element(out, "      ", "layout_variant", variant.variant);
        }
        element(out, "      ", "longname", variant.longName());
        element(out, "      ", "description",
                "Expands your Wrenfold snippets while typing with the " + variant.layoutName + " layout");
        element(out, "      ", "icon", facts.iconPath);
        element(out, "      ", "symbol", variant.symbol);
        // Below the plain layouts, so IBus never prefers one of ours on its own.
        element(out, "      ", "rank", "0");
        out += "    </engine>\n";
    }
    out += "  </engines>\n</component>\n";
    return out;
}

} // namespace wf
