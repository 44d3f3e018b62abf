#pragma once
// The locks by which our programs and the classic xBase engine's programs share tables, memos and
// indexes: lock scheme 2 of the classic engine, the only scheme our programs use. All byte-range
// locks are open-file-description locks of the file's descriptor (platform/filelock), never
// process-wide POSIX locks, which vanish when any descriptor of the file is closed.
//
// Table file (DBF):
//   record n       1 byte at 1,000,000,000 + n, exclusive; a record lock releases the process's
//                  other record locks on that table
//   file lock      1,000,000,000 bytes from 1,000,000,001, exclusive (covers every record byte)
//   append lock    1 byte at 1,000,000,000, exclusive, held while the count and the new record are
//                  written
//   open mode      1 byte at 2,000,000,001, just past the file-lock region: every shared open of
//                  ours holds it shared, an exclusive open holds it exclusive. The classic engine
//                  never locks this byte; it is kept for our programs of before the flock below.
//   A write without the record lock (or the file lock, or an exclusive open) is refused.
//
// Index files (NTX and CDX alike), the index region:
//   writer         0x10001 bytes from 0xFFFEFFFF (0xFFFEFFFF through 0xFFFFFFFF), exclusive, held
//                  while it changes pages; the change counter in the header moves on with every
//                  change written
//   classic reader a shared lock on one byte chosen at random in 0xFFFF0000-0xFFFFFFFF, and now
//                  and then an exclusive one on 0xFFFEFFFF
//   our reader     the whole region shared: it excludes every writer and lets every reader in
//   After taking the lock a process reads the index header again and drops its cached pages when
//   the change counter moved. An exclusive open takes no region locks.
//
// Opening (every table, memo and index file): flock() on the whole file, LOCK_SH|LOCK_NB for a
// shared open and LOCK_EX|LOCK_NB for an exclusive one, as the classic engine takes it on Linux; a
// refused flock means the file is "in use" and the open fails. flock() and byte-range locks do not
// see each other, so both are taken.
//
// Because the file lock covers the record bytes, a process that holds the file lock must not lock
// or unlock single record bytes on the same descriptor: that would punch holes into its own file
// lock. The TableLocks bookkeeping below keeps that rule.
#include <cstdint>
#include <vector>

#include "platform/xbase/osfile.h"

namespace xq::xbase {

namespace lockscheme {
constexpr uint64_t kBase = 1'000'000'000;
constexpr uint64_t kAppend = kBase;
constexpr uint64_t kFileStart = kBase + 1;
constexpr uint64_t kFileLength = kBase;
constexpr uint64_t kOpenMode = kFileStart + kFileLength;  // 2,000,000,001
constexpr uint64_t record(uint32_t recno) { return kBase + recno; }
// Index files (NTX and CDX alike): our readers hold this region shared, a writer exclusive; it
// ends with the last byte of the classic readers' range (0xFFFFFFFF).
constexpr uint64_t kIndexRegion = 0xFFFEFFFF;
constexpr uint64_t kIndexRegionLength = 0x10001;
// The bytes of which a classic reader locks one, shared.
constexpr uint64_t kClassicReaderFirst = 0xFFFF0000;
constexpr uint64_t kClassicReaderLast = 0xFFFFFFFF;
}  // namespace lockscheme

// The lock one open index file holds over the index region against other processes: none, shared
// (readers) or exclusive (a writer), as an OFD lock of the file's descriptor. The formats keep
// their own nesting of lock calls and move this state as the nest changes. Without OS locks (the
// table is open exclusive) only the state is kept.
class IndexRegionLock {
public:
    enum class State { None, Shared, Exclusive };
    IndexRegionLock(OsFile& file, bool withoutOsLocks) : file_(file), noOs_(withoutOsLocks) {}
    // Moves to `want`, waiting for other processes as needed. Down converts in place (no other
    // writer can slip in). Shared to exclusive converts in place when no one else reads; else it
    // lets go and queues as a writer: two readers waiting for each other to upgrade would never
    // wake (OFD locks detect no deadlocks).
    void set(State want);
    State state() const { return state_; }

private:
    OsFile& file_;
    bool noOs_;
    State state_ = State::None;
};

class TableLocks {
public:
    explicit TableLocks(OsFile* file = nullptr) : file_(file) {}
    void attach(OsFile* file) { file_ = file; }

    // An exclusive table needs no operating-system locks: every call succeeds on bookkeeping only.
    void setExclusive(bool ex) { exclusive_ = ex; }

    // Locks record n and releases this table's other record locks. false: another holder.
    bool lockRecord(uint32_t recno, bool wait = false);
    bool isRecordLocked(uint32_t recno) const;
    void unlockRecord(uint32_t recno);
    // Locks the whole table (releases the record locks first). false: another holder.
    bool lockFile(bool wait = false);
    bool fileLocked() const { return fileLocked_; }
    // Releases every record lock and the file lock.
    void unlockAll();
    const std::vector<uint32_t>& lockedRecords() const { return records_; }

    // A lock of record n taken without waiting and outside the bookkeeping, for a moment of the
    // engine's own work: unlike lockRecord() it leaves this table's other record locks alone.
    // Only for a record this table holds neither by record nor by file lock. false: another holder.
    bool tryHoldMoment(uint32_t recno, LockKind kind = LockKind::Exclusive);
    void releaseMoment(uint32_t recno);

    // The append lock, held only for the moment of an append.
    void lockAppend();
    void unlockAppend();

    // Whether a write to record n is allowed: exclusive table, file lock, or record lock.
    bool mayWrite(uint32_t recno) const { return exclusive_ || fileLocked_ || isRecordLocked(recno); }

private:
    void releaseRecords();

    OsFile* file_ = nullptr;
    bool exclusive_ = false;
    bool fileLocked_ = false;
    std::vector<uint32_t> records_;
};

}  // namespace xq::xbase
