#pragma once

#include "model/Snippet.h"

#include <string>
#include <utility>

namespace wf::test {

// A snippet with only an abbreviation and a content, everything else as a new one has it.
inline Snippet snippet(std::string abbreviation, std::string content)
{
    Snippet made;
    made.abbreviation = std::move(abbreviation);
    made.content = std::move(content);
    return made;
}

} // namespace wf::test
