/*
 * Linear probing over a power-of-two slot array that insert keeps at most half full, so every
 * search meets a free slot and ends.
 */
#include "caretaker/keyindex.h"

#include <cstring>
#include <functional>

namespace xq::caretaker {

namespace {

// At least twice the count, and a power of two so that a mask can replace the modulo: 100 keys
// give 256 slots.
size_t capacityFor(size_t count) {
    size_t c = 16;
    while (c < count * 2) c *= 2;
    return c;
}

}  // namespace

KeyIndex::KeyIndex(size_t expected) : slots_(capacityFor(expected)) {}

uint32_t KeyIndex::hashOf(std::string_view key) {
    const uint64_t h = std::hash<std::string_view>{}(key);
    return uint32_t(h ^ (h >> 32));
}

size_t KeyIndex::slotOf(std::string_view key, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.value == kNone) return i;
        if (s.hash == hash && s.length == key.size() && std::memcmp(keys_.data() + s.offset, key.data(), key.size()) == 0)
            return i;
    }
}

uint32_t KeyIndex::insert(std::string_view key, uint32_t hash, uint32_t value) {
    // Growing comes before the slot is taken, because it would leave the reference dangling. The
    // value must not be kNone, which marks a slot as free.
    if ((count_ + 1) * 2 > slots_.size()) grow();
    Slot& s = slots_[slotOf(key, hash)];
    if (s.value != kNone) return s.value;
    s = Slot{hash, value, uint32_t(keys_.size()), uint32_t(key.size())};
    keys_.append(key);
    ++count_;
    return value;
}

void KeyIndex::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    // Stored hashes are enough here: the keys are distinct and their offsets do not change.
    for (const Slot& s : old) {
        if (s.value == kNone) continue;
        size_t i = s.hash & mask;
        while (slots_[i].value != kNone) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

}  // namespace xq::caretaker
