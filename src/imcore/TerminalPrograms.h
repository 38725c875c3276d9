#pragma once

#include <string_view>

namespace wf::im {

// Terminals that do not say so of their fields (no terminal purpose reaches the input method),
// by the program name the framework reports: the one table of per-program rules.
bool isTerminalProgram(std::string_view program);

} // namespace wf::im
