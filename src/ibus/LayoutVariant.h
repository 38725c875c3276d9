#pragma once

#include <string>

namespace wf {

// One engine of the component: Wrenfold typing through one xkb layout.
struct LayoutVariant {
    std::string engineName; // the IBus engine name, e.g. "wrenfold-de"
    std::string layout;     // xkb layout, e.g. "de"
    std::string variant;    // xkb variant, e.g. "dvorak"; empty for the layout's default
    std::string layoutName; // the layout's name as GNOME shows it, e.g. "German"
    std::string language;   // ISO 639-1 code IBus groups the engine under
    std::string symbol;     // short label in the desktop's input-source indicator

    // "German — Wrenfold", beside GNOME's own "German".
    std::string longName() const;
    // The input-source id GNOME gives the plain layout: "de", "us+dvorak".
    std::string xkbSourceId() const;
};

} // namespace wf
