#pragma once
// The open NTX order: header, page cache, locks, cursor and B-tree changes (see ntx_format.h for
// the bytes). Internal to the engine; other code goes through IndexOrder and ntx.h.
#include <array>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/xbase/ntx.h"
#include "platform/xbase/lock.h"
#include "platform/xbase/ntx_format.h"
#include "platform/xbase/osfile.h"

namespace xq::xbase::ntx {

class NtxOrder final : public IndexOrder {
public:
    NtxOrder(const std::filesystem::path& path, const IndexOpenOptions& opt);
    ~NtxOrder() override;

    const IndexInfo& info() const override { return info_; }
    const std::filesystem::path& file() const override { return path_; }
    std::string encodeKey(const Value& v) const override;
    std::string encodeSeekKey(const Value& v) const override;

    void lockRead() override;
    void lockWrite() override;
    void unlock() override;

    bool insert(std::string_view key, uint32_t recno) override;
    bool remove(std::string_view key, uint32_t recno) override;
    void flush() override;
    uint64_t keyCount() override;
    // The count of keys the build that wrote the file gave it: kept until the file changes, so
    // that a count right after a build does not read every page.
    void knowKeyCount(uint64_t n) {
        countCache_ = n;
        countGen_ = gen_;
    }

    bool seek(std::string_view key, bool last = false) override;
    bool gotoTop() override;
    bool gotoBottom() override;
    bool next() override;
    bool prev() override;
    bool gotoEntry(std::string_view key, uint32_t recno) override;
    bool eof() const override { return eof_; }
    bool bof() const override { return bof_; }
    uint32_t recno() const override { return eof_ ? 0 : curRecno_; }
    std::string_view key() const override { return eof_ ? std::string_view() : std::string_view(curKey_); }

    CheckResult check();

    // Pages kept in memory before the cache is emptied at the start of the next call.
    static constexpr size_t kCacheLimit = 32768;
    static constexpr size_t kSpareBuffers = 64;  // page copies kept for reuse

private:
    // A page is read where the file's mapping shows it (view), and copied into a buffer of its own
    // before it is changed (mut); once written it is read through the mapping again. Views are
    // used only under the lock and dropped with the cache when another process changed the file.
    using Buffer = std::array<uint8_t, fmt::kPageSize>;
    struct Page {
        uint32_t off = 0;
        bool dirty = false;
        uint64_t used = 0;  // tick of the last fetch
        const uint8_t* view = nullptr;
        std::unique_ptr<Buffer> own;
        const uint8_t* data() const { return view ? view : own->data(); }
    };
    struct Frame {
        uint32_t page;
        uint16_t idx;
    };
    enum class Bound { LowerPrefix, UpperPrefix, LowerEntry };
    using OsLock = IndexRegionLock::State;
    class Guard;

    [[noreturn]] void fail(const std::string& what) const;
    void readHeader(bool initial);
    void refresh(bool writing);
    bool headerMoved() const;
    void followReplacement();
    void osLock(OsLock want);
    void trimCache();
    void writeDirtyPages();
    void writeHeader(uint32_t root, uint32_t freeList);
    void markDirty(Page& p);
    void dropCache();
    std::unique_ptr<Page> newPage();
    uint8_t* mut(Page& p);        // the page's own copy, to change
    void toView(Page& p);         // back to the mapping once the file holds what the copy holds

    Page& fetch(uint32_t off);
    Page& allocPage();
    void freePage(Page& p);
    void validatePage(const Page& p) const;
    void validatePage(const uint8_t* data, uint32_t off) const;
    // A page to read within one call (not kept past it): through the mapping when nothing of this
    // process waits to be written, else through the cache.
    const uint8_t* readPage(uint32_t off);

    // Accessors of a page's items.
    uint16_t count(const Page& p) const { return fmt::get16(p.data()); }
    uint16_t slot(const Page& p, unsigned i) const { return fmt::get16(p.data() + 2 + 2 * i); }
    const uint8_t* item(const Page& p, unsigned i) const { return p.data() + slot(p, i); }
    uint8_t* item(Page& p, unsigned i) { return mut(p) + slot(p, i); }
    uint32_t child(const Page& p, unsigned i) const { return fmt::get32(item(p, i)); }
    uint32_t recnoAt(const Page& p, unsigned i) const { return fmt::get32(item(p, i) + 4); }
    const uint8_t* keyAt(const Page& p, unsigned i) const { return item(p, i) + 8; }

    int cmpKey(const uint8_t* entryKey, std::string_view k) const;
    int cmpEntry(const Page& p, unsigned i, std::string_view k, uint32_t rec, Bound b) const;
    std::string fullKey(std::string_view key) const;

    // Cursor moves on stack_; each returns false when it ran off the end.
    void descendBound(std::string_view k, uint32_t rec, Bound b);
    bool normalizeForward();
    bool normalizeBackward();
    bool descendLeft(uint32_t page);
    bool descendRight(uint32_t page);
    bool stepForward();
    bool stepBackward();
    void landOn(bool ok);  // the cursor's entry when a move succeeded, else eof()
    // Positions on the first (bottom: last) entry; an empty order gives eof() and bof().
    bool toEnd(bool bottom);
    bool gotoEnd(bool bottom);  // the same as a call of its own (lock, cache)
    void loadCurrent();
    void setEof();
    bool findEntry(std::string_view k, uint32_t rec);
    // A walk through the tree enters every page once. A page entered twice means that the child
    // pointers of a damaged file run in a circle or share a subtree, which would repeat entries
    // without end: the walk stops with an error instead. A positioning starts a new walk, and so
    // does a change of direction (it goes back through the pages it came from).
    void restartWalk();
    void enter(uint32_t page) { enter(walked_, page); }
    void enter(std::unordered_set<uint32_t>& seen, uint32_t page) const;
    void walkDirection(int dir);
    enum class Resync { Exact, Successor, End };
    Resync resync();

    // Tree changes on the path in stack_.
    void insertAt(Page& p, unsigned pos, uint32_t childOff, uint32_t rec, const uint8_t* key);
    void removeAt(Page& p, unsigned pos);
    void insertInto(size_t level, unsigned pos, uint32_t childOff, uint32_t rec, const uint8_t* key);
    void fixUnderflow(size_t level);
    void gather(const Page& p, std::vector<uint8_t>& items, uint32_t& rightChild) const;
    void writeItems(Page& p, const uint8_t* items, unsigned n, uint32_t rightChild);
    void changed() { ++gen_; dirtyHeader_ = true; }

    std::filesystem::path path_;
    IndexOpenOptions opt_;
    IndexInfo info_;
    OsFile file_;
    uint64_t fileSize_ = 0;
    NameWatch name_;              // which file the name led to when we opened it
    std::string broken_;          // set when the file was replaced by an index of another key

    uint16_t sig_ = 0, version_ = 0, itemSize_ = 0, maxItems_ = 0, half_ = 0;
    uint32_t root_ = 0, free_ = 0;
    uint32_t diskRoot_ = 0, diskFree_ = 0;  // as the header on disk has them
    bool dirtyHeader_ = false;
    bool announced_ = false;  // the counter on disk already moved for the change under way

    std::unordered_map<uint32_t, std::unique_ptr<Page>> pages_;
    std::vector<Page*> dirty_;
    std::vector<std::unique_ptr<Page>> spare_;  // evicted pages, reused without a new allocation
    std::vector<std::unique_ptr<Buffer>> spareBuffers_;
    uint64_t tick_ = 0;
    std::vector<bool> lockStack_;   // true: a write level
    unsigned writeDepth_ = 0;
    IndexRegionLock region_{file_, opt_.exclusive};

    struct Checked {
        uint32_t off = 0;
        uint64_t gen = 0;
    };
    std::array<Checked, 64> checked_{};     // pages readPage() checked, by offset (gen_ then)

    std::vector<Frame> stack_;
    std::unordered_set<uint32_t> walked_;   // pages entered on this walk
    int walkDir_ = 0;                       // 1 forward, -1 backward, 0 not yet moved
    uint64_t gen_ = 1, stackGen_ = 0;
    bool eof_ = true, bof_ = false;
    std::string curKey_;
    uint32_t curRecno_ = 0;
    uint64_t countCache_ = 0, countGen_ = 0;
};

inline constexpr size_t kMaxDepth = 64;  // deeper than any real tree: a cycle in a damaged file

// Takes a lock for a call made without one, and empties an overfull cache before the call starts
// (never during it: the call holds page references). A changing call writes its pages when it
// succeeds, so that a call that fails half-way is forgotten by dropping the cache instead of
// leaving a half-changed tree for the next flush.
class NtxOrder::Guard {
public:
    Guard(NtxOrder& o, bool write) : o_(o), write_(write) {
        if (write ? o_.writeDepth_ == 0 : o_.lockStack_.empty()) {
            write ? o_.lockWrite() : o_.lockRead();
            taken_ = true;
        }
        o_.trimCache();
        root_ = o_.root_;
        free_ = o_.free_;
        size_ = o_.fileSize_;
        dirtyHeader_ = o_.dirtyHeader_;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    void commit() {
        if (write_) o_.writeDirtyPages();
        committed_ = true;
        if (taken_) {
            taken_ = false;
            o_.unlock();
        }
    }
    ~Guard() {
        if (committed_) return;
        o_.stackGen_ = 0;  // the path may be half built: find the entry again on the next move
        if (write_) {
            o_.dropCache();
            o_.root_ = root_;
            o_.free_ = free_;
            o_.fileSize_ = size_;
            o_.dirtyHeader_ = dirtyHeader_;
            ++o_.gen_;
        }
        if (!taken_) return;
        try {
            o_.lockStack_.pop_back();
            if (write_) --o_.writeDepth_;
            o_.osLock(o_.lockStack_.empty() ? OsLock::None : OsLock::Shared);
        } catch (...) {
        }
    }

private:
    NtxOrder& o_;
    bool write_;
    bool taken_ = false;
    bool committed_ = false;
    uint32_t root_, free_;
    uint64_t size_;
    bool dirtyHeader_;
};


}  // namespace xq::xbase::ntx
