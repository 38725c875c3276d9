#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wf {

// A hash set of element numbers (places in a vector the caller owns): five bytes a slot and no
// node per element. The caller gives each number's hash and says which stored number it looks
// for, so the elements keep their keys and the table only finds them. A byte of each hash is
// kept beside its number, so a search for a key not stored rarely looks at an element at all.
class NumberTable {
public:
    static constexpr std::int32_t kNone = -1;

    std::size_t size() const { return m_count; }
    void clear()
    {
        m_slots.clear();
        m_tags.clear();
        m_count = 0;
    }

    // Room for `count` numbers without growing; `hashOf` gives a stored number's hash.
    template <typename HashOf> void reserve(std::size_t count, const HashOf& hashOf)
    {
        if (!hasRoomFor(count, m_slots.size())) {
            rehash(slotsFor(count), hashOf);
        }
    }

    // The first stored number with this hash that `matches`, or kNone.
    template <typename Matches> std::int32_t find(std::uint64_t hash, const Matches& matches) const
    {
        if (m_slots.empty()) {
            return kNone;
        }
        const std::size_t mask = m_slots.size() - 1;
        const std::uint8_t tag = tagOf(hash);
        for (std::size_t i = home(hash); m_slots[i] != kNone; i = (i + 1) & mask) {
            if (m_tags[i] == tag && matches(m_slots[i])) {
                return m_slots[i];
            }
        }
        return kNone;
    }

    template <typename HashOf> void insert(std::int32_t number, std::uint64_t hash, const HashOf& hashOf)
    {
        if (!hasRoomFor(m_count + 1, m_slots.size())) {
            rehash(slotsFor(m_count + 1), hashOf);
        }
        place(number, hash);
        ++m_count;
    }

    // Takes out a stored number.
    template <typename HashOf> void erase(std::int32_t number, std::uint64_t hash, const HashOf& hashOf)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t hole = home(hash);
        while (m_slots[hole] != number) {
            hole = (hole + 1) & mask;
        }
        // Backward-shift deletion: later numbers of the same probe run move up, so no tombstones.
        for (std::size_t next = (hole + 1) & mask; m_slots[next] != kNone; next = (next + 1) & mask) {
            const std::size_t wanted = home(hashOf(m_slots[next]));
            const bool movable =
                hole <= next ? (wanted <= hole || wanted > next) : (wanted <= hole && wanted > next);
            if (movable) {
                m_slots[hole] = m_slots[next];
                m_tags[hole] = m_tags[next];
                hole = next;
            }
        }
        m_slots[hole] = kNone;
        --m_count;
    }

    // The element `removed` left the caller's vector and every later one moved down a place.
    void closeGap(std::int32_t removed)
    {
        for (std::int32_t& number : m_slots) {
            if (number > removed) {
                --number;
            }
        }
    }

private:
    static constexpr std::size_t kMinimumSlots = 16;

    // At most three quarters full, so a probe run stays short.
    static bool hasRoomFor(std::size_t count, std::size_t capacity) { return count * 4 <= capacity * 3; }
    static std::size_t slotsFor(std::size_t count)
    {
        return std::bit_ceil(std::max(kMinimumSlots, (count * 4 + 2) / 3));
    }

    static std::uint8_t tagOf(std::uint64_t hash) { return static_cast<std::uint8_t>(hash); }

    std::size_t home(std::uint64_t hash) const
    {
        // Fibonacci hashing: the high bits of the product spread close hashes apart.
        const int bits = std::countr_zero(m_slots.size());
        return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    }

    void place(std::int32_t number, std::uint64_t hash)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = home(hash);
        while (m_slots[i] != kNone) {
            i = (i + 1) & mask;
        }
        m_slots[i] = number;
        m_tags[i] = tagOf(hash);
    }

    template <typename HashOf> void rehash(std::size_t capacity, const HashOf& hashOf)
    {
        std::vector<std::int32_t> old(capacity, kNone);
        old.swap(m_slots);
        m_tags.assign(capacity, 0);
        for (const std::int32_t number : old) {
            if (number != kNone) {
                place(number, hashOf(number));
            }
        }
    }

    std::vector<std::int32_t> m_slots;
    std::vector<std::uint8_t> m_tags;
    std::size_t m_count = 0;
};

} // namespace wf
