// The keys of an index build: fixed-width records sorted in place, runs beyond the memory limit
// spilled to an unnamed temporary file and merged (see keybatch.h).
#include "platform/xbase/keybatch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/xbase/index.h"
#include "platform/xbase/osfile.h"

namespace xq::xbase {

namespace {

// Large batches lie on huge pages where the system gives them: the keys are written once from
// start to end, and a page fault per 4 kB of them costs a build of a million keys more than its sort.
constexpr size_t kHugePage = size_t(2) << 20;

void preferHugePages(void* p, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage) ::madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

uint8_t* mapAnonymous(size_t bytes) {
    // Beyond a huge page the mapping starts on a huge page's boundary (taken from a mapping one
    // huge page larger, whose ends are given back), so that all of it can lie on huge pages.
    const size_t extra = bytes >= kHugePage ? kHugePage : 0;
    void* p = ::mmap(nullptr, bytes + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    uint8_t* at = static_cast<uint8_t*>(p);
    if (extra) {
        const uintptr_t u = reinterpret_cast<uintptr_t>(at);
        const size_t head = (kHugePage - u % kHugePage) % kHugePage;
        if (head) ::munmap(at, head);
        if (extra - head) ::munmap(at + head + bytes, extra - head);
        at += head;
    }
    preferHugePages(at, bytes);
    return at;
}

size_t pageRound(size_t n) {
    const size_t page = 4096;
    return (n + page - 1) / page * page;
}


// Byte order of records compared from `depth` on (memcmp, inline: records are short).
inline int compareFrom(const uint8_t* a, const uint8_t* b, size_t len) {
    size_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    }
    for (; i < len; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

inline void swapRecords(uint8_t* a, uint8_t* b, size_t w) {
    size_t i = 0;
    for (; i + 8 <= w; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        std::memcpy(a + i, &y, 8);
        std::memcpy(b + i, &x, 8);
    }
    for (; i < w; ++i) std::swap(a[i], b[i]);
}

// Sorts records of w bytes in place by their bytes. Large ranges are split by their next two bytes
// (American flag sort: each record is swapped straight into its bucket), which leaves buckets small
// enough for the cache; those are sorted by an eight-byte prefix of each record (least significant
// byte first, the bytes all share skipped), and records equal in those eight bytes by the rest.
class RecordSort {
public:
    explicit RecordSort(size_t w)
        : w_(w), tmp_(w), local_(std::max<size_t>(64, kLocalBytes / w)) {}

    // `helpers`: how many other threads may sort the buckets of the first split beside this one.
    void sort(uint8_t* base, size_t n, size_t depth, unsigned helpers = 0) {
        for (;;) {
            if (n < 2 || depth >= w_) return;
            if (n <= local_ || depth + 1 >= w_) {
                local(base, n, depth);
                return;
            }
            if (!digits_) {  // taken only by a sort that splits (most helpers never do)
                digits_ = std::make_unique_for_overwrite<uint32_t[]>(2 * 65536);
                next_ = digits_.get();
                end_ = next_ + 65536;
            }
            std::fill(end_, end_ + 65536, 0);
            const uint8_t* p = base + depth;
            for (size_t i = 0; i < n; ++i, p += w_) ++end_[digit(p)];
            if (end_[digit(base + depth)] == n) {  // all share these two bytes: look further
                depth += 2;
                continue;
            }
            std::vector<std::pair<size_t, size_t>> buckets;  // start, count
            size_t at = 0;
            for (size_t b = 0; b < 65536; ++b) {
                const size_t c = end_[b];
                next_[b] = uint32_t(at);
                at += c;
                end_[b] = uint32_t(at);
                if (c > 1) buckets.emplace_back(at - c, c);
            }
            for (size_t b = 0; b < 65536; ++b) {
                while (next_[b] < end_[b]) {
                    uint8_t* r = base + size_t(next_[b]) * w_;
                    size_t c = digit(r + depth);
                    while (c != b) {
                        swapRecords(r, base + size_t(next_[c]++) * w_, w_);
                        c = digit(r + depth);
                    }
                    ++next_[b];
                }
            }
            if (helpers == 0 || n < kParallelRecords) {
                for (const auto& [start, count] : buckets) sort(base + start * w_, count, depth + 2);
                return;
            }
            sortBuckets(base, buckets, depth + 2, helpers);
            return;
        }
    }

private:
    static constexpr size_t kLocalBytes = size_t(1) << 20;
    // Below this many records one thread sorts faster than several can be started.
    static constexpr size_t kParallelRecords = 100'000;

    // The buckets are independent: this thread and up to `helpers` others take them one by one,
    // the largest first, until none is left. This thread never waits for a helper to start, so on
    // a machine whose cores are busy the sort takes no longer than this thread alone would.
    void sortBuckets(uint8_t* base, std::vector<std::pair<size_t, size_t>>& buckets, size_t depth, unsigned helpers) {
        std::sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::atomic<size_t> next{0};
        auto work = [&](RecordSort& by) {
            for (size_t i; (i = next++) < buckets.size();) by.sort(base + buckets[i].first * w_, buckets[i].second, depth);
        };
        std::vector<std::thread> threads;
        const unsigned n = unsigned(std::min<size_t>(helpers, buckets.size() - 1));
        for (unsigned t = 0; t < n; ++t) {
            try {
                threads.emplace_back([&] {
                    RecordSort own(w_);
                    work(own);
                });
            } catch (const std::system_error&) {
                break;   // no thread to be had: this one does the rest
            }
        }
        work(*this);
        for (auto& t : threads) t.join();
    }

    static constexpr size_t kSmall = 16;
    struct Item {
        uint64_t prefix;
        uint32_t at;
    };

    static size_t digit(const uint8_t* p) { return size_t(p[0]) << 8 | p[1]; }

    void small(uint8_t* base, size_t n, size_t depth) {
        const size_t len = w_ - depth;
        for (size_t i = 1; i < n; ++i) {
            uint8_t* r = base + i * w_;
            if (compareFrom(r - w_ + depth, r + depth, len) <= 0) continue;
            std::memcpy(tmp_.data(), r, w_);
            size_t j = i;
            while (j > 0 && compareFrom(base + (j - 1) * w_ + depth, tmp_.data() + depth, len) > 0) --j;
            std::memmove(base + (j + 1) * w_, base + j * w_, (i - j) * w_);
            std::memcpy(base + j * w_, tmp_.data(), w_);
        }
    }

    void local(uint8_t* base, size_t n, size_t depth) {
        if (n <= kSmall) {
            small(base, n, depth);
            return;
        }
        const size_t avail = std::min<size_t>(8, w_ - depth);
        // Two arrays of prefixes and the records in their new order, side by side.
        uint8_t* room = scratch_.take(std::max(n, local_) * (2 * sizeof(Item) + w_));
        Item* const a = reinterpret_cast<Item*>(room);
        Item* const b = a + std::max(n, local_);
        uint8_t* const rec = reinterpret_cast<uint8_t*>(b + std::max(n, local_));
        size_t count[8][256];
        std::memset(count, 0, sizeof count);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* r = base + i * w_ + depth;
            uint64_t x = 0;
            if (avail == 8) {
                std::memcpy(&x, r, 8);
                x = __builtin_bswap64(x);
            } else {
                for (size_t k = 0; k < avail; ++k) x = x << 8 | r[k];
                x <<= 8 * (8 - avail);
            }
            a[i] = {x, uint32_t(i)};
            for (int d = 0; d < 8; ++d) ++count[d][(x >> (8 * d)) & 0xFF];
        }
        Item* src = a;
        Item* dst = b;
        for (int d = 0; d < 8; ++d) {
            if (count[d][(src[0].prefix >> (8 * d)) & 0xFF] == n) continue;
            size_t pos[256];
            size_t at = 0;
            for (int v = 0; v < 256; ++v) {
                pos[v] = at;
                at += count[d][v];
            }
            for (size_t i = 0; i < n; ++i) dst[pos[(src[i].prefix >> (8 * d)) & 0xFF]++] = src[i];
            std::swap(src, dst);
        }
        for (size_t i = 0; i < n; ++i) std::memcpy(rec + i * w_, base + size_t(src[i].at) * w_, w_);
        std::memcpy(base, rec, n * w_);
        if (depth + 8 >= w_) return;
        // Records equal in those eight bytes, by the rest.
        std::vector<std::pair<size_t, size_t>> ties;
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && src[j].prefix == src[i].prefix) ++j;
            if (j - i > 1) ties.emplace_back(i, j - i);
            i = j;
        }
        for (const auto& [start, count] : ties) sort(base + start * w_, count, depth + 8);
    }

    size_t w_;
    std::vector<uint8_t> tmp_;
    size_t local_;
    // Per two-byte bucket (a run has fewer than 2^32 records).
    std::unique_ptr<uint32_t[]> digits_;
    uint32_t* next_ = nullptr;
    uint32_t* end_ = nullptr;
    ScratchMemory scratch_;
};

// Sorts n records of width w, first finding the bytes every key shares (so that the sort starts
// behind them).
void sortRecords(uint8_t* base, size_t n, size_t w) {
    if (n < 2) return;
    size_t common = w;
    for (size_t i = 1; i < n && common > 0; ++i) {
        const uint8_t* r = base + i * w;
        size_t d = 0;
        while (d < common && r[d] == base[d]) ++d;
        common = d;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    RecordSort(w).sort(base, n, common, std::min(cores, 8u) - 1);
}


// A temporary file in a folder: unnamed where the file system allows (O_TMPFILE), else named,
// created exclusively and removed at once. Either way nothing is left behind.
struct TempFile {
    int fd = -1;
    std::filesystem::path folder;
    uint64_t end = 0;

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
    }
    // False when no file can be made there.
    bool make(const std::filesystem::path& in) {
        folder = in;
        const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
#ifdef O_TMPFILE
        fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
        if (fd < 0) {
            static std::atomic<unsigned> serial{0};
            for (int i = 0; i < 100 && fd < 0; ++i) {
                const std::filesystem::path p =
                    dir / (".keysort" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".tmp");
                fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
                if (fd >= 0) ::unlink(p.c_str());
                else if (errno != EEXIST) break;
            }
        }
        return fd >= 0;
    }
    void write(const uint8_t* p, size_t n) {
        uint64_t at = end;
        while (n > 0) {
            const ssize_t r = ::pwrite(fd, p, std::min<size_t>(n, size_t(1) << 30), off_t(at));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) throw XbaseError(folder.string() + ": cannot write the keys' temporary file: " + std::strerror(errno));
            p += r;
            n -= size_t(r);
            at += uint64_t(r);
        }
        end = at;
    }
    void read(uint64_t at, uint8_t* p, size_t n) const {
        while (n > 0) {
            const ssize_t r = ::pread(fd, p, n, off_t(at));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) throw XbaseError(folder.string() + ": cannot read the keys' temporary file back");
            p += r;
            n -= size_t(r);
            at += uint64_t(r);
        }
    }
};

}  // namespace

ScratchMemory::~ScratchMemory() {
    if (p_) ::munmap(p_, bytes_);
}

uint8_t* ScratchMemory::take(size_t bytes) {
    if (bytes > bytes_) {
        if (p_) ::munmap(p_, bytes_);
        p_ = nullptr;
        bytes_ = 0;
        const size_t b = pageRound(bytes);
        p_ = mapAnonymous(b);
        bytes_ = b;
    }
    return p_;
}

// The runs of a batch, one after the other in a temporary file.
struct KeyBatch::Spill : TempFile {
    struct Run {
        uint64_t offset;
        uint64_t records;
    };
    std::vector<Run> runs;
};

KeyBatch::KeyBatch(uint16_t width, char pad, bool descending) : width_(width), pad_(pad), descending_(descending) {}

KeyBatch::KeyBatch(KeyBatch&& o) noexcept
    : width_(o.width_), pad_(o.pad_), descending_(o.descending_), count_(o.count_), sorted_(o.sorted_), buf_(o.buf_),
      used_(o.used_),
      cap_(o.cap_), limit_(o.limit_), folder_(std::move(o.folder_)), spill_(std::move(o.spill_)) {
    o.buf_ = nullptr;
    o.used_ = o.cap_ = 0;
    o.count_ = 0;
}

KeyBatch& KeyBatch::operator=(KeyBatch&& o) noexcept {
    if (this != &o) {
        release();
        width_ = o.width_;
        pad_ = o.pad_;
        descending_ = o.descending_;
        count_ = o.count_;
        sorted_ = o.sorted_;
        buf_ = o.buf_;
        used_ = o.used_;
        cap_ = o.cap_;
        limit_ = o.limit_;
        folder_ = std::move(o.folder_);
        spill_ = std::move(o.spill_);
        o.buf_ = nullptr;
        o.used_ = o.cap_ = 0;
        o.count_ = 0;
    }
    return *this;
}

KeyBatch::~KeyBatch() { release(); }

void KeyBatch::release() {
    if (buf_) ::munmap(buf_, cap_);
    buf_ = nullptr;
    used_ = cap_ = 0;
    spill_.reset();
}

KeyBatch KeyBatch::of(uint16_t width, char pad, const std::vector<KeyEntry>& entries, bool descending) {
    KeyBatch b(width, pad, descending);
    b.reserve(entries.size());
    for (const KeyEntry& e : entries) b.push(e.key, e.recno);
    return b;
}

void KeyBatch::limitMemory(size_t bytes, const std::filesystem::path& folder) {
    // At least a few records per run, so that runs stay few.
    limit_ = std::max(bytes, recordWidth() * 1024);
    folder_ = folder;
}

bool KeyBatch::spilled() const { return spill_ && !spill_->runs.empty(); }

void KeyBatch::setDescending(bool descending) {
    if (descending == descending_) return;
    if (spilled()) throw std::logic_error("KeyBatch: the order of a batch with runs on file cannot change");
    const size_t w = recordWidth();
    for (size_t at = 0; at < used_; at += w)
        for (size_t i = 0; i < width_; ++i) buf_[at + i] = uint8_t(~buf_[at + i]);
    descending_ = descending;
    sorted_ = false;
}

void KeyBatch::grow(size_t minBytes) {
    size_t want = std::max<size_t>(minBytes, cap_ ? cap_ * 2 : 64 * 1024);
    if (limit_ > 0) want = std::max(minBytes, std::min(want, limit_));
    want = pageRound(want);
    if (!buf_) {
        buf_ = mapAnonymous(want);
    } else {
        // Grows without a copy (and without holding old and new at once).
        void* p = ::mremap(buf_, cap_, want, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        buf_ = static_cast<uint8_t*>(p);
        preferHugePages(buf_, want);
    }
    cap_ = want;
}

void KeyBatch::reserve(size_t n) {
    size_t bytes = n * recordWidth();
    if (limit_ > 0) bytes = std::min(bytes, limit_);
    if (bytes > cap_) grow(bytes);
}

void KeyBatch::push(std::string_view key, uint32_t recno) {
    const size_t w = recordWidth();
    if (used_ + w > cap_) {
        if (limit_ > 0 && used_ + w > limit_ && used_ > 0) spillRun();
        if (used_ + w > cap_) grow(used_ + w);
    }
    uint8_t* r = buf_ + used_;
    const size_t n = std::min<size_t>(key.size(), width_);
    std::memcpy(r, key.data(), n);
    if (n < width_) std::memset(r + n, static_cast<unsigned char>(pad_), width_ - n);
    if (descending_)
        for (size_t i = 0; i < width_; ++i) r[i] = uint8_t(~r[i]);
    r[width_] = uint8_t(recno >> 24);
    r[width_ + 1] = uint8_t(recno >> 16);
    r[width_ + 2] = uint8_t(recno >> 8);
    r[width_ + 3] = uint8_t(recno);
    used_ += w;
    ++count_;
    sorted_ = false;
}

void KeyBatch::sortNow() {
    if (sorted_) return;
    const size_t w = recordWidth();
    sortRecords(buf_, used_ / w, w);
    sorted_ = true;
}

void KeyBatch::spillRun() {
    if (!spill_) {
        auto s = std::make_unique<Spill>();
        if (!s->make(folder_)) {  // no temporary file here: go on in memory
            limit_ = 0;
            return;
        }
        spill_ = std::move(s);
    }
    const size_t w = recordWidth();
    if (!sorted_) sortRecords(buf_, used_ / w, w);
    sorted_ = false;
    spill_->runs.push_back({spill_->end, used_ / w});
    spill_->write(buf_, used_);
    used_ = 0;
}

// ---- the sorted stream

// Merges the runs on file with the one in memory: a buffer per run and a heap of their heads.
struct KeyBatch::Sorted::Merge {
    struct Source {
        const uint8_t* at = nullptr;    // the head record
        const uint8_t* end = nullptr;   // past the records at hand
        uint64_t fileAt = 0;            // the run's next bytes on file ...
        uint64_t fileLeft = 0;          // ... and how many are left there
        std::vector<uint8_t> buffer;
    };
    const Spill* spill = nullptr;
    size_t w = 0;
    std::vector<Source> sources;
    std::vector<uint32_t> heap;         // sources with records, the least head first

    bool less(uint32_t a, uint32_t b) const { return std::memcmp(sources[a].at, sources[b].at, w) < 0; }
    bool refill(Source& s) {
        if (s.fileLeft == 0) return false;
        const size_t n = size_t(std::min<uint64_t>(s.fileLeft, s.buffer.size()));
        spill->read(s.fileAt, s.buffer.data(), n);
        s.fileAt += n;
        s.fileLeft -= n;
        s.at = s.buffer.data();
        s.end = s.at + n;
        return true;
    }
    void siftDown(size_t i) {
        const size_t n = heap.size();
        for (;;) {
            size_t l = 2 * i + 1, m = i;
            if (l < n && less(heap[l], heap[m])) m = l;
            if (l + 1 < n && less(heap[l + 1], heap[m])) m = l + 1;
            if (m == i) return;
            std::swap(heap[i], heap[m]);
            i = m;
        }
    }
    void start(const std::vector<Spill::Run>& runs, const uint8_t* mem, size_t memBytes, size_t bufferBytes) {
        sources.clear();
        sources.resize(runs.size() + 1);
        for (size_t i = 0; i < runs.size(); ++i) {
            Source& s = sources[i];
            s.fileAt = runs[i].offset;
            s.fileLeft = runs[i].records * w;
            if (s.buffer.empty()) s.buffer.resize(std::max(w, bufferBytes / w * w));
            refill(s);
        }
        Source& m = sources.back();
        m.at = mem;
        m.end = mem + memBytes;
        heap.clear();
        for (uint32_t i = 0; i < sources.size(); ++i)
            if (sources[i].at != sources[i].end) heap.push_back(i);
        for (size_t i = heap.size() / 2; i-- > 0;) siftDown(i);
    }
    // The least record (valid until the next call), or nullptr at the end.
    const uint8_t* pop(std::vector<uint8_t>& copy) {
        if (heap.empty()) return nullptr;
        Source& s = sources[heap[0]];
        std::memcpy(copy.data(), s.at, w);  // the buffer may be refilled below
        s.at += w;
        if (s.at == s.end && !refill(s)) {
            heap[0] = heap.back();
            heap.pop_back();
        }
        if (!heap.empty()) siftDown(0);
        return copy.data();
    }
    std::vector<uint8_t> head;
};

KeyBatch::Sorted KeyBatch::sorted(bool unique, bool dropRepeats) && {
    return Sorted(std::move(*this), unique, dropRepeats);
}

KeyBatch::Sorted::Sorted(KeyBatch&& b, bool unique, bool dropRepeats)
    : batch_(std::move(b)), unique_(unique), dropRepeats_(dropRepeats), width_(batch_.width_),
      w_(batch_.recordWidth()), prev_(w_), plain_(width_) {
    const size_t n = batch_.used_ / w_;
    batch_.sortNow();
    if (!batch_.spilled()) {
        if (unique_ || dropRepeats_) {
            // Drop the repeats in place, so that the count is at hand.
            const size_t cmp = unique_ ? width_ : w_;
            size_t out = 0;
            for (size_t i = 0; i < n; ++i) {
                uint8_t* r = batch_.buf_ + i * w_;
                if (out > 0 && std::memcmp(batch_.buf_ + (out - 1) * w_, r, cmp) == 0) continue;
                if (out != i) std::memcpy(batch_.buf_ + out * w_, r, w_);
                ++out;
            }
            batch_.used_ = out * w_;
        }
        count_ = batch_.used_ / w_;
        counted_ = true;
        return;
    }
    merge_ = std::make_unique<Merge>();
    merge_->w = w_;
    merge_->spill = batch_.spill_.get();
    merge_->head.resize(w_);
    if (!unique_ && !dropRepeats_) {
        count_ = batch_.count_;
        counted_ = true;
    }
    restart();
}

KeyBatch::Sorted::Sorted(Sorted&&) noexcept = default;
KeyBatch::Sorted& KeyBatch::Sorted::operator=(Sorted&&) noexcept = default;
KeyBatch::Sorted::~Sorted() = default;

void KeyBatch::Sorted::restart() {
    at_ = 0;
    havePrev_ = false;
    if (merge_) {
        // A buffer of up to 256 kB per run, less when there are many.
        const size_t runs = batch_.spill_->runs.size();
        const size_t perRun = std::clamp<size_t>((size_t(8) << 20) / (runs + 1), 16 * 1024, 256 * 1024);
        merge_->start(batch_.spill_->runs, batch_.buf_, batch_.used_, perRun);
    }
}

const uint8_t* KeyBatch::Sorted::pull() {
    if (!merge_) {
        if (at_ >= batch_.used_) return nullptr;
        const uint8_t* r = batch_.buf_ + at_;
        at_ += w_;
        return r;
    }
    for (;;) {
        const uint8_t* r = merge_->pop(merge_->head);
        if (!r) return nullptr;
        if (havePrev_ && (unique_ || dropRepeats_) && std::memcmp(prev_.data(), r, unique_ ? width_ : w_) == 0) continue;
        std::memcpy(prev_.data(), r, w_);
        havePrev_ = true;
        return r;
    }
}

uint64_t KeyBatch::Sorted::count() {
    if (!counted_) {
        uint64_t n = 0;
        while (pull()) ++n;
        count_ = n;
        counted_ = true;
        restart();
    }
    return count_;
}

bool KeyBatch::Sorted::next() {
    const uint8_t* r = pull();
    if (!r) {
        key_ = nullptr;
        recno_ = 0;
        return false;
    }
    if (batch_.descending_) {
        for (size_t i = 0; i < width_; ++i) plain_[i] = uint8_t(~r[i]);
        key_ = plain_.data();
    } else {
        key_ = r;
    }
    const uint8_t* n = r + width_;
    recno_ = uint32_t(n[0]) << 24 | uint32_t(n[1]) << 16 | uint32_t(n[2]) << 8 | n[3];
    return true;
}

// ---- the spool

struct RecordSpool::File : TempFile {};

RecordSpool::RecordSpool(size_t width, size_t limit, const std::filesystem::path& folder)
    : width_(width), limit_(std::max(limit, width * 64)), folder_(folder) {}
RecordSpool::RecordSpool(RecordSpool&&) noexcept = default;
RecordSpool& RecordSpool::operator=(RecordSpool&&) noexcept = default;
RecordSpool::~RecordSpool() = default;

void RecordSpool::push(const uint8_t* record) {
    if (reading_) throw std::logic_error("RecordSpool: push after rewind");
    const size_t chunk = std::min<size_t>(limit_, 256 * 1024);
    if (buf_.size() + width_ > (file_ ? chunk : limit_)) {
        if (!file_) {
            auto f = std::make_unique<File>();
            if (f->make(folder_)) file_ = std::move(f);
            else limit_ = SIZE_MAX;  // no temporary file here: go on in memory
        }
        if (file_) {
            file_->write(buf_.data(), buf_.size());
            buf_.clear();
        }
    }
    buf_.insert(buf_.end(), record, record + width_);
    ++count_;
}

void RecordSpool::rewind() {
    if (file_ && !reading_ && !buf_.empty()) {
        file_->write(buf_.data(), buf_.size());
        buf_.clear();
    }
    reading_ = true;
    readAt_ = 0;
    bufAt_ = 0;
    if (file_) {
        fileLeft_ = file_->end;
        bufEnd_ = 0;
        buf_.resize(std::max(width_, std::min<size_t>(limit_, 256 * 1024) / width_ * width_));
    } else {
        fileLeft_ = 0;
        bufEnd_ = buf_.size();
    }
}

const uint8_t* RecordSpool::next() {
    if (!reading_) rewind();
    if (bufAt_ == bufEnd_) {
        if (fileLeft_ == 0) return nullptr;
        const size_t n = size_t(std::min<uint64_t>(fileLeft_, buf_.size()));
        file_->read(readAt_, buf_.data(), n);
        readAt_ += n;
        fileLeft_ -= n;
        bufAt_ = 0;
        bufEnd_ = n;
    }
    const uint8_t* r = buf_.data() + bufAt_;
    bufAt_ += width_;
    return r;
}

}  // namespace xq::xbase
