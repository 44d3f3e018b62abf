#include "platform/xbase/osfile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/filelock/filelock.h"

namespace xq::xbase {

namespace {

// The crash harness (see stopAtStep()), counted over every thread of the process.
std::atomic<uint64_t> stopAt{0};
std::atomic<uint64_t> steps{0};

// Counts one step and ends the process at the one it was told to.
void step() {
    const uint64_t n = steps.fetch_add(1, std::memory_order_relaxed) + 1;
    const uint64_t at = stopAt.load(std::memory_order_relaxed);
    if (at != 0 && n >= at) {
        ::kill(::getpid(), SIGKILL);
        ::pause();
    }
}

[[noreturn]] void fail(const std::filesystem::path& p, const std::string& what, int err) {
    throw XbaseError(p.string() + ": " + what + ": " + std::strerror(err));
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The address space one mapping reserves: index files hold 32-bit offsets. Pages beyond the end
// of the file are never touched (view() stops at what is known to exist), so a file that grows
// is read through the same mapping.
constexpr uint64_t kMapReserve = uint64_t{1} << 32;

}  // namespace

// Whether a mapping of the file shows every write of every process, as a read does. That holds for
// the page cache of a local file system, where all processes share one copy of each page. A network
// file system (SMB, NFS, a user-space one) keeps a mapped page of its own on each machine and may go
// on showing it after another machine changed the file, while a read goes to the server: tables on a
// share are read, never mapped. Only file systems known to be local are mapped.
bool mapsCoherently(unsigned long fsType) {
    switch (fsType) {
        case 0xEF53UL:        // ext2, ext3, ext4
        case 0x58465342UL:    // xfs
        case 0x9123683EUL:    // btrfs
        case 0x01021994UL:    // tmpfs
        case 0x858458F6UL:    // ramfs
        case 0x794C7630UL:    // overlay (containers)
        case 0x2FC12FC1UL:    // zfs
        case 0xF2F52010UL:    // f2fs
            return true;
        default:
            return false;
    }
}

bool overwritesInPlace(unsigned long fsType) {
    switch (fsType) {
        case 0xEF53UL:        // ext2, ext3, ext4
        case 0x01021994UL:    // tmpfs
        case 0x858458F6UL:    // ramfs
            return true;
        default:
            return false;
    }
}

namespace {

// The type of the file system the file lies on; 0 when unknown.
unsigned long fileSystemOf(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 ? static_cast<unsigned long>(fs.f_type) : 0;
}

filelock::Mode modeOf(LockKind kind) { return kind == LockKind::Shared ? filelock::Mode::Shared : filelock::Mode::Exclusive; }

}  // namespace

void stopAtStep(uint64_t n) {
    steps.store(0);
    stopAt.store(n);
}

uint64_t stepsTaken() { return steps.load(); }

OsFile::OsFile(OsFile&& o) noexcept
    : fd_(o.fd_), writable_(o.writable_), path_(std::move(o.path_)), seen_(o.seen_), map_(o.map_),
      mapFailed_(o.mapFailed_), mapWritable_(o.mapWritable_), solidTo_(o.solidTo_), holeSeen_(o.holeSeen_) {
    o.fd_ = -1;
    o.map_ = nullptr;
    o.seen_ = 0;
}

OsFile& OsFile::operator=(OsFile&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        writable_ = o.writable_;
        path_ = std::move(o.path_);
        seen_ = o.seen_;
        map_ = o.map_;
        mapFailed_ = o.mapFailed_;
        mapWritable_ = o.mapWritable_;
        solidTo_ = o.solidTo_;
        holeSeen_ = o.holeSeen_;
        o.fd_ = -1;
        o.map_ = nullptr;
        o.seen_ = 0;
    }
    return *this;
}

OsFile::~OsFile() { close(); }

OsFile OsFile::open(const std::filesystem::path& path, Mode mode) {
    OsFile f;
    int flags = (mode == Mode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    f.fd_ = ::open(path.c_str(), flags);
    if (f.fd_ < 0) fail(path, "cannot open", errno);
    f.writable_ = mode == Mode::ReadWrite;
    f.path_ = path;
    return f;
}

OsFile OsFile::create(const std::filesystem::path& path, bool exclusive) {
    step();
    OsFile f;
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    f.fd_ = ::open(path.c_str(), flags, 0666);
    if (f.fd_ < 0) fail(path, "cannot create", errno);
    f.writable_ = true;
    f.path_ = path;
    return f;
}

size_t OsFile::readAt(uint64_t offset, void* buf, size_t n) const {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
        ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(path_, "read error at offset " + std::to_string(offset + done), errno);
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    seen(offset + done);
    return done;
}

void OsFile::readExact(uint64_t offset, void* buf, size_t n) const {
    if (readAt(offset, buf, n) != n)
        throw XbaseError(path_.string() + ": file ends before offset " + std::to_string(offset + n));
}

void OsFile::writeAt(uint64_t offset, const void* buf, size_t n) {
    if (!writable_) throw XbaseError(path_.string() + ": file is open read-only");
    step();
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
        ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            fail(path_, "write error at offset " + std::to_string(offset + done), errno);
        }
        done += static_cast<size_t>(r);
    }
    seen(offset + n);
    // Written bytes have blocks: a write that starts inside the part known to have no hole
    // extends it.
    if (!holeSeen_ && offset <= solidTo_) solidTo_ = std::max(solidTo_, offset + n);
}

void OsFile::overwrite(uint64_t offset, const void* buf, size_t n) {
    if (overwritesMapped(offset, n)) {
        step();
        std::memcpy(const_cast<uint8_t*>(map_) + offset, buf, n);
        return;
    }
    writeAt(offset, buf, n);
}

bool OsFile::overwritesMapped(uint64_t offset, size_t n) {
    return n != 0 && writable_ && offset + n <= seen_ && offset + n <= kMapReserve && map() && mapWritable_ &&
           solid(offset + n);
}

// Whether the bytes before `end` hold no hole (a store into a hole would need a new block). What
// the file system says is asked again only for bytes beyond what it said before.
bool OsFile::solid(uint64_t end) {
    if (end <= solidTo_) return true;
    if (holeSeen_) return false;
    const off_t h = ::lseek(fd_, static_cast<off_t>(solidTo_), SEEK_HOLE);
    if (h < 0) {
        holeSeen_ = true;  // no answer: write as usual
        return false;
    }
    solidTo_ = std::max(solidTo_, static_cast<uint64_t>(h));
    // Past the end of the file lies the hole every file ends with; one before it stays one.
    if (solidTo_ < seen_) holeSeen_ = true;
    return end <= solidTo_;
}

uint64_t OsFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) < 0) fail(path_, "cannot stat", errno);
    seen_ = static_cast<uint64_t>(st.st_size);
    return seen_;
}

void OsFile::truncate(uint64_t size) {
    step();
    if (::ftruncate(fd_, static_cast<off_t>(size)) < 0) fail(path_, "cannot truncate", errno);
    seen_ = size;
    solidTo_ = std::min(solidTo_, size);  // a file grown by truncating has a hole behind
}

const uint8_t* OsFile::view(uint64_t offset, size_t n) const {
    if (offset + n > seen_ || offset + n > kMapReserve || !map()) return nullptr;
    return map_ + offset;
}

// Maps the file once (the whole reserve), writable where overwrite() may store into it.
bool OsFile::map() const {
    if (map_) return true;
    if (mapFailed_ || fd_ < 0) return false;
    const unsigned long type = fileSystemOf(fd_);
    if (!mapsCoherently(type)) {
        mapFailed_ = true;
        return false;
    }
    const bool writable = writable_ && overwritesInPlace(type);
    // A mapping keeps the open file it was made from, and a process that ends lets go of its
    // mappings' files only a moment after it is gone: the flock() and the open-mode lock of a
    // killed program would outlive it, and a program started at once (a restart, a recovery) would
    // find the table in use. So the mapping is made from a second open of the file, which holds no
    // lock; the locks stay on this descriptor, which ends with the process.
    const int own = ::open(("/proc/self/fd/" + std::to_string(fd_)).c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    void* m = ::mmap(nullptr, kMapReserve, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, own >= 0 ? own : fd_, 0);
    if (own >= 0) ::close(own);
    if (m == MAP_FAILED) {
        mapFailed_ = true;
        return false;
    }
    map_ = static_cast<const uint8_t*>(m);
    mapWritable_ = writable;
    return true;
}

void OsFile::unmap() const {
    if (map_) ::munmap(const_cast<uint8_t*>(map_), kMapReserve);
    map_ = nullptr;
    mapFailed_ = false;
    mapWritable_ = false;
    seen_ = 0;
}

void OsFile::sync() {
    step();
    if (::fdatasync(fd_) < 0) fail(path_, "cannot sync", errno);
}

void OsFile::close() {
    unmap();
    solidTo_ = 0;
    holeSeen_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void OsFile::renameTo(const std::filesystem::path& to) {
    step();
    std::error_code ec;
    std::filesystem::rename(path_, to, ec);
    if (ec) throw XbaseError(path_.string() + ": cannot rename to " + to.string() + ": " + ec.message());
    path_ = to;
}

bool OsFile::renamePath(const std::filesystem::path& from, const std::filesystem::path& to) {
    step();
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    fail(from, "cannot rename to " + to.string(), errno);
}

bool OsFile::removePath(const std::filesystem::path& path) {
    step();
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    fail(path, "cannot remove", errno);
}

void OsFile::syncFolder(const std::filesystem::path& dir) {
    step();
    const std::filesystem::path d = dir.empty() ? std::filesystem::path(".") : dir;
    const int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(d, "cannot open the folder", errno);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems (network shares among them) cannot sync a folder: their names are as
    // durable as they make them.
    if (rc < 0 && err != EINVAL && err != ENOTSUP) fail(d, "cannot sync the folder", err);
}

bool OsFile::tryLock(uint64_t offset, uint64_t len, LockKind kind) {
    try {
        return filelock::tryLockRange(fd_, offset, len, modeOf(kind));
    } catch (const std::system_error& e) {
        fail(path_, "lock error", e.code().value());
    }
}

void OsFile::lock(uint64_t offset, uint64_t len, LockKind kind) {
    try {
        filelock::lockRange(fd_, offset, len, modeOf(kind));
    } catch (const std::system_error& e) {
        fail(path_, "lock error", e.code().value());
    }
}

void OsFile::unlock(uint64_t offset, uint64_t len) {
    try {
        filelock::unlockRange(fd_, offset, len);
    } catch (const std::system_error& e) {
        fail(path_, "unlock error", e.code().value());
    }
}

bool OsFile::tryLockWhole(LockKind kind) {
    try {
        return filelock::tryLockWhole(fd_, modeOf(kind));
    } catch (const std::system_error& e) {
        fail(path_, "flock error", e.code().value());
    }
}

std::filesystem::path findFileNoCase(const std::filesystem::path& dir, std::string_view name) {
    std::string rel(name);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    std::filesystem::path cur = dir.empty() ? std::filesystem::path(".") : dir;
    std::filesystem::path asGiven = dir / rel;
    size_t pos = 0;
    while (pos <= rel.size()) {
        size_t slash = rel.find('/', pos);
        std::string part = rel.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? rel.size() + 1 : slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur /= "..";
            continue;
        }
        std::filesystem::path exact = cur / part;
        std::error_code ec;
        if (std::filesystem::exists(exact, ec)) {
            cur = exact;
            continue;
        }
        bool found = false;
        for (const auto& e : std::filesystem::directory_iterator(cur, ec)) {
            if (equalNoCase(e.path().filename().string(), part)) {
                cur = e.path();
                found = true;
                break;
            }
        }
        if (!found) return asGiven;
    }
    return dir.empty() && cur.string().rfind("./", 0) == 0 ? std::filesystem::path(cur.string().substr(2)) : cur;
}

std::filesystem::path resolveNoCase(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (!p.empty() && p[0] == '/') return findFileNoCase("/", p.substr(1));
    return findFileNoCase("", p);
}

}  // namespace xq::xbase
