#pragma once
// A lookup from short byte keys (codes as they stand in a record) to positions in a list, for the
// passes of a run that look up every order line: open addressing in one array of slots, the keys
// kept side by side in one buffer, no allocation per lookup. A pass over many lines can hash a
// batch of keys first and announce their slots (prefetch), so that the lookups of the batch wait
// for memory together rather than one after the other.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xq::caretaker {

class KeyIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit KeyIndex(size_t expected = 0);

    // Enters `key` with `value` unless the key is there already; returns the value the key has
    // (the first one entered wins).
    uint32_t insert(std::string_view key, uint32_t value) { return insert(key, hashOf(key), value); }
    // The value of `key`, kNone when it was never entered.
    uint32_t find(std::string_view key) const { return find(key, hashOf(key)); }
    size_t size() const { return count_; }

    // The same with the key's hash taken before (hashOf), and the hint that a lookup of that hash
    // follows soon.
    static uint32_t hashOf(std::string_view key);
    uint32_t insert(std::string_view key, uint32_t hash, uint32_t value);
    uint32_t find(std::string_view key, uint32_t hash) const { return slots_[slotOf(key, hash)].value; }
    void prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t value = kNone;   // kNone: the slot is free
        uint32_t offset = 0;      // of the key in keys_
        uint32_t length = 0;
    };
    // The slot holding `key`, or the free slot where it would go.
    size_t slotOf(std::string_view key, uint32_t hash) const;
    void grow();

    std::vector<Slot> slots_;
    std::string keys_;
    size_t count_ = 0;
};

}  // namespace xq::caretaker
