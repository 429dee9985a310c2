#pragma once
// Contact pair key → index into the world's pair list, in one flat table.
//
// Pairs begin and end all the time in play (a foot on the ground, a leg brushing a rock); a
// node-based hash map allocated on every new pair. This table is open addressing with linear
// probing and backward-shift deletion: no tombstones, no allocation until it must grow, and it
// grows only past half full, so a warmed-up world never allocates here.
#include <cstdint>
#include <vector>

namespace quibo {

class PairIndex {
public:
    /// Room for `count` keys without growing.
    void Reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        if (capacity > _slots.size()) Rehash(capacity);
    }

    /// The value stored for `key`, or nullptr.
    const uint32_t* Find(uint64_t key) const {
        if (_slots.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = Next(i)) {
            const Slot& s = _slots[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    uint32_t* Find(uint64_t key) { return const_cast<uint32_t*>(static_cast<const PairIndex&>(*this).Find(key)); }

    /// Inserts or overwrites.
    void Set(uint64_t key, uint32_t value) {
        if (uint32_t* existing = Find(key)) {
            *existing = value;
            return;
        }
        if ((_count + 1) * 2 > _slots.size()) Rehash(_slots.empty() ? 16 : _slots.size() * 2);
        std::size_t i = Home(key);
        while (_slots[i].used) i = Next(i);
        _slots[i] = Slot{key, value, true};
        ++_count;
    }

    /// Removes `key` if present. Later keys of the same probe run move back into the hole, so
    /// every lookup still stops at the first empty slot.
    void Erase(uint64_t key) {
        if (_slots.empty()) return;
        std::size_t hole = Home(key);
        while (true) {
            if (!_slots[hole].used) return;
            if (_slots[hole].key == key) break;
            hole = Next(hole);
        }
        for (std::size_t i = Next(hole);; i = Next(i)) {
            Slot& s = _slots[i];
            if (!s.used) break;
            // s may fill the hole only if its home is not inside (hole, i] cyclically.
            const std::size_t home = Home(s.key);
            const bool homeBetween = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (homeBetween) continue;
            _slots[hole] = s;
            hole = i;
        }
        _slots[hole].used = false;
        --_count;
    }

    std::size_t Size() const { return _count; }

private:
    struct Slot {
        uint64_t key = 0;
        uint32_t value = 0;
        bool used = false;
    };

    std::size_t Home(uint64_t key) const {
        // Fibonacci hashing: serials are small consecutive numbers, which need spreading.
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (_slots.size() - 1);
    }
    std::size_t Next(std::size_t i) const { return (i + 1) & (_slots.size() - 1); }

    void Rehash(std::size_t capacity) {
        std::vector<Slot> old;
        old.swap(_slots);
        _slots.assign(capacity, Slot{});
        _count = 0;
        for (const Slot& s : old)
            if (s.used) Set(s.key, s.value);
    }

    std::vector<Slot> _slots;  // size is a power of two, or zero
    std::size_t _count = 0;
};

}  // namespace quibo
