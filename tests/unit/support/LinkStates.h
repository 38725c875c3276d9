#pragma once

#include "link/LinkCodec.h"
#include "link/LinkProtocol.h"
#include "model/Snippet.h"
#include "model/Uuid.h"

#include <string>

namespace wf::test {

// The program's state as the link sends it, holding one enabled snippet of this abbreviation.
inline std::string stateWith(const std::string& abbreviation)
{
    link::StateMessage state;
    state.backendActive = true;
    Snippet snippet;
    snippet.id = *Uuid::parse("9B1DEB4D-3B7D-4BAD-9BDD-2B0D7B3DCB6D");
    snippet.abbreviation = abbreviation;
    snippet.content = "text";
    state.snippets.push_back(snippet);
    return link::LinkCodec::encode(state);
}

} // namespace wf::test
