// Sorting the keys of an index build: each key is represented by its first sixteen bytes as two
// big-endian integers, so that most comparisons never touch the key buffer; only keys equal in
// those bytes compare the rest.
#include <algorithm>
#include <cstring>

#include "platform/xbase/index.h"

namespace xq::xbase {

namespace {

struct SortItem {
    uint64_t a, b;  // key bytes 0..7 and 8..15, big endian (inverted for a descending order)
    uint32_t idx;   // position in the batch
    uint32_t rec;
};

uint64_t bigEndian(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? p[i] : 0);
    return v;
}

}  // namespace

KeyBatch::KeyBatch(uint16_t width, char pad) : width_(width), pad_(pad) {}

KeyBatch KeyBatch::of(uint16_t width, char pad, const std::vector<KeyEntry>& entries) {
    KeyBatch b(width, pad);
    b.reserve(entries.size());
    for (const KeyEntry& e : entries) b.push(e.key, e.recno);
    return b;
}

KeyBatch KeyBatch::fitted(uint16_t width, char pad) && {
    if (width == width_ && pad == pad_) return std::move(*this);
    KeyBatch out(width, pad);
    out.reserve(size());
    for (size_t i = 0; i < size(); ++i) out.push(key(i), recno(i));
    return out;
}

void KeyBatch::reserve(size_t n) {
    keys_.reserve(n * width_);
    recnos_.reserve(n);
}

void KeyBatch::push(std::string_view key, uint32_t recno) {
    const size_t at = keys_.size();
    keys_.resize(at + width_, static_cast<uint8_t>(pad_));
    std::memcpy(keys_.data() + at, key.data(), std::min<size_t>(key.size(), width_));
    recnos_.push_back(recno);
}

std::vector<uint32_t> KeyBatch::sortedOrder(bool descending, bool unique, bool dropRepeats) const {
    const size_t n = size();
    const size_t kl = width_;
    std::vector<SortItem> items(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* k = keyData(i);
        uint64_t a = bigEndian(k, kl);
        uint64_t b = kl > 8 ? bigEndian(k + 8, kl - 8) : 0;
        if (descending) {
            a = ~a;
            b = ~b;
        }
        items[i] = {a, b, static_cast<uint32_t>(i), recnos_[i]};
    }
    auto tailCmp = [&](const SortItem& x, const SortItem& y) {
        if (kl <= 16) return 0;
        const int r = std::memcmp(keyData(x.idx) + 16, keyData(y.idx) + 16, kl - 16);
        return descending ? -r : r;
    };
    std::sort(items.begin(), items.end(), [&](const SortItem& x, const SortItem& y) {
        if (x.a != y.a) return x.a < y.a;
        if (x.b != y.b) return x.b < y.b;
        const int t = tailCmp(x, y);
        if (t != 0) return t < 0;
        return x.rec < y.rec;
    });
    if (unique || dropRepeats) {
        auto last = std::unique(items.begin(), items.end(), [&](const SortItem& x, const SortItem& y) {
            return x.a == y.a && x.b == y.b && tailCmp(x, y) == 0 && (unique || x.rec == y.rec);
        });
        items.erase(last, items.end());
    }
    std::vector<uint32_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) order[i] = items[i].idx;
    return order;
}

}  // namespace xq::xbase
