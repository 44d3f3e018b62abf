// Tables: record and file locks (lock scheme 2, see lock.h), and the changes made under them:
// writing the current record, appending, deleting and recalling.
#include "platform/xbase/table_parts.h"

#include <sys/stat.h>

namespace xq::xbase {

namespace fs = std::filesystem;
using namespace table_detail;

// ---------------------------------------------------------------- locks and changes

// The classic engine's open lock (see lock.h): a refused flock() means another program has the file
// open in a mode that excludes ours.
void Table::takeOpenLock(OsFile& f, const char* what) {
    if (f.tryLockWhole(exclusive_ ? LockKind::Exclusive : LockKind::Shared)) return;
    throw TableInUseError(f.path().string() + ": " + what +
                          (exclusive_ ? " is in use by another process" : " is opened exclusively by another process"));
}

// The open lock of an index file, through a descriptor of its own, with the follower mark taken
// before it (see lock.h). A file written anew under its name (a rebuilt NTX, a new CDX, one an
// order moved over to) gets it on the new file, and the old file's lock is let go; a name that is
// not a file gets none.
void Table::holdIndexFile(const fs::path& file) {
    struct stat now {};
    if (::stat(file.c_str(), &now) != 0) return;
    for (auto it = indexHolds_.begin(); it != indexHolds_.end(); ++it) {
        if (it->path() != file) continue;
        struct stat held {};
        if (::fstat(it->fd(), &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino) return;
        indexHolds_.erase(it);
        break;
    }
    indexHolds_.push_back(holdFlock(file));
}

OsFile Table::holdFlock(const fs::path& file) {
    OsFile f = OsFile::open(file, OsFile::Mode::ReadOnly);
    f.tryLock(lockscheme::kFollowerMark, 1, LockKind::Shared);  // no one locks it exclusively
    takeOpenLock(f, "index file");
    return f;
}

// A shared build under the name of an existing index file puts a new file in place of the old
// one: only while every other program that has the old file open follows it to the new one.
void Table::mayReplaceIndexFile(const fs::path& file) {
    if (exclusive_ || !fs::exists(file)) return;  // an exclusive open holds the only flock
    const OsFile probe = holdFlock(file);
    if (otherFlockHolders(probe) != FlockHolders::OnlyFollowers)
        throw TableInUseError(file.string() +
                              ": index file is in use by another program, which would not see it built anew; build "
                              "it when no other program has it open");
}

bool Table::lockRecord() {
    if (eof_) return false;
    return lockRecord(recno_);
}

bool Table::lockRecord(uint32_t recno, bool wait) {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    flush();
    if (!locks_.lockRecord(recno, wait)) return false;
    // Read the record again now that nobody else can change it.
    if (recno == recno_ && !eof_) loadRecord(recno_, false);
    dbf_.dropWindow();
    return true;
}

bool Table::lockFile(bool wait) {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    flush();
    if (!locks_.lockFile(wait)) return false;
    dbf_.dropWindow();
    if (!eof_) loadRecord(recno_, false);
    return true;
}

void Table::unlock() {
    flush();
    if (exclusive_ && !readOnly_) dbf_.writePendingCount();
    locks_.unlockAll();
}

void Table::unlockRecord(uint32_t recno) {
    flush();
    locks_.unlockRecord(recno);
}

void Table::commit() {
    flush();
    if (exclusive_ && !readOnly_) dbf_.writePendingCount();
}

int Table::syncToDisk() {
    commit();
    if (readOnly_) return 0;
    std::vector<OsFile*> files = openFiles();
    for (OsFile* f : files) f->sync();
    return int(files.size());
}

std::vector<OsFile*> Table::openFiles() {
    std::vector<OsFile*> out;
    if (readOnly_) return out;
    out.push_back(&dbf_.file());
    if (memo_) out.push_back(&memo_->file());
    // The descriptors that hold the index files' flock: a flush of the file through any of its
    // descriptors writes every page of it.
    for (OsFile& f : indexHolds_) out.push_back(&f);
    return out;
}

void Table::flush() {
    if (!dirty_) return;
    if (!locks_.mayWrite(recno_) || eof_) {
        dirty_ = appended_ = false;
        throw XbaseError(path_.string() + ": record " + std::to_string(recno_) + " lost its lock before it was written");
    }
    const bool isNew = appended_;
    // A new record of an exclusive table reaches the file only now, with the new records before
    // it (held in memory, and written before the index entries that point to them); a new record
    // still as append() wrote it need not be written again.
    if (isNew && exclusive_) {
        dbf_.appendRecordAlone(recno_, rec_.data());
        if (!orders_.empty()) dbf_.writeHeldRecords();
    } else if (!isNew || std::memcmp(rec_.data(), orig_.data(), rec_.size()) != 0)
        dbf_.writeRecord(recno_, rec_.data());
    modified_ = true;
    dirty_ = false;
    appended_ = false;
    updateOrders(orig_.data(), rec_.data(), recno_, isNew);
    orig_ = rec_;
}

bool Table::lockedByOther(uint32_t recno) {
    if (exclusive_ || locks_.fileLocked() || locks_.isRecordLocked(recno)) return false;
    if (!locks_.tryHoldMoment(recno, LockKind::Shared)) return true;
    locks_.releaseMoment(recno);
    return false;
}

bool Table::append() { return appendBytes(blank_.data()); }

bool Table::append(std::string_view record) {
    if (record.size() != blank_.size())
        throw XbaseError(path_.string() + ": a record of " + std::to_string(record.size()) + " bytes for records of " +
                         std::to_string(blank_.size()));
    if (record[0] != ' ' && record[0] != '*')
        throw XbaseError(path_.string() + ": a record must begin with a blank or '*'");
    return appendBytes(record.data());
}

bool Table::appendBytes(const char* record) {
    if (readOnly_) throw XbaseError(path_.string() + ": table is open read-only");
    flush();
    locks_.lockAppend();
    struct Release {
        TableLocks& l;
        ~Release() {
            try {
                l.unlockAppend();
            } catch (...) {
            }
        }
    } release{locks_};
    // Under the append lock the count is stable: no other process can append meanwhile.
    uint32_t n = (exclusive_ ? dbf_.recordCount() : dbf_.refreshCount()) + 1;
    if (!locks_.lockRecord(n)) return false;
    // Record first, then the count: a crash in between leaves the old count, which fits the file.
    // The index entries come with the record's first write (flush()); the record stays locked
    // until then, which tells a process attaching the indexes meanwhile to keep its hands off.
    // Exclusive: nobody else reads the file, so the record is written once, by flush(), and the
    // count at commit, unlock or close.
    if (exclusive_) {
        dbf_.reserveRecord(n);
    } else {
        dbf_.appendRecord(n, record);
        dbf_.writeCount(n);
    }
    modified_ = true;
    std::memcpy(rec_.data(), record, rec_.size());
    orig_ = rec_;
    recno_ = n;
    eof_ = bof_ = found_ = false;
    dirty_ = appended_ = true;
    if (current_ > 0) posKey_ = keyFor(*orders_[size_t(current_ - 1)], rec_.data(), n);
    return true;
}

void Table::deleteRecord() {
    requireRecordWrite();
    rec_[0] = '*';
    markDirty();
    flush();
}

void Table::recall() {
    requireRecordWrite();
    rec_[0] = ' ';
    markDirty();
    flush();
}

}  // namespace xq::xbase
