// The open NTX order: file, page cache and locks, keys, and the cursor. File layout: ntx_format.h;
// inserting and removing: ntx_change.cpp; bulk build: ntx_build.cpp; check: ntx_check.cpp.
#include "platform/xbase/ntx.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "platform/xbase/ntx_order.h"

namespace xq::xbase::ntx {

NtxOrder::NtxOrder(const std::filesystem::path& path, const IndexOpenOptions& opt) : path_(path), opt_(opt) {
    file_ = OsFile::open(path, opt.readOnly ? OsFile::Mode::ReadOnly : OsFile::Mode::ReadWrite);
    name_.remember(file_);
    // Under the read lock: a writer that announced its change but has not yet written its pages
    // would give a file size that later locks, seeing the same counter, would not read again.
    osLock(OsLock::Shared);
    try {
        readHeader(true);
    } catch (...) {
        osLock(OsLock::None);
        throw;
    }
    osLock(OsLock::None);
}

NtxOrder::~NtxOrder() {
    if (lockStack_.empty()) return;
    try {
        if (writeDepth_ > 0) flush();
    } catch (...) {
    }
    try {
        osLock(OsLock::None);
    } catch (...) {
    }
}

void NtxOrder::fail(const std::string& what) const { throw XbaseError(path_.string() + ": " + what); }

void NtxOrder::readHeader(bool initial) {
    uint8_t buf[fmt::kPageSize];
    const size_t want = initial ? fmt::kPageSize : 22;
    const uint8_t* h = initial ? nullptr : file_.view(0, want);
    if (!h) {
        if (file_.readAt(0, buf, want) != want) fail("not an NTX file: shorter than its header");
        h = buf;
    }
    // The size only changes with the change counter (or the root / free list): no stat per lock.
    if (initial || fmt::get16(h + fmt::kOffVersion) != version_ || fmt::get32(h + fmt::kOffRoot) != diskRoot_ ||
        fmt::get32(h + fmt::kOffFree) != diskFree_)
        fileSize_ = file_.size();
    const uint16_t sig = fmt::get16(h + fmt::kOffSig);
    const uint16_t itemSize = fmt::get16(h + fmt::kOffItemSize);
    const uint16_t keyLen = fmt::get16(h + fmt::kOffKeySize);
    const uint16_t dec = fmt::get16(h + fmt::kOffDecimals);
    const uint16_t maxItems = fmt::get16(h + fmt::kOffMaxItems);
    const uint16_t half = fmt::get16(h + fmt::kOffHalf);
    const uint32_t root = fmt::get32(h + fmt::kOffRoot);
    const uint32_t freeList = fmt::get32(h + fmt::kOffFree);

    if ((sig & ~fmt::kFlagKnown) != 0 || ((sig & fmt::kSigDefault) != fmt::kSigDefault && sig != fmt::kSigOld))
        fail("not an NTX file (signature " + std::to_string(sig) + ")");
    if (sig & (fmt::kFlagLargeFile | fmt::kFlagMultiKey | fmt::kFlagCompound))
        fail("an NTX variant this engine does not keep (signature " + std::to_string(sig) + ")");
    if (keyLen == 0 || keyLen > fmt::kMaxKeyLength) fail("damaged header: key length " + std::to_string(keyLen));
    if (itemSize != keyLen + 8)
        fail("damaged header: item size " + std::to_string(itemSize) + " does not match key length " +
             std::to_string(keyLen));
    if (dec >= keyLen && dec != 0) fail("damaged header: " + std::to_string(dec) + " decimals");
    if (maxItems < 2 || half < 1 || half > maxItems / 2 ||
        fmt::firstSlot(maxItems) + (maxItems + 1u) * itemSize > fmt::kPageSize)
        fail("damaged header: " + std::to_string(maxItems) + " items per page do not fit a page");
    if (fileSize_ < 2 * fmt::kPageSize) fail("damaged file: no room for a root page");
    auto inFile = [&](uint32_t off) { return off >= fmt::kPageSize && off % fmt::kPageSize == 0 && off + fmt::kPageSize <= fileSize_; };
    if (!inFile(root)) fail("damaged header: root page offset " + std::to_string(root) + " lies outside the file");
    if (freeList != 0 && !inFile(freeList))
        fail("damaged header: free page offset " + std::to_string(freeList) + " lies outside the file");

    if (initial) {
        sig_ = sig;
        itemSize_ = itemSize;
        maxItems_ = maxItems;
        half_ = half;
        info_.keyLength = keyLen;
        info_.decimals = dec;
        info_.keyType = dec > 0 ? 'N' : 'C';
        auto text = [&](size_t off) {
            const char* p = reinterpret_cast<const char*>(h + off);
            return std::string(p, strnlen(p, fmt::kExprSize));
        };
        info_.keyExpr = text(fmt::kOffKeyExpr);
        info_.forExpr = text(fmt::kOffForExpr);
        info_.unique = h[fmt::kOffUnique] != 0;
        info_.descending = h[fmt::kOffDescend] != 0;
        std::string name = path_.stem().string();
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        info_.name = name;
    } else if (keyLen != info_.keyLength || itemSize != itemSize_ || maxItems != maxItems_) {
        fail("the file was replaced by an index of another shape; open it again");
    }
    const uint16_t version = fmt::get16(h + fmt::kOffVersion);
    if (initial || version != version_ || root != diskRoot_ || freeList != diskFree_) {
        dropCache();
        ++gen_;
    }
    version_ = version;
    root_ = diskRoot_ = root;
    free_ = diskFree_ = freeList;
}

void NtxOrder::refresh(bool writing) {
    if (!broken_.empty()) fail(broken_);
    if (opt_.exclusive) return;
    // A look at the name is due when the file changed: our rebuild, in any process, moves the
    // counter of the file it replaced (see markReplaced), under the table's file lock, so before
    // any writer of that table changes an index again. The classic engine cannot replace or cut a
    // file we hold open: its rebuild, pack and new index open the file exclusively, which the
    // flock we hold on it refuses, and what it changes in place moves the counter. A program that
    // keeps to neither (a copy or a restore over the file) is met by a writer's look at the name
    // once a second besides, so that its changes do not go on into a file nobody reads.
    if (headerMoved() || (writing && name_.due())) followReplacement();
    readHeader(false);
}

bool NtxOrder::headerMoved() const {
    uint8_t buf[12];
    const uint8_t* h = file_.view(0, sizeof buf);
    if (!h) {
        if (file_.readAt(0, buf, sizeof buf) != sizeof buf) return true;
        h = buf;
    }
    return fmt::get16(h + fmt::kOffVersion) != version_ || fmt::get32(h + fmt::kOffRoot) != diskRoot_ ||
           fmt::get32(h + fmt::kOffFree) != diskFree_;
}

// A rebuild (here or in another process) writes a new file and renames it over the old one; a
// process still holding the old file would go on changing a file nobody reads. So every first
// lock looks whether the name now leads to another file, and moves over to it, lock included.
void NtxOrder::followReplacement() {
    if (!name_.replaced(path_)) return;
    // The table's flock first: refused (the classic engine opened the new file exclusively), the
    // order stays where it is and tries again at its next lock.
    if (opt_.followed) opt_.followed(path_);
    OsFile f = OsFile::open(path_, opt_.readOnly ? OsFile::Mode::ReadOnly : OsFile::Mode::ReadWrite);
    region_.carryTo(f);
    file_ = std::move(f);
    name_.remember(file_);
    const IndexInfo before = info_;
    readHeader(true);
    info_.keyType = before.keyType;
    if (info_.keyLength != before.keyLength || info_.keyExpr != before.keyExpr || info_.forExpr != before.forExpr ||
        info_.unique != before.unique || info_.descending != before.descending) {
        broken_ = "the index was rebuilt with another key meanwhile; open it again";
        info_ = before;
        fail(broken_);
    }
}

void NtxOrder::osLock(OsLock want) { region_.set(want); }

void NtxOrder::lockRead() {
    if (lockStack_.empty()) {
        osLock(OsLock::Shared);
        try {
            refresh(false);
        } catch (...) {
            osLock(OsLock::None);
            throw;
        }
    }
    lockStack_.push_back(false);
}

void NtxOrder::lockWrite() {
    if (opt_.readOnly) fail("the index is open read-only");
    if (writeDepth_ == 0) {
        const bool hadRead = !lockStack_.empty();
        osLock(OsLock::Exclusive);
        try {
            refresh(true);
        } catch (...) {
            osLock(hadRead ? OsLock::Shared : OsLock::None);
            throw;
        }
    }
    lockStack_.push_back(true);
    ++writeDepth_;
}

void NtxOrder::unlock() {
    if (lockStack_.empty()) fail("unlock without a lock");
    const bool write = lockStack_.back();
    lockStack_.pop_back();
    if (write && --writeDepth_ == 0) {
        try {
            flush();
        } catch (...) {
            dropCache();
            ++gen_;
            osLock(lockStack_.empty() ? OsLock::None : OsLock::Shared);
            throw;
        }
        osLock(lockStack_.empty() ? OsLock::None : OsLock::Shared);
    } else if (lockStack_.empty()) {
        osLock(OsLock::None);
    }
}

void NtxOrder::writeDirtyPages() {
    if (dirty_.empty()) return;
    // Before the first page of a change reaches the file, the counter moves (root and free list
    // still the old ones): should this process die half-way, the others at least drop their
    // cached pages instead of mixing them with the new ones.
    if (!announced_ && !opt_.exclusive) {
        writeHeader(diskRoot_, diskFree_);
        announced_ = true;
    }
    std::sort(dirty_.begin(), dirty_.end(), [](const Page* a, const Page* b) { return a->off < b->off; });
    for (Page* p : dirty_) {
        file_.overwrite(p->off, p->data(), fmt::kPageSize);
        p->dirty = false;
        toView(*p);
    }
    dirty_.clear();
}

void NtxOrder::markDirty(Page& p) {
    if (p.dirty) return;
    p.dirty = true;
    dirty_.push_back(&p);
}

std::unique_ptr<NtxOrder::Page> NtxOrder::newPage() {
    if (spare_.empty()) return std::make_unique<Page>();
    std::unique_ptr<Page> p = std::move(spare_.back());
    spare_.pop_back();
    p->dirty = false;
    return p;
}

uint8_t* NtxOrder::mut(Page& p) {
    if (!p.own) {
        if (spareBuffers_.empty()) {
            p.own = std::make_unique<Buffer>();
        } else {
            p.own = std::move(spareBuffers_.back());
            spareBuffers_.pop_back();
        }
    }
    if (p.view) {
        std::memcpy(p.own->data(), p.view, fmt::kPageSize);
        p.view = nullptr;
    }
    return p.own->data();
}

void NtxOrder::toView(Page& p) {
    if (p.dirty || !p.own) return;
    const uint8_t* v = file_.view(p.off, fmt::kPageSize);
    if (!v) return;
    p.view = v;
    if (spareBuffers_.size() < kSpareBuffers) spareBuffers_.push_back(std::move(p.own));
    p.own.reset();
}

void NtxOrder::dropCache() {
    pages_.clear();
    dirty_.clear();
}

void NtxOrder::flush() {
    writeDirtyPages();
    if (!dirtyHeader_ && !announced_) return;
    // The announcement wrote the counter already; it needs writing again only for a new root or
    // free list (the common change of one leaf is then one page and one header write).
    if (!announced_ || root_ != diskRoot_ || free_ != diskFree_) writeHeader(root_, free_);
    version_ = static_cast<uint16_t>(version_ + 1);
    diskRoot_ = root_;
    diskFree_ = free_;
    dirtyHeader_ = false;
    announced_ = false;
}

void NtxOrder::writeHeader(uint32_t root, uint32_t freeList) {
    uint8_t h[12];
    fmt::put16(h + fmt::kOffSig, sig_);
    fmt::put16(h + fmt::kOffVersion, static_cast<uint16_t>(version_ + 1));
    fmt::put32(h + fmt::kOffRoot, root);
    fmt::put32(h + fmt::kOffFree, freeList);
    file_.overwrite(0, h, sizeof h);
}

void NtxOrder::trimCache() {
    if (pages_.size() <= kCacheLimit) return;
    writeDirtyPages();
    std::vector<uint64_t> uses;
    uses.reserve(pages_.size());
    for (const auto& [off, p] : pages_) uses.push_back(p->used);
    auto mid = uses.begin() + static_cast<ptrdiff_t>(uses.size() / 2);
    std::nth_element(uses.begin(), mid, uses.end());
    const uint64_t cut = *mid;
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (it->second->used < cut) {
            Page& p = *it->second;
            p.view = nullptr;
            if (p.own && spareBuffers_.size() < kSpareBuffers) spareBuffers_.push_back(std::move(p.own));
            p.own.reset();
            spare_.push_back(std::move(it->second));
            it = pages_.erase(it);
        } else {
            ++it;
        }
    }
}

NtxOrder::Page& NtxOrder::fetch(uint32_t off) {
    auto it = pages_.find(off);
    if (it != pages_.end()) {
        it->second->used = ++tick_;
        return *it->second;
    }
    if (off < fmt::kPageSize || off % fmt::kPageSize != 0 || off + uint64_t{fmt::kPageSize} > fileSize_)
        fail("damaged index: page offset " + std::to_string(off) + " lies outside the file");
    std::unique_ptr<Page> p = newPage();
    p->off = off;
    p->view = file_.view(off, fmt::kPageSize);
    if (!p->view) {
        file_.readExact(off, mut(*p), fmt::kPageSize);
        toView(*p);
    }
    validatePage(*p);
    p->used = ++tick_;
    Page& ref = *p;
    pages_.emplace(off, std::move(p));
    return ref;
}

void NtxOrder::validatePage(const Page& p) const { validatePage(p.data(), p.off); }

void NtxOrder::validatePage(const uint8_t* d, uint32_t off) const {
    const unsigned c = fmt::get16(d);
    if (c > maxItems_)
        fail("damaged index: page at offset " + std::to_string(off) + " claims " + std::to_string(c) + " items");
    const uint32_t first = fmt::firstSlot(maxItems_);
    for (unsigned i = 0; i <= c; ++i) {
        const uint32_t s = fmt::get16(d + 2 + 2 * i);
        if (s < first || s + itemSize_ > fmt::kPageSize)
            fail("damaged index: page at offset " + std::to_string(off) + " has an item outside the page");
    }
}

const uint8_t* NtxOrder::readPage(uint32_t off) {
    // Nothing of this process waits to be written: the file holds what the cache would, so the
    // page is read where the mapping shows it, checked, and not kept.
    if (writeDepth_ == 0 && dirty_.empty()) {
        if (off < fmt::kPageSize || off % fmt::kPageSize != 0 || off + uint64_t{fmt::kPageSize} > fileSize_)
            fail("damaged index: page offset " + std::to_string(off) + " lies outside the file");
        if (const uint8_t* v = file_.view(off, fmt::kPageSize)) {
            // A page checked since the file last changed (gen_ moves with every change, ours or
            // another process's) is not checked again: a seek reads its leaf three times, and the
            // pages near the root on every seek.
            Checked& c = checked_[(off / fmt::kPageSize) % checked_.size()];
            if (c.off != off || c.gen != gen_) {
                validatePage(v, off);
                c = {off, gen_};
            }
            return v;
        }
    }
    return fetch(off).data();
}

NtxOrder::Page& NtxOrder::allocPage() {
    uint32_t off;
    if (free_ != 0) {
        off = free_;
        Page& p = fetch(off);
        const uint32_t next = child(p, 0);
        if (next != 0 && (next < fmt::kPageSize || next % fmt::kPageSize != 0 || next + uint64_t{fmt::kPageSize} > fileSize_))
            fail("damaged index: the free page list leads outside the file");
        free_ = next;
        fmt::initPage(mut(p), maxItems_, itemSize_);
        markDirty(p);
        return p;
    }
    uint64_t end = (fileSize_ + fmt::kPageSize - 1) / fmt::kPageSize * fmt::kPageSize;
    if (end + fmt::kPageSize > 0xFFFFFFFFULL) fail("the index file has reached 4 GB");
    off = static_cast<uint32_t>(end);
    fileSize_ = end + fmt::kPageSize;
    std::unique_ptr<Page> p = newPage();
    p->off = off;
    p->view = nullptr;
    fmt::initPage(mut(*p), maxItems_, itemSize_);
    p->used = ++tick_;
    Page& ref = *p;
    pages_[off] = std::move(p);
    markDirty(ref);
    return ref;
}

void NtxOrder::freePage(Page& p) {
    fmt::initPage(mut(p), maxItems_, itemSize_);
    fmt::put32(item(p, 0), free_);
    free_ = p.off;
    markDirty(p);
}

// ---- keys -------------------------------------------------------------------------------------

std::string NtxOrder::encodeKey(const Value& v) const {
    return encodeValue(v, info_.keyLength, info_.decimals, true);
}

std::string NtxOrder::encodeSeekKey(const Value& v) const {
    return encodeValue(v, info_.keyLength, info_.decimals, false);
}

int NtxOrder::cmpKey(const uint8_t* entryKey, std::string_view k) const {
    const int r = std::memcmp(entryKey, k.data(), k.size());
    if (r == 0) return 0;
    return (r < 0) != info_.descending ? -1 : 1;
}

int NtxOrder::cmpEntry(const Page& p, unsigned i, std::string_view k, uint32_t rec, Bound b) const {
    int c = cmpKey(keyAt(p, i), k);
    if (c == 0 && b == Bound::LowerEntry) {
        const uint32_t r = recnoAt(p, i);
        c = r < rec ? -1 : (r > rec ? 1 : 0);
    }
    return c;
}

std::string NtxOrder::fullKey(std::string_view key) const {
    std::string k(key.substr(0, info_.keyLength));
    k.resize(info_.keyLength, ' ');
    return k;
}

// ---- cursor -----------------------------------------------------------------------------------
//
// stack_ holds the path from the root: in every frame but the last, idx is the position of the
// child the path goes through; in the last, the item the cursor stands on.

void NtxOrder::descendBound(std::string_view k, uint32_t rec, Bound b) {
    stack_.clear();
    restartWalk();
    uint32_t page = root_;
    for (;;) {
        if (stack_.size() >= kMaxDepth) fail("damaged index: the tree has a cycle");
        const uint8_t* p = readPage(page);
        unsigned lo = 0, hi = fmt::get16(p);
        auto itemAt = [p](unsigned i) { return p + fmt::get16(p + 2 + 2 * i); };
        while (lo < hi) {
            const unsigned mid = (lo + hi) / 2;
            int c = cmpKey(itemAt(mid) + 8, k);
            if (c == 0 && b == Bound::LowerEntry) {
                const uint32_t r = fmt::get32(itemAt(mid) + 4);
                c = r < rec ? -1 : (r > rec ? 1 : 0);
            }
            if (b == Bound::UpperPrefix ? c <= 0 : c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        stack_.push_back({page, static_cast<uint16_t>(lo)});
        const uint32_t ch = fmt::get32(itemAt(lo));
        if (ch == 0) return;
        page = ch;
    }
}

bool NtxOrder::normalizeForward() {
    while (!stack_.empty()) {
        const Frame& f = stack_.back();
        if (f.idx < fmt::get16(readPage(f.page))) return true;
        stack_.pop_back();
    }
    return false;
}

bool NtxOrder::normalizeBackward() {
    while (!stack_.empty()) {
        Frame& f = stack_.back();
        if (f.idx > 0) {
            --f.idx;
            return true;
        }
        stack_.pop_back();
    }
    return false;
}

void NtxOrder::restartWalk() {
    walked_.clear();
    walkDir_ = 0;
}

void NtxOrder::enter(std::unordered_set<uint32_t>& seen, uint32_t page) const {
    if (!seen.insert(page).second)
        fail("damaged index: the page at offset " + std::to_string(page) +
             " is reached twice (the tree's links run in a circle)");
}

void NtxOrder::walkDirection(int dir) {
    if (walkDir_ == dir) return;
    walked_.clear();
    for (const Frame& f : stack_) walked_.insert(f.page);
    walkDir_ = dir;
}

bool NtxOrder::descendLeft(uint32_t page) {
    for (;;) {
        if (stack_.size() >= kMaxDepth) fail("damaged index: the tree has a cycle");
        enter(page);
        stack_.push_back({page, 0});
        const uint32_t ch = child(fetch(page), 0);
        if (ch == 0) break;
        page = ch;
    }
    return normalizeForward();
}

bool NtxOrder::descendRight(uint32_t page) {
    for (;;) {
        if (stack_.size() >= kMaxDepth) fail("damaged index: the tree has a cycle");
        enter(page);
        Page& p = fetch(page);
        const uint16_t c = count(p);
        stack_.push_back({page, c});
        const uint32_t ch = child(p, c);
        if (ch == 0) break;
        page = ch;
    }
    return normalizeBackward();
}

bool NtxOrder::stepForward() {
    walkDirection(1);
    Frame& f = stack_.back();
    ++f.idx;
    const uint32_t ch = child(fetch(f.page), f.idx);
    if (ch != 0) return descendLeft(ch);
    return normalizeForward();
}

bool NtxOrder::stepBackward() {
    walkDirection(-1);
    const Frame& f = stack_.back();
    const uint32_t ch = child(fetch(f.page), f.idx);
    if (ch != 0) return descendRight(ch);
    return normalizeBackward();
}

void NtxOrder::loadCurrent() {
    const Frame& f = stack_.back();
    const uint8_t* p = readPage(f.page);
    const uint8_t* it = p + fmt::get16(p + 2 + 2 * f.idx);
    curKey_.assign(reinterpret_cast<const char*>(it + 8), info_.keyLength);
    curRecno_ = fmt::get32(it + 4);
    eof_ = false;
    stackGen_ = gen_;
}

void NtxOrder::setEof() {
    stack_.clear();
    eof_ = true;
    curRecno_ = 0;
    curKey_.clear();
}

bool NtxOrder::findEntry(std::string_view k, uint32_t rec) {
    descendBound(k, rec, Bound::LowerEntry);
    if (normalizeForward()) {
        const Page& p = fetch(stack_.back().page);
        const unsigned i = stack_.back().idx;
        if (recnoAt(p, i) == rec && std::memcmp(keyAt(p, i), k.data(), k.size()) == 0) return true;
    }
    // Files of other engines need not keep equal keys in record order: look through them all.
    descendBound(k, 0, Bound::LowerPrefix);
    if (!normalizeForward()) return false;
    for (;;) {
        const Page& p = fetch(stack_.back().page);
        const unsigned i = stack_.back().idx;
        if (std::memcmp(keyAt(p, i), k.data(), k.size()) != 0) return false;
        if (recnoAt(p, i) == rec) return true;
        if (!stepForward()) return false;
    }
}

// The path in stack_ is stale after a change to the tree (ours or another process's): find the
// entry the cursor stood on again, or the one that now follows it.
NtxOrder::Resync NtxOrder::resync() {
    if (stackGen_ == gen_ && !stack_.empty()) return Resync::Exact;
    if (findEntry(curKey_, curRecno_)) return Resync::Exact;
    descendBound(curKey_, curRecno_, Bound::LowerEntry);
    return normalizeForward() ? Resync::Successor : Resync::End;
}

bool NtxOrder::seek(std::string_view key, bool last) {
    Guard g(*this, false);
    const std::string_view k = key.substr(0, info_.keyLength);
    bof_ = false;
    bool found = false;
    if (!last) {
        descendBound(k, 0, Bound::LowerPrefix);
        if (normalizeForward()) {
            loadCurrent();
            found = std::memcmp(curKey_.data(), k.data(), k.size()) == 0;
        } else {
            setEof();
        }
    } else {
        descendBound(k, 0, Bound::UpperPrefix);
        const bool upper = normalizeForward();
        const std::vector<Frame> saved = stack_;
        bool positioned;
        if (upper) {
            positioned = stepBackward();
        } else {
            stack_.clear();
            restartWalk();
            positioned = descendRight(root_);
        }
        if (positioned) {
            const Page& p = fetch(stack_.back().page);
            found = std::memcmp(keyAt(p, stack_.back().idx), k.data(), k.size()) == 0;
        }
        if (found) {
            loadCurrent();
        } else {
            stack_ = saved;
            if (upper)
                loadCurrent();
            else
                setEof();
        }
    }
    g.commit();
    return found;
}

void NtxOrder::landOn(bool ok) {
    if (ok)
        loadCurrent();
    else
        setEof();
}

bool NtxOrder::toEnd(bool bottom) {
    stack_.clear();
    restartWalk();
    const bool ok = bottom ? descendRight(root_) : descendLeft(root_);
    if (ok) {
        loadCurrent();
    } else {
        setEof();
        bof_ = true;
    }
    return ok;
}

bool NtxOrder::gotoEnd(bool bottom) {
    Guard g(*this, false);
    bof_ = false;
    const bool ok = toEnd(bottom);
    g.commit();
    return ok;
}

bool NtxOrder::gotoTop() { return gotoEnd(false); }

bool NtxOrder::gotoBottom() { return gotoEnd(true); }

bool NtxOrder::next() {
    if (eof_) return false;
    Guard g(*this, false);
    bof_ = false;
    bool ok = true;
    switch (resync()) {
        case Resync::Exact:
            ok = stepForward();
            break;
        case Resync::Successor:
            break;
        case Resync::End:
            ok = false;
            break;
    }
    landOn(ok);
    g.commit();
    return ok;
}

bool NtxOrder::prev() {
    Guard g(*this, false);
    bof_ = false;
    bool ok;
    const Resync r = eof_ ? Resync::End : resync();
    if (r == Resync::End) {
        // From past the end (or when everything after the entry is gone) back to the last entry.
        ok = toEnd(true);
    } else {
        const std::vector<Frame> saved = stack_;
        ok = stepBackward();
        if (!ok) {
            stack_ = saved;
            bof_ = true;
        }
        loadCurrent();
    }
    g.commit();
    return ok;
}

bool NtxOrder::gotoEntry(std::string_view key, uint32_t rec) {
    Guard g(*this, false);
    bof_ = false;
    const bool ok = findEntry(fullKey(key), rec);
    landOn(ok);
    g.commit();
    return ok;
}

uint64_t NtxOrder::keyCount() {
    Guard g(*this, false);
    if (countGen_ != gen_) {
        uint64_t n = 0;
        std::vector<std::pair<uint32_t, size_t>> todo{{root_, 0}};
        std::unordered_set<uint32_t> seen;
        while (!todo.empty()) {
            auto [off, depth] = todo.back();
            todo.pop_back();
            if (depth >= kMaxDepth) fail("damaged index: the tree has a cycle");
            enter(seen, off);
            const Page& p = fetch(off);
            const unsigned c = count(p);
            n += c;
            for (unsigned i = 0; i <= c; ++i)
                if (const uint32_t ch = child(p, i)) todo.emplace_back(ch, depth + 1);
        }
        countCache_ = n;
        countGen_ = gen_;
    }
    g.commit();
    return countCache_;
}

std::unique_ptr<IndexOrder> open(const std::filesystem::path& path, const IndexOpenOptions& opt) {
    return std::make_unique<NtxOrder>(path, opt);
}

}  // namespace xq::xbase::ntx
