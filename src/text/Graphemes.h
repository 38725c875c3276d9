#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// User-perceived characters (extended grapheme clusters) of UTF-8 text, and comparisons under
// canonical equivalence. Invalid UTF-8 is read as U+FFFD per bad sequence.
namespace wf::text {

std::vector<std::string> graphemes(std::string_view utf8);
std::int64_t graphemeCount(std::string_view utf8);

// Canonical composition (NFC).
std::string normalized(std::string_view utf8);
bool canonicallyEqual(std::string_view a, std::string_view b);

// Begins / ends with, whole characters only, under canonical equivalence, case-sensitive.
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);

// The first count characters.
std::string prefixCharacters(std::string_view utf8, std::int64_t count);

} // namespace wf::text
