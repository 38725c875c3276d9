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

// Applications that paste with keys of their own, by WM_CLASS instance or class name (lower case).
struct OwnRule {
    std::string_view name;
    PasteChord chord;
};

constexpr PasteChord kShiftInsertFromPrimary{Modifier::shift, Key::insert, true, 0, true};
constexpr PasteChord kShiftInsertFromClipboard{Modifier::shift, Key::insert, false, 0, true};
constexpr PasteChord kControlShiftV{Modifier::control | Modifier::shift, Key::v, false, 0, true};
// Drops keys that arrive in one burst: one key every two milliseconds keeps it in step.
constexpr PasteChord kPacedControlV{Modifier::control, Key::v, false, 0.002};

constexpr std::array kOwnRules = {
    // Paste only the primary selection; gvim's Ctrl+V in Insert mode takes the next key literally.
    OwnRule{"xterm", kShiftInsertFromPrimary},
    OwnRule{"uxterm", kShiftInsertFromPrimary},
    OwnRule{"urxvt", kShiftInsertFromPrimary},
    OwnRule{"rxvt", kShiftInsertFromPrimary},
    OwnRule{"rxvt-unicode", kShiftInsertFromPrimary},
    OwnRule{"aterm", kShiftInsertFromPrimary},
    OwnRule{"eterm", kShiftInsertFromPrimary},
    OwnRule{"mrxvt", kShiftInsertFromPrimary},
    OwnRule{"kterm", kShiftInsertFromPrimary},
    OwnRule{"gvim", kShiftInsertFromPrimary},
    // Emacs scrolls with Ctrl+V and yanks the clipboard with Shift+Insert.
    OwnRule{"emacs", kShiftInsertFromClipboard},
    // Terminal emulators leave Ctrl+V to the program in them.
    OwnRule{"gnome-terminal", kControlShiftV},
    OwnRule{"gnome-terminal-server", kControlShiftV},
    OwnRule{"xfce4-terminal", kControlShiftV},
    OwnRule{"lxterminal", kControlShiftV},
    OwnRule{"konsole", kControlShiftV},
    OwnRule{"tilix", kControlShiftV},
    OwnRule{"terminator", kControlShiftV},
    OwnRule{"alacritty", kControlShiftV},
    OwnRule{"kitty", kControlShiftV},
    OwnRule{"foot", kControlShiftV},
    OwnRule{"footclient", kControlShiftV},
    OwnRule{"mate-terminal", kControlShiftV},
    OwnRule{"qterminal", kControlShiftV},
    OwnRule{"sakura", kControlShiftV},
    OwnRule{"terminology", kControlShiftV},
    OwnRule{"guake", kControlShiftV},
    OwnRule{"tilda", kControlShiftV},
    OwnRule{"st", kControlShiftV},
    OwnRule{"st-256color", kControlShiftV},
    OwnRule{"zutty", kControlShiftV},
    OwnRule{"kgx", kControlShiftV},
    OwnRule{"org.gnome.console", kControlShiftV},
    OwnRule{"org.wezfurlong.wezterm", kControlShiftV},
    OwnRule{"io.elementary.terminal", kControlShiftV},
    OwnRule{"deepin-terminal", kControlShiftV},
    OwnRule{"cool-retro-term", kControlShiftV},
    OwnRule{"abiword", kPacedControlV},
    // LibreOffice's own X11 toolkit merges a burst of the same key into one.
    OwnRule{"libreoffice", kPacedControlV},
};

const OwnRule* ruleFor(const std::string& name)
{
    const auto found = std::find_if(kOwnRules.begin(), kOwnRules.end(),
                                    [&](const OwnRule& rule) { return rule.name == name; });
    return found != kOwnRules.end() ? &*found : nullptr;
}

} // namespace

PasteChord X11PasteChordSource::chordForFocusedApplication()
{
    const WindowClass window = m_session.focusedWindowClass();
    return chordForWindowClass(window.instanceName, window.className);
}

PasteChord X11PasteChordSource::chordForWindowClass(std::string_view instanceName, std::string_view className)
{
    for (const std::string& name : {lowered(instanceName), lowered(className)}) {
        if (const OwnRule* rule = ruleFor(name)) {
            return rule->chord;
        }
    }
    return {Modifier::control, Key::v, false};
}

} // namespace wf
