// The open NTX order: inserting and removing entries (splitting pages, and joining or refilling
// them when they underflow). The rest of the order: ntx.cpp.
#include "platform/xbase/ntx_order.h"

namespace xq::xbase::ntx {

void NtxOrder::insertAt(Page& p, unsigned pos, uint32_t childOff, uint32_t rec, const uint8_t* key) {
    uint8_t* b = mut(p);
    const unsigned c = count(p);
    const uint16_t s = slot(p, c + 1);
    std::memmove(b + 2 + 2 * (pos + 1), b + 2 + 2 * pos, 2 * (c + 1 - pos));
    fmt::put16(b + 2 + 2 * pos, s);
    fmt::put32(b + s, childOff);
    fmt::put32(b + s + 4, rec);
    std::memcpy(b + s + 8, key, info_.keyLength);
    fmt::put16(b, static_cast<uint16_t>(c + 1));
    markDirty(p);
}

void NtxOrder::removeAt(Page& p, unsigned pos) {
    uint8_t* b = mut(p);
    const unsigned c = count(p);
    const uint16_t s = slot(p, pos);
    std::memmove(b + 2 + 2 * pos, b + 2 + 2 * (pos + 1), 2 * (c - pos));
    fmt::put16(b + 2 + 2 * c, s);
    std::memset(b + s, 0, itemSize_);
    fmt::put16(b, static_cast<uint16_t>(c - 1));
    markDirty(p);
}

void NtxOrder::gather(const Page& p, std::vector<uint8_t>& items, uint32_t& rightChild) const {
    const unsigned c = count(p);
    items.resize(size_t{c} * itemSize_);
    for (unsigned i = 0; i < c; ++i) std::memcpy(items.data() + size_t{i} * itemSize_, item(p, i), itemSize_);
    rightChild = child(p, c);
}

void NtxOrder::writeItems(Page& p, const uint8_t* items, unsigned n, uint32_t rightChild) {
    uint8_t* b = mut(p);
    fmt::initPage(b, maxItems_, itemSize_);
    for (unsigned i = 0; i < n; ++i) std::memcpy(b + slot(p, i), items + size_t{i} * itemSize_, itemSize_);
    fmt::put32(b + slot(p, n), rightChild);
    fmt::put16(b, static_cast<uint16_t>(n));
    markDirty(p);
}

// Puts an item at `pos` of the page stack_[level] names. A full page splits: the lower half moves
// to a new page, the middle item goes up into the parent with the new page as its child, the upper
// half stays where the parent already points.
void NtxOrder::insertInto(size_t level, unsigned pos, uint32_t childOff, uint32_t rec, const uint8_t* key) {
    Page& p = fetch(stack_[level].page);
    const unsigned c = count(p);
    if (c < maxItems_) {
        insertAt(p, pos, childOff, rec, key);
        return;
    }
    std::vector<uint8_t> items;
    uint32_t right;
    gather(p, items, right);
    std::vector<uint8_t> added(itemSize_);
    fmt::put32(added.data(), childOff);
    fmt::put32(added.data() + 4, rec);
    std::memcpy(added.data() + 8, key, info_.keyLength);
    items.insert(items.begin() + static_cast<ptrdiff_t>(size_t{pos} * itemSize_), added.begin(), added.end());
    const unsigned total = c + 1;
    const unsigned h = maxItems_ / 2;
    const uint8_t* mid = items.data() + size_t{h} * itemSize_;
    Page& left = allocPage();
    writeItems(left, items.data(), h, fmt::get32(mid));
    writeItems(p, mid + itemSize_, total - h - 1, right);
    if (level == 0) {
        Page& root = allocPage();
        std::vector<uint8_t> up(mid, mid + itemSize_);
        fmt::put32(up.data(), left.off);
        writeItems(root, up.data(), 1, p.off);
        root_ = root.off;
    } else {
        insertInto(level - 1, stack_[level - 1].idx, left.off, fmt::get32(mid + 4), mid + 8);
    }
}

bool NtxOrder::insert(std::string_view key, uint32_t rec) {
    Guard g(*this, true);
    const std::string k = fullKey(key);
    bool added = false;
    bool present = false;
    if (info_.unique) {
        descendBound(k, 0, Bound::LowerPrefix);
        present = normalizeForward() && std::memcmp(keyAt(fetch(stack_.back().page), stack_.back().idx), k.data(),
                                                    k.size()) == 0;
    }
    if (!present) {
        descendBound(k, rec, Bound::LowerEntry);
        const std::vector<Frame> path = stack_;
        // The same entry twice would make one record two keys: keep it once.
        const bool same = normalizeForward() && recnoAt(fetch(stack_.back().page), stack_.back().idx) == rec &&
                          std::memcmp(keyAt(fetch(stack_.back().page), stack_.back().idx), k.data(), k.size()) == 0;
        stack_ = path;
        if (!same) {
            insertInto(stack_.size() - 1, stack_.back().idx, 0, rec, reinterpret_cast<const uint8_t*>(k.data()));
            changed();
        }
        added = true;
    }
    stackGen_ = 0;
    g.commit();
    return added;
}

// A page below half a page (the root excepted) takes items from a sibling that can spare them, or
// merges with it and the separator between them; a merge frees the left page and may leave the
// parent short in turn. A root left without items gives way to its only child.
void NtxOrder::fixUnderflow(size_t level) {
    Page& p = fetch(stack_[level].page);
    if (level == 0) {
        if (count(p) == 0 && child(p, 0) != 0) {
            root_ = child(p, 0);
            freePage(p);
        }
        return;
    }
    if (count(p) >= half_) return;
    Page& q = fetch(stack_[level - 1].page);
    const unsigned j = stack_[level - 1].idx;
    const unsigned qc = count(q);
    const uint32_t leftOff = j > 0 ? child(q, j - 1) : 0;
    const uint32_t rightOff = j < qc ? child(q, j + 1) : 0;
    unsigned a;
    if (leftOff && count(fetch(leftOff)) > half_)
        a = j - 1;
    else if (rightOff && count(fetch(rightOff)) > half_)
        a = j;
    else if (leftOff)
        a = j - 1;
    else if (rightOff)
        a = j;
    else
        return;  // a parent without items: only a damaged file has one below the root
    Page& A = fetch(child(q, a));
    Page& B = fetch(child(q, a + 1));
    std::vector<uint8_t> items, itemsB;
    uint32_t rightA, rightB;
    gather(A, items, rightA);
    gather(B, itemsB, rightB);
    const size_t sepAt = items.size();
    items.insert(items.end(), item(q, a), item(q, a) + itemSize_);
    fmt::put32(items.data() + sepAt, rightA);
    items.insert(items.end(), itemsB.begin(), itemsB.end());
    const unsigned n = static_cast<unsigned>(items.size() / itemSize_);
    if (n <= maxItems_) {
        writeItems(B, items.data(), n, rightB);
        removeAt(q, a);
        freePage(A);
        fixUnderflow(level - 1);
    } else {
        const unsigned n1 = n / 2;
        const uint8_t* mid = items.data() + size_t{n1} * itemSize_;
        writeItems(A, items.data(), n1, fmt::get32(mid));
        std::memcpy(item(q, a) + 4, mid + 4, itemSize_ - 4u);
        markDirty(q);
        writeItems(B, mid + itemSize_, n - n1 - 1, rightB);
    }
}

bool NtxOrder::remove(std::string_view key, uint32_t rec) {
    Guard g(*this, true);
    const std::string k = fullKey(key);
    const bool found = findEntry(k, rec);
    if (found) {
        const Frame f = stack_.back();
        Page& p = fetch(f.page);
        if (const uint32_t ch = child(p, f.idx)) {
            // An entry of an inner page gives its place to the entry before it, which is the last
            // of a leaf; that leaf then loses an item.
            const size_t level = stack_.size() - 1;
            restartWalk();
            descendRight(ch);
            if (stack_.size() <= level + 1 || stack_[level].page != f.page)
                fail("damaged index: an empty subtree");
            const Frame lf = stack_.back();
            Page& leaf = fetch(lf.page);
            if (child(leaf, lf.idx) != 0) fail("damaged index: inner and leaf pages mixed");
            std::memcpy(item(p, f.idx) + 4, item(leaf, lf.idx) + 4, itemSize_ - 4u);
            markDirty(p);
        }
        const Frame lf = stack_.back();
        removeAt(fetch(lf.page), lf.idx);
        fixUnderflow(stack_.size() - 1);
        changed();
    }
    stackGen_ = 0;
    g.commit();
    return found;
}

}  // namespace xq::xbase::ntx
