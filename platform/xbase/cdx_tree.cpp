// One CDX tag as an IndexOrder: walking its tree, the cursor, and inserting and removing entries
// (splitting, joining and collapsing nodes). Nodes come from the file's cache (cdx_file.cpp).
#include "platform/xbase/cdx_file.h"

#include <cstring>

namespace xq::xbase::cdx::detail {

// ---- tree navigation

template <class Pred>
Tag::Pos Tag::lowerBound(Pred ge) {
    // The predicate must be false for a run of entries and then true for the rest in file order,
    // as each level is binary searched. An interior entry carries the greatest key and record of
    // its child, so the first entry that satisfies it leads to the child to search.
    uint32_t off = hdr_.root;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth) fail(file_->path(), "tag " + info_.name + ": tree deeper than any sane index");
        Node& n = at(off);
        auto it = std::partition_point(n.entries.begin(), n.entries.end(), [&](const Entry& e) { return !ge(e); });
        if (n.leaf()) {
            if (it != n.entries.end()) return Pos{off, size_t(it - n.entries.begin())};
            if (n.right == kNone) return Pos{};
            // Nothing in this leaf qualifies, so the answer is the first entry of the next leaf
            // that has one.
            return skipRight(n.right);
        }
        if (it == n.entries.end()) return Pos{};
        off = it->child;
    }
}

// Starts at the given leaf itself and steps over empty ones. The step limit turns a circular chain
// in a damaged file into an error instead of an endless loop.
Tag::Pos Tag::skipRight(uint32_t leaf) {
    for (size_t steps = 0; leaf != kNone; ++steps) {
        if (steps > maxSteps()) fail(file_->path(), "tag " + info_.name + ": sibling chain loops");
        Node& n = at(leaf);
        if (!n.leaf()) fail(file_->path(), "tag " + info_.name + ": leaf " + hex(leaf) + " links to an interior node");
        if (!n.entries.empty()) return Pos{leaf, 0};
        leaf = n.right;
    }
    return Pos{};
}

Tag::Pos Tag::skipLeft(uint32_t leaf) {
    for (size_t steps = 0; leaf != kNone; ++steps) {
        if (steps > maxSteps()) fail(file_->path(), "tag " + info_.name + ": sibling chain loops");
        Node& n = at(leaf);
        if (!n.leaf()) fail(file_->path(), "tag " + info_.name + ": leaf " + hex(leaf) + " links to an interior node");
        if (!n.entries.empty()) return Pos{leaf, n.entries.size() - 1};
        leaf = n.left;
    }
    return Pos{};
}

Tag::Pos Tag::firstPos() {
    uint32_t off = hdr_.root;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth) fail(file_->path(), "tag " + info_.name + ": tree deeper than any sane index");
        Node& n = at(off);
        // An empty tree is a root leaf without entries; skipRight then runs off the chain and
        // gives the end position.
        if (n.leaf()) return skipRight(off);
        if (n.entries.empty()) return Pos{};
        off = n.entries.front().child;
    }
}

Tag::Pos Tag::lastPos() {
    uint32_t off = hdr_.root;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth) fail(file_->path(), "tag " + info_.name + ": tree deeper than any sane index");
        Node& n = at(off);
        if (n.leaf()) return skipLeft(off);
        if (n.entries.empty()) return Pos{};
        off = n.entries.back().child;
    }
}

// Cursor moves cross one leaf link per call, so a loop in the chain would not show within a single
// call. The count is therefore kept across calls and restarts when the direction turns. Seeks and
// gotos set walkDir_ to 0, which matches neither direction, so the next crossing starts a new
// count.
void Tag::crossLeaf(int dir) {
    if (dir != walkDir_) {
        walkDir_ = dir;
        walkSteps_ = 0;
    }
    if (++walkSteps_ > maxSteps())
        fail(file_->path(), "tag " + info_.name + ": sibling chain loops (more than " + std::to_string(maxSteps()) +
                                " leaves in a row)");
}

Tag::Pos Tag::nextPos(Pos p) {
    if (p.end()) return p;
    Node& n = at(p.leaf);
    if (p.idx + 1 < n.entries.size()) return Pos{p.leaf, p.idx + 1};
    if (n.right == kNone) return Pos{};
    crossLeaf(1);
    return skipRight(n.right);
}

Tag::Pos Tag::prevPos(Pos p) {
    // The end position counts as the place after the last entry, so stepping back from it gives
    // the last entry. Stepping back from the first entry also yields the end position, and callers
    // must tell the two apart.
    if (p.end()) return lastPos();
    Node& n = at(p.leaf);
    if (p.idx > 0) return Pos{p.leaf, p.idx - 1};
    if (n.left == kNone) return Pos{};
    crossLeaf(-1);
    return skipLeft(n.left);
}

// ---- cursor

void Tag::setPos(Pos p) {
    pos_ = p;
    bof_ = false;
    // The position holds only for this generation. The key and record copied below let revalidate
    // find the entry again once the tree has changed.
    gen_ = file_->generation();
    if (p.end()) {
        eof_ = true;
        curKey_.clear();
        curRec_ = 0;
        return;
    }
    const Entry& e = entry(p);
    eof_ = false;
    curKey_ = e.key;
    curRec_ = e.recno;
}

// Finds the cursor's entry again after the tree changed. False when it is gone: p is then the entry
// that followed it in file order.
bool Tag::revalidate(Pos& p) {
    if (gen_ == file_->generation()) {
        p = pos_;
        return true;
    }
    std::string k = curKey_;
    uint32_t r = curRec_;
    // Entries are ordered by key and then by record number, so the pair identifies one entry even
    // among equal keys.
    p = lowerBound([&](const Entry& e) { int c = e.key.compare(k); return c > 0 || (c == 0 && e.recno >= r); });
    bool exact = !p.end() && entry(p).key == k && entry(p).recno == r;
    pos_ = p;
    gen_ = file_->generation();
    return exact;
}

namespace {

// Returns 0 when the key starts with the prefix: "SMITH" against "SM" compares two bytes and
// matches. A key that runs out first sorts below, so "S" against "SM" gives -1.
int prefixCompare(std::string_view key, std::string_view prefix) {
    size_t n = std::min(key.size(), prefix.size());
    int c = std::memcmp(key.data(), prefix.data(), n);
    if (c != 0) return c;
    return key.size() < prefix.size() ? -1 : 0;
}

}  // namespace

// Looks for the first entry not below k straight in the page bytes, without building nodes. False
// means undecided, not absent: the caller must then search through lowerBound. Cursor fields and
// found are written only just before returning true, so a false return leaves them as they were. k
// must not be longer than the key length, which seek ensures by cutting it.
bool Tag::seekOnPages(std::string_view k, bool& found) {
    const size_t keyLen = hdr_.keyLen;
    uint32_t off = hdr_.root;
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        const uint8_t* page = file_->filePage(off);
        if (!page) return false;
        const uint16_t attr = get16(page);
        const size_t n = get16(page + 2);
        if (attr > 3) return false;
        if ((attr & kAttrLeaf) == 0) {
            // Interior: whole keys with record and child; the first whose key is not below k.
            if (n > interiorCapacity(hdr_.keyLen)) return false;
            // An interior item is the key, four bytes of record number and four bytes of child
            // offset. With a key length of 10 an item takes 18 bytes and the child starts at byte
            // 14.
            const size_t item = keyLen + 8;
            size_t lo = 0, hi = n;
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                if (std::memcmp(page + kInteriorHeader + mid * item, k.data(), k.size()) < 0) lo = mid + 1;
                else hi = mid;
            }
            if (lo == n) return false;
            const uint32_t child = get32be(page + kInteriorHeader + lo * item + keyLen + 4);
            if (child == 0 || child == off) return false;
            off = child;
            continue;
        }
        // Leaf: the keys unfold one after the other (each shares its leading bytes with the one
        // before); the first not below k is the place.
        const uint32_t recMask = get32(page + 14);
        const int recBits = page[20], dupBits = page[21], trailBits = page[22], bytes = page[23];
        // The bit widths must agree with the stored masks and the entry table must fit the page,
        // or the slower path decides. Widths are tested before they are used as shift counts,
        // since shifting a 32-bit value by 32 or more is undefined. An empty leaf is also left to
        // the slower path, which can move on to a sibling.
        if (n == 0 || bytes < 1 || bytes > 8 || recBits + dupBits + trailBits > bytes * 8 || recBits > 32 ||
            dupBits > 8 || trailBits > 8 || (1u << dupBits) - 1 != page[18] || (1u << trailBits) - 1 != page[19] ||
            recMask != (recBits >= 32 ? 0xFFFFFFFFu : (1u << recBits) - 1) ||
            kLeafHeader + n * size_t(bytes) > kPageSize)
            return false;
        char key[kPageSize];
        // Key bytes are packed from the page end downwards while the entry table grows upwards
        // from the header. The check against infoEnd in the loop stops the two from overlapping.
        size_t keyPos = kPageSize;
        const size_t infoEnd = kLeafHeader + n * size_t(bytes);
        for (size_t i = 0; i < n; ++i) {
            uint64_t v = 0;
            const uint8_t* p = page + kLeafHeader + i * size_t(bytes);
            for (int j = 0; j < bytes; ++j) v |= uint64_t(p[j]) << (8 * j);
            // The record number sits in the low bits, then the shared-prefix count, then the
            // trailing-pad count. With widths 16, 4 and 4, v = 0x230007 gives record 7, dup 3 and
            // trail 2; a key length of 10 then leaves 5 stored bytes.
            const size_t dup = size_t(v >> recBits) & ((1u << dupBits) - 1);
            const size_t trail = size_t(v >> (recBits + dupBits)) & ((1u << trailBits) - 1);
            // The first key has no predecessor to borrow from, so a shared prefix there would read
            // bytes of the buffer that were never set.
            if (dup + trail > keyLen || (i == 0 && dup > 0)) return false;
            const size_t stored = keyLen - dup - trail;
            if (keyPos < infoEnd + stored) return false;
            keyPos -= stored;
            // The first dup bytes stay in the buffer from the previous key, so the keys below k
            // have to be unfolded too and none can be skipped.
            std::memcpy(key + dup, page + keyPos, stored);
            std::memset(key + dup + stored, pad_, trail);
            const int c = std::memcmp(key, k.data(), k.size());
            if (c < 0) continue;
            found = c == 0;
            pos_ = Pos{off, i};
            bof_ = eof_ = false;
            gen_ = file_->generation();
            curKey_.assign(key, keyLen);
            curRec_ = uint32_t(v & recMask);
            return true;
        }
        // All keys here are below k, so the place is in a later leaf or at the end; lowerBound
        // sorts that out.
        return false;
    }
    return false;
}

// Matches on a prefix: keyIn may be shorter than the tag's keys, and anything beyond the key
// length is cut off. The cursor moves even on a miss, and the return value tells whether the entry
// under it matches.
bool Tag::seek(std::string_view keyIn, bool last) {
    Scope lock(*file_, LockKind::Shared);
    beginRead();
    walkDir_ = 0;
    std::string_view k = keyIn.substr(0, hdr_.keyLen);
    // The page search answers only "first entry not below k", which is what an ascending search
    // for the first match needs. The other cases have to look from the far side of the matches or
    // step back on a miss.
    if (!hdr_.descending && !last) {
        bool found = false;
        if (seekOnPages(k, found)) {
            lock.done();
            return found;
        }
    }
    auto ge = [&](const Entry& e) { return prefixCompare(e.key, k) >= 0; };
    auto gt = [&](const Entry& e) { return prefixCompare(e.key, k) > 0; };
    auto matches = [&](Pos p) { return !p.end() && prefixCompare(entry(p).key, k) == 0; };
    bool found = false;
    // In file order keys ascend; a descending tag reads the file backwards, so its "first" match is
    // the last one in the file and a miss lands on the next smaller key.
    bool fromEnd = hdr_.descending != last;
    if (!fromEnd) {
        Pos p = lowerBound(ge);
        found = matches(p);
        if (hdr_.descending && !found) p = prevPos(p);
        setPos(p);
    } else {
        Pos q = lowerBound(gt);
        Pos p = prevPos(q);
        found = matches(p);
        if (found || hdr_.descending) setPos(p);
        else setPos(q);
    }
    lock.done();
    return found;
}

bool Tag::gotoTop() {
    Scope lock(*file_, LockKind::Shared);
    beginRead();
    walkDir_ = 0;
    setPos(hdr_.descending ? lastPos() : firstPos());
    lock.done();
    return !eof_;
}

bool Tag::gotoBottom() {
    Scope lock(*file_, LockKind::Shared);
    beginRead();
    walkDir_ = 0;
    setPos(hdr_.descending ? firstPos() : lastPos());
    lock.done();
    return !eof_;
}

bool Tag::next() {
    if (eof_) return false;
    Scope lock(*file_, LockKind::Shared);
    beginRead();
    Pos p;
    bool exact = revalidate(p);
    // If the current entry is gone, p already is the one after it, and stepping again would skip
    // an entry. With A, B, C and the cursor on a removed B, p is C: ascending order stops there,
    // while descending order steps back to A, which is right whether or not B still exists.
    if (!hdr_.descending) setPos(exact ? nextPos(p) : p);
    else setPos(prevPos(p));
    lock.done();
    return !eof_;
}

bool Tag::prev() {
    Scope lock(*file_, LockKind::Shared);
    beginRead();
    Pos np;
    if (eof_) {
        np = hdr_.descending ? firstPos() : lastPos();
    } else {
        Pos p;
        bool exact = revalidate(p);
        // Mirror of next: here the descending tag moves forward in the file and must not step past
        // the entry that took the place of a removed one.
        if (!hdr_.descending) np = prevPos(p);
        else np = exact ? nextPos(p) : p;
    }
    if (np.end()) {
        // Before the first entry: stay on it, as the classic engines leave the record at BOF.
        setPos(hdr_.descending ? lastPos() : firstPos());
        // Must follow setPos, which clears bof_. On a tag without entries both bof_ and eof_ end
        // up true.
        bof_ = true;
        lock.done();
        return false;
    }
    setPos(np);
    lock.done();
    return true;
}

// Needs the exact pair of key and record. On a miss the cursor rests on the next greater pair in
// file order, whatever the tag's direction, or at the end.
bool Tag::gotoEntry(std::string_view keyIn, uint32_t recno) {
    Scope lock(*file_, LockKind::Shared);
    beginRead();
    walkDir_ = 0;
    std::string k = normalise(keyIn);
    Pos p = lowerBound([&](const Entry& e) { int c = e.key.compare(k); return c > 0 || (c == 0 && e.recno >= recno); });
    bool found = !p.end() && entry(p).key == k && entry(p).recno == recno;
    setPos(p);
    lock.done();
    return found;
}

uint64_t Tag::keyCount() {
    Scope lock(*file_, LockKind::Shared);
    // The count is reused until the generation changes; a countGen_ of 0 means there is no count
    // yet.
    if (countGen_ == file_->generation() && countGen_ != 0) {
        lock.done();
        return count_;
    }
    beginRead();
    uint64_t n = 0;
    Pos p = firstPos();
    size_t steps = 0;
    for (uint32_t leaf = p.leaf; leaf != kNone && leaf != 0; leaf = at(leaf).right) {
        if (++steps > maxSteps()) fail(file_->path(), "tag " + info_.name + ": sibling chain loops");
        n += at(leaf).entries.size();
    }
    count_ = n;
    countGen_ = file_->generation();
    lock.done();
    return n;
}

// ---- changes

std::vector<Tag::Step> Tag::pathTo(std::string_view k, uint32_t recno) {
    std::vector<Step> path;
    uint32_t off = hdr_.root;
    auto ge = [&](const Entry& e) { int c = e.key.compare(k); return c > 0 || (c == 0 && e.recno >= recno); };
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth) fail(file_->path(), "tag " + info_.name + ": tree deeper than any sane index");
        Node& n = at(off);
        size_t i = size_t(std::partition_point(n.entries.begin(), n.entries.end(), [&](const Entry& e) { return !ge(e); }) -
                          n.entries.begin());
        if (n.leaf()) {
            path.push_back({off, i});
            return path;
        }
        if (n.entries.empty()) fail(file_->path(), "tag " + info_.name + ": interior node " + hex(off) + " is empty");
        if (i == n.entries.size()) i = n.entries.size() - 1;  // a new greatest key goes into the last child
        path.push_back({off, i});
        off = n.entries[i].child;
    }
}

// After the greatest key of the node at path[level] changed, carries it up into the parents.
void Tag::fixUp(std::vector<Step>& path, size_t level) {
    for (size_t l = level; l > 0; --l) {
        Node& child = at(path[l].off);
        if (child.entries.empty()) return;
        Node& parent = at(path[l - 1].off);
        Entry& pe = parent.entries[path[l - 1].idx];
        const Entry& last = child.entries.back();
        if (pe.key == last.key && pe.recno == last.recno) return;
        pe.key = last.key;
        pe.recno = last.recno;
        file_->markDirty(parent);
        // A node's greatest key is that of its last entry, so a change to an earlier entry does
        // not concern the levels above.
        if (path[l - 1].idx + 1 != parent.entries.size()) return;
    }
}

// A leaf is limited by its packed size, which depends on how much its keys share, and an interior
// node by its number of entries.
static bool nodeFits(const Node& n, uint16_t keyLen, int pad) {
    if (n.leaf()) return leafBytes(n.entries, keyLen, pad) <= kPageSize;
    return n.entries.size() <= interiorCapacity(keyLen);
}

// Cuts a node that has outgrown its page in memory, hangs the new right half beside it in the
// parent and repeats there if the parent now overflows. The path must still match the tree, as the
// parent's idx says which entry to replace.
void Tag::split(std::vector<Step>& path, size_t level) {
    uint32_t off = path[level].off;
    Node* n = &at(off);
    if (nodeFits(*n, hdr_.keyLen, trail_)) return;
    size_t total = n->entries.size();
    size_t m = total / 2;
    if (n->leaf()) {
        // Split near the middle of the bytes used, so both halves have room to grow; the first key
        // of the right half loses its shared prefix, so check that both halves really fit.
        std::vector<size_t> cost(total);
        std::string_view prev;
        size_t sum = 0;
        for (size_t i = 0; i < total; ++i) {
            // The costs only weigh the entries against each other; the real limit is tested by
            // fits. Costs of 10, 10, 10 and 30 sum to 60, so half is reached after the third entry
            // and m becomes 3.
            cost[i] = 4 + storedBytes(prev, n->entries[i].key, trail_);
            prev = n->entries[i].key;
            sum += cost[i];
        }
        size_t acc = 0;
        for (size_t i = 0; i + 1 < total; ++i) {
            acc += cost[i];
            if (acc * 2 >= sum) {
                m = i + 1;
                break;
            }
        }
        auto fits = [&](size_t cut) {
            std::vector<Entry> left(n->entries.begin(), n->entries.begin() + long(cut));
            std::vector<Entry> right(n->entries.begin() + long(cut), n->entries.end());
            return leafBytes(left, hdr_.keyLen, trail_) <= kPageSize && leafBytes(right, hdr_.keyLen, trail_) <= kPageSize;
        };
        size_t best = m;
        // Tries cuts outwards from m in the order m, m-1, m+1, m-2, and takes the first where both
        // halves fit. Cuts that would leave a half empty are left out.
        for (size_t d = 0; d < total; ++d) {
            if (m + d < total && m + d > 0 && fits(m + d)) {
                best = m + d;
                break;
            }
            if (m >= d + 1 && m - d - 1 > 0 && fits(m - d - 1)) {
                best = m - d - 1;
                break;
            }
        }
        m = best;
    }
    // Neither half may keep the root mark: if the root was split, a new root is put above them.
    uint16_t attr = uint16_t(n->attr & ~kAttrRoot);
    Node& r = file_->allocNode(hdr_.keyLen, pad_, trail_, attr);
    n = &at(off);  // the cache may have moved nothing, but take the node again for clarity
    r.entries.assign(std::make_move_iterator(n->entries.begin() + long(m)), std::make_move_iterator(n->entries.end()));
    n->entries.resize(m);
    r.left = off;
    r.right = n->right;
    if (n->right != kNone) {
        Node& rr = at(n->right);
        rr.left = r.offset;
        file_->markDirty(rr);
    }
    n->right = r.offset;
    file_->markDirty(*n);
    Entry leftMax{n->entries.back().key, n->entries.back().recno, off};
    Entry rightMax{r.entries.back().key, r.entries.back().recno, r.offset};
    // Only here does the tree grow deeper. The old root stays in place as the left half, and the
    // new root starts with two entries.
    if (level == 0) {
        n->attr = attr;
        Node& root = file_->allocNode(hdr_.keyLen, pad_, trail_, kAttrRoot);
        root.entries = {leftMax, rightMax};
        setRoot(root.offset);
        return;
    }
    Node& parent = at(path[level - 1].off);
    size_t pi = path[level - 1].idx;
    // The old entry stood for the whole node, so it drops to the greatest key of the left half,
    // and the right half follows directly after it to keep the parent sorted.
    parent.entries[pi] = leftMax;
    parent.entries.insert(parent.entries.begin() + long(pi) + 1, rightMax);
    file_->markDirty(parent);
    split(path, level - 1);
}

// Takes the (empty) node at path[level] out of the tree.
void Tag::removeNode(std::vector<Step>& path, size_t level) {
    uint32_t off = path[level].off;
    Node& n = at(off);
    uint32_t left = n.left, right = n.right;
    if (left != kNone) {
        Node& l = at(left);
        l.right = right;
        file_->markDirty(l);
    }
    if (right != kNone) {
        Node& r = at(right);
        r.left = left;
        file_->markDirty(r);
    }
    file_->freeNode(off);
    Node& parent = at(path[level - 1].off);
    size_t pi = path[level - 1].idx;
    parent.entries.erase(parent.entries.begin() + long(pi));
    file_->markDirty(parent);
    // Emptied parents are removed in turn, but an empty root stays for collapseRoot to turn into a
    // leaf.
    if (parent.entries.empty() && level - 1 > 0) {
        removeNode(path, level - 1);
        return;
    }
    // After the erase, pi equals the size only if the last entry went: with three entries and pi
    // 2, two remain. The parent's greatest key is then smaller and the levels above must learn it.
    if (pi == parent.entries.size() && !parent.entries.empty()) fixUp(path, level - 1);
}

void Tag::collapseRoot() {
    for (;;) {
        Node& root = at(hdr_.root);
        if (root.leaf()) return;
        if (root.entries.empty()) {
            // Every key is gone: the root becomes an empty leaf again.
            root.attr = kAttrRoot | kAttrLeaf;
            root.left = root.right = kNone;
            file_->markDirty(root);
            return;
        }
        // A root with a single child adds a level without dividing anything, so the child takes
        // its place. The loop goes on because that child may itself have only one entry.
        if (root.entries.size() != 1) return;
        uint32_t child = root.entries.front().child, old = hdr_.root;
        Node& c = at(child);
        c.attr |= kAttrRoot;
        c.left = c.right = kNone;
        file_->markDirty(c);
        file_->freeNode(old);
        setRoot(child);
    }
}

bool Tag::insert(std::string_view keyIn, uint32_t recno) {
    if (file_->readOnly()) fail(file_->path(), "index is open read-only");
    Scope lock(*file_, LockKind::Exclusive);
    beginRead();
    std::string k = normalise(keyIn);
    // In a unique tag the key alone decides, so a second record with the same key is refused. This
    // also returns false for a pair that is already there, while an ordinary tag returns true for
    // it.
    if (info_.unique) {
        Pos p = lowerBound([&](const Entry& e) { return e.key >= k; });
        if (!p.end() && entry(p).key == k) {
            lock.done();
            return false;
        }
    }
    auto path = pathTo(k, recno);
    Node& leaf = at(path.back().off);
    size_t i = path.back().idx;
    if (i < leaf.entries.size() && leaf.entries[i].key == k && leaf.entries[i].recno == recno) {
        lock.done();
        return true;  // already there
    }
    // The leaf may exceed its page in memory for now; the split below brings it back within the
    // limit.
    leaf.entries.insert(leaf.entries.begin() + long(i), Entry{k, recno, 0});
    file_->markDirty(leaf);
    // Makes saved cursor positions and the cached count stale, so they are worked out afresh on
    // next use.
    file_->bumpGeneration();
    // Has to come before the split. Splitting rewrites only the direct parent's entries, so a new
    // greatest key would otherwise not reach the levels above.
    if (i + 1 == leaf.entries.size()) fixUp(path, path.size() - 1);
    split(path, path.size() - 1);
    lock.done();
    return true;
}

bool Tag::remove(std::string_view keyIn, uint32_t recno) {
    if (file_->readOnly()) fail(file_->path(), "index is open read-only");
    Scope lock(*file_, LockKind::Exclusive);
    beginRead();
    std::string k = normalise(keyIn);
    auto path = pathTo(k, recno);
    Node& leaf = at(path.back().off);
    size_t i = path.back().idx;
    if (i >= leaf.entries.size() || leaf.entries[i].key != k || leaf.entries[i].recno != recno) {
        lock.done();
        return false;
    }
    leaf.entries.erase(leaf.entries.begin() + long(i));
    file_->markDirty(leaf);
    file_->bumpGeneration();
    size_t level = path.size() - 1;
    if (level > 0) {
        // Nodes are taken out only when empty; partly filled neighbours are not merged. If just
        // the last entry went, the node stays and its smaller greatest key is passed up.
        if (leaf.entries.empty()) removeNode(path, level);
        else if (i == leaf.entries.size()) fixUp(path, level);
        collapseRoot();
    }
    lock.done();
    return true;
}

// Gives the entries in file order, with keys ascending even for a descending tag, and leaves the
// cursor alone. The child field is set to 0, as leaf entries have no child.
std::vector<Entry> Tag::allEntries() {
    Scope lock(*file_, LockKind::Shared);
    std::vector<Entry> out;
    Pos p = firstPos();
    size_t steps = 0;
    for (uint32_t leaf = p.leaf; leaf != kNone && leaf != 0; leaf = at(leaf).right) {
        if (++steps > maxSteps()) fail(file_->path(), "tag " + info_.name + ": sibling chain loops");
        for (const Entry& e : at(leaf).entries) out.push_back(Entry{e.key, e.recno, 0});
    }
    lock.done();
    return out;
}

}  // namespace xq::xbase::cdx::detail
