#pragma once

#include <string>
#include <string_view>

namespace wf::text {

// The form search compares: case, width and compatibility forms folded, canonical forms merged
// (NFKC_Casefold), so "Café" and "CAFE" with a combining accent both read "café". Invalid UTF-8 is
// read as U+FFFD per bad sequence. A substring of one folded text is found in another by bytes.
std::string searchFolded(std::string_view utf8);

} // namespace wf::text
