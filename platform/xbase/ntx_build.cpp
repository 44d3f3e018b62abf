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
#include <array>
#include <numeric>

#include "platform/xbase/ntx.h"
#include "platform/xbase/ntx_format.h"
#include "platform/xbase/osfile.h"

namespace xq::xbase::ntx {

namespace {

struct Level {
    std::vector<uint32_t> sizes;   // items per page, in key order
    std::vector<uint32_t> pageNo;  // file page number of each page
    bool shared = false;           // the last two pages shared their items at the end
};

std::filesystem::path tempNameFor(const std::filesystem::path& path) {
    static std::atomic<unsigned> serial{0};
    return path.parent_path() / (path.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                                 std::to_string(serial++));
}

// Takes the pages of the file being built as they are filled, in any order, and writes them in
// runs: the leaves come in rising page numbers (with the pages of the levels above between them,
// written as zeros and filled later), the upper levels one page at a time. The file is never held
// whole in memory.
class PageSink {
public:
    explicit PageSink(OsFile& out) : out_(out) {}
    // A zeroed page for page number `no`, valid until the next call.
    uint8_t* page(uint32_t no) {
        writeSingle();
        if (no >= base_ && no < base_ + kRun) {
            used_ = std::max<size_t>(used_, no - base_ + 1);
            return run_.data() + size_t(no - base_) * fmt::kPageSize;
        }
        if (no >= base_ + kRun) {
            writeRun();
            base_ = no;
            used_ = 1;
            return run_.data();
        }
        single_.fill(0);
        singleNo_ = no;
        return single_.data();
    }
    void finish() {
        writeSingle();
        writeRun();
    }

private:
    static constexpr uint32_t kRun = 256;
    void writeRun() {
        if (used_ > 0) out_.writeAt(uint64_t(base_) * fmt::kPageSize, run_.data(), used_ * fmt::kPageSize);
        std::fill(run_.begin(), run_.end(), 0);
        used_ = 0;
        base_ = 0xFFFFFFFFu - kRun;
    }
    void writeSingle() {
        if (singleNo_ != 0) out_.writeAt(uint64_t(singleNo_) * fmt::kPageSize, single_.data(), fmt::kPageSize);
        singleNo_ = 0;
    }
    OsFile& out_;
    std::vector<uint8_t> run_ = std::vector<uint8_t>(size_t(kRun) * fmt::kPageSize, 0);
    uint32_t base_ = 0;
    size_t used_ = 0;
    std::array<uint8_t, fmt::kPageSize> single_{};
    uint32_t singleNo_ = 0;
};

// Moves the change counter of a file that a new one has just replaced under its name. Readers
// that still hold the old file look at the name again only when its counter moved (they would
// otherwise take a lock with a stat of the name on every read): so they find the new file. It
// waits a moment for the region lock (readers hold it only briefly), then writes all the same:
// the file is read by nobody once they moved over.
void markReplaced(OsFile& old) {
    bool locked = false;
    for (int i = 0; i < 50 && !locked; ++i) {
        locked = old.tryLock(fmt::kLockOffset, fmt::kLockLength, LockKind::Exclusive);
        if (!locked) ::usleep(1000);
    }
    try {
        uint8_t v[2];
        if (old.readAt(fmt::kOffVersion, v, 2) == 2) {
            fmt::put16(v, static_cast<uint16_t>(fmt::get16(v) + 1));
            old.writeAt(fmt::kOffVersion, v, 2);
        }
    } catch (const XbaseError&) {
    }
    if (locked) try {
            old.unlock(fmt::kLockOffset, fmt::kLockLength);
        } catch (const XbaseError&) {
        }
}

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

    if (batch.width() != kl) batch = std::move(batch).fitted(kl, ' ');
    const std::vector<uint32_t> order = batch.sortedOrder(info.descending, info.unique);
    const uint64_t n = order.size();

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
    const std::filesystem::path tmp = tempNameFor(path);
    OsFile old;
    try {
        old = OsFile::open(path, OsFile::Mode::ReadWrite);
    } catch (const XbaseError&) {
    }
    try {
        OsFile out = OsFile::create(tmp, true);
        PageSink sink(out);
        std::vector<uint32_t> input;  // level 0 takes the entries in order: input[at] == at
        for (size_t l = 0; l < levels.size(); ++l) {
            const Level& lv = levels[l];
            std::vector<uint32_t> up;
            up.reserve(lv.sizes.size());
            size_t a = 0;
            const size_t pages = lv.sizes.size();
            for (size_t p = 0; p < pages; ++p) {
                const uint32_t c = lv.sizes[p];
                uint8_t* page = sink.page(lv.pageNo[p]);
                fmt::initPage(page, maxItems, isz);
                fmt::put16(page, static_cast<uint16_t>(c));
                auto putItem = [&](uint32_t pos, size_t at) {  // entry `at` of the input at position pos
                    uint8_t* it = page + fmt::get16(page + 2 + 2 * pos);
                    const uint32_t e = order[l == 0 ? at : input[at]];
                    if (l > 0) fmt::put32(it, levels[l - 1].pageNo[at] * fmt::kPageSize);
                    fmt::put32(it + 4, batch.recno(e));
                    std::memcpy(it + 8, batch.keyData(e), kl);
                };
                auto putRight = [&](uint32_t pos, size_t at) {
                    if (l > 0) fmt::put32(page + fmt::get16(page + 2 + 2 * pos), levels[l - 1].pageNo[at] * fmt::kPageSize);
                };
                if (lv.shared && p + 2 == pages) {
                    // The left page of the pair was written full and then cut back to its share: the
                    // items past its count stay behind, as in the files of the classic engines.
                    for (uint32_t i = 0; i < maxItems; ++i) putItem(i, a + i);
                    putRight(maxItems, a + maxItems);
                } else if (lv.shared && p + 1 == pages) {
                    // The right page had its own items when the left one's last items were moved in
                    // front of them: its offsets moved up by the number moved, slot by slot swapped.
                    const uint32_t moved = maxItems - lv.sizes[p - 1];
                    const uint32_t own = c - moved;
                    for (uint32_t i = own + 1; i-- > 0;) {
                        uint8_t* x = page + 2 + 2 * i;
                        uint8_t* y = page + 2 + 2 * (i + moved);
                        const uint16_t t = fmt::get16(x);
                        fmt::put16(x, fmt::get16(y));
                        fmt::put16(y, t);
                    }
                    for (uint32_t i = 0; i < c; ++i) putItem(i, a + i);
                    putRight(c, a + c);
                } else {
                    for (uint32_t i = 0; i < c; ++i) putItem(i, a + i);
                    putRight(c, a + c);
                }
                if (p + 1 < pages) up.push_back(l == 0 ? uint32_t(a + c) : input[a + c]);
                a += c + 1;
            }
            input = std::move(up);
        }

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
        out.close();
        std::filesystem::rename(tmp, path);
        if (old.isOpen()) markReplaced(old);
    } catch (const std::filesystem::filesystem_error& e) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        throw XbaseError(path.string() + ": cannot put the new index in place: " + e.code().message());
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(tmp, ec);
        throw;
    }
    return open(path, opt);
}

std::unique_ptr<IndexOrder> create(const std::filesystem::path& path, const IndexInfo& info,
                                   const std::vector<KeyEntry>& entries, const IndexOpenOptions& opt) {
    return create(path, info, KeyBatch::of(info.keyLength, ' ', entries), opt);
}

}  // namespace xq::xbase::ntx
