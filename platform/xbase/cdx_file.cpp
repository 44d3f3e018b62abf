// CDX files: parsing and writing tag headers, the shared lock state and node cache of one open
// file (see cdx_file.h), and reading the tag directory when a file is opened.
#include "platform/xbase/cdx_file.h"

#include <cstring>

namespace xq::xbase::cdx::detail {

TagHeader parseHeader(const uint8_t* h, uint32_t offset, const fs::path& path) {
    TagHeader t;
    t.offset = offset;
    t.root = get32(h);
    t.keyLen = get16(h + 12);
    t.options = h[14];
    t.descending = get16(h + 502) != 0;
    std::string where = "tag header at " + hex(offset) + ": ";
    if (t.keyLen == 0 || t.keyLen > kMaxKeyLength) fail(path, where + "key length " + std::to_string(t.keyLen) + " makes no sense");
    if (t.root % kPageSize != 0 || t.root < kFileHeaderSize) fail(path, where + "root " + hex(t.root) + " makes no sense");
    auto text = [&](size_t posAt, size_t lenAt) {
        size_t pos = get16(h + posAt), len = get16(h + lenAt);
        if (len == 0) return std::string();
        if (pos + len > kPageSize) fail(path, where + "expression text lies outside its pool");
        const char* p = reinterpret_cast<const char*>(h + kPageSize + pos);
        return std::string(p, strnlen(p, len));
    };
    t.keyExpr = text(508, 510);
    t.forExpr = text(504, 506);
    return t;
}

void buildHeader(uint8_t* h, const TagHeader& t, const fs::path& path) {
    std::memset(h, 0, kFileHeaderSize);
    size_t keyPool = t.keyExpr.size() + 1, forPool = t.forExpr.size() + 1;
    if (keyPool + forPool > kPageSize) fail(path, "key and FOR expressions are too long for a tag header");
    put32(h, t.root);
    put32(h + 4, 0);
    put32(h + 8, 0);
    put16(h + 12, t.keyLen);
    h[14] = t.options;
    h[15] = 1;
    // Header and page size as the classic writers record them.
    put16(h + 16, kFileHeaderSize);
    put16(h + 18, kPageSize);
    put16(h + 502, t.descending ? 1 : 0);
    put16(h + 504, uint16_t(keyPool));
    put16(h + 506, uint16_t(forPool));
    put16(h + 508, 0);
    put16(h + 510, uint16_t(keyPool));
    std::memcpy(h + kPageSize, t.keyExpr.data(), t.keyExpr.size());
    std::memcpy(h + kPageSize + keyPool, t.forExpr.data(), t.forExpr.size());
}

void CdxFile::lock(LockKind kind) {
    using State = IndexRegionLock::State;
    // Pushed first: refresh() may read through the tags, which must see the lock as held.
    if (locks_.empty()) {
        region_.set(kind == LockKind::Exclusive ? State::Exclusive : State::Shared);
        locks_.push_back(kind);
        try {
            refresh(kind == LockKind::Exclusive);
        } catch (...) {
            locks_.pop_back();
            region_.set(State::None);
            throw;
        }
    } else if (kind == LockKind::Exclusive && !writeLocked()) {
        locks_.push_back(kind);
        region_.set(State::Exclusive);
        if (!opt_.exclusive) {
            try {
                refresh(true);
            } catch (...) {
                locks_.pop_back();
                region_.set(State::Shared);
                throw;
            }
        }
    } else {
        locks_.push_back(kind);
    }
}

void CdxFile::unlock() {
    using State = IndexRegionLock::State;
    if (locks_.empty()) return;
    LockKind kind = locks_.back();
    locks_.pop_back();
    if (kind == LockKind::Exclusive && !writeLocked()) {
        try {
            flush();
        } catch (...) {
            dropCache();
            region_.set(locks_.empty() ? State::None : State::Shared);
            throw;
        }
        if (!locks_.empty()) region_.set(State::Shared);
    }
    if (locks_.empty()) region_.set(State::None);
}

void CdxFile::refresh(bool writing) {
    if (opt_.exclusive && haveCounter_) return;
    if (!broken_.empty()) fail(path_, broken_);
    uint8_t buf[12];
    const uint8_t* b = f_.view(0, sizeof buf);
    if (!b) {
        if (f_.readAt(0, buf, sizeof buf) != sizeof buf) fail(path_, "file is shorter than its header");
        b = buf;
    }
    uint32_t counter = get32(b + 8);
    // A look at the name is due when the file changed (a rebuild that put a new file in its place
    // moved the old one's counter, see lock.h), and for a writer once a second besides.
    bool followed = false;
    if (haveCounter_ && !opt_.exclusive && (counter != counter_ || (writing && name_.due())) && followReplacement()) {
        followed = true;
        b = f_.view(0, sizeof buf);
        if (!b) {
            if (f_.readAt(0, buf, sizeof buf) != sizeof buf) fail(path_, "file is shorter than its header");
            b = buf;
        }
        counter = get32(b + 8);
    }
    // Every writer moves the counter, so while it stands the size we know is still the size.
    if (!haveCounter_ || counter != counter_ || followed) diskSize_ = f_.size();
    allocEnd_ = roundUp(diskSize_);
    if (diskSize_ < kFileHeaderSize) fail(path_, "file is shorter than its header");
    freeHead_ = get32(b + 4);
    if (freeHead_ == kNone || freeHead_ % kPageSize != 0 || freeHead_ >= diskSize_) freeHead_ = 0;
    if (!haveCounter_ || counter != counter_ || followed) {
        bool first = !haveCounter_;
        haveCounter_ = true;
        counter_ = counter;
        if (!first) {
            dropCache();
            for (Tag* t : tags_) t->reloadRoot();
            resolveKeyTypes();
        }
    }
}

// A rebuild (here or in another process) writes a new file and renames it over the old one; a
// process still holding the old file would go on changing a file nobody reads. So it moves over
// to the file under the name, lock included, and finds its tags there by name: their headers may
// lie elsewhere in the new file. A tag the new file lacks, or holds with another key, makes the
// file unusable until it is opened again. Under the lock; true when it moved over.
bool CdxFile::followReplacement() {
    if (!name_.replaced(path_)) return false;
    // The table's flock first: refused (the classic engine opened the new file exclusively), the
    // file stays where it is and tries again at its next lock.
    if (opt_.followed) opt_.followed(path_);
    OsFile f = OsFile::open(path_, opt_.readOnly ? OsFile::Mode::ReadOnly : OsFile::Mode::ReadWrite);
    region_.carryTo(f);
    f_ = std::move(f);
    name_.remember(f_);
    // Nothing of the old file's cache is kept.
    dropCache();
    diskSize_ = f_.size();
    allocEnd_ = roundUp(diskSize_);
    const std::vector<Tag*> mine = tags_;
    try {
        if (diskSize_ < kFileHeaderSize + kPageSize) fail(path_, "file is too short for a compound index");
        const TagHeader dir = readHeader(*this, 0);
        if (!(dir.options & kOptCompound) || dir.keyLen != kTagNameLength)
            fail(path_, "not a compound index (no tag directory)");
        std::vector<Entry> names;
        {
            Tag reader(shared_from_this(), dir, IndexInfo{"", "", "", 'C', kTagNameLength}, ' ');
            names = reader.allEntries();
        }
        dropCache();
        for (Tag* t : mine) {
            if (t->hdr_.keyLen == kTagNameLength && t->info_.name.empty()) continue;  // a directory reader
            auto it = std::find_if(names.begin(), names.end(),
                                   [&](const Entry& e) { return upper(trimRight(e.key)) == upper(t->info_.name); });
            if (it == names.end()) {
                broken_ = "the index was rebuilt without the tag " + t->info_.name + " meanwhile; open it again";
                fail(path_, broken_);
            }
            TagHeader h = readHeader(*this, it->recno);
            const IndexInfo now = infoOf(t->info_.name, h, t->info_.keyType);
            if (now.keyExpr != t->info_.keyExpr || now.forExpr != t->info_.forExpr || now.keyLength != t->info_.keyLength ||
                now.unique != t->info_.unique || now.descending != t->info_.descending) {
                broken_ = "the index was rebuilt with another key meanwhile; open it again";
                fail(path_, broken_);
            }
            t->hdr_ = h;
        }
    } catch (const XbaseError& e) {
        if (broken_.empty()) broken_ = std::string("the index was replaced by a file that cannot be read: ") + e.what();
        throw;
    }
    return true;
}

// A tag that was empty when opened without a key type may have been filled by another process
// since: its keys tell the type now. Until then its own keys are written whole.
void CdxFile::resolveKeyTypes() {
    std::vector<Tag*> unsure;
    for (Tag* t : tags_)
        if (t->trail_ == kNoTrail) unsure.push_back(t);
    if (unsure.empty()) return;
    auto self = shared_from_this();
    for (Tag* t : unsure) {
        bool sure = false;
        char type = guessKeyType(self, t->hdr_, sure);
        cache_.clear();  // the probe decoded with its own pad byte
        if (!sure) continue;
        t->pad_ = type == 'C' ? ' ' : '\0';
        t->trail_ = static_cast<unsigned char>(t->pad_);
        t->info_.keyType = type;
    }
    ++generation_;
}

void CdxFile::dropCache() {
    cache_.clear();
    freed_.clear();
    dirtyList_.clear();
    dirty_ = headerDirty_ = false;
    for (Tag* t : tags_) t->rootDirty_ = false;
    ++generation_;
}

void CdxFile::flush() {
    bool rootMoved = false;
    for (Tag* t : tags_) rootMoved = rootMoved || t->rootDirty_;
    if (!dirty_ && !headerDirty_ && !rootMoved) return;
    uint8_t page[kPageSize];
    std::sort(dirtyList_.begin(), dirtyList_.end());
    // Nodes side by side in the file (the last leaves of the tags, filled by appends, mostly are)
    // go out in one write.
    constexpr size_t kRunPages = 32;
    uint8_t run[kRunPages * kPageSize];
    uint32_t runAt = 0;
    size_t runPages = 0;
    auto writeRun = [&] {
        if (runPages == 0) return;
        f_.overwrite(runAt, run, runPages * kPageSize);
        diskSize_ = std::max<uint64_t>(diskSize_, uint64_t(runAt) + runPages * kPageSize);
        runPages = 0;
    };
    for (uint32_t off : dirtyList_) {
        auto it = cache_.find(off);
        if (it == cache_.end() || !it->second->dirty) continue;
        Cached* c = it->second.get();
        if (runPages == kRunPages || (runPages > 0 && uint64_t(runAt) + runPages * kPageSize != off)) writeRun();
        if (runPages == 0) runAt = off;
        if (!encodeNode(c->node, c->keyLen, c->trail, run + runPages * kPageSize))
            fail(path_, "node at " + hex(off) + " does not fit its page (internal error)");
        ++runPages;
        c->dirty = false;
    }
    writeRun();
    for (auto& [off, next] : freed_) {
        std::memset(page, 0, kPageSize);
        put32(page, next);
        f_.overwrite(off, page, kPageSize);
        diskSize_ = std::max<uint64_t>(diskSize_, uint64_t(off) + kPageSize);
    }
    freed_.clear();
    dirtyList_.clear();
    for (Tag* t : tags_) t->writeRoot();
    ++counter_;
    uint8_t b[8];
    put32(b, freeHead_);
    put32(b + 4, counter_);
    f_.overwrite(4, b, 8);
    dirty_ = headerDirty_ = false;
}

void CdxFile::collectFree(std::vector<uint32_t>& out, uint64_t limit) {
    uint32_t off = freeHead_;
    size_t steps = 0;
    while (off != 0 && off != kNone && steps++ < limit) {
        out.push_back(off);
        if (off % kPageSize != 0 || off + uint64_t(kPageSize) > diskSize_) return;
        uint8_t b[4];
        f_.readExact(off, b, 4);
        off = get32(b);
    }
}

TagHeader readHeader(CdxFile& f, uint32_t offset) {
    if (offset % kPageSize != 0 || uint64_t(offset) + kFileHeaderSize > f.diskSize())
        fail(f.path(), "tag header offset " + hex(offset) + " lies outside the file");
    uint8_t h[kFileHeaderSize];
    f.os().readExact(offset, h, sizeof h);
    return parseHeader(h, offset, f.path());
}

OpenedFile openFile(const fs::path& path, const IndexOpenOptions& opt) {
    OpenedFile of;
    of.file = std::make_shared<CdxFile>(path, opt);
    CdxFile& f = *of.file;
    if (f.diskSize() < kFileHeaderSize + kPageSize) fail(path, "file is too short for a compound index");
    f.lock(LockKind::Shared);
    try {
        of.dir = readHeader(f, 0);
        if (!(of.dir.options & kOptCompound) || of.dir.keyLen != kTagNameLength)
            fail(path, "not a compound index (no tag directory)");
        {
            Tag dir(of.file, of.dir, IndexInfo{"", "", "", 'C', kTagNameLength}, ' ');
            std::vector<Entry> names = dir.allEntries();
            std::set<uint32_t> seen;
            for (const Entry& e : names) {
                if (!seen.insert(e.recno).second) fail(path, "two tags share the header at " + hex(e.recno));
                of.tags.emplace_back(trimRight(e.key), readHeader(f, e.recno));
            }
        }
        std::sort(of.tags.begin(), of.tags.end(), [](auto& a, auto& b) { return a.second.offset < b.second.offset; });
        for (auto& [name, h] : of.tags)
            if (h.root + uint64_t(kPageSize) > f.diskSize()) fail(path, "tag " + name + ": root lies outside the file");
    } catch (...) {
        f.unlock();
        throw;
    }
    f.unlock();
    return of;
}

IndexInfo infoOf(const std::string& name, const TagHeader& h, char type) {
    IndexInfo info;
    info.name = name;
    info.keyExpr = h.keyExpr;
    info.forExpr = (h.options & kOptFor) ? h.forExpr : std::string();
    info.keyType = type;
    info.keyLength = h.keyLen;
    info.unique = (h.options & kOptUnique) != 0;
    info.descending = h.descending;
    return info;
}

void freshRoot(CdxFile& f, TagHeader& h, const std::string& name) {
    uint8_t b[4];
    f.os().readExact(h.offset, b, 4);
    h.root = get32(b);
    if (h.root % kPageSize != 0 || h.root < kFileHeaderSize || h.root + uint64_t(kPageSize) > f.diskSize())
        fail(f.path(), "tag " + name + ": root " + hex(h.root) + " lies outside the file");
}

}  // namespace xq::xbase::cdx::detail
