#pragma once
// Text files that several desks append to on the share (the carrier file, its transfer list and
// log, the label log): an exclusive lock on a lock file beside them is held while a desk reads
// and appends, and each line goes out in one write on a descriptor opened for appending, so that
// lines of two desks never interleave and a reader never sees half a line.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/netlock.h"

namespace xq::orders {

// The lock of a lock file, held until destruction. The lock is an open-file-description lock, so
// that closing another descriptor of the file elsewhere in the process cannot drop it.
class SideLock {
public:
    SideLock() = default;
    ~SideLock();
    SideLock(const SideLock&) = delete;
    SideLock& operator=(const SideLock&) = delete;

    // Tries for two seconds with half-second pauses, then asks as for a locked table ("warten" /
    // "Abbruch") and goes on while the user waits. false: the user gave up (or the lock file
    // cannot be created).
    bool acquire(const std::filesystem::path& lockFile, common::LockUi& ui = common::lockUi());
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

// Appends `bytes` with one write; `create` also creates a missing file. false when the file could
// not be opened or the write was short.
bool appendOnce(const std::filesystem::path& file, std::string_view bytes, bool create = true);

// Creates the file with `bytes` as its first content unless it exists. Returns false when it had
// to be created and could not be written whole (a partial file is removed again).
bool createWith(const std::filesystem::path& file, std::string_view bytes);

// The whole file (empty when missing).
std::string readWhole(const std::filesystem::path& file);

}  // namespace xq::orders
