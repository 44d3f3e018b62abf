#include "platform/xbase/lock.h"

#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>

namespace xq::xbase {

using namespace lockscheme;

namespace {

// Leases: each millisecond of CLOCK_MONOTONIC, the first 0.9 ms may hold one; the last 0.1 ms none
// is held by anyone (reads lock one by one then), so a waiting writer gets its turn.
constexpr int64_t kLeasePeriodNs = 1'000'000;
constexpr int64_t kLeaseHoldNs = 900'000;
// A writer of the classic engine does not wait in the lock list: it tries without waiting and
// sleeps a moment between tries, so the tenth of a millisecond above is a window it seldom hits.
// Leases are therefore renewed for at most the first 2 ms of every 8 ms; the 6 ms after that,
// longer than such a writer sleeps between tries, no lease is taken by any process of ours (the
// same clock everywhere) and the region is held only while a call works under it.
constexpr int64_t kLeaseCycleNs = 8'000'000;
constexpr int64_t kLeaseRunNs = 2'000'000;
constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// CLOCK_MONOTONIC is what steady_clock reads on Linux, and the same in every process of the
// machine, so that the leases of all processes end at the same moments.
int64_t monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

bool onLocalFileSystem(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 && mapsCoherently(static_cast<unsigned long>(fs.f_type));
}

}  // namespace

// The leases of this process and the thread that ends those nobody reads under. One mutex guards
// every lock's lease fields; no one waits for another process while holding it.
struct LeaseKeeper {
    std::mutex m;
    std::condition_variable cv;
    std::vector<IndexRegionLock*> leases;
    uint64_t generation = 1;  // moves on in a forked child, whose inherited leases are the parent's
    bool threadStarted = false;
    int64_t wakeAt = kNever;  // when the thread looks next; kNever: when told

    static LeaseKeeper& get() {
        // Never destroyed: its thread may still run while the program ends.
        static LeaseKeeper* keeper = [] {
            auto* k = new LeaseKeeper;
            ::pthread_atfork([] { get().m.lock(); }, [] { get().m.unlock(); }, [] { get().forkedChild(); });
            return k;
        }();
        return *keeper;
    }

    // In the child of a fork (the mutex held by the forking thread, taken before the fork): no
    // thread, no leases of its own; the condition variable may show the parent's waiting thread.
    void forkedChild() {
        leases.clear();
        ++generation;
        threadStarted = false;
        wakeAt = kNever;
        new (&cv) std::condition_variable;
        m.unlock();
    }

    bool ensureThread() {
        if (threadStarted) return true;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            return false;  // no thread, no leases: every read locks for itself
        }
        threadStarted = true;
        return true;
    }

    void run() {
        std::unique_lock g(m);
        const uint64_t mine = generation;
        for (;;) {
            if (generation != mine) return;  // cannot happen (no thread survives a fork); cheap to say
            const int64_t now = monotonicNs();
            int64_t next = kNever;
            for (size_t i = 0; i < leases.size();) {
                IndexRegionLock* l = leases[i];
                if (l->state_ == IndexRegionLock::State::None && now >= l->leaseEnd_) {
                    try {
                        l->letGo();  // takes it off the list
                    } catch (...) {
                        l->forgetLease();
                    }
                    continue;
                }
                // A lease read under ends with that read (its set(None)); one still running ends
                // then, or is looked at again at its end.
                if (l->leaseEnd_ > now) next = std::min(next, l->leaseEnd_);
                ++i;
            }
            wakeAt = next;
            if (next == kNever)
                cv.wait(g);
            else
                cv.wait_until(g, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
        }
    }
};

IndexRegionLock::~IndexRegionLock() {
    if (noOs_ || generation_ == 0) return;  // never locked
    LeaseKeeper& k = LeaseKeeper::get();
    std::lock_guard g(k.m);
    if (generation_ != k.generation) return;  // taken before a fork: the parent's
    forgetLease();
    if (os_ != State::None) {
        os_ = State::None;
        try {
            file_.unlock(kIndexRegion, kIndexRegionLength);
        } catch (...) {
        }
    }
}

void IndexRegionLock::forgetLease() {
    if (!leased_) return;
    leased_ = false;
    auto& v = LeaseKeeper::get().leases;
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
}

void IndexRegionLock::letGo() {
    forgetLease();
    if (os_ == State::None) return;
    os_ = State::None;
    file_.unlock(kIndexRegion, kIndexRegionLength);
}

void IndexRegionLock::startLease(int64_t now) {
    if (local_ != 1) return;
    const int64_t phase = now % kLeasePeriodNs;
    if (phase >= kLeaseHoldNs) return;  // the moment of the period that belongs to writers
    if (now % kLeaseCycleNs >= kLeaseRunNs) return;  // the stretch left to writers that try and sleep
    LeaseKeeper& k = LeaseKeeper::get();
    if (!k.ensureThread()) return;
    leased_ = true;
    leaseEnd_ = now - phase + kLeaseHoldNs;
    k.leases.push_back(this);
    if (k.wakeAt > leaseEnd_) {
        k.wakeAt = leaseEnd_;
        k.cv.notify_one();
    }
}

bool IndexRegionLock::leased() const {
    if (noOs_) return false;
    LeaseKeeper& k = LeaseKeeper::get();
    std::lock_guard g(k.m);
    return generation_ == k.generation && leased_ && os_ != State::None;
}

void IndexRegionLock::endIdleLeases() {
    LeaseKeeper& k = LeaseKeeper::get();
    std::lock_guard g(k.m);
    for (size_t i = 0; i < k.leases.size();) {
        IndexRegionLock* l = k.leases[i];
        if (l->state_ != State::None) {
            ++i;
            continue;
        }
        try {
            l->letGo();  // takes it off the list
        } catch (...) {
            l->forgetLease();
        }
    }
}

bool TableLocks::lockRecord(uint32_t recno, bool wait) {
    if (fileLocked_) return true;  // the file lock covers the record already
    if (isRecordLocked(recno) && (records_.size() == 1 || keepOthers_)) return true;
    // A record lock releases the process's other record locks on this table, as the run time does,
    // unless they are kept as a lock list.
    std::vector<uint32_t> others;
    if (keepOthers_) {
        if (!exclusive_ && !file_->tryLock(record(recno), 1, LockKind::Exclusive)) {
            if (!wait) return false;
            IndexRegionLock::endIdleLeases();  // the holder may be waiting for one of them
            file_->lock(record(recno), 1, LockKind::Exclusive);
        }
        records_.push_back(recno);
        return true;
    }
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
    if (!exclusive_ && !file_->tryLock(record(recno), 1, LockKind::Exclusive)) {
        if (!wait) return false;
        IndexRegionLock::endIdleLeases();  // the holder may be waiting for one of them
        file_->lock(record(recno), 1, LockKind::Exclusive);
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
    if (!exclusive_ && !file_->tryLock(kFileStart, kFileLength, LockKind::Exclusive)) {
        if (!wait) return false;
        IndexRegionLock::endIdleLeases();  // a holder may be waiting for one of them
        file_->lock(kFileStart, kFileLength, LockKind::Exclusive);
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
    if (noOs_) {
        state_ = want;
        return;
    }
    LeaseKeeper& k = LeaseKeeper::get();
    std::unique_lock g(k.m);
    if (generation_ != k.generation) {
        // First use, or the first in a forked child: what the parent held is not ours to keep.
        os_ = State::None;
        leased_ = false;
        generation_ = k.generation;
    }
    if (local_ < 0) local_ = onLocalFileSystem(file_.fd()) ? 1 : 0;
    const State from = state_;
    switch (want) {
        case State::None:
            if (leased_ && from != State::None && os_ == from && monotonicNs() < leaseEnd_) {
                state_ = State::None;  // kept: the lease goes on
                return;
            }
            letGo();
            state_ = State::None;
            return;
        case State::Shared:
            if (from == State::None && os_ == State::Shared) {
                // Under a lease: no lock call (and no look at the clock: a lease that ran out a
                // moment ago, before the keeper got to it, ends with this read).
                state_ = State::Shared;
                return;
            }
            if (from == State::None && os_ == State::Exclusive) {
                // Under a write lease: down in place (never waits), so that other readers are let
                // in at once; what is left of the lease goes on as a read lease.
                file_.lock(kIndexRegion, kIndexRegionLength, LockKind::Shared);
                os_ = state_ = State::Shared;
                return;
            }
            if (from == State::Exclusive) {
                // Down in place: converting to a weaker lock never waits. A lock taken up from a
                // read is no lease (see Exclusive): the read's own end lets it go.
                forgetLease();
                file_.lock(kIndexRegion, kIndexRegionLength, LockKind::Shared);
                os_ = state_ = State::Shared;
                return;
            }
            state_ = State::Shared;  // held by a call from here on: the keeper leaves it alone
            g.unlock();
            try {
                if (!file_.tryLock(kIndexRegion, kIndexRegionLength, LockKind::Shared)) {
                    endIdleLeases();  // the writer we wait for may be waiting for one of them
                    file_.lock(kIndexRegion, kIndexRegionLength, LockKind::Shared);
                }
            } catch (...) {
                g.lock();
                state_ = State::None;
                throw;
            }
            g.lock();
            os_ = State::Shared;
            startLease(monotonicNs());
            return;
        case State::Exclusive: {
            state_ = State::Exclusive;  // held by this call: the keeper leaves it alone
            if (from == State::None && os_ == State::Exclusive) return;  // under a write lease
            forgetLease();
            const State had = os_;
            g.unlock();
            State holds = had;
            try {
                // Converts a shared lock in place when no one else reads.
                bool got = file_.tryLock(kIndexRegion, kIndexRegionLength, LockKind::Exclusive);
                if (!got) {
                    // Another descriptor of this process may hold a lease on the file; and no
                    // other process must wait for a lease of ours while we wait for it.
                    endIdleLeases();
                    got = file_.tryLock(kIndexRegion, kIndexRegionLength, LockKind::Exclusive);
                }
                if (!got) {
                    if (had == State::Shared) {
                        file_.unlock(kIndexRegion, kIndexRegionLength);
                        holds = State::None;
                    }
                    file_.lock(kIndexRegion, kIndexRegionLength, LockKind::Exclusive);
                }
            } catch (...) {
                g.lock();
                os_ = state_ = holds;
                throw;
            }
            g.lock();
            os_ = State::Exclusive;
            // A write lock taken afresh is kept as a lease, as a read lock is: the next change of
            // this process finds it held. One taken up from a read lock is not (that read ends it).
            if (from == State::None) startLease(monotonicNs());
            return;
        }
    }
}

bool TableLocks::tryHoldMoment(uint32_t recno, LockKind kind) {
    return exclusive_ || file_->tryLock(record(recno), 1, kind);
}

void TableLocks::releaseMoment(uint32_t recno) {
    if (!exclusive_) file_->unlock(record(recno), 1);
}

void TableLocks::lockAppend() {
    if (exclusive_ || file_->tryLock(kAppend, 1, LockKind::Exclusive)) return;
    IndexRegionLock::endIdleLeases();  // the appender holding it may be waiting for one of them
    file_->lock(kAppend, 1, LockKind::Exclusive);
}

void TableLocks::unlockAppend() {
    if (!exclusive_) file_->unlock(kAppend, 1);
}

}  // namespace xq::xbase

namespace xq::xbase {

void IndexRegionLock::carryTo(OsFile& next) {
    if (noOs_ || state_ == State::None) return;
    // Taken first, outside the keeper's mutex (this may wait for a writer of the new file).
    const State held = state_;
    next.lock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength,
              held == State::Shared ? LockKind::Shared : LockKind::Exclusive);
    LeaseKeeper& k = LeaseKeeper::get();
    std::lock_guard g(k.m);
    if (generation_ == k.generation && os_ != State::None) {
        try {
            file_.unlock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength);
        } catch (const XbaseError&) {
        }
    }
    generation_ = k.generation;
    os_ = held;
}

namespace {

// One line of /proc/locks: "12: FLOCK  ADVISORY  READ 2101 fe:00:6209544 0 EOF" (a waiter's line
// begins "12: -> FLOCK"); the device as major:minor in hex, the inode in decimal.
struct LockLine {
    std::string kind, device, start;
    uint64_t inode = 0;
    bool waiting = false;
};

bool parseLockLine(const std::string& line, LockLine& out) {
    std::istringstream in(line);
    std::string id, word, mode, access, pid, where;
    if (!(in >> id >> word)) return false;
    if (word == "->") {
        out.waiting = true;
        if (!(in >> word)) return false;
    }
    if (!(in >> mode >> access >> pid >> where >> out.start)) return false;
    out.kind = word;
    const size_t last = where.rfind(':');
    if (last == std::string::npos) return false;
    out.device = where.substr(0, last);
    try {
        out.inode = std::stoull(where.substr(last + 1));
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The lines of /proc/locks about one file, as (kind, start) in order, waiters left out. Empty
// when the list cannot be read.
std::vector<std::pair<std::string, std::string>> locksOf(const std::string& dev, uint64_t inode) {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in("/proc/locks");
    for (std::string line; in && std::getline(in, line);) {
        LockLine l;
        if (parseLockLine(line, l) && !l.waiting && l.inode == inode && l.device == dev) out.emplace_back(l.kind, l.start);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

FlockHolders otherFlockHolders(const OsFile& mine) {
    struct stat st {};
    if (::fstat(mine.fd(), &st) != 0) return FlockHolders::Strangers;
    char dev[32];
    std::snprintf(dev, sizeof dev, "%02x:%02x", major(st.st_dev), minor(st.st_dev));
    // The kernel writes the list a page at a time, each page under its own look at the locks, so
    // a list read while other processes lock and unlock may skip or repeat a line: the list counts
    // once three readings in a row agree on this file's lines.
    std::vector<std::pair<std::string, std::string>> lines = locksOf(dev, st.st_ino);
    int agreeing = 1;
    for (int i = 0; i < 30 && agreeing < 3; ++i) {
        auto again = locksOf(dev, st.st_ino);
        agreeing = again == lines ? agreeing + 1 : 1;
        lines = std::move(again);
    }
    if (agreeing < 3) return FlockHolders::Strangers;
    const std::string mark = std::to_string(lockscheme::kFollowerMark);
    size_t flocks = 0, marks = 0;
    for (const auto& [kind, start] : lines) {
        if (kind == "FLOCK")
            ++flocks;
        else if (kind == "OFDLCK" && start == mark)
            ++marks;
    }
    // Our own flock and mark must be there, or the file is named otherwise in the list.
    if (flocks == 0 || marks == 0) return FlockHolders::Strangers;
    return flocks <= marks ? FlockHolders::OnlyFollowers : FlockHolders::Strangers;
}

void markReplaced(OsFile& old, uint64_t at, unsigned width) {
    bool locked = false;
    for (int i = 0; i < 50 && !locked; ++i) {
        locked = old.tryLock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength, LockKind::Exclusive);
        if (!locked) ::usleep(1000);
    }
    try {
        uint8_t v[4] = {};
        if (old.readAt(at, v, width) == width) {
            uint32_t n = 0;
            for (unsigned i = 0; i < width; ++i) n |= uint32_t(v[i]) << (8 * i);
            ++n;
            for (unsigned i = 0; i < width; ++i) v[i] = uint8_t(n >> (8 * i));
            old.writeAt(at, v, width);
        }
    } catch (const XbaseError&) {
    }
    if (locked) try {
            old.unlock(lockscheme::kIndexRegion, lockscheme::kIndexRegionLength);
        } catch (const XbaseError&) {
        }
}

void NameWatch::remember(const OsFile& f) {
    checked_ = std::chrono::steady_clock::now();
    struct stat st {};
    if (::fstat(f.fd(), &st) == 0) {
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
}

bool NameWatch::replaced(const std::filesystem::path& name) {
    checked_ = std::chrono::steady_clock::now();
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return false;  // no file under the name: nothing to follow
    return st.st_dev != dev_ || st.st_ino != ino_;
}

}  // namespace xq::xbase
