#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wf::text {

// Capitals and a capital first letter by the rules of one locale's language, ICU's full case
// mappings: "ß" becomes "SS", "i" becomes "İ" in Turkish and Azeri, Greek drops its accents in
// capitals, "ǆ" starts a word as "ǅ". Holds only the locale's name, so copies are cheap and any
// thread may use one.
class CaseMapping {
public:
    // How an abbreviation was typed, compared with its stored form.
    enum class Form : std::uint8_t {
        asStored,
        // Its first cased letter raised: the text gets a capital first letter.
        capitalised,
        // All its letters raised: the text in capitals.
        capitals,
    };

    // One more spelling under which an abbreviation is typed.
    struct Variant {
        Form form = Form::asStored;
        std::string text;
    };

    // A POSIX or ICU locale name ("tr_TR.UTF-8", "el", "de-CH"); empty, "C" or "POSIX" for the
    // language-neutral rules.
    explicit CaseMapping(std::string_view locale = {});
    // The program's locale for characters: LC_ALL, else LC_CTYPE, else LANG, read once.
    static const CaseMapping& ofProgram();

    // The locale as ICU takes it; empty for the neutral rules.
    const std::string& locale() const { return m_locale; }

    // The text in capitals.
    std::string capitals(std::string_view text) const;
    // The first letter, number or symbol in title case (a number or a symbol stays as it is);
    // what comes before it (spaces, punctuation, marks) and after it is left alone.
    std::string capitalised(std::string_view text) const;
    std::string applied(Form form, std::string_view text) const;
    // Where capitalised() acts: the byte offset of the first letter, number or symbol, or npos.
    static std::size_t firstWordStart(std::string_view text);

    // The spellings that stand for the stored one raised: its first cased letter in title case
    // (Form::capitalised) and all of it in capitals (Form::capitals). Only those that differ from
    // the stored form and from each other: where both are the same (a single cased letter), the
    // capital first letter wins; an abbreviation with no cased letter has none. Replaces `out`.
    void variants(std::string_view abbreviation, std::vector<Variant>& out) const;

private:
    std::string titleFrom(std::string_view text, std::size_t offset) const;

    std::string m_locale;
    // ASCII letters map one to one as in English: no dotted capital I, no Dutch "IJ".
    bool m_plainAscii = true;
};

} // namespace wf::text
