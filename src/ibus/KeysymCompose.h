#pragma once

#include <cstdint>
#include <string>

struct xkb_context;
struct xkb_compose_table;
struct xkb_compose_state;

namespace wf::ibus {

// Dead keys and Compose sequences over keysyms, through the locale's compose table (as the X11
// backend and GTK use): the engine types the composed character itself, so it knows that text.
class KeysymCompose {
public:
    enum class Step {
        // The keysym is in no sequence: it types as it is.
        none,
        // A sequence is open or was abandoned: the key types nothing.
        swallowed,
        // The sequence ended in text().
        composed,
    };

    KeysymCompose();
    ~KeysymCompose();
    KeysymCompose(const KeysymCompose&) = delete;
    KeysymCompose& operator=(const KeysymCompose&) = delete;

    Step feed(std::uint32_t keysym);
    const std::string& text() const { return m_text; }
    void reset();

private:
    xkb_context* m_context = nullptr;
    xkb_compose_table* m_table = nullptr;
    xkb_compose_state* m_state = nullptr;
    std::string m_text;
};

} // namespace wf::ibus
