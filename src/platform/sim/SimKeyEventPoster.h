#pragma once

#include "platform/KeyEventPoster.h"
#include "platform/sim/SimEventTapFactory.h"
#include "platform/sim/SimTextField.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// Posts into the simulated system: each key-down passes the taps (carrying its marker) and then
// reaches the text field. Keeps a transcript of the presses, one symbol per key-down and key-up.
class SimKeyEventPoster : public KeyEventPoster {
public:
    struct Posted {
        Key key = Key::other;
        bool keyDown = false;
        ModifierSet modifiers;
        std::int64_t sourceUserData = 0;
        // A character typed by postText.
        std::string text;
    };

    SimKeyEventPoster(SimEventTapFactory& taps, SimTextField& field) : m_taps(taps), m_field(field) {}

    bool postKey(Key key, bool keyDown, ModifierSet modifiers, std::int64_t sourceUserData) override;
    // Every character has a key, but those the test takes off the layout.
    bool canType(std::string_view text) const override;
    bool postText(std::string_view text, std::int64_t sourceUserData) override;
    void removeFromLayout(std::string character) { m_missing.push_back(std::move(character)); }

    const std::vector<Posted>& posted() const { return m_posted; }
    // For example "⌫⌫⌫ ⌘V ←←" (a typed character shows as itself): a run of equal presses per word. A
    // key-down without its key-up shows as "↓" before the symbol, a lone key-up as "↑".
    std::string transcript() const;

private:
    SimEventTapFactory& m_taps;
    SimTextField& m_field;
    std::vector<Posted> m_posted;
    std::vector<std::string> m_missing;
};

} // namespace wf
