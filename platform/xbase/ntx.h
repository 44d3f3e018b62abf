#pragma once
// NTX index files: one order per file, as the classic xBase engines write them.
//
// Locking (scheme 2): an open order locks the byte range [0xFFFEFFFF, 0xFFFEFFFF + 0x10001) of its
// file: shared by lockRead(), exclusive by lockWrite(), both as open-file-description locks. The
// first lock of a nest re-reads the header and drops the cached pages when another process moved
// the change counter (or the root / free list); releasing the last write lock writes the changed
// pages, the header's counter moved on before the first of them (so that others drop their pages
// even if this process dies half-way), root and free list after the last when they changed.
// Opening reads the header under the read lock too. An order opened with exclusive=true takes no OS locks (and moves
// the counter once, with the header written after the pages). Calls made without a lock take one
// for their own duration.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/xbase/index.h"

namespace xq::xbase::ntx {

// Opens an existing file; a damaged header throws XbaseError naming the file.
std::unique_ptr<IndexOrder> open(const std::filesystem::path& path, const IndexOpenOptions& opt);

// Fills keyType, keyLength and decimals of `info` from a key value evaluated on a sample record.
void shapeKey(IndexInfo& info, const Value& sample);

// Writes a complete index file from entries in any order (sorted here; a unique order keeps the
// lowest record number of a key), through a temporary file renamed into place, and opens it.
// The file is replaced, not rewritten: the old file's counter moves, and the processes of ours
// that hold it move over to the new file at their next lock; the classic engine's do not, so a
// table's shared build of an existing file first makes sure only followers hold it (see lock.h).
std::unique_ptr<IndexOrder> create(const std::filesystem::path& path, const IndexInfo& info, KeyBatch keys,
                                   const IndexOpenOptions& opt);
std::unique_ptr<IndexOrder> create(const std::filesystem::path& path, const IndexInfo& info,
                                   const std::vector<KeyEntry>& entries, const IndexOpenOptions& opt);

// The key bytes of a value for a key of this length and decimals: character values as they are,
// padded with blanks (pad=false: only cut to the length, for seeking a prefix), numbers as the
// classic engine stores them (Str() of the length/decimals with zeros for leading blanks; a
// negative number has its digits mirrored below '0' so that byte order is numeric order), dates
// as DTOS() (eight blanks when empty), logicals as "T" / "F".
std::string encodeValue(const Value& v, uint16_t keyLength, uint16_t decimals, bool pad = true);

// What a full walk of a file found. `faults` is empty for a sound file.
struct CheckResult {
    uint64_t keys = 0;        // entries in the tree
    uint32_t pages = 0;       // node pages in the tree
    uint32_t freePages = 0;   // pages on the free list
    uint32_t depth = 0;       // levels of the tree (1: the root is a leaf)
    std::vector<std::string> faults;
    bool ok() const { return faults.empty(); }
};

// Walks every page under a read lock: header fields, page item counts (at least half a page but
// in the root), offset tables, key order, leaves all at one depth, every page of the file either
// in the tree or on the free list exactly once.
CheckResult check(const std::filesystem::path& path);
// The same for an order opened by open() or create() (XbaseError for any other order).
CheckResult check(IndexOrder& order);

}  // namespace xq::xbase::ntx
