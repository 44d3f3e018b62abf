#pragma once
// DBF table files: the header, the field descriptors and fixed-length records.
//
// File format (all integers little-endian):
//   0      version: 0x03 dBASE III, 0x83 dBASE III with DBT memo, 0x30/0x31 Visual FoxPro,
//          0xF5 FoxPro with FPT memo (0x8B/0xCB dBASE IV with memo are read as DBT tables)
//   1..3   date of the last update: year - 1900, month, day
//   4..7   number of records
//   8..9   header length: 32 + 32 per field + terminator 0x0D (+ padding; FoxPro adds 263 bytes)
//   10..11 record length: 1 (the deleted flag) + the sum of the field lengths
//   32..   field descriptors of 32 bytes: name (11, NUL padded), type, 4 reserved, length, decimals
//   header length: the records, each starting with ' ' (live) or '*' (deleted)
//   after the last record: the end-of-file byte 0x1A
//
// An append writes the record first and the count after it, so a process killed in between leaves a
// count that is at most one too small; a file whose count promises more records than it holds is
// read with the count that fits (see DbfFile::countRepaired()) and never written (headerLie()).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/field.h"
#include "platform/xbase/osfile.h"

namespace xq::xbase {

enum class MemoKind { None, Dbt, Fpt };

// "KDNR,C,6,0;SALDO,N,12,2" -> field list (offsets filled). Throws XbaseError on a bad item.
std::vector<FieldDef> parseFieldList(std::string_view text);
// The same text form of a field list.
std::string formatFieldList(const std::vector<FieldDef>& fields);

class DbfFile {
public:
    DbfFile() = default;
    DbfFile(DbfFile&&) noexcept = default;
    DbfFile& operator=(DbfFile&&) noexcept = default;

    // Opens and validates an existing table file. Throws XbaseError naming the file when the file
    // is truncated, its header sizes do not add up or a field type is unknown.
    static DbfFile open(const std::filesystem::path& path, bool writable);
    // The same on a file already open (its locks stay with it).
    static DbfFile fromFile(OsFile file);

    // Creates a new empty table file (replacing an existing one). With memo fields the version
    // byte says which memo flavour goes with it: 0x83 for DBT, 0xF5 for FPT.
    static void create(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                       MemoKind memo = MemoKind::Dbt);

    OsFile& file() { return file_; }
    const OsFile& file() const { return file_; }
    const std::filesystem::path& path() const { return file_.path(); }
    uint8_t version() const { return version_; }
    MemoKind memoKind() const { return memoKind_; }
    bool hasMemoFields() const { return hasMemoFields_; }
    const std::vector<FieldDef>& fields() const { return fields_; }
    uint16_t headerLength() const { return headerLength_; }
    uint16_t recordLength() const { return recordLength_; }
    struct Ymd { int year = 0, month = 0, day = 0; };
    Ymd lastUpdate() const { return lastUpdate_; }

    // The record count as last read from the header (clamped to what the file holds).
    uint32_t recordCount() const { return count_; }
    // Re-reads the count from the header (another process may have appended).
    uint32_t refreshCount();
    // True when the header promised more records than the file holds (a damaged or cut file).
    bool countRepaired() const { return repaired_; }
    uint32_t headerCount() const { return headerCount_; }
    // What the header says that the file contradicts, as a message ("header length 65520 but 49
    // fields need at most 1602", "header says 344 records, the file holds 297"); empty when the
    // header holds up. Such a table is read with the count that fits but never written: records
    // written at the header's word would land where no reader finds them again.
    std::string headerLie() const;
    // The longest header the writers of a version leave for that many fields.
    static uint32_t maxHeaderLength(uint8_t version, size_t fields);

    // Reads record `recno` (1-based) straight from the file.
    void readRecord(uint32_t recno, char* buf) const;
    // Reads for sequential scans: through the file's mapping where it shows the record, else
    // through a read-ahead window that grows while the scan goes on. The window is dropped by
    // dropWindow() and whenever this object writes; the pointer holds until the next call.
    const char* windowRecord(uint32_t recno);
    void dropWindow() { winCount_ = 0; }

    void writeRecord(uint32_t recno, const char* buf);
    // Writes the record count and today's date into the header.
    void writeCount(uint32_t count);
    // Writes the end-of-file byte after record `count` and cuts anything behind it.
    void writeEof(uint32_t count);
    // Writes record n as the new last record with the end-of-file byte behind it, in one write
    // (and cuts off anything a failed append left further on). The count is not touched.
    void appendRecord(uint32_t recno, const char* buf);
    // The append of a table nobody else has open: the record is collected in memory with the
    // records appended before it and written with them, in one write per block of records (the
    // end-of-file byte behind the last, the file's end looked at once), the count kept in memory
    // until writePendingCount(). Records still in memory are read and changed there; every write of
    // the count and every read through the window writes them out first, so the count never
    // promises records the file does not hold. A crash before the count is written leaves the old
    // count, which the file still fits, whatever part of the new records reached it.
    void appendRecordAlone(uint32_t recno, const char* buf);
    // Makes record n the last one in memory (its bytes follow with appendRecordAlone()).
    void reserveRecord(uint32_t recno) { count_ = recno; countPending_ = true; }
    // Writes the records appendRecordAlone() holds in memory (not the count).
    void writeHeldRecords();
    // Writes a count that appends left in memory, with today's date (the records first).
    void writePendingCount() {
        if (countPending_) writeCount(count_);
    }
    // Writes today's date into the header (after changes).
    void touchDate();
    // Byte 28, bit 0: the table has a compound index of its own name, which engines of the CDX
    // family open together with the table.
    bool hasStructuralIndex() const { return (flags_ & 0x01) != 0; }
    void setStructuralIndex();

    // Sets the count without touching the file (after pack and zap rewrite it).
    void setCount(uint32_t n) {
        count_ = headerCount_ = n;
        repaired_ = false;
        countPending_ = false;
        knownEnd_ = 0;
        heldCount_ = 0;
        tailChecked_ = false;
    }

    // Writes the records held in memory (a failure is not reported: callers that care write them
    // with writePendingCount() first) and closes the file.
    void close();

private:
    uint64_t recordOffset(uint32_t recno) const {
        return headerLength_ + uint64_t(recno - 1) * recordLength_;
    }
    uint32_t countThatFits(uint64_t size) const;
    [[noreturn]] void descriptorsPastHeader(uint64_t size);

    OsFile file_;
    uint8_t version_ = 0x03;
    MemoKind memoKind_ = MemoKind::None;
    bool hasMemoFields_ = false;
    std::vector<FieldDef> fields_;
    uint16_t headerLength_ = 0;
    uint16_t recordLength_ = 0;
    Ymd lastUpdate_;
    uint32_t count_ = 0;
    uint32_t headerCount_ = 0;
    bool repaired_ = false;
    uint8_t flags_ = 0;

    // Read-ahead window: records [winFirst_, winFirst_ + winCount_).
    std::vector<char> window_;
    uint32_t winFirst_ = 0;
    uint32_t winCount_ = 0;
    size_t winBytes_ = 0;           // the size of the last window read
    uint32_t viewNext_ = 0;         // the record after the last one shown through the mapping
    uint32_t viewRun_ = 0;          // how many records in a row were shown that way
    std::vector<char> appendBuf_;   // record and end-of-file byte of appendRecord()
    bool tailChecked_ = false;      // appendRecord() looked at the file's size since the open
    bool countPending_ = false;     // count_ is ahead of the header (appendRecordAlone())
    uint64_t knownEnd_ = 0;         // the file's size after the last write of held records; 0: unknown
    // Records of appendRecordAlone() not yet written: heldCount_ records from heldFirst_ in held_
    // (room for one more byte, the end-of-file byte, behind the last).
    std::vector<char> held_;
    uint32_t heldFirst_ = 0;
    uint32_t heldCount_ = 0;
    bool isHeld(uint32_t recno) const { return heldCount_ != 0 && recno >= heldFirst_ && recno - heldFirst_ < heldCount_; }
};

}  // namespace xq::xbase
