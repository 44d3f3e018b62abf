// Writing CDX files whole or a tag at a time: building trees from sorted keys, adding and replacing
// tags in place, deleting a tag by writing a new file and renaming it into place (see cdx.h).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "platform/xbase/buildtemp.h"
#include "platform/xbase/cdx_file.h"

namespace xq::xbase::cdx {

using namespace detail;

namespace {

// Writes pages one after the other from a page-aligned offset of a file, in runs; places that
// were passed over (a header written when its tree is done) are patched in.
class Appender {
public:
    Appender(OsFile& f, uint64_t origin) : f_(f), start_(origin) { buf_.resize(kRun); }
    uint64_t offset() const { return start_ + used_; }
    // The next page (zeroed), valid until the next call.
    uint8_t* page() {
        if (offset() + kPageSize > 0xFFFFF000ull) fail(f_.path(), "index file would exceed 4 GB");
        if (used_ + kPageSize > buf_.size()) flush();
        uint8_t* p = buf_.data() + used_;
        std::memset(p, 0, kPageSize);
        used_ += kPageSize;
        return p;
    }
    void skip(size_t pages) {
        for (size_t i = 0; i < pages; ++i) page();
    }
    void patch(uint64_t at, const uint8_t* p, size_t n) {
        if (at >= start_ && at + n <= start_ + used_) std::memcpy(buf_.data() + (at - start_), p, n);
        else f_.writeAt(at, p, n);
    }
    void flush() {
        if (used_ > 0) f_.writeAt(start_, buf_.data(), used_);
        start_ += used_;
        used_ = 0;
    }

private:
    static constexpr size_t kRun = 256 * 1024;
    OsFile& f_;
    uint64_t start_;
    size_t used_ = 0;
    std::vector<uint8_t> buf_;
};

// Builds a tree of sorted entries as they come: leaves packed as full as they go, written as the
// next one starts (then their right sibling is known), and at the end the interior levels over the
// leaves, each level's entries spread evenly over its pages. The leaves' last entries wait for the
// interior levels in a spool (in memory up to a limit, then in a temporary file).
class TreeBuilder {
public:
    TreeBuilder(Appender& out, uint16_t keyLen, int pad, const fs::path& tempFolder)
        : out_(out), kl_(keyLen), pad_(pad), rw_(size_t(keyLen) + 8),
          keys_(size_t(keyLen) * kMaxLeafEntries), recnos_(kMaxLeafEntries),
          level_(rw_, kSpoolMemory, tempFolder), folder_(tempFolder) {
        entryBytes_ = size_t(leafLayout(kl_, 0).bytes);
    }

    void add(std::string_view key, uint32_t recno) {
        size_t s = storedBytes(n_ == 0 ? std::string_view() : last(), key, pad_);
        uint32_t mr = std::max<uint32_t>(maxRec_, recno);
        if (mr != layoutFor_) {
            layoutFor_ = mr;
            entryBytes_ = size_t(leafLayout(kl_, mr).bytes);
        }
        const size_t need = kLeafHeader + (n_ + 1) * entryBytes_ + stored_ + s;
        if (need > kPageSize && n_ > 0) {
            emitLeaf(false);
            s = storedBytes(std::string_view(), key, pad_);
            mr = recno;
            stored_ = 0;
        }
        if (n_ >= kMaxLeafEntries) throw XbaseError("leaf packing failed (internal error)");
        std::memcpy(keys_.data() + n_ * kl_, key.data(), kl_);
        recnos_[n_] = recno;
        ++n_;
        stored_ += s;
        maxRec_ = mr;
    }

    // Writes what is left; returns the root's offset.
    uint32_t finish() {
        const uint32_t lastLeaf = uint32_t(out_.offset());
        emitLeaf(true);
        if (leaves_ == 1) return lastLeaf;
        const size_t cap = interiorCapacity(kl_);
        RecordSpool level = std::move(level_);
        for (;;) {
            const uint64_t m = level.size();
            const uint64_t n = (m + cap - 1) / cap;
            const uint64_t base = out_.offset();
            RecordSpool upper(rw_, kSpoolMemory, folder_);
            level.rewind();
            std::vector<uint8_t> page(size_t(cap) * rw_);
            std::vector<Item> items;
            for (uint64_t i = 0; i < n; ++i) {
                const uint64_t b = i * m / n, e = (i + 1) * m / n;  // even spread
                items.clear();
                for (uint64_t j = b; j < e; ++j) {
                    uint8_t* r = page.data() + (j - b) * rw_;
                    std::memcpy(r, level.next(), rw_);
                    items.push_back({std::string_view(reinterpret_cast<const char*>(r), kl_), get32be(r + kl_),
                                     get32be(r + kl_ + 4)});
                }
                const uint16_t attr = n == 1 ? kAttrRoot : 0;
                const uint32_t left = i == 0 ? kNone : uint32_t(base + (i - 1) * kPageSize);
                const uint32_t right = i + 1 == n ? kNone : uint32_t(base + (i + 1) * kPageSize);
                const uint32_t off = uint32_t(out_.offset());
                encodeInterior(items.begin(), items.end(), attr, left, right, kl_, out_.page());
                uint8_t* up = page.data() + (e - 1 - b) * rw_;
                put32be(up + kl_ + 4, off);
                upper.push(up);
            }
            if (n == 1) return uint32_t(base);
            level = std::move(upper);
        }
    }

private:
    static constexpr size_t kMaxLeafEntries = (kPageSize - kLeafHeader) / 3 + 1;
    static constexpr size_t kSpoolMemory = 4u << 20;
    struct Item {
        std::string_view key;
        uint32_t recno;
        uint32_t child;
    };

    std::string_view last() const { return {reinterpret_cast<const char*>(keys_.data()) + (n_ - 1) * kl_, kl_}; }

    void emitLeaf(bool lastLeaf) {
        const uint32_t off = uint32_t(out_.offset());
        std::vector<Item>& v = leaf_;
        v.clear();
        for (size_t i = 0; i < n_; ++i)
            v.push_back({std::string_view(reinterpret_cast<const char*>(keys_.data()) + i * kl_, kl_), recnos_[i], 0});
        const uint16_t attr = uint16_t(kAttrLeaf | (lastLeaf && leaves_ == 0 ? kAttrRoot : 0));
        const uint32_t left = leaves_ == 0 ? kNone : off - kPageSize;
        const uint32_t right = lastLeaf ? kNone : off + kPageSize;
        if (!encodeLeaf(v.begin(), v.end(), attr, left, right, kl_, pad_, out_.page()))
            throw XbaseError("leaf packing failed (internal error)");
        if (n_ > 0) {
            std::vector<uint8_t> r(rw_);
            std::memcpy(r.data(), keys_.data() + (n_ - 1) * kl_, kl_);
            put32be(r.data() + kl_, recnos_[n_ - 1]);
            put32be(r.data() + kl_ + 4, off);
            level_.push(r.data());
        }
        ++leaves_;
        n_ = 0;
    }

    Appender& out_;
    uint16_t kl_;
    int pad_;
    size_t rw_;                       // a spooled entry: key, record number, child
    std::vector<uint8_t> keys_;       // the leaf being filled
    std::vector<uint32_t> recnos_;
    std::vector<Item> leaf_;
    size_t n_ = 0, stored_ = 0, entryBytes_ = 0;
    uint32_t maxRec_ = 0, layoutFor_ = 0;
    uint64_t leaves_ = 0;
    RecordSpool level_;
    fs::path folder_;
};

// A tag of the file being written: either copied page by page from the old file or built anew
// from its keys (given, or taken from `keysOf` when its turn comes).
struct TagSource {
    std::string name;
    TagHeader header;
    std::optional<KeyBatch> keys;
    std::function<KeyBatch()> keysOf;
    bool unique = false;
    char pad = ' ';
    std::shared_ptr<CdxFile> from;       // copied tags
};

TagSource newTag(const IndexInfo& info) {
    TagSource t;
    t.name = upper(info.name);
    t.pad = info.keyType == 'C' ? ' ' : '\0';
    t.unique = info.unique;
    t.header.keyLen = info.keyLength;
    t.header.options = uint8_t(kOptCompact | kOptCompound | (info.unique ? kOptUnique : 0) |
                               (info.forExpr.empty() ? 0 : kOptFor));
    t.header.descending = info.descending;
    t.header.keyExpr = info.keyExpr;
    t.header.forExpr = info.forExpr;
    return t;
}

// The tree of a new tag from its keys: sorted (a compound file keeps every tag in ascending key
// order; a descending tag is read backwards), a unique tag keeping the lowest record of a key.
uint32_t buildTag(Appender& out, TagSource& t, const fs::path& path) {
    KeyBatch keys = t.keys ? std::move(*t.keys) : t.keysOf();
    t.keys.reset();
    if (keys.width() != t.header.keyLen || keys.pad() != t.pad)
        fail(path, "tag " + t.name + ": keys of " + std::to_string(keys.width()) + " bytes for a key of " +
                       std::to_string(t.header.keyLen));
    keys.setDescending(false);
    KeyBatch::Sorted sorted = std::move(keys).sorted(t.unique, true);
    TreeBuilder tree(out, t.header.keyLen, static_cast<unsigned char>(t.pad), path.parent_path());
    while (sorted.next()) tree.add(sorted.key(), sorted.recno());
    return tree.finish();
}

// The tag directory: the tags' names and header offsets.
uint32_t buildDirectory(Appender& out, std::vector<std::pair<std::string, uint32_t>> dir, const fs::path& path) {
    for (auto& d : dir) {
        d.first = upper(d.first);
        d.first.resize(kTagNameLength, ' ');
    }
    std::sort(dir.begin(), dir.end(), [](auto& a, auto& b) { return a.first < b.first; });
    TreeBuilder tree(out, kTagNameLength, ' ', path.parent_path());
    for (auto& d : dir) tree.add(d.first, d.second);
    return tree.finish();
}

// Copies the pages of a tree, giving them new offsets from `out`'s end; returns the new root. The
// pages are read twice (once to find them, once to copy them), never held all at once.
uint32_t copyTree(Appender& out, CdxFile& f, const TagHeader& h) {
    std::vector<uint32_t> queue{h.root};
    std::unordered_map<uint32_t, uint32_t> moved;
    const uint64_t base = out.offset();
    uint8_t page[kPageSize];
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        uint32_t off = queue[qi];
        if (moved.count(off)) fail(f.path(), "node " + hex(off) + " is reached twice");
        if (off % kPageSize != 0 || off < kFileHeaderSize || uint64_t(off) + kPageSize > f.diskSize())
            fail(f.path(), "node offset " + hex(off) + " lies outside the file");
        f.os().readExact(off, page, kPageSize);
        Node check;
        try {
            decodeNode(page, off, h.keyLen, ' ', check);  // validates; the pad does not matter here
        } catch (const NodeError& e) {
            fail(f.path(), "node at " + hex(off) + ": " + e.what());
        }
        moved[off] = uint32_t(base + qi * kPageSize);
        if (!check.leaf())
            for (const Entry& e : check.entries) queue.push_back(e.child);
    }
    auto map = [&](uint32_t v) -> uint32_t {
        if (v == kNone) return kNone;
        auto it = moved.find(v);
        if (it == moved.end()) fail(f.path(), "sibling link " + hex(v) + " leaves its tree");
        return it->second;
    };
    for (uint32_t off : queue) {
        uint8_t* p = out.page();
        f.os().readExact(off, p, kPageSize);
        put32(p + 4, map(get32(p + 4)));
        put32(p + 8, map(get32(p + 8)));
        if (!(get16(p) & kAttrLeaf)) {
            size_t n = get16(p + 2);
            for (size_t j = 0; j < n; ++j) {
                uint8_t* c = p + kInteriorHeader + j * (h.keyLen + 8u) + h.keyLen + 4;
                put32be(c, map(get32be(c)));
            }
        }
    }
    return moved[h.root];
}

// `held`: a descriptor of the file under the name that holds its index lock already.
void writeNewFile(const fs::path& path, std::vector<TagSource>& tags, OsFile* held = nullptr) {
    removeLeftoverBuildTemps(path);
    fs::path tmp;
    const bool replacing = fs::exists(path);
    // The file replaced, to move its counter once the new one is in place (see lock.h).
    OsFile opened;
    if (replacing && !held) try {
            opened = OsFile::open(path, OsFile::Mode::ReadWrite);
        } catch (const XbaseError&) {
        }
    OsFile& old = held ? *held : opened;
    try {
        OsFile f = createBuildTemp(path);
        tmp = f.path();
        Appender out(f, 0);
        out.skip(kFileHeaderSize / kPageSize);
        std::vector<std::pair<std::string, uint32_t>> dir;
        for (TagSource& t : tags) {
            const uint32_t hdrOff = uint32_t(out.offset());
            out.skip(kFileHeaderSize / kPageSize);
            TagHeader h = t.header;
            uint8_t hdr[kFileHeaderSize];
            if (t.from) {
                h.root = copyTree(out, *t.from, t.header);
                // A copied tag keeps its header as it was (other writers keep their own notes in it).
                t.from->os().readExact(t.header.offset, hdr, kFileHeaderSize);
                put32(hdr, h.root);
            } else {
                h.root = buildTag(out, t, path);
                buildHeader(hdr, h, path);
            }
            out.patch(hdrOff, hdr, kFileHeaderSize);
            dir.emplace_back(t.name, hdrOff);
        }
        TagHeader dh;
        dh.keyLen = kTagNameLength;
        dh.options = kOptCompact | kOptCompound | kOptDirectory;
        dh.root = buildDirectory(out, std::move(dir), path);
        uint8_t hdr[kFileHeaderSize];
        buildHeader(hdr, dh, path);
        out.patch(0, hdr, kFileHeaderSize);
        out.flush();
        // The data reach the disk before the name moves only when the name held a file: a crash
        // right after the rename could otherwise leave, in place of a good index, a file whose
        // pages never reached the disk. A new name loses nothing that way (like every other write
        // of the engine, the new file reaches the disk when the system writes it back), and the
        // wait for the disk would be most of the build.
        if (replacing) f.sync();
        // Its flock ends only once the file has the index's name (see buildtemp.h).
        f.renameTo(path);
        f.close();
        if (old.isOpen()) markReplaced(old, 8, 4);
    } catch (...) {
        std::error_code ec;
        if (!tmp.empty()) fs::remove(tmp, ec);
        throw;
    }
}

// The pages of a tree, all or nothing: any page that does not read as a node of this tree, or is
// reached twice, makes it false (such pages must not be freed: they might belong to another tree).
bool collectTree(OsFile& f, uint64_t limit, uint32_t root, uint16_t keyLen, std::vector<uint32_t>& out) {
    std::vector<uint32_t> queue{root};
    std::set<uint32_t> seen;
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        uint32_t off = queue[qi];
        if (off % kPageSize != 0 || off < kFileHeaderSize || uint64_t(off) + kPageSize > limit) return false;
        if (!seen.insert(off).second || seen.size() > limit / kPageSize) return false;
        uint8_t page[kPageSize];
        if (f.readAt(off, page, kPageSize) != kPageSize) return false;
        Node n;
        try {
            decodeNode(page, off, keyLen, ' ', n);
        } catch (const NodeError&) {
            return false;
        }
        if (n.root() != (qi == 0)) return false;
        if (!n.leaf())
            for (const Entry& e : n.entries) queue.push_back(e.child);
    }
    out.insert(out.end(), queue.begin(), queue.end());
    return true;
}

// Puts pages on the file's free list and moves the change counter on: the pages first, then one
// small write of the file header.
void releasePages(OsFile& f, const std::vector<uint32_t>& pages) {
    uint8_t b[12];
    f.readExact(0, b, sizeof b);
    uint32_t freeHead = get32(b + 4);
    if (freeHead == kNone) freeHead = 0;
    for (uint32_t off : pages) {
        uint8_t page[kPageSize] = {};
        put32(page, freeHead);
        f.writeAt(off, page, kPageSize);
        freeHead = off;
    }
    f.sync();
    put32(b + 4, freeHead);
    put32(b + 8, get32(b + 8) + 1);
    f.writeAt(0, b, sizeof b);
    f.sync();
}

// Replaces a tag in place: the new tree goes to the end of the file, the tag's header (where the
// directory already points) is rewritten to root it, and only then do the old tree's pages go on
// the free list. Other processes find the new root when they next take the lock; a crash at any
// point leaves either the old or the new tag, at worst with some unused pages.
void replaceTag(const fs::path& path, CdxFile& f, const TagSource& old, TagSource& t) {
    uint64_t origin = (f.os().size() + kPageSize - 1) / kPageSize * kPageSize;
    std::vector<uint32_t> oldPages;
    bool freeOld = collectTree(f.os(), origin, old.header.root, old.header.keyLen, oldPages);
    Appender out(f.os(), origin);
    TagHeader h = t.header;
    h.offset = old.header.offset;
    h.root = buildTag(out, t, path);
    uint8_t hdr[kFileHeaderSize];
    buildHeader(hdr, h, path);
    out.flush();
    // The new tree is on disk before the header points to it.
    f.os().sync();
    // The expression pool first, the page with the root last: each half is one page write.
    f.os().writeAt(h.offset + kPageSize, hdr + kPageSize, kPageSize);
    f.os().writeAt(h.offset, hdr, kPageSize);
    f.os().sync();
    releasePages(f.os(), freeOld ? oldPages : std::vector<uint32_t>{});
}

// Appends a new tag and a new tag directory at the end of the file, then switches the file
// header's directory root (and moves its counter on) in one small write. A crash before that
// write leaves the old file intact with some unreferenced pages at its end.
void appendTag(const fs::path& path, CdxFile& f, const std::vector<TagSource>& existing, TagSource& t) {
    uint64_t origin = (f.os().size() + kPageSize - 1) / kPageSize * kPageSize;
    Appender out(f.os(), origin);
    out.skip(kFileHeaderSize / kPageSize);
    TagHeader h = t.header;
    h.root = buildTag(out, t, path);
    uint8_t hdr[kFileHeaderSize];
    buildHeader(hdr, h, path);
    out.patch(origin, hdr, kFileHeaderSize);
    std::vector<std::pair<std::string, uint32_t>> dir;
    for (const TagSource& s : existing) dir.emplace_back(s.name, s.header.offset);
    dir.emplace_back(t.name, uint32_t(origin));
    uint32_t dirRoot = buildDirectory(out, std::move(dir), path);
    out.flush();
    // The new tag and directory are on disk before the file header points to them.
    f.os().sync();
    uint8_t b[12];
    f.os().readExact(0, b, sizeof b);
    std::vector<uint32_t> oldDir;
    if (!collectTree(f.os(), origin, get32(b), kTagNameLength, oldDir)) oldDir.clear();
    // Switch to the new directory first; only then do the old directory's pages go onto the free
    // list (only openers read them, and none can while we hold the lock).
    put32(b, dirRoot);
    put32(b + 8, get32(b + 8) + 1);
    f.os().writeAt(0, b, sizeof b);
    f.os().sync();
    if (!oldDir.empty()) releasePages(f.os(), oldDir);
}

// Takes the old file's index lock for a whole-file change, waiting a while but never forever: the
// caller may hold a lock on the same file through another descriptor.
void lockForRewrite(CdxFile& f) {
    for (int i = 0; i < 2000; ++i) {
        if (f.os().tryLock(kLockPos, kLockLen, LockKind::Exclusive)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fail(f.path(), "index file is busy (locked by another user)");
}

void rewrite(const fs::path& path, const IndexInfo* add, KeyBatch* entries, std::string_view drop) {
    std::vector<TagSource> tags;
    std::shared_ptr<CdxFile> old;  // holds the index lock
    std::shared_ptr<CdxFile> cur;  // read and written under it
    bool exists = fs::exists(path);
    if (exists) {
        OpenedFile of = openFile(path, IndexOpenOptions{});
        old = of.file;
        lockForRewrite(*old);
        try {
            // Read again under the lock: another process may have changed the file meanwhile.
            of = openFile(path, IndexOpenOptions{false, true});
            cur = of.file;
            for (auto& [name, h] : of.tags) {
                TagSource t;
                t.name = name;
                t.header = h;
                t.from = of.file;
                tags.push_back(std::move(t));
            }
        } catch (...) {
            old->os().unlock(kLockPos, kLockLen);
            throw;
        }
    } else if (!add) {
        fail(path, "no such index file");
    }
    try {
        std::string dropName = upper(drop);
        if (!drop.empty()) {
            auto it = std::find_if(tags.begin(), tags.end(), [&](auto& t) { return upper(t.name) == dropName; });
            if (it == tags.end()) fail(path, "no tag " + std::string(drop));
            tags.erase(it);
        }
        if (add) {
            TagSource t = newTag(*add);
            t.keys.emplace(std::move(*entries));
            auto it = std::find_if(tags.begin(), tags.end(), [&](auto& s) { return upper(s.name) == t.name; });
            if (cur) {
                // Tags are added and replaced in place: other processes that have the file open
                // keep working on the same file (a new tag they see when they open it again).
                if (it == tags.end()) appendTag(path, *cur, tags, t);
                else replaceTag(path, *cur, *it, t);
                old->os().unlock(kLockPos, kLockLen);
                return;
            }
            if (it != tags.end()) *it = std::move(t);
            else tags.push_back(std::move(t));
        }
        writeNewFile(path, tags, old ? &old->os() : nullptr);
    } catch (...) {
        if (old) old->os().unlock(kLockPos, kLockLen);
        throw;
    }
    if (old) old->os().unlock(kLockPos, kLockLen);
}

void checkInfo(const fs::path& path, const IndexInfo& info) {
    if (info.name.empty() || info.name.size() > kTagNameLength)
        fail(path, "tag name \"" + info.name + "\" must have 1 to 10 characters");
    for (char c : info.name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) fail(path, "tag name \"" + info.name + "\" has an invalid character");
    if (info.keyLength == 0 || info.keyLength > kMaxKeyLength)
        fail(path, "tag " + info.name + ": key length " + std::to_string(info.keyLength) + " is not 1 to 240");
    if (info.keyType != 'C' && info.keyType != 'N' && info.keyType != 'D' && info.keyType != 'L')
        fail(path, "tag " + info.name + ": unknown key type");
    if (info.keyExpr.empty()) fail(path, "tag " + info.name + ": empty key expression");
    if (info.keyExpr.size() + info.forExpr.size() + 2 > kPageSize)
        fail(path, "tag " + info.name + ": key and FOR expressions are too long");
}

}  // namespace

void addTag(const fs::path& path, const IndexInfo& info, KeyBatch keys) {
    checkInfo(path, info);
    rewrite(path, &info, &keys, {});
}

void addTag(const fs::path& path, const IndexInfo& info, const std::vector<KeyEntry>& entries) {
    addTag(path, info, KeyBatch::of(info.keyLength, info.keyType == 'C' ? ' ' : '\0', entries));
}

void writeFile(const fs::path& path, const std::vector<IndexInfo>& tags, const std::function<KeyBatch(size_t)>& keysOf) {
    if (tags.empty()) fail(path, "a compound index needs at least one tag");
    std::vector<TagSource> sources;
    for (size_t i = 0; i < tags.size(); ++i) {
        checkInfo(path, tags[i]);
        for (const TagSource& s : sources)
            if (s.name == upper(tags[i].name)) fail(path, "tag " + s.name + " given twice");
        sources.push_back(newTag(tags[i]));
        sources.back().keysOf = [&keysOf, i] { return keysOf(i); };
    }
    writeNewFile(path, sources);
}

void deleteTag(const fs::path& path, std::string_view tag) {
    if (tag.empty()) fail(path, "no tag name given");
    rewrite(path, nullptr, nullptr, tag);
}

}  // namespace xq::xbase::cdx
