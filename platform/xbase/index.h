#pragma once
// One order of a table: an NTX file or one tag of a CDX file.
//
// The table keeps its orders current: it evaluates key and FOR expressions on the record and hands
// encoded keys to the order. The order knows its file format: how a key value is encoded, how pages
// are laid out, how its file is locked against other processes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/value.h"
#include "platform/xbase/keybatch.h"

namespace xq::xbase {

struct IndexInfo {
    std::string name;          // order name: NTX file stem in upper case, CDX tag name
    std::string keyExpr;       // as stored in the file
    std::string forExpr;       // empty: no condition
    char keyType = 'C';        // C N D L: the type of the key expression's value
    uint16_t keyLength = 0;    // bytes of one encoded key
    uint16_t decimals = 0;     // decimals of a numeric key (NTX stores it)
    bool unique = false;       // only the first record of a key is in the index
    bool descending = false;
};

struct KeyEntry {
    std::string key;           // encoded, keyLength bytes
    uint32_t recno = 0;
};

struct IndexOpenOptions {
    bool readOnly = false;
    bool exclusive = false;    // the table is open exclusively: no other process, OS locks may be skipped
    // Told the index's path when the order moved over to a new file that a rebuild put in place of
    // its file under the name (see lock.h): the table moves its flock() of the file there.
    std::function<void(const std::filesystem::path&)> followed = nullptr;
};

class IndexOrder {
public:
    virtual ~IndexOrder() = default;

    virtual const IndexInfo& info() const = 0;
    virtual const std::filesystem::path& file() const = 0;

    // A key value as this format stores it: keyLength bytes (character keys padded with blanks).
    virtual std::string encodeKey(const Value& v) const = 0;
    // A search value as seek() takes it: character values are not padded, so that a shorter value
    // seeks the first key that begins with it.
    virtual std::string encodeSeekKey(const Value& v) const = 0;

    // The index region lock against other processes: shared for reading, exclusive for changing.
    // Taking it re-reads the header and drops cached pages when another process changed the file.
    // Calls nest (a write lock inside a read lock upgrades). Every other call below requires one.
    virtual void lockRead() = 0;
    virtual void lockWrite() = 0;
    virtual void unlock() = 0;

    // Changes, under lockWrite(). insert returns false when a unique order holds the key already.
    virtual bool insert(std::string_view key, uint32_t recno) = 0;
    virtual bool remove(std::string_view key, uint32_t recno) = 0;
    // Writes cached dirty pages and the header (with its change counter moved on).
    virtual void flush() = 0;

    virtual uint64_t keyCount() = 0;

    // The cursor. seek() positions on the first entry whose key begins with `key` (last=true: the
    // last such entry) and returns true; on a miss it positions on the next entry in index order
    // (soft seek; eof() when there is none) and returns false.
    virtual bool seek(std::string_view key, bool last = false) = 0;
    virtual bool gotoTop() = 0;              // false when the order is empty
    virtual bool gotoBottom() = 0;
    virtual bool next() = 0;                 // false and eof() past the last entry
    virtual bool prev() = 0;                 // false and bof() before the first entry
    // Positions exactly on this entry (to follow the table's current record); false if absent.
    virtual bool gotoEntry(std::string_view key, uint32_t recno) = 0;
    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    virtual uint32_t recno() const = 0;      // 0 at eof
    virtual std::string_view key() const = 0;
};

}  // namespace xq::xbase
