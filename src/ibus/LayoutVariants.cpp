/*
 * Holds the fixed table of layouts and looks entries up by xkb source id or by engine name. Both
 * searches go through the table in order and return a pointer into it, which stays valid while the
 * process runs and must not be freed.
 */
#include "ibus/LayoutVariants.h"

#include <array>

namespace wf {

namespace {

// Names as xkeyboard-config describes the layouts, which is what GNOME's settings show.
const std::array<LayoutVariant, 19> kVariants{{
    {"wrenfold-us", "us", "", "English (US)", "en", "en"},
    {"wrenfold-gb", "gb", "", "English (UK)", "en", "en"},
    {"wrenfold-de", "de", "", "German", "de", "de"},
    {"wrenfold-ch", "ch", "", "German (Switzerland)", "de", "de"},
    {"wrenfold-fr", "fr", "", "French", "fr", "fr"},
    {"wrenfold-be", "be", "", "Belgian", "fr", "be"},
    {"wrenfold-es", "es", "", "Spanish", "es", "es"},
    {"wrenfold-it", "it", "", "Italian", "it", "it"},
    {"wrenfold-pt", "pt", "", "Portuguese", "pt", "pt"},
    {"wrenfold-br", "br", "", "Portuguese (Brazil)", "pt", "pt"},
    {"wrenfold-se", "se", "", "Swedish", "sv", "sv"},
    {"wrenfold-no", "no", "", "Norwegian", "no", "no"},
    {"wrenfold-dk", "dk", "", "Danish", "da", "da"},
    {"wrenfold-fi", "fi", "", "Finnish", "fi", "fi"},
    {"wrenfold-pl", "pl", "", "Polish", "pl", "pl"},
    {"wrenfold-cz", "cz", "", "Czech", "cs", "cs"},
    {"wrenfold-ru", "ru", "", "Russian", "ru", "ru"},
    {"wrenfold-us-dvorak", "us", "dvorak", "English (Dvorak)", "en", "en"},
    {"wrenfold-us-colemak", "us", "colemak", "English (Colemak)", "en", "en"},
}};

} // namespace

// The table holds std::string members, so static initializers in other source files cannot count
// on it being filled yet.
std::span<const LayoutVariant> layoutVariants()
{
    return kVariants;
}

const LayoutVariant* variantForXkbSource(std::string_view sourceId)
{
    for (const auto& variant : kVariants) {
        // The whole id must match: "us+dvorak" passes over the plain "us" entry and stops at the
        // one with the dvorak variant, while "de+nodeadkeys" finds nothing rather than falling
        // back to "de".
        if (variant.xkbSourceId() == sourceId) {
            return &variant;
        }
    }
    return nullptr;
}

// The match is exact, case included.
const LayoutVariant* variantForEngine(std::string_view engineName)
{
    for (const auto& variant : kVariants) {
        if (variant.engineName == engineName) {
            return &variant;
        }
    }
    return nullptr;
}

} // namespace wf
