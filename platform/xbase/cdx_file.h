#pragma once
// The parts of the CDX implementation that its modules share (not part of the engine's interface):
// the open file with its node cache and lock state (cdx_file.cpp), a tag as an IndexOrder over one
// tree of the file (cdx_tree.cpp), key types and encoding (cdx_key.cpp), whole-file and whole-tag
// writes (cdx_rewrite.cpp), the structure check (cdx_check.cpp). cdx.cpp opens files. Formats of
// headers and nodes: cdx_node.h.
//
// Concurrency. All tags of one open file share one CdxFile: its node cache and its lock state. The
// lock against other processes is the index region of lock scheme 2: the 0x10001 bytes from offset
// 0xFFFEFFFF of the index file, held shared by readers and exclusive by a writer while it changes
// nodes (OFD locks; with an exclusive open no OS lock is taken). Lock calls nest; a write lock taken
// inside a read lock drops the read lock before it waits for the exclusive one (two readers upgrading
// at once would otherwise wait for each other forever) and goes back to shared when released.
// After every acquisition the file header is read again: the writer moves the change counter at
// offset 8 of the file header on every flush, and a counter that moved drops every cached node and
// re-reads the tags' roots. Cursors remember their key and record number, so they find their place
// again after any change.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "platform/xbase/cdx.h"
#include "platform/xbase/cdx_node.h"
#include "platform/xbase/lock.h"
#include "platform/xbase/osfile.h"

namespace xq::xbase::cdx::detail {

namespace fs = std::filesystem;

inline constexpr uint64_t kLockPos = lockscheme::kIndexRegion;
inline constexpr uint64_t kLockLen = lockscheme::kIndexRegionLength;
inline constexpr size_t kCacheLimit = 2048;     // decoded nodes kept per open file
inline constexpr uint32_t kFileHeaderSize = 1024;  // header page + expression pool
inline constexpr uint8_t kOptUnique = 0x01;
inline constexpr uint8_t kOptFor = 0x08;
inline constexpr uint8_t kOptCompact = 0x20;
inline constexpr uint8_t kOptCompound = 0x40;
inline constexpr uint8_t kOptDirectory = 0x80;
inline constexpr uint16_t kTagNameLength = 10;
inline constexpr int kMaxDepth = 32;

[[noreturn]] inline void fail(const fs::path& p, const std::string& what) { throw XbaseError(p.string() + ": " + what); }

inline std::string hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

inline std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

inline std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

// What a tag header says.
struct TagHeader {
    uint32_t offset = 0;
    uint32_t root = 0;
    uint16_t keyLen = 0;
    uint8_t options = 0;
    bool descending = false;
    std::string keyExpr;
    std::string forExpr;
};

TagHeader parseHeader(const uint8_t* h, uint32_t offset, const fs::path& path);
void buildHeader(uint8_t* h, const TagHeader& t, const fs::path& path);

struct Cached {
    Node node;
    uint16_t keyLen = 0;
    char pad = ' ';   // what this file's readers expand dropped trailing bytes to
    int trail = ' ';  // what we drop when writing (kNoTrail: nothing)
    bool dirty = false;
};

class Tag;

// One open CDX file: descriptor, lock state and node cache shared by its tags.
class CdxFile;
char guessKeyType(const std::shared_ptr<CdxFile>& file, const TagHeader& h, bool& sure);

class CdxFile : public std::enable_shared_from_this<CdxFile> {
public:
    CdxFile(const fs::path& path, const IndexOpenOptions& opt)
        : path_(path), opt_(opt),
          f_(OsFile::open(path, opt.readOnly ? OsFile::Mode::ReadOnly : OsFile::Mode::ReadWrite)) {
        diskSize_ = f_.size();
        allocEnd_ = roundUp(diskSize_);
        name_.remember(f_);
    }

    const fs::path& path() const { return path_; }
    bool readOnly() const { return opt_.readOnly; }
    uint64_t generation() const { return generation_; }
    void bumpGeneration() { ++generation_; }
    uint64_t diskSize() const { return diskSize_; }
    OsFile& os() { return f_; }

    void attach(Tag* t) { tags_.push_back(t); }
    void detach(Tag* t) { tags_.erase(std::remove(tags_.begin(), tags_.end(), t), tags_.end()); }

    bool locked() const { return !locks_.empty(); }
    bool writeLocked() const { return std::find(locks_.begin(), locks_.end(), LockKind::Exclusive) != locks_.end(); }
    size_t writeDepth() const { return size_t(std::count(locks_.begin(), locks_.end(), LockKind::Exclusive)); }

    void lock(LockKind kind);
    void unlock();

    // The node at `off`, decoded with the tag's key length and pad byte.
    Node& node(uint32_t off, uint16_t keyLen, char pad, int trail) {
        auto it = cache_.find(off);
        if (it != cache_.end()) return it->second->node;
        if (off % kPageSize != 0 || off < kFileHeaderSize || uint64_t(off) + kPageSize > diskSize_)
            fail(path_, "node offset " + hex(off) + " lies outside the file");
        // Through the file's mapping (no system call), as read under the lock.
        uint8_t buf[kPageSize];
        const uint8_t* page = f_.view(off, kPageSize);
        if (!page) {
            f_.readExact(off, buf, kPageSize);
            page = buf;
        }
        auto c = std::make_unique<Cached>();
        c->keyLen = keyLen;
        c->pad = pad;
        c->trail = trail;
        try {
            decodeNode(page, off, keyLen, pad, c->node);
        } catch (const NodeError& e) {
            fail(path_, "node at " + hex(off) + ": " + e.what());
        }
        Node& n = c->node;
        cache_.emplace(off, std::move(c));
        return n;
    }

    // The page at `off` as the file holds it, through the mapping, when it lies inside the file
    // and no node of this process waits to be written (then the file is what a decode would see);
    // nullptr otherwise: use node().
    const uint8_t* filePage(uint32_t off) const {
        if (dirty_ || off % kPageSize != 0 || off < kFileHeaderSize || uint64_t(off) + kPageSize > diskSize_)
            return nullptr;
        return f_.view(off, kPageSize);
    }

    void markDirty(Node& n) {
        auto it = cache_.find(n.offset);
        if (it != cache_.end() && !it->second->dirty) {
            it->second->dirty = true;
            dirtyList_.push_back(n.offset);
        }
        dirty_ = true;
    }

    Node& allocNode(uint16_t keyLen, char pad, int trail, uint16_t attr) {
        uint32_t off = 0;
        if (freeHead_ != 0 && freeHead_ != kNone) {
            off = freeHead_;
            auto fr = freed_.find(off);
            uint32_t next = 0;
            bool ok = true;
            if (fr != freed_.end()) {
                next = fr->second;
                freed_.erase(fr);
            } else {
                // A free page holds its link and zeros. Anything else (another writer's notion of
                // a free list, or damage) could be a live node: then the list is given up and
                // its pages stay unused rather than risk overwriting a node.
                uint8_t page[kPageSize];
                ok = off % kPageSize == 0 && off >= kFileHeaderSize && uint64_t(off) + kPageSize <= diskSize_ &&
                     f_.readAt(off, page, kPageSize) == kPageSize;
                if (ok) {
                    next = get32(page);
                    for (size_t i = 4; i < kPageSize && ok; ++i) ok = page[i] == 0;
                }
            }
            if (next != 0 && next != kNone && (next % kPageSize != 0 || next < kFileHeaderSize || next >= allocEnd_))
                next = 0;
            freeHead_ = ok ? next : 0;
            headerDirty_ = true;
            if (!ok) return allocNode(keyLen, pad, trail, attr);
            cache_.erase(off);
        } else {
            if (allocEnd_ + kPageSize > 0xFFFFF000ull) fail(path_, "index file would exceed 4 GB");
            off = uint32_t(allocEnd_);
            allocEnd_ += kPageSize;
        }
        headerDirty_ = true;
        auto c = std::make_unique<Cached>();
        c->keyLen = keyLen;
        c->pad = pad;
        c->trail = trail;
        c->dirty = true;
        dirtyList_.push_back(off);
        c->node.offset = off;
        c->node.attr = attr;
        Node& n = c->node;
        cache_[off] = std::move(c);
        dirty_ = true;
        return n;
    }

    // Puts a node on the file's free list; its first four bytes link to the next free node.
    void freeNode(uint32_t off) {
        cache_.erase(off);
        freed_[off] = freeHead_ == kNone ? 0 : freeHead_;
        freeHead_ = off;
        headerDirty_ = true;
        dirty_ = true;
    }

    // Writes dirty nodes, free pages, moved tag roots and the header with its counter moved on.
    void flush();

    // Between operations: forget clean nodes when the cache grew too large.
    // Clean leaves go first, about half of them in no particular order; interior nodes, which
    // every search passes, stay.
    void trim() {
        if (cache_.size() <= kCacheLimit) return;
        for (auto it = cache_.begin(); it != cache_.end() && cache_.size() > kCacheLimit / 2;) {
            if (it->second->dirty || !it->second->node.leaf()) ++it;
            else it = cache_.erase(it);
        }
        if (cache_.size() <= kCacheLimit) return;
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->second->dirty) ++it;
            else it = cache_.erase(it);
        }
    }

    uint32_t freeHead() const { return freeHead_; }
    // Forgets every decoded node (nothing may be dirty): after reading with a guessed pad byte.
    void forgetNodes() {
        if (dirty_) return;
        cache_.clear();
        ++generation_;
    }
    void collectFree(std::vector<uint32_t>& out, uint64_t limit);

private:
    static uint64_t roundUp(uint64_t v) { return (v + kPageSize - 1) / kPageSize * kPageSize; }
    void refresh(bool writing);
    bool followReplacement();
    void dropCache();
    void resolveKeyTypes();

    fs::path path_;
    IndexOpenOptions opt_;
    OsFile f_;
    std::unordered_map<uint32_t, std::unique_ptr<Cached>> cache_;
    std::map<uint32_t, uint32_t> freed_;  // freed in this write: offset -> next
    std::vector<LockKind> locks_;
    IndexRegionLock region_{f_, opt_.exclusive};
    std::vector<Tag*> tags_;
    NameWatch name_;              // which file the name led to when we opened it
    std::string broken_;          // set when the file was replaced by one without our tags' keys
    bool haveCounter_ = false;
    uint32_t counter_ = 0;
    uint32_t freeHead_ = 0;
    bool headerDirty_ = false;
    bool dirty_ = false;
    std::vector<uint32_t> dirtyList_;  // offsets of dirty nodes (some may have been freed since)
    uint64_t diskSize_ = 0;
    uint64_t allocEnd_ = 0;
    uint64_t generation_ = 1;
};

// One tag: an IndexOrder over a tree of the file.
class Tag final : public IndexOrder {
public:
    // `sure`: the key type is known, so trailing pad bytes may be dropped when writing; otherwise
    // keys are written whole, which every reader expands correctly whatever it takes the pad for.
    Tag(std::shared_ptr<CdxFile> file, const TagHeader& h, IndexInfo info, char pad, bool sure = true)
        : file_(std::move(file)), hdr_(h), info_(std::move(info)), pad_(pad),
          trail_(sure ? int(static_cast<unsigned char>(pad)) : kNoTrail) {
        file_->attach(this);
    }
    // A handle dropped inside a write lock (an exception between lockWrite and unlock) still writes
    // what it changed: the nodes are consistent, and the lock ends with the descriptor anyway.
    ~Tag() override {
        if (file_->writeLocked()) try {
                file_->flush();
            } catch (...) {
            }
        file_->detach(this);
    }

    const IndexInfo& info() const override { return info_; }
    const fs::path& file() const override { return file_->path(); }
    const TagHeader& header() const { return hdr_; }
    char pad() const { return pad_; }

    std::string encodeKey(const Value& v) const override;
    std::string encodeSeekKey(const Value& v) const override;

    void lockRead() override { file_->lock(LockKind::Shared); }
    void lockWrite() override {
        if (file_->readOnly()) fail(file_->path(), "index is open read-only");
        file_->lock(LockKind::Exclusive);
    }
    void unlock() override { file_->unlock(); }

    bool insert(std::string_view key, uint32_t recno) override;
    bool remove(std::string_view key, uint32_t recno) override;
    // Inside an outer write lock the flush waits for that lock's release: no other process can
    // read before then, and the tags of one file are written together.
    void flush() override {
        if (file_->writeDepth() == 1) file_->flush();
    }
    uint64_t keyCount() override;

    bool seek(std::string_view key, bool last) override;
    bool gotoTop() override;
    bool gotoBottom() override;
    bool next() override;
    bool prev() override;
    bool gotoEntry(std::string_view key, uint32_t recno) override;
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    uint32_t recno() const override { return eof_ ? 0 : curRec_; }
    std::string_view key() const override { return eof_ ? std::string_view() : std::string_view(curKey_); }

    // Called by the file after another process changed it.
    void reloadRoot() {
        uint8_t buf[4];
        const uint8_t* b = file_->os().view(hdr_.offset, 4);
        if (!b) {
            file_->os().readExact(hdr_.offset, buf, 4);
            b = buf;
        }
        uint32_t r = get32(b);
        if (r % kPageSize != 0 || r < kFileHeaderSize || r + uint64_t(kPageSize) > file_->diskSize())
            fail(file_->path(), "tag " + info_.name + ": root " + hex(r) + " lies outside the file");
        hdr_.root = r;
        rootDirty_ = false;
    }
    void writeRoot() {
        if (!rootDirty_) return;
        uint8_t b[4];
        put32(b, hdr_.root);
        file_->os().overwrite(hdr_.offset, b, 4);
        rootDirty_ = false;
    }

    // Every entry in file order (for copying and checking).
    std::vector<Entry> allEntries();
    void checkTree(std::vector<std::string>& problems, std::set<uint32_t>& pages);

private:
    struct Pos {
        uint32_t leaf = 0;  // 0: past the end
        size_t idx = 0;
        bool end() const { return leaf == 0; }
    };
    struct Step {
        uint32_t off;
        size_t idx;
    };

    Node& at(uint32_t off) { return file_->node(off, hdr_.keyLen, pad_, trail_); }
    const Entry& entry(Pos p) { return at(p.leaf).entries[p.idx]; }
    std::string normalise(std::string_view key) const {
        std::string k(key.substr(0, hdr_.keyLen));
        k.resize(hdr_.keyLen, pad_);
        return k;
    }
    size_t maxSteps() const { return size_t(file_->diskSize() / kPageSize) + 16; }
    // Counts a step of the cursor to the next leaf in file order (forward) or the one before: a
    // walk in one direction crosses fewer leaves than the file has pages, more means that the
    // sibling links of a damaged file run in a circle. A positioning or a turn starts anew.
    void crossLeaf(int dir);

    template <class Pred> Pos lowerBound(Pred ge);
    Pos firstPos();
    Pos lastPos();
    Pos nextPos(Pos p);
    Pos prevPos(Pos p);
    Pos skipRight(uint32_t leaf);
    Pos skipLeft(uint32_t leaf);
    std::vector<Step> pathTo(std::string_view key, uint32_t recno);
    void fixUp(std::vector<Step>& path, size_t level);
    void split(std::vector<Step>& path, size_t level);
    void removeNode(std::vector<Step>& path, size_t level);
    void collapseRoot();
    void setRoot(uint32_t off) {
        hdr_.root = off;
        rootDirty_ = true;
    }

    void setPos(Pos p);
    // The seek of an ascending tag straight on the file's pages (no node decoded); false when it
    // cannot tell (a page in change, a page it does not take for sound, the key past a leaf's
    // last): then the seek goes through the decoded nodes.
    bool seekOnPages(std::string_view k, bool& found);
    bool revalidate(Pos& p);
    void beginRead() { file_->trim(); }

    // A lock held only for the length of one call made without one.
    class Scope {
    public:
        Scope(CdxFile& f, LockKind k) : f_(f) {
            bool need = k == LockKind::Exclusive ? !f.writeLocked() : !f.locked();
            if (need) {
                f.lock(k);
                taken_ = true;
            }
        }
        void done() {
            if (taken_) {
                taken_ = false;
                f_.unlock();
            }
        }
        ~Scope() {
            if (taken_) try {
                    f_.unlock();
                } catch (...) {
                }
        }

    private:
        CdxFile& f_;
        bool taken_ = false;
    };

    std::shared_ptr<CdxFile> file_;
    TagHeader hdr_;
    IndexInfo info_;
    char pad_;
    int trail_;
    bool rootDirty_ = false;

    Pos pos_;
    bool eof_ = true;
    bool bof_ = false;
    std::string curKey_;
    uint32_t curRec_ = 0;
    uint64_t gen_ = 0;
    size_t walkSteps_ = 0;
    int walkDir_ = 0;
    uint64_t count_ = 0;
    uint64_t countGen_ = 0;

    friend class CdxFile;
};

// ---- key encoding (cdx_key.cpp)

std::string encodeDouble(double d);
double decodeDouble(std::string_view k);
// A key of another length than the value gives (a numeric key that is not 8 bytes in a foreign
// file) is filled with the pad byte, as the file's readers expand it.
std::string keyBytes(const Value& v, uint16_t keyLen, char padByte, bool pad);

// ---- opening (cdx_file.cpp)

struct OpenedFile {
    std::shared_ptr<CdxFile> file;
    TagHeader dir;
    std::vector<std::pair<std::string, TagHeader>> tags;  // in header offset order
};

TagHeader readHeader(CdxFile& f, uint32_t offset);
// Opens the file and reads its tag directory and tag headers under a shared lock.
OpenedFile openFile(const fs::path& path, const IndexOpenOptions& opt);
IndexInfo infoOf(const std::string& name, const TagHeader& h, char type);
// A tag's root as the file says now. Under a lock taken after the headers were read another
// process may have moved it; the counter that lock saw belongs to the roots read under it.
void freshRoot(CdxFile& f, TagHeader& h, const std::string& name);

}  // namespace xq::xbase::cdx::detail
