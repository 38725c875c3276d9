#pragma once

#include <string>
#include <string_view>

namespace wf::ibus {

// The program an IBus client name tells of: GTK's IBus module names its clients
// "gtk3-im:<program>" (gtk-im, gtk4-im likewise); Qt's module, XIM and GNOME Shell (which serves
// every Wayland window) name none, and give "".
std::string clientProgram(std::string_view client);

} // namespace wf::ibus
