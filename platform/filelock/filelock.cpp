/*
 * Takes and releases locks through fcntl for byte ranges and flock for whole files. Range requests
 * all go through rangeCall; the try functions turn a conflict into false, and other failures
 * become a system_error.
 */
#include "platform/filelock/filelock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

namespace xq::filelock {

namespace {

int rangeCall(int fd, int cmd, short type, uint64_t offset, uint64_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    // A length of 0 means up to the end of the file, however far it grows.
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // must be 0 for open-file-description locks
    int rc;
    // Without the retry, a signal would end the wait of F_OFD_SETLKW early.
    do {
        rc = ::fcntl(fd, cmd, &fl);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

short typeOf(Mode mode) { return mode == Mode::Shared ? F_RDLCK : F_WRLCK; }

// Reads errno itself, so no other call may come between the failed system call and this one.
[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// POSIX lets fcntl report a conflict as either EAGAIN or EACCES.
bool busy(int err) { return err == EAGAIN || err == EACCES || err == EWOULDBLOCK; }

}  // namespace

bool tryLockRange(int fd, uint64_t offset, uint64_t length, Mode mode) {
    if (rangeCall(fd, F_OFD_SETLK, typeOf(mode), offset, length) == 0) return true;
    if (busy(errno)) return false;
    fail("lock error");
}

void lockRange(int fd, uint64_t offset, uint64_t length, Mode mode) {
    if (rangeCall(fd, F_OFD_SETLKW, typeOf(mode), offset, length) != 0) fail("lock error");
}

void unlockRange(int fd, uint64_t offset, uint64_t length) {
    if (rangeCall(fd, F_OFD_SETLK, F_UNLCK, offset, length) != 0) fail("unlock error");
}

bool tryLockWhole(int fd, Mode mode) {
    const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return true;
    if (busy(errno)) return false;
    fail("flock error");
}

void unlockWhole(int fd) {
    if (::flock(fd, LOCK_UN) != 0) fail("flock error");
}

}  // namespace xq::filelock
