#pragma once
// File locks that other processes, and other programs on the same files, honour.
//
// Byte ranges: open-file-description locks (F_OFD_SETLK, F_OFD_SETLKW). They are the byte-range
// locks the classic xBase engines take, so a range locked here is a range they see locked. Unlike
// process-wide POSIX record locks (F_SETLK) they belong to the open file description and not to
// the process: closing some other descriptor of the same file elsewhere in the process does not
// drop them, and two descriptions of one file in one process exclude each other like two
// processes. They end when the last descriptor of the description closes, however the process ends.
//
// Whole files: flock(), also held by the open file description. The classic engine takes it on every
// table, memo and index file it opens (shared for a shared open, exclusive for an exclusive one,
// never waiting). On Linux flock() and byte-range locks do not see each other: a program that
// wants to meet both kinds of holder takes both.
#include <cstdint>

namespace xq::filelock {

enum class Mode { Shared, Exclusive };

// Takes a byte-range lock without waiting. True when taken; false when another holder's lock
// conflicts. Other failures (a bad descriptor, no lock support) throw std::system_error.
bool tryLockRange(int fd, uint64_t offset, uint64_t length, Mode mode);
// The same, waiting until the lock is free (signals do not end the wait).
void lockRange(int fd, uint64_t offset, uint64_t length, Mode mode);
// Releases this description's locks in the range; a part not held is left as it is.
void unlockRange(int fd, uint64_t offset, uint64_t length);

// Takes a flock() on the whole file without waiting, or converts the one held. True when taken;
// false when another description holds a conflicting one. Other failures throw std::system_error.
bool tryLockWhole(int fd, Mode mode);
void unlockWhole(int fd);

}  // namespace xq::filelock
