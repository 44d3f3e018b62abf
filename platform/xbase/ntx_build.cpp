// Building a whole NTX file at once from its entries.
//
// The tree is laid out the way the classic engines lay out a file they build, so that a file we
// build and one they build from the same data are the same bytes: the sorted entries stream into
// the leaves, each leaf is filled to the maximum and the entry after it goes up a level as the
// separator, each level fills its pages the same way, and a page is written (gets the next page
// number) the moment it is complete. At the end the last page of every level, if it came out below
// half a page, shares the items of itself, its left neighbour and their separator evenly with that
// neighbour. Page 0 is the header; the root is the last page.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/xbase/buildtemp.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/ntx_format.h"
#include "platform/xbase/ntx_order.h"
#include "platform/xbase/osfile.h"

namespace xq::xbase::ntx {

namespace {

struct Level {
    std::vector<uint32_t> sizes;   // items per page, in key order
    std::vector<uint32_t> pageNo;  // file page number of each page
    bool shared = false;           // the last two pages shared their items at the end
};

// Takes the finished pages of the file being built and writes them in runs: pages come mostly in
// rising page numbers (a page is finished when the entry after it arrives, the order in which the
// classic engines number them); the last two pages of every level come at the end, each one on its
// own. The file is never held whole in memory.
class PageSink {
public:
    explicit PageSink(OsFile& out) : out_(out) {}
    void put(uint32_t no, const uint8_t* page) {
        if (no >= base_ && no < base_ + kRun) {
            used_ = std::max<size_t>(used_, no - base_ + 1);
            std::memcpy(run_.data() + size_t(no - base_) * fmt::kPageSize, page, fmt::kPageSize);
            return;
        }
        if (no >= base_ + kRun) {
            writeRun();
            base_ = no;
            used_ = 1;
            std::memcpy(run_.data(), page, fmt::kPageSize);
            return;
        }
        // Below the run: a page whose place the runs before left blank.
        out_.writeAt(uint64_t(no) * fmt::kPageSize, page, fmt::kPageSize);
    }
    void finish() { writeRun(); }

private:
    static constexpr uint32_t kRun = 256;
    void writeRun() {
        if (used_ > 0) out_.writeAt(uint64_t(base_) * fmt::kPageSize, run_.data(), used_ * fmt::kPageSize);
        std::fill(run_.begin(), run_.begin() + long(used_ * fmt::kPageSize), 0);
        used_ = 0;
    }
    OsFile& out_;
    std::vector<uint8_t> run_ = std::vector<uint8_t>(size_t(kRun) * fmt::kPageSize, 0);
    uint32_t base_ = 1;
    size_t used_ = 0;
};

// Puts the sorted entries into the pages of the plan as they come: each entry is an item of the
// page its level is filling, or, when that page is full, the separator that goes up a level.
class TreeWriter {
public:
    TreeWriter(const std::vector<Level>& levels, uint16_t keyLength, uint16_t maxItems, PageSink& sink)
        : levels_(levels), kl_(keyLength), maxItems_(maxItems), isz_(uint16_t(keyLength + 8)), sink_(sink),
          st_(levels.size()) {
        for (size_t l = 0; l < levels_.size(); ++l) {
            st_[l].cur.resize(fmt::kPageSize);
            startPage(l);
        }
    }

    void add(const uint8_t* key, uint32_t recno) {
        for (size_t l = 0;; ++l) {
            if (l >= levels_.size()) throw XbaseError("index build plan broken");
            State& s = st_[l];
            const Level& lv = levels_[l];
            const uint64_t at = s.at++;
            const bool separator = at == s.a + lv.sizes[s.p];
            if (separator) {
                finishPage(l);
                if (++s.p >= lv.sizes.size()) throw XbaseError("index build plan broken");
                s.a = at + 1;
                startPage(l);
            } else {
                putItem(l, s.cur.data(), at - s.a, at, key, recno);
            }
            // The left page of a shared pair keeps, past its count, the items it had when it was full.
            if (s.heldLeft && at >= s.leftA + lv.sizes[lv.sizes.size() - 2] && at < s.leftA + maxItems_)
                putItem(l, s.left.data(), at - s.leftA, at, key, recno);
            if (!separator) return;
        }
    }

    void finish() {
        for (size_t l = 0; l < levels_.size(); ++l) {
            State& s = st_[l];
            const Level& lv = levels_[l];
            if (s.p + 1 != lv.sizes.size() || s.at != s.a + lv.sizes[s.p]) throw XbaseError("index build plan broken");
            if (s.heldLeft) sink_.put(lv.pageNo[s.p - 1], s.left.data());
            sink_.put(lv.pageNo[s.p], s.cur.data());
        }
    }

private:
    struct State {
        uint32_t p = 0;        // the page being filled
        uint64_t a = 0;        // the level's input position of its first item
        uint64_t at = 0;       // the level's next input position
        std::vector<uint8_t> cur;
        bool heldLeft = false; // the left page of the shared pair, kept to the end
        std::vector<uint8_t> left;
        uint64_t leftA = 0;
    };

    // Writes item `at` of level l into slot `pos` of page (the item's child is where the level
    // below's page `at` went).
    void putItem(size_t l, uint8_t* page, uint64_t pos, uint64_t at, const uint8_t* key, uint32_t recno) {
        uint8_t* it = page + fmt::get16(page + 2 + 2 * pos);
        if (l > 0) fmt::put32(it, levels_[l - 1].pageNo[at] * fmt::kPageSize);
        fmt::put32(it + 4, recno);
        std::memcpy(it + 8, key, kl_);
    }
    void putChild(size_t l, uint8_t* page, uint64_t pos, uint64_t at) {
        if (l > 0) fmt::put32(page + fmt::get16(page + 2 + 2 * pos), levels_[l - 1].pageNo[at] * fmt::kPageSize);
    }

    void startPage(size_t l) {
        State& s = st_[l];
        const Level& lv = levels_[l];
        const size_t pages = lv.sizes.size();
        const uint32_t c = lv.sizes[s.p];
        uint8_t* page = s.cur.data();
        fmt::initPage(page, maxItems_, isz_);
        fmt::put16(page, static_cast<uint16_t>(c));
        if (lv.shared && s.p + 2 == pages) {
            // The left page of the pair was written full and then cut back to its share.
            putChild(l, page, maxItems_, s.a + maxItems_);
        } else if (lv.shared && s.p + 1 == pages) {
            // The right page had its own items when the left one's last items were moved in
            // front of them: its offsets moved up by the number moved, slot by slot swapped.
            const uint32_t moved = maxItems_ - lv.sizes[s.p - 1];
            const uint32_t own = c - moved;
            for (uint32_t i = own + 1; i-- > 0;) {
                uint8_t* x = page + 2 + 2 * i;
                uint8_t* y = page + 2 + 2 * (i + moved);
                const uint16_t t = fmt::get16(x);
                fmt::put16(x, fmt::get16(y));
                fmt::put16(y, t);
            }
            putChild(l, page, c, s.a + c);
        } else {
            putChild(l, page, c, s.a + c);
        }
    }

    void finishPage(size_t l) {
        State& s = st_[l];
        const Level& lv = levels_[l];
        if (lv.shared && s.p + 2 == lv.sizes.size()) {
            s.left.swap(s.cur);
            s.cur.resize(fmt::kPageSize);
            s.heldLeft = true;
            s.leftA = s.a;
            return;
        }
        sink_.put(lv.pageNo[s.p], s.cur.data());
    }

    const std::vector<Level>& levels_;
    uint16_t kl_, maxItems_, isz_;
    PageSink& sink_;
    std::vector<State> st_;
};

}  // namespace

std::unique_ptr<IndexOrder> create(const std::filesystem::path& path, const IndexInfo& info,
                                   KeyBatch batch, const IndexOpenOptions& opt) {
    const uint16_t kl = info.keyLength;
    if (kl == 0 || kl > fmt::kMaxKeyLength)
        throw XbaseError(path.string() + ": key length " + std::to_string(kl) + " is not possible in an NTX file");
    if (info.keyExpr.size() >= fmt::kExprSize || info.forExpr.size() >= fmt::kExprSize)
        throw XbaseError(path.string() + ": key or FOR expression longer than 255 characters");
    if (info.decimals != 0 && info.decimals >= kl)
        throw XbaseError(path.string() + ": " + std::to_string(info.decimals) + " decimals in a key of " +
                         std::to_string(kl));
    if (batch.size() > 0xFFFFFFF0u) throw XbaseError(path.string() + ": too many entries");
    const uint16_t isz = static_cast<uint16_t>(kl + 8);
    const uint16_t maxItems = fmt::maxItemsFor(kl);
    const uint16_t half = static_cast<uint16_t>(maxItems / 2);

    if (batch.width() != kl)
        throw XbaseError(path.string() + ": keys of " + std::to_string(batch.width()) + " bytes for a key of " +
                         std::to_string(kl));
    batch.setDescending(info.descending);
    KeyBatch::Sorted sorted = std::move(batch).sorted(info.unique);
    const uint64_t n = sorted.count();

    // How many items each page of each level holds.
    std::vector<Level> levels;
    for (uint64_t s = n;;) {
        Level lv;
        const uint64_t pages = s / (maxItems + 1u) + 1;
        lv.sizes.assign(pages, maxItems);
        uint64_t last = s - (pages - 1) * (maxItems + 1u);
        lv.sizes.back() = static_cast<uint32_t>(last);
        if (pages > 1 && last < half) {
            lv.shared = true;
            const uint64_t both = maxItems + last;
            lv.sizes[pages - 2] = static_cast<uint32_t>((both + 1) / 2);
            lv.sizes[pages - 1] = static_cast<uint32_t>(both / 2);
        }
        levels.push_back(std::move(lv));
        if (pages == 1) break;
        s = pages - 1;
    }
    // Which page number each page gets: the order in which the streaming build completes them.
    {
        std::vector<uint32_t> fill(levels.size(), 0);
        uint32_t next = 1;
        for (uint64_t i = 0; i < n; ++i) {
            size_t l = 0;
            while (fill[l] == maxItems) {
                if (l + 1 >= levels.size()) throw XbaseError(path.string() + ": index build plan broken");
                levels[l].pageNo.push_back(next++);
                fill[l] = 0;
                ++l;
            }
            ++fill[l];
        }
        for (Level& lv : levels) lv.pageNo.push_back(next++);
        for (const Level& lv : levels)
            if (lv.pageNo.size() != lv.sizes.size()) throw XbaseError(path.string() + ": index build plan broken");
    }
    uint64_t totalPages = 1;
    for (const Level& lv : levels) totalPages += lv.pageNo.size();
    if (totalPages * fmt::kPageSize > 0xFFFFFFFFULL) throw XbaseError(path.string() + ": the index would exceed 4 GB");

    // A reader never sees a half-written index: the file appears complete under its name or not.
    removeLeftoverBuildTemps(path);
    std::filesystem::path tmp;
    OsFile old;
    try {
        old = OsFile::open(path, OsFile::Mode::ReadWrite);
    } catch (const XbaseError&) {
    }
    try {
        OsFile out = createBuildTemp(path);
        tmp = out.path();
        PageSink sink(out);
        TreeWriter tree(levels, kl, maxItems, sink);
        while (sorted.next()) tree.add(sorted.keyData(), sorted.recno());
        tree.finish();
        sink.finish();
        std::vector<uint8_t> header(fmt::kPageSize, 0);
        uint8_t* h = header.data();
        fmt::put16(h + fmt::kOffSig, static_cast<uint16_t>(fmt::kSigDefault | (info.forExpr.empty() ? 0 : fmt::kFlagFor)));
        fmt::put16(h + fmt::kOffVersion, 1);
        fmt::put32(h + fmt::kOffRoot, levels.back().pageNo[0] * fmt::kPageSize);
        fmt::put32(h + fmt::kOffFree, 0);
        fmt::put16(h + fmt::kOffItemSize, isz);
        fmt::put16(h + fmt::kOffKeySize, kl);
        fmt::put16(h + fmt::kOffDecimals, info.decimals);
        fmt::put16(h + fmt::kOffMaxItems, maxItems);
        fmt::put16(h + fmt::kOffHalf, half);
        std::memcpy(h + fmt::kOffKeyExpr, info.keyExpr.data(), info.keyExpr.size());
        h[fmt::kOffUnique] = info.unique ? 1 : 0;
        h[fmt::kOffDescend] = info.descending ? 1 : 0;
        std::memcpy(h + fmt::kOffForExpr, info.forExpr.data(), info.forExpr.size());

        out.writeAt(0, header.data(), header.size());
        // The data reach the disk before the name moves only when the name held a file: a crash
        // right after the rename could otherwise leave, in place of a good index, a file whose pages
        // never reached the disk. A new name loses nothing that way (like every other write of the
        // engine, the new file reaches the disk when the system writes it back; an index lost in a
        // crash before that is built again), and the wait for the disk would be most of the build.
        if (old.isOpen()) out.sync();
        // Its flock ends only once the file has the index's name (see buildtemp.h).
        out.renameTo(path);
        out.close();
        if (old.isOpen()) markReplaced(old, fmt::kOffVersion, 2);
    } catch (...) {
        std::error_code ec;
        if (!tmp.empty()) std::filesystem::remove(tmp, ec);
        throw;
    }
    auto made = std::make_unique<NtxOrder>(path, opt);
    made->knowKeyCount(n);
    return made;
}

std::unique_ptr<IndexOrder> create(const std::filesystem::path& path, const IndexInfo& info,
                                   const std::vector<KeyEntry>& entries, const IndexOpenOptions& opt) {
    return create(path, info, KeyBatch::of(info.keyLength, ' ', entries), opt);
}

}  // namespace xq::xbase::ntx
