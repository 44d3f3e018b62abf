#pragma once
// The operating-system file under every table, memo and index file: positioned reads and writes and
// byte-range locks.
//
// Byte-range locks are open-file-description locks and whole-file locks are flock() locks, both
// through platform/filelock: they belong to this descriptor, are not dropped when some other
// descriptor of the same file is closed, and two OsFile objects of one process on one file exclude
// each other. They are the locks the classic engines take, so what we lock they see locked.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace xq::xbase {

// Thrown for every failure of the engine: I/O errors, damaged files, refused writes.
// what() names the file.
class XbaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class LockKind { Shared, Exclusive };

class OsFile {
public:
    enum class Mode { ReadOnly, ReadWrite };

    OsFile() = default;
    OsFile(const OsFile&) = delete;
    OsFile& operator=(const OsFile&) = delete;
    OsFile(OsFile&& o) noexcept;
    OsFile& operator=(OsFile&& o) noexcept;
    ~OsFile();

    // Opens an existing file; throws XbaseError naming the path.
    static OsFile open(const std::filesystem::path& path, Mode mode);
    // Creates a file; with exclusive=true it fails when the file exists (O_EXCL), else truncates.
    static OsFile create(const std::filesystem::path& path, bool exclusive = false);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    bool writable() const { return writable_; }

    // Reads up to n bytes at offset; returns the number read (short only at end of file).
    size_t readAt(uint64_t offset, void* buf, size_t n) const;
    // Reads exactly n bytes or throws (names the file and offset).
    void readExact(uint64_t offset, void* buf, size_t n) const;
    void writeAt(uint64_t offset, const void* buf, size_t n);
    uint64_t size() const;
    void truncate(uint64_t size);
    void sync();
    void close();
    // Renames the file (within its file system) and keeps this descriptor and its locks.
    void renameTo(const std::filesystem::path& to);

    // Names in a folder, for changes that span files: renames `from` to `to` (replacing it);
    // removes a file. Both return false when `from` (the file) does not exist, as when another
    // process did the same a moment before.
    static bool renamePath(const std::filesystem::path& from, const std::filesystem::path& to);
    static bool removePath(const std::filesystem::path& path);
    // Makes the names of a folder durable (the renames, creations and removals done in it).
    static void syncFolder(const std::filesystem::path& dir);

    // Byte-range locks. tryLock returns false when another holder conflicts; lock waits.
    bool tryLock(uint64_t offset, uint64_t len, LockKind kind);
    void lock(uint64_t offset, uint64_t len, LockKind kind);
    void unlock(uint64_t offset, uint64_t len);
    // The flock() of the whole file, without waiting (false: another holder conflicts); taken again
    // it converts. It ends when the file is closed.
    bool tryLockWhole(LockKind kind);

    // Reads without a system call, for index files (which never shrink while open) and the counted
    // records of a table (no shared writer cuts those away): the bytes at
    // offset through a read-only shared mapping of the file, which shows what a read would show,
    // other processes' writes included; nullptr when they lie beyond what this descriptor has seen
    // of the file (read, written or its size taken), or when the file cannot be mapped or lies on a
    // file system not known to be local (a network share's mapping may show a stale page): read them.
    const uint8_t* view(uint64_t offset, size_t n) const;
    // Writes bytes that lie inside the file as this descriptor has seen it, for index files (which
    // never shrink while open): through the mapping, without a system call, where a store into the
    // mapping is as safe as a write (see overwritesInPlace(); the bytes already have blocks of
    // their own, no hole); else as writeAt(). Other processes' reads see the bytes at once, as
    // after a write, and they reach the disk as written pages do (sync() included).
    void overwrite(uint64_t offset, const void* buf, size_t n);
    // Whether overwrite() of these bytes stores into the mapping (no system call).
    bool overwritesMapped(uint64_t offset, size_t n);

private:
    void seen(uint64_t end) const {
        if (end > seen_) seen_ = end;
    }
    void unmap() const;
    bool map() const;
    bool solid(uint64_t end);

    int fd_ = -1;
    bool writable_ = false;
    std::filesystem::path path_;
    mutable uint64_t seen_ = 0;         // the file is known to be at least this long
    mutable const uint8_t* map_ = nullptr;
    mutable bool mapFailed_ = false;
    mutable bool mapWritable_ = false;  // overwrite() may store into the mapping
    uint64_t solidTo_ = 0;              // the bytes before hold no hole
    bool holeSeen_ = false;             // a hole lies at solidTo_: overwrite() stops there
};

// The crash harness of the tests: a forked child that calls stopAtStep(n) ends at its n-th step,
// as if killed (SIGKILL) just before that step. A step is each call of this layer that changes a
// file, its name or what of it is durable: create, writeAt, overwrite (a store into the mapping
// too), truncate, sync, renameTo, renamePath, removePath and syncFolder, counted over every file of
// the process from the call of stopAtStep on. What the steps before did stays (in the page cache,
// as after a kill -9; a power cut would also lose what was not synced). A writer that must survive
// a kill is run with n = 1, 2, ... until it completes (see killAtEachStep in table_testsupport.h),
// and its files are checked after each kill. Never called outside tests; n = 0 stops nowhere.
void stopAtStep(uint64_t n);
// The steps taken since the last stopAtStep() (for a test that wants to know how many a writer
// needs).
uint64_t stepsTaken();

// Finds `name` inside `dir` ignoring case (legacy shares hold VKFAKTOR.DBF beside Country.dbf).
// `name` may carry a relative folder part and '\' separators; each part is matched without case.
// Returns the existing path, or dir/name as given (with '/' separators) when nothing matches.
std::filesystem::path findFileNoCase(const std::filesystem::path& dir, std::string_view name);

// The same for a path that may be absolute or relative to the working folder.
std::filesystem::path resolveNoCase(std::string_view path);

// Whether the file system of this type (statfs f_type) is known to be local, so that a mapping of
// a file shows every process's writes as a read does; network file systems are not.
bool mapsCoherently(unsigned long fsType);

// Whether a store into a shared writable mapping of a file on this file system type overwrites
// the page in place and can fail no more than a write would, where the bytes already have blocks
// (no hole): local file systems that overwrite in place. Not those that write every change to new
// blocks (copy-on-write, log-structured, shared extents), where a store may need space that a full
// disk no longer has: a write reports that as an error, a store into a mapping would end the
// process.
bool overwritesInPlace(unsigned long fsType);

}  // namespace xq::xbase
