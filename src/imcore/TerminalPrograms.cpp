#include "imcore/TerminalPrograms.h"

#include <algorithm>
#include <array>

namespace wf::im {

namespace {

// Konsole's Qt 5 fcitx module, and xterm over XIM, apply forwarded keys after the commit that
// follows them.
constexpr std::array<std::string_view, 2> kTerminalPrograms = {"konsole", "xterm"};

} // namespace

bool isTerminalProgram(std::string_view program)
{
    return std::find(kTerminalPrograms.begin(), kTerminalPrograms.end(), program) != kTerminalPrograms.end();
}

} // namespace wf::im
