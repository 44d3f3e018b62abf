/*
 * Serialises desks that share a text file and does the raw reading and writing for them. A caller
 * acquires a SideLock on a separate lock file, reads the text, appends to it and lets the lock go
 * by release or destruction. The append and create functions take no lock themselves, so that
 * order is the caller's duty.
 */
#include "console/orders/shared_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/filelock/filelock.h"

namespace xq::orders {

namespace {

// One write of the whole text and the close; false when either fell short.
bool writeAndClose(int fd, std::string_view bytes) {
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    // A short write counts as failure and is not continued, since the rest would need a second
    // write.
    bool ok = n == ssize_t(bytes.size());
    return (::close(fd) == 0) && ok;
}

}  // namespace

SideLock::~SideLock() { release(); }

void SideLock::release() {
    // Closing the descriptor is what drops the lock; the lock file itself stays on disk.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SideLock::acquire(const std::filesystem::path& lockFile, common::LockUi& ui) {
    release();
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    auto tryLock = [fd] { return filelock::tryLockRange(fd, 0, 1, filelock::Mode::Exclusive); };
    for (;;) {
        auto until = ui.now() + std::chrono::seconds(2);
        for (;;) {
            if (tryLock()) {
                fd_ = fd;
                return true;
            }
            // The deadline is tested after a failed try, so even a slow clock step gets one
            // attempt per round.
            if (ui.now() >= until) break;
            ui.pause(std::chrono::milliseconds(500));
        }
        if (ui.ask(common::fileLockQuestion()) != 1) {
            ::close(fd);
            return false;
        }
    }
}

bool appendOnce(const std::filesystem::path& file, std::string_view bytes, bool create) {
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd = ::open(file.c_str(), flags, 0664);
    if (fd < 0) return false;
    return writeAndClose(fd, bytes);
}

bool createWith(const std::filesystem::path& file, std::string_view bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
    // An existing file is success, and its content is left untouched.
    if (fd < 0) return errno == EEXIST;
    bool ok = writeAndClose(fd, bytes);
    // A partial file left here would pass as existing at the next call.
    if (!ok) ::unlink(file.c_str());
    return ok;
}

std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace xq::orders
