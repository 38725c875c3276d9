#pragma once

#include <string>

namespace wf {

// What ibus-daemon needs to know to list the engines and start the engine process.
struct ComponentFacts {
    std::string execPath; // the engine program; started with "--ibus"
    std::string version;
    std::string iconPath;
    std::string homepage;
};

// The component description (share/ibus/component/wrenfold.xml) with one engine per layout variant.
std::string componentXml(const ComponentFacts& facts);

} // namespace wf
