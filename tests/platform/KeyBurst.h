#pragma once

#include <string>
#include <vector>

namespace wf::test {

// Chords such as "a" or "ctrl+b" from another X client, sent in one write: the server makes
// every event of them before it takes a request of ours.
void typeInOneBurst(const std::vector<std::string>& chords);

} // namespace wf::test
