/*
 * Looks keys up in a fixed array indexed by keycode, with a flag telling filled slots from empty
 * ones.
 */
#include "platform/x11/KeyTextCache.h"

#include <utility>

namespace wf {

void KeyTextCache::clear()
{
    // Only the flags drop; the old key data stays until overwritten, so find() must check the
    // flag.
    for (Slot& slot : m_slots) {
        slot.known = false;
    }
}

const KeyTextCache::Key* KeyTextCache::find(std::uint32_t keycode) const
{
    if (keycode >= kKeycodes || !m_slots[keycode].known) {
        return nullptr;
    }
    return &m_slots[keycode].key;
}

void KeyTextCache::store(std::uint32_t keycode, Key key)
{
    if (keycode < kKeycodes) {
        m_slots[keycode] = Slot{true, std::move(key)};
    }
}

} // namespace wf
