/*
 * Strips a GTK module prefix from an IBus client name: "gtk3-im:editor" gives "editor", and a name
 * without one gives "".
 */
#include "ibus/ClientProgram.h"

#include <array>

namespace wf::ibus {

std::string clientProgram(std::string_view client)
{
    constexpr std::array<std::string_view, 3> kGtkModules{"gtk-im:", "gtk3-im:", "gtk4-im:"};
    for (const auto prefix : kGtkModules) {
        if (client.starts_with(prefix)) {
            return std::string(client.substr(prefix.size()));
        }
    }
    return {};
}

} // namespace wf::ibus
