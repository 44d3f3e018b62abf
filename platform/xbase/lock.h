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
//                  change written. Ours keeps it for a moment after the change, as a lease on the
//                  same terms as a reader's (below): a change is never made without it
//   classic reader a shared lock on one byte chosen at random in 0xFFFF0000-0xFFFFFFFF, and now
//                  and then an exclusive one on 0xFFFEFFFF
//   our reader     the whole region shared: it excludes every writer and lets every reader in.
//                  On a local file system the lock outlives the read for a moment (a lease, see
//                  IndexRegionLock): never past 0.9 ms of each millisecond of the system's
//                  monotonic clock, so that a writer waits at most about a millisecond
//   After taking the lock a process reads the index header again and drops its cached pages when
//   the change counter moved (under a lease it reads the header at every read all the same). An
//   exclusive open takes no region locks.
//
// Opening (every table, memo and index file): flock() on the whole file, LOCK_SH|LOCK_NB for a
// shared open and LOCK_EX|LOCK_NB for an exclusive one, as the classic engine takes it on Linux; a
// refused flock means the file is "in use" and the open fails. flock() and byte-range locks do not
// see each other, so both are taken.
//
// Index files put anew under their name. Our rebuild of an index writes a new file and renames it
// over the old one; it then moves the change counter of the old file, so that every process of ours
// that holds the old file open looks at the name at its next lock and moves over to the new file:
// its index region lock and its flock() go with it (the flock on the new file in the same mode, the
// one on the old file let go). The classic engine does not follow a renamed file: it would go on
// changing the old one, whose keys nobody reads any more. So:
//   follower mark  1 byte at 0x100000001 (the byte just past the index region stays free), held
//                  shared by every process of ours that holds an index file's flock, taken before
//                  that flock and let go with it. The classic engine never locks it.
//   A shared build of an index under the name of an existing NTX file puts the new file in place
//   only when every other holder of the old file's flock holds the follower mark as well (counted
//   in /proc/locks); a holder without it (the classic engine, or a holder we cannot tell) makes the
//   build fail with "index file ... is in use", leaving the old file as it was. A CDX file is never
//   replaced by a shared build: its tags are added and rebuilt in place, under the writer's lock.
//
// Because the file lock covers the record bytes, a process that holds the file lock must not lock
// or unlock single record bytes on the same descriptor: that would punch holes into its own file
// lock. The TableLocks bookkeeping below keeps that rule.
#include <chrono>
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
// Held shared by every process of ours that holds an index file's flock(): it follows the file
// when a rebuild puts a new one in its place.
constexpr uint64_t kFollowerMark = 0x100000001;
}  // namespace lockscheme

// The lock one open index file holds over the index region against other processes: none, shared
// (readers) or exclusive (a writer), as an OFD lock of the file's descriptor. The formats keep
// their own nesting of lock calls and move this state as the nest changes. Without OS locks (the
// table is open exclusive) only the state is kept.
//
// Leases. Two lock calls around every read cost more than the read itself (a seek is a few
// microseconds, a system call one or two). So on a local file system a shared lock let go is kept
// for a while as a lease: the next read of this process finds it held and makes no lock call. The
// same holds for a write lock taken afresh (not one taken up from a read): a run of appends changes
// each index file under one lock call per lease instead of two calls per record; a read of this
// process under such a lease turns it into a read lease in place (without waiting), so that other
// readers get in. Another process (ours or the classic engine's) never waits long for a lease,
// and never for good:
//   - a lease ends at 0.9 ms of every millisecond of CLOCK_MONOTONIC, the same clock in every
//     process on the machine; in the last 0.1 ms no lease is taken and our readers lock for each
//     read as they did before leases (a lease that runs out under a read ends when the read does).
//     Since every process's leases end together, several readers never hand the region on to each
//     other with a writer waiting behind them all the time;
//   - leases are taken only in the first 2 ms of every 8 ms of that clock: a writer that does not
//     queue in the lock list but tries and sleeps between tries (the classic engine's way) finds
//     the region free between our calls for 6 ms in every 8, longer than it sleeps;
//   - a lease nobody works under is ended at its end by a thread of the engine (started with the
//     first lease), so a program that goes idle after a read or change holds the region no longer;
//   - before this process waits for any lock of another process (an index write lock, a record,
//     file or append lock), it ends all its idle leases, so that the other process, which may be
//     waiting for one of them, can go on; our own writers in this process end them the same way.
// Under a lease the header is still read at every read and change: a rebuild's mark on the file it replaced
// is written without the lock (ntx markReplaced) and is seen all the same. A lease is never
// taken on a file system not known to be local (its locks cross machines whose clocks differ).
// A forked child forgets the leases it inherited without letting go of them: they are its
// parent's (OFD locks belong to the shared description); a child must not use its parent's tables.
class IndexRegionLock {
public:
    enum class State { None, Shared, Exclusive };
    IndexRegionLock(OsFile& file, bool withoutOsLocks) : file_(file), noOs_(withoutOsLocks) {}
    ~IndexRegionLock();
    IndexRegionLock(const IndexRegionLock&) = delete;
    IndexRegionLock& operator=(const IndexRegionLock&) = delete;
    // Moves to `want`, waiting for other processes as needed. Down converts in place (no other
    // writer can slip in). Shared to exclusive converts in place when no one else reads; else it
    // lets go and queues as a writer: two readers waiting for each other to upgrade would never
    // wake (OFD locks detect no deadlocks).
    void set(State want);
    State state() const { return state_; }
    // Whether the operating-system lock is held beyond the calls (a lease), for tests.
    bool leased() const;
    // Ends every lease of this process that no call reads under (lets the locks go).
    static void endIdleLeases();
    // A new file was put in place of this one under its name: the lock the calls hold is taken on
    // `next` (waiting as set() would), then let go here. The owner then moves `next` into the file
    // this lock was made with.
    void carryTo(OsFile& next);

private:
    friend struct LeaseKeeper;
    void startLease(int64_t now);   // under the keeper's mutex
    void forgetLease();             // the same
    void letGo();                   // the same: the OS lock, and the lease with it

    OsFile& file_;
    bool noOs_;
    State state_ = State::None;     // what the calls hold
    // Guarded by the lease keeper's mutex (the keeper's thread ends idle leases):
    State os_ = State::None;        // what the operating system holds for the descriptor
    bool leased_ = false;           // os_ (Shared or Exclusive) is kept beyond the calls until leaseEnd_
    int64_t leaseEnd_ = 0;          // CLOCK_MONOTONIC, nanoseconds
    uint64_t generation_ = 0;       // the keeper's generation (moves on in a forked child)
    int local_ = -1;                // the file lies on a local file system: -1 not yet known
};

// Who else holds the flock() of the file `mine` holds it of (shared, with the follower mark):
// nobody but followers (processes of ours, which follow a file put in place of this one), or
// somebody who does not follow or cannot be told (no /proc/locks, a file system that names the
// file otherwise there). A process of ours that is opening the file holds the mark a moment
// before its flock, so it never counts as a stranger.
enum class FlockHolders { OnlyFollowers, Strangers };
FlockHolders otherFlockHolders(const OsFile& mine);

// Moves the change counter of a file that a new one has just replaced under its name, so that the
// processes of ours that hold it open look at the name again (see above): `width` bytes (2 or 4,
// little-endian) at `at`. It waits a moment for the index region lock (readers hold it only
// briefly), then writes all the same: the file is read by nobody once they moved over.
void markReplaced(OsFile& old, uint64_t at, unsigned width);

// Which file an index's name led to when the file was opened, and when the name was last looked
// at. A writer looks at the name once a second besides, so that a program that replaces the file
// without moving the old file's counter (a copy or a restore over it) is met as well.
class NameWatch {
public:
    static constexpr std::chrono::seconds kInterval{1};
    void remember(const OsFile& f);  // the file was just opened by its name
    bool due() const { return std::chrono::steady_clock::now() - checked_ >= kInterval; }
    // Whether the name leads to another file now (or to none); looks at it now.
    bool replaced(const std::filesystem::path& name);

private:
    uint64_t dev_ = 0, ino_ = 0;
    std::chrono::steady_clock::time_point checked_{};
};

class TableLocks {
public:
    explicit TableLocks(OsFile* file = nullptr) : file_(file) {}
    void attach(OsFile* file) { file_ = file; }

    // An exclusive table needs no operating-system locks: every call succeeds on bookkeeping only.
    void setExclusive(bool ex) { exclusive_ = ex; }

    // Locks record n and releases this table's other record locks (kept while the lock list is on).
    // false: another holder.
    bool lockRecord(uint32_t recno, bool wait = false);
    // The lock list: while on, a record lock adds to this table's record locks instead of
    // releasing them, as the classic run time's lock list does.
    void keepRecordLocks(bool on) { keepOthers_ = on; }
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

    // The append lock, held only for the moment of an append. Waiting for it, this process first
    // ends its idle index leases (see IndexRegionLock).
    void lockAppend();
    void unlockAppend();

    // Whether a write to record n is allowed: exclusive table, file lock, or record lock.
    bool mayWrite(uint32_t recno) const { return exclusive_ || fileLocked_ || isRecordLocked(recno); }

private:
    void releaseRecords();

    OsFile* file_ = nullptr;
    bool exclusive_ = false;
    bool fileLocked_ = false;
    bool keepOthers_ = false;
    std::vector<uint32_t> records_;
};

}  // namespace xq::xbase
