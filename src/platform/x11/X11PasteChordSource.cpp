#include "platform/x11/X11PasteChordSource.h"

#include "platform/x11/X11Session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace wf {

namespace {

std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

constexpr std::array kPrimaryOnlyTerminals = {
    std::string_view("xterm"), std::string_view("uxterm"),       std::string_view("urxvt"),
    std::string_view("rxvt"),  std::string_view("rxvt-unicode"), std::string_view("aterm"),
    std::string_view("eterm"), std::string_view("mrxvt"),
};

constexpr std::array kControlShiftTerminals = {
    std::string_view("gnome-terminal"),
    std::string_view("gnome-terminal-server"),
    std::string_view("xfce4-terminal"),
    std::string_view("lxterminal"),
    std::string_view("konsole"),
    std::string_view("tilix"),
    std::string_view("terminator"),
    std::string_view("alacritty"),
    std::string_view("kitty"),
    std::string_view("foot"),
    std::string_view("footclient"),
    std::string_view("mate-terminal"),
    std::string_view("qterminal"),
    std::string_view("sakura"),
    std::string_view("terminology"),
    std::string_view("guake"),
    std::string_view("tilda"),
    std::string_view("st"),
    std::string_view("st-256color"),
    std::string_view("kgx"),
    std::string_view("org.gnome.console"),
    std::string_view("org.wezfurlong.wezterm"),
    std::string_view("io.elementary.terminal"),
    std::string_view("deepin-terminal"),
    std::string_view("cool-retro-term"),
};

template <std::size_t N> bool contains(const std::array<std::string_view, N>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

PasteChord X11PasteChordSource::chordForFocusedApplication()
{
    const WindowClass window = m_session.focusedWindowClass();
    return chordForWindowClass(window.instanceName, window.className);
}

PasteChord X11PasteChordSource::chordForWindowClass(std::string_view instanceName, std::string_view className)
{
    const std::string instance = lowered(instanceName);
    const std::string klass = lowered(className);
    if (contains(kPrimaryOnlyTerminals, instance) || contains(kPrimaryOnlyTerminals, klass)) {
        return {Modifier::shift, Key::insert, true};
    }
    if (contains(kControlShiftTerminals, instance) || contains(kControlShiftTerminals, klass)) {
        return {Modifier::control | Modifier::shift, Key::v, false};
    }
    return {Modifier::control, Key::v, false};
}

} // namespace wf
