#pragma once
// The keys of an index being built, and their sort.
//
// Each key is kept as a fixed-width record: the key bytes (cut or padded to the key width) and the
// record number big-endian behind them, so that one byte comparison of whole records gives the
// order of the index: keys as unsigned bytes, equal keys by rising record number. A descending
// order keeps its key bytes inverted (the record numbers of equal keys still rise). The records lie
// side by side in one anonymous mapping, sorted in place by their bytes (most significant byte
// first, skipping bytes all keys share): no pointer per key, no comparison function.
//
// With a memory limit the batch never holds more than about that many bytes of records: when they
// fill it they are sorted and written as one run to a temporary file in a given folder (unnamed; it
// lives in the page cache, not in the process's private memory, and vanishes with the batch or a
// crash), and the sorted stream merges the runs. A build thus needs the same memory for any table.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace xq::xbase {

struct KeyEntry;

// Memory for a large buffer that is filled before it is read (the records of a scan, the scratch
// of a sort): mapped once at the size asked for, on huge pages where the system gives them, so
// that filling it costs a page fault per 2 MB rather than per 4 kB. A larger size maps it anew.
class ScratchMemory {
public:
    ScratchMemory() = default;
    ScratchMemory(const ScratchMemory&) = delete;
    ScratchMemory& operator=(const ScratchMemory&) = delete;
    ~ScratchMemory();
    // At least `bytes` (its contents are undefined after a larger size is asked for).
    uint8_t* take(size_t bytes);

private:
    uint8_t* p_ = nullptr;
    size_t bytes_ = 0;
};

class KeyBatch {
public:
    KeyBatch(uint16_t width, char pad, bool descending = false);
    KeyBatch(KeyBatch&& o) noexcept;
    KeyBatch& operator=(KeyBatch&& o) noexcept;
    KeyBatch(const KeyBatch&) = delete;
    KeyBatch& operator=(const KeyBatch&) = delete;
    ~KeyBatch();

    static KeyBatch of(uint16_t width, char pad, const std::vector<KeyEntry>& entries, bool descending = false);

    // Keeps at most about `bytes` of records in memory; beyond that, sorted runs go to a temporary
    // file in `folder` (when none can be made there, the batch goes on in memory).
    void limitMemory(size_t bytes, const std::filesystem::path& folder);
    // How many keys are coming (a hint: memory for them is taken at once, up to the limit).
    void reserve(size_t n);
    void push(std::string_view key, uint32_t recno);

    uint64_t size() const { return count_; }
    uint16_t width() const { return width_; }
    char pad() const { return pad_; }
    bool descending() const { return descending_; }
    // Turns the order around; only before the batch wrote a run (std::logic_error after).
    void setDescending(bool descending);
    bool spilled() const;

    // Sorts the keys in memory now (so that several batches can be sorted side by side before they
    // are written one after the other); sorted() then finds them sorted. A push undoes it.
    void sortNow();

    // The keys in the order of the index, consuming the batch. `unique` keeps the first (lowest
    // record) of each key; `dropRepeats` drops a key repeated with its own record number.
    class Sorted;
    Sorted sorted(bool unique, bool dropRepeats = false) &&;

private:
    friend class Sorted;
    struct Spill;
    size_t recordWidth() const { return size_t(width_) + 4; }
    void grow(size_t minBytes);
    void spillRun();
    void release();

    uint16_t width_;
    char pad_;
    bool descending_;
    uint64_t count_ = 0;          // keys pushed
    bool sorted_ = false;         // the records in memory are sorted
    uint8_t* buf_ = nullptr;      // records in memory (an anonymous mapping)
    size_t used_ = 0;             // bytes of records in buf_
    size_t cap_ = 0;              // bytes mapped
    size_t limit_ = 0;            // 0: no limit
    std::filesystem::path folder_;
    std::unique_ptr<Spill> spill_;
};

// A cursor over the sorted keys: next() steps to the first entry and on; false past the last.
class KeyBatch::Sorted {
public:
    Sorted(Sorted&&) noexcept;
    Sorted& operator=(Sorted&&) noexcept;
    ~Sorted();

    // How many entries next() gives in all. Before the first next(): when repeats are dropped from
    // runs on file, this merges them once without giving anything.
    uint64_t count();
    bool next();
    const uint8_t* keyData() const { return key_; }
    std::string_view key() const { return {reinterpret_cast<const char*>(key_), width_}; }
    uint32_t recno() const { return recno_; }
    uint16_t width() const { return width_; }

private:
    friend class KeyBatch;
    struct Merge;
    Sorted(KeyBatch&& b, bool unique, bool dropRepeats);
    const uint8_t* pull();
    void restart();

    KeyBatch batch_;
    bool unique_, dropRepeats_;
    uint16_t width_;
    size_t w_;                    // record width
    uint64_t count_ = 0;
    bool counted_ = false;
    // In memory only: position in the batch's buffer.
    size_t at_ = 0;
    std::unique_ptr<Merge> merge_;
    std::vector<uint8_t> prev_;   // the last record given (for dropping repeats)
    bool havePrev_ = false;
    std::vector<uint8_t> plain_;  // a descending key turned back
    const uint8_t* key_ = nullptr;
    uint32_t recno_ = 0;
};

// Fixed-width records written once and read back in the same order: in memory up to a limit,
// beyond it in an unnamed temporary file in a given folder (as the runs of a KeyBatch).
class RecordSpool {
public:
    RecordSpool(size_t width, size_t limit, const std::filesystem::path& folder);
    RecordSpool(RecordSpool&&) noexcept;
    RecordSpool& operator=(RecordSpool&&) noexcept;
    ~RecordSpool();

    void push(const uint8_t* record);
    uint64_t size() const { return count_; }
    size_t width() const { return width_; }
    // Reading from the first record on (after the last push); each record is valid until the next.
    void rewind();
    const uint8_t* next();

private:
    struct File;
    size_t width_, limit_;
    std::filesystem::path folder_;
    uint64_t count_ = 0;
    std::vector<uint8_t> buf_;       // records not on file (all of them while under the limit)
    std::unique_ptr<File> file_;
    bool reading_ = false;
    uint64_t readAt_ = 0;            // reading: next file offset, next buffer position
    size_t bufAt_ = 0, bufEnd_ = 0;
    uint64_t fileLeft_ = 0;
};

}  // namespace xq::xbase
