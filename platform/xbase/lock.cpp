#include "platform/xbase/lock.h"

#include <algorithm>

namespace xq::xbase {

using namespace lockscheme;

bool TableLocks::lockRecord(uint32_t recno, bool wait) {
    if (fileLocked_) return true;  // the file lock covers the record already
    if (isRecordLocked(recno) && records_.size() == 1) return true;
    // A record lock releases the process's other record locks on this table, as the run time does.
    std::vector<uint32_t> others;
    for (uint32_t r : records_)
        if (r != recno) others.push_back(r);
    bool had = isRecordLocked(recno);
    if (!exclusive_) {
        for (uint32_t r : others) file_->unlock(record(r), 1);
    }
    records_.clear();
    if (had) {
        records_.push_back(recno);
        return true;
    }
    if (!exclusive_) {
        if (wait)
            file_->lock(record(recno), 1, LockKind::Exclusive);
        else if (!file_->tryLock(record(recno), 1, LockKind::Exclusive))
            return false;
    }
    records_.push_back(recno);
    return true;
}

bool TableLocks::isRecordLocked(uint32_t recno) const {
    return std::find(records_.begin(), records_.end(), recno) != records_.end();
}

void TableLocks::unlockRecord(uint32_t recno) {
    auto it = std::find(records_.begin(), records_.end(), recno);
    if (it == records_.end()) return;
    records_.erase(it);
    if (!exclusive_ && !fileLocked_) file_->unlock(record(recno), 1);
}

void TableLocks::releaseRecords() {
    if (!exclusive_ && !fileLocked_)
        for (uint32_t r : records_) file_->unlock(record(r), 1);
    records_.clear();
}

bool TableLocks::lockFile(bool wait) {
    if (fileLocked_) return true;
    releaseRecords();
    if (!exclusive_) {
        if (wait)
            file_->lock(kFileStart, kFileLength, LockKind::Exclusive);
        else if (!file_->tryLock(kFileStart, kFileLength, LockKind::Exclusive))
            return false;
    }
    fileLocked_ = true;
    return true;
}

void TableLocks::unlockAll() {
    if (fileLocked_) {
        records_.clear();
        if (!exclusive_) file_->unlock(kFileStart, kFileLength);
        fileLocked_ = false;
        return;
    }
    releaseRecords();
}

void IndexRegionLock::set(State want) {
    if (want == state_) return;
    if (!noOs_) {
        switch (want) {
            case State::None:
                file_.unlock(kIndexRegion, kIndexRegionLength);
                break;
            case State::Shared:
                file_.lock(kIndexRegion, kIndexRegionLength, LockKind::Shared);
                break;
            case State::Exclusive:
                if (state_ == State::Shared) {
                    if (file_.tryLock(kIndexRegion, kIndexRegionLength, LockKind::Exclusive)) break;
                    file_.unlock(kIndexRegion, kIndexRegionLength);
                    state_ = State::None;
                }
                file_.lock(kIndexRegion, kIndexRegionLength, LockKind::Exclusive);
                break;
        }
    }
    state_ = want;
}

bool TableLocks::tryHoldMoment(uint32_t recno, LockKind kind) {
    return exclusive_ || file_->tryLock(record(recno), 1, kind);
}

void TableLocks::releaseMoment(uint32_t recno) {
    if (!exclusive_) file_->unlock(record(recno), 1);
}

void TableLocks::lockAppend() {
    if (!exclusive_) file_->lock(kAppend, 1, LockKind::Exclusive);
}

void TableLocks::unlockAppend() {
    if (!exclusive_) file_->unlock(kAppend, 1);
}

}  // namespace xq::xbase
