// The structure check of NTX files (ntx.h).
#include <functional>
#include <unordered_set>

#include "platform/xbase/ntx_order.h"

namespace xq::xbase::ntx {

// Walks the tree from root_ in key order, then follows the free list from free_, and at the end
// compares the pages met on both with the file size. Damage is collected as fault texts rather
// than thrown, so one bad page does not hide what is wrong elsewhere. The read guard spans all
// three steps, since root, free list and size only agree with each other within one locked state.
CheckResult NtxOrder::check() {
    Guard g(*this, false);
    CheckResult r;
    std::unordered_set<uint32_t> seen;
    std::string prevKey;
    uint32_t prevRec = 0;
    bool havePrev = false;
    int leafDepth = -1;
    auto fault = [&](std::string s) {
        // Only the first 50 faults are kept; the walk and its counts go on, and ok() is unaffected
        // because the first fault is always stored.
        if (r.faults.size() < 50) r.faults.push_back(std::move(s));
    };
    const uint32_t first = fmt::firstSlot(maxItems_);

    auto visitEntry = [&](const Page& p, unsigned i) {
        const uint8_t* k = keyAt(p, i);
        const uint32_t rec = recnoAt(p, i);
        ++r.keys;
        if (rec == 0) fault("page " + std::to_string(p.off) + ": entry " + std::to_string(i) + " has record 0");
        // The previous entry may lie on another page, so this one comparison also covers a
        // separator against the last entry of the subtree before it.
        if (havePrev) {
            const int c = cmpKey(reinterpret_cast<const uint8_t*>(prevKey.data()),
                                 std::string_view(reinterpret_cast<const char*>(k), info_.keyLength));
            if (c > 0)
                fault("page " + std::to_string(p.off) + ": key of record " + std::to_string(rec) +
                      " out of order");
            else if (c == 0 && info_.unique)
                fault("page " + std::to_string(p.off) + ": key of record " + std::to_string(rec) +
                      " twice in a unique index");
            else if (c == 0 && rec == prevRec)
                fault("page " + std::to_string(p.off) + ": entry of record " + std::to_string(rec) + " twice");
            // Equal keys out of record order are no fault: the classic engine does not keep them
            // in record order, and the reader looks through all of them.
        }
        prevKey.assign(reinterpret_cast<const char*>(k), info_.keyLength);
        prevRec = rec;
        havePrev = true;
    };

    std::function<void(uint32_t, int)> walk = [&](uint32_t off, int depth) {
        if (depth >= static_cast<int>(kMaxDepth)) {
            fault("the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
            return;
        }
        // Entered before the page is read, so a pointer back to an ancestor ends here instead of
        // recursing; the free list is later tested against the same set.
        if (!seen.insert(off).second) {
            fault("page " + std::to_string(off) + " is referenced twice");
            return;
        }
        const Page* pp;
        try {
            pp = &fetch(off);
        } catch (const XbaseError& e) {
            fault(e.what());
            return;
        }
        // The reference is used again after the recursive calls below, so fetch() must keep
        // earlier pages in place while the guard is held.
        const Page& p = *pp;
        ++r.pages;
        const unsigned c = count(p);
        if (off != root_ && c < half_)
            fault("page " + std::to_string(off) + " holds " + std::to_string(c) + " items, fewer than " +
                  std::to_string(half_));
        std::unordered_set<uint16_t> slots;
        // Runs past the item count to all maxItems_ + 1 positions: insertAt() takes its space from
        // the position after the count, so a bad or doubled spare offset would overwrite a live
        // item later.
        for (unsigned i = 0; i <= maxItems_; ++i) {
            const uint16_t s = slot(p, i);
            if (s < first || s + itemSize_ > fmt::kPageSize || !slots.insert(s).second) {
                fault("page " + std::to_string(off) + ": offset table damaged at position " + std::to_string(i));
                break;
            }
        }
        const bool leaf = child(p, 0) == 0;
        for (unsigned i = 1; i <= c; ++i)
            if ((child(p, i) == 0) != leaf) {
                fault("page " + std::to_string(off) + " mixes leaf and inner items");
                break;
            }
        if (leaf) {
            if (leafDepth < 0) leafDepth = depth;
            if (leafDepth != depth) fault("page " + std::to_string(off) + ": leaves at different depths");
        }
        // Child i holds the keys before entry i, and child c those after the last entry. With c =
        // 2 the order is child 0, entry 0, child 1, entry 1, child 2.
        for (unsigned i = 0; i <= c; ++i) {
            if (const uint32_t ch = child(p, i)) walk(ch, depth + 1);
            if (i < c) visitEntry(p, i);
        }
    };
    walk(root_, 0);
    // Depth counts from 0, so a root that is a leaf gives 1; if no leaf was reached, -1 becomes 0.
    r.depth = static_cast<uint32_t>(leafDepth + 1);

    // The free list: pages linked through the child pointer of their item 0.
    std::unordered_set<uint32_t> freeSeen;
    for (uint32_t off = free_; off != 0;) {
        if (seen.count(off)) {
            fault("free page " + std::to_string(off) + " is also in the tree");
            break;
        }
        if (!freeSeen.insert(off).second) {
            fault("the free page list runs in a circle");
            break;
        }
        const Page* p;
        try {
            p = &fetch(off);
        } catch (const XbaseError& e) {
            // The link to the next free page is in the unreadable page, so the list ends here.
            fault(e.what());
            break;
        }
        ++r.freePages;
        off = child(*p, 0);
    }
    // The header page is left out: a file of 8 pages has 7 to account for, and 5 in the tree plus
    // 1 free leave 1 lost.
    const uint64_t filePages = fileSize_ / fmt::kPageSize - 1;
    if (fileSize_ % fmt::kPageSize != 0)
        fault("the file size " + std::to_string(fileSize_) + " is not a whole number of pages");
    if (filePages != uint64_t{r.pages} + r.freePages)
        fault(std::to_string(filePages - std::min<uint64_t>(filePages, uint64_t{r.pages} + r.freePages)) +
              " pages are neither in the tree nor on the free list");
    g.commit();
    return r;
}

CheckResult check(const std::filesystem::path& path) {
    IndexOpenOptions opt;
    opt.readOnly = true;
    NtxOrder order(path, opt);
    return order.check();
}

CheckResult check(IndexOrder& order) {
    auto* ntx = dynamic_cast<NtxOrder*>(&order);
    if (!ntx) throw XbaseError(order.file().string() + ": not an NTX order");
    return ntx->check();
}

}  // namespace xq::xbase::ntx
