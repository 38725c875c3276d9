#pragma once

#include "platform/Pasteboard.h"

#include <string>
#include <vector>

namespace wf {

// Plain text under the names X owners give it.
class PasteboardText {
public:
    // The plain-text types, best first: the UTF-8 ones, untagged text, then Latin-1.
    static const std::vector<std::string>& types();
    // The bytes of one of those types in UTF-8: as given, or converted from Latin-1 for STRING.
    static Bytes asUtf8(const std::string& type, const Bytes& bytes);
    // The text with every sequence that is not UTF-8 replaced by U+FFFD.
    static std::string validUtf8(const Bytes& bytes);
};

} // namespace wf
