// Writing CDX files whole or a tag at a time: building trees from sorted keys, adding and replacing
// tags in place, deleting a tag by writing a new file and renaming it into place (see cdx.h).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/xbase/cdx_file.h"

namespace xq::xbase::cdx {

using namespace detail;

namespace {

// Appends a complete tree of the sorted entries to `out` (page-aligned); returns its root.
template <class E>
uint32_t buildTree(std::vector<uint8_t>& out, const std::vector<E>& entries, uint16_t keyLen, int pad, uint64_t origin = 0) {
    struct Range {
        size_t b, e;
    };
    std::vector<Range> leaves;
    size_t start = 0, keys = 0;
    uint32_t maxRec = 0;
    std::string_view prev;
    uint32_t layoutFor = 0;  // the entry bytes of a leaf depend only on its highest record number
    size_t entryBytes = size_t(leafLayout(keyLen, 0).bytes);
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string_view k = entries[i].key;
        size_t s = storedBytes(i == start ? std::string_view() : prev, k, pad);
        uint32_t mr = std::max<uint32_t>(maxRec, entries[i].recno);
        if (mr != layoutFor) {
            layoutFor = mr;
            entryBytes = size_t(leafLayout(keyLen, mr).bytes);
        }
        size_t need = kLeafHeader + (i - start + 1) * entryBytes + keys + s;
        if (need > kPageSize && i > start) {
            leaves.push_back({start, i});
            start = i;
            s = storedBytes(std::string_view(), k, pad);
            mr = entries[i].recno;
            keys = 0;
        }
        keys += s;
        maxRec = mr;
        prev = k;
    }
    if (start < entries.size() || leaves.empty()) leaves.push_back({start, entries.size()});
    size_t base = out.size();
    if (origin + base + (leaves.size() + leaves.size() / 8 + 8) * kPageSize > 0xFFFFF000ull)
        throw XbaseError("index file would exceed 4 GB");
    auto offsetOf = [&](size_t i) { return uint32_t(origin + base + i * kPageSize); };
    out.resize(base + leaves.size() * kPageSize);
    bool single = leaves.size() == 1;
    struct Up {
        std::string_view key;
        uint32_t recno;
        uint32_t child;
    };
    std::vector<Up> level;
    for (size_t i = 0; i < leaves.size(); ++i) {
        uint16_t attr = uint16_t(kAttrLeaf | (single ? kAttrRoot : 0));
        uint32_t left = i == 0 ? kNone : offsetOf(i - 1);
        uint32_t right = i + 1 == leaves.size() ? kNone : offsetOf(i + 1);
        auto b = entries.begin() + long(leaves[i].b), e = entries.begin() + long(leaves[i].e);
        if (!encodeLeaf(b, e, attr, left, right, keyLen, pad, out.data() + base + i * kPageSize))
            throw XbaseError("leaf packing failed (internal error)");
        if (leaves[i].e > leaves[i].b) level.push_back({entries[leaves[i].e - 1].key, entries[leaves[i].e - 1].recno, offsetOf(i)});
    }
    if (single) return offsetOf(0);
    size_t cap = interiorCapacity(keyLen);
    for (;;) {
        size_t n = (level.size() + cap - 1) / cap;
        base = out.size();
        out.resize(base + n * kPageSize);
        std::vector<Up> upper;
        for (size_t i = 0; i < n; ++i) {
            size_t b = i * level.size() / n, e = (i + 1) * level.size() / n;  // even spread
            uint16_t attr = n == 1 ? kAttrRoot : 0;
            uint32_t left = i == 0 ? kNone : uint32_t(origin + base + (i - 1) * kPageSize);
            uint32_t right = i + 1 == n ? kNone : uint32_t(origin + base + (i + 1) * kPageSize);
            struct View {
                std::string key;
                uint32_t recno, child;
            };
            std::vector<View> items;
            for (size_t j = b; j < e; ++j) items.push_back({std::string(level[j].key), level[j].recno, level[j].child});
            encodeInterior(items.begin(), items.end(), attr, left, right, keyLen, out.data() + base + i * kPageSize);
            upper.push_back({level[e - 1].key, level[e - 1].recno, uint32_t(origin + base + i * kPageSize)});
        }
        if (n == 1) return uint32_t(origin + base);
        level = std::move(upper);
    }
}

// A key of a batch, as the tree builders read it.
struct KeyRef {
    std::string_view key;
    uint32_t recno;
};

// A tag of the file being written: either copied page by page from the old file or built anew.
struct TagSource {
    std::string name;
    TagHeader header;
    std::shared_ptr<const KeyBatch> keys;   // new tags: their keys ...
    std::vector<KeyRef> entries;            // ... in key order
    char pad = ' ';
    std::shared_ptr<CdxFile> from;       // copied tags
};

// A tag built anew from entries in any order: sorted, the keys padded to the key length, a unique
// tag keeping the lowest record number of a key.
TagSource newTag(const IndexInfo& info, KeyBatch keys) {
    TagSource t;
    t.name = upper(info.name);
    t.pad = info.keyType == 'C' ? ' ' : '\0';
    t.header.keyLen = info.keyLength;
    t.header.options = uint8_t(kOptCompact | kOptCompound | (info.unique ? kOptUnique : 0) |
                               (info.forExpr.empty() ? 0 : kOptFor));
    t.header.descending = info.descending;
    t.header.keyExpr = info.keyExpr;
    t.header.forExpr = info.forExpr;
    keys = std::move(keys).fitted(info.keyLength, t.pad);
    // A compound file keeps every tag in ascending key order (a descending tag is read backwards).
    const std::vector<uint32_t> order = keys.sortedOrder(false, info.unique, true);
    auto held = std::make_shared<const KeyBatch>(std::move(keys));
    t.entries.reserve(order.size());
    for (uint32_t i : order) t.entries.push_back({held->key(i), held->recno(i)});
    t.keys = std::move(held);
    return t;
}

// Copies the pages of a tree, giving them new offsets from `out`'s end; returns the new root.
uint32_t copyTree(std::vector<uint8_t>& out, CdxFile& f, const TagHeader& h) {
    std::vector<uint32_t> order;
    std::unordered_map<uint32_t, uint32_t> moved;
    std::vector<uint32_t> queue{h.root};
    std::vector<std::vector<uint8_t>> pages;
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        uint32_t off = queue[qi];
        if (moved.count(off)) fail(f.path(), "node " + hex(off) + " is reached twice");
        if (off % kPageSize != 0 || off < kFileHeaderSize || uint64_t(off) + kPageSize > f.diskSize())
            fail(f.path(), "node offset " + hex(off) + " lies outside the file");
        std::vector<uint8_t> page(kPageSize);
        f.os().readExact(off, page.data(), kPageSize);
        Node check;
        try {
            decodeNode(page.data(), off, h.keyLen, ' ', check);  // validates; the pad does not matter here
        } catch (const NodeError& e) {
            fail(f.path(), "node at " + hex(off) + ": " + e.what());
        }
        moved[off] = uint32_t(out.size() + pages.size() * kPageSize);
        if (!check.leaf())
            for (const Entry& e : check.entries) queue.push_back(e.child);
        pages.push_back(std::move(page));
        order.push_back(off);
    }
    auto map = [&](uint32_t v) -> uint32_t {
        if (v == kNone) return kNone;
        auto it = moved.find(v);
        if (it == moved.end()) fail(f.path(), "sibling link " + hex(v) + " leaves its tree");
        return it->second;
    };
    size_t base = out.size();
    out.resize(base + pages.size() * kPageSize);
    for (size_t i = 0; i < pages.size(); ++i) {
        uint8_t* p = pages[i].data();
        put32(p + 4, map(get32(p + 4)));
        put32(p + 8, map(get32(p + 8)));
        if (!(get16(p) & kAttrLeaf)) {
            size_t n = get16(p + 2);
            for (size_t j = 0; j < n; ++j) {
                uint8_t* c = p + kInteriorHeader + j * (h.keyLen + 8u) + h.keyLen + 4;
                put32be(c, map(get32be(c)));
            }
        }
        std::memcpy(out.data() + base + i * kPageSize, p, kPageSize);
    }
    return moved[h.root];
}

void writeNewFile(const fs::path& path, std::vector<TagSource>& tags) {
    std::vector<uint8_t> out(kFileHeaderSize, 0);
    struct DirEntry {
        std::string key;
        uint32_t recno;
    };
    std::vector<DirEntry> dir;
    for (TagSource& t : tags) {
        uint32_t hdrOff = uint32_t(out.size());
        out.resize(out.size() + kFileHeaderSize);
        TagHeader h = t.header;
        h.root = t.from ? copyTree(out, *t.from, t.header) : buildTree(out, t.entries, h.keyLen, static_cast<unsigned char>(t.pad));
        if (t.from) {
            // A copied tag keeps its header as it was (other writers keep their own notes in it).
            t.from->os().readExact(t.header.offset, out.data() + hdrOff, kFileHeaderSize);
            put32(out.data() + hdrOff, h.root);
        } else {
            buildHeader(out.data() + hdrOff, h, path);
        }
        std::string key = upper(t.name);
        key.resize(kTagNameLength, ' ');
        dir.push_back({key, hdrOff});
    }
    std::sort(dir.begin(), dir.end(), [](auto& a, auto& b) { return a.key < b.key; });
    TagHeader dh;
    dh.keyLen = kTagNameLength;
    dh.options = kOptCompact | kOptCompound | kOptDirectory;
    dh.root = buildTree(out, dir, kTagNameLength, ' ');
    buildHeader(out.data(), dh, path);

    static std::atomic<unsigned> seq{0};
    fs::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(seq++);
    try {
        OsFile f = OsFile::create(tmp, true);
        f.writeAt(0, out.data(), out.size());
        f.sync();
        f.close();
        fs::rename(tmp, path);
    } catch (const fs::filesystem_error& e) {
        std::error_code ec;
        fs::remove(tmp, ec);
        fail(path, std::string("cannot replace the index file: ") + e.what());
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    // Make the rename itself durable.
    fs::path dirPath = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    int dfd = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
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
    std::vector<uint8_t> out;
    TagHeader h = t.header;
    h.offset = old.header.offset;
    h.root = buildTree(out, t.entries, h.keyLen, static_cast<unsigned char>(t.pad), origin);
    uint8_t hdr[kFileHeaderSize];
    buildHeader(hdr, h, path);
    f.os().writeAt(origin, out.data(), out.size());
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
    std::vector<uint8_t> out(kFileHeaderSize, 0);
    TagHeader h = t.header;
    h.root = buildTree(out, t.entries, h.keyLen, static_cast<unsigned char>(t.pad), origin);
    buildHeader(out.data(), h, path);
    struct DirEntry {
        std::string key;
        uint32_t recno;
    };
    std::vector<DirEntry> dir;
    for (const TagSource& s : existing) dir.push_back({upper(s.name), s.header.offset});
    dir.push_back({upper(t.name), uint32_t(origin)});
    for (DirEntry& d : dir) d.key.resize(kTagNameLength, ' ');
    std::sort(dir.begin(), dir.end(), [](auto& a, auto& b) { return a.key < b.key; });
    uint32_t dirRoot = buildTree(out, dir, kTagNameLength, ' ', origin);
    f.os().writeAt(origin, out.data(), out.size());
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
            for (auto& [name, h] : of.tags) tags.push_back(TagSource{name, h, {}, {}, ' ', of.file});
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
            TagSource t = newTag(*add, std::move(*entries));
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
        writeNewFile(path, tags);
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

void writeFile(const fs::path& path, std::vector<std::pair<IndexInfo, KeyBatch>> tags) {
    if (tags.empty()) fail(path, "a compound index needs at least one tag");
    std::vector<TagSource> sources;
    for (auto& [info, entries] : tags) {
        checkInfo(path, info);
        for (const TagSource& s : sources)
            if (s.name == upper(info.name)) fail(path, "tag " + s.name + " given twice");
        sources.push_back(newTag(info, std::move(entries)));
    }
    writeNewFile(path, sources);
}

void deleteTag(const fs::path& path, std::string_view tag) {
    if (tag.empty()) fail(path, "no tag name given");
    rewrite(path, nullptr, nullptr, tag);
}

}  // namespace xq::xbase::cdx
