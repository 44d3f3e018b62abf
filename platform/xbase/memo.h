#pragma once
// Memo files: the variable-length texts of M fields, stored in blocks beside the table.
//
// DBT (dBASE III, used with NTX indexes):
//   block 0 is the header: bytes 0..3 the next free block number (little-endian); blocks of 512 bytes.
//   A text starts at the beginning of a block and ends with 0x1A 0x1A; it spans as many blocks as
//   it needs. A text is found by the block number stored in the record's memo field.
// FPT (FoxPro, used with CDX indexes):
//   header (512 bytes): bytes 0..3 next free block (big-endian), bytes 6..7 block size (big-endian).
//   Each text starts a block with an 8-byte block header: type (big-endian, 1 = text) and length
//   (big-endian), followed by the bytes.
//
// New texts are appended at the next free block; a changed text that fits in the blocks of its old
// text is written over it. Block allocation is serialised between processes by a one-byte lock on
// the memo file at offset 1,000,000,000 (the record and file locks guard the record itself).
// Texts are raw bytes in the table's code page; the table converts.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xbase/dbf.h"
#include "platform/xbase/osfile.h"

namespace xq::xbase {

class MemoFile {
public:
    virtual ~MemoFile() = default;

    // Opens an existing memo file; XbaseError naming the file when it is missing or damaged.
    static std::unique_ptr<MemoFile> open(const std::filesystem::path& path, MemoKind kind, bool writable);
    // Creates an empty memo file (replacing an existing one). blockSize applies to FPT only.
    static void create(const std::filesystem::path& path, MemoKind kind, uint32_t blockSize = 64);
    // The memo file name beside a table: table.dbt or table.fpt, found without regard to case.
    static std::filesystem::path pathFor(const std::filesystem::path& table, MemoKind kind);

    virtual MemoKind kind() const = 0;
    virtual uint32_t blockSize() const = 0;
    // The text starting at `block`; block 0 is the empty text. A block outside the file or a
    // damaged block header throws XbaseError naming the file and block.
    virtual std::string read(uint32_t block) = 0;
    // What is wrong with `block` as the start of a text (empty: nothing): it lies outside the
    // file, or its text has no end within the file (DBT: no end mark; FPT: a block header of no
    // known type or a length past the end of the file). For checks: reads as far as the text goes.
    virtual std::string fault(uint32_t block) = 0;
    // Stores `text` and returns its block number (0 for the empty text). oldBlock is the text being
    // replaced (0: none); its blocks are reused when the new text fits in them.
    virtual uint32_t write(uint32_t oldBlock, std::string_view text) = 0;

    const std::filesystem::path& path() const { return file_.path(); }
    OsFile& file() { return file_; }

protected:
    OsFile file_;
};

}  // namespace xq::xbase
