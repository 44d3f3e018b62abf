#include "platform/xbase/xqdb_locks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/filelock/filelock.h"
#include "platform/xbase/lock.h"

namespace xq::xbase {
namespace {

namespace fs = std::filesystem;
using filelock::Mode;

// One lock of the scheme: what a holder takes and what another program then tries.
struct Probe {
    const char* what;
    bool flock;            // flock() on the whole file, else a byte range
    uint64_t offset, length;
    Mode held, tried;
};

const Probe kProbes[] = {
    {"record lock (1 byte at 1,000,000,001)", false, lockscheme::record(1), 1, Mode::Exclusive, Mode::Exclusive},
    {"file lock (1,000,000,000 bytes from 1,000,000,001)", false, lockscheme::kFileStart, lockscheme::kFileLength,
     Mode::Exclusive, Mode::Exclusive},
    {"append lock (1 byte at 1,000,000,000)", false, lockscheme::kAppend, 1, Mode::Exclusive, Mode::Exclusive},
    {"open-mode byte (2,000,000,001), shared against exclusive", false, lockscheme::kOpenMode, 1, Mode::Shared,
     Mode::Exclusive},
    {"flock(), shared against exclusive", true, 0, 0, Mode::Shared, Mode::Exclusive},
    {"index region (0xFFFEFFFF, 65,537 bytes) against a reader's byte", false, lockscheme::kIndexRegion,
     lockscheme::kIndexRegionLength, Mode::Exclusive, Mode::Shared},
};

// The byte a holder started with --hold keeps locked while it holds: past every byte of the scheme.
constexpr uint64_t kHolderMark = 3'000'000'000;
constexpr const char* kHoldName = "xqdb_check_locks.tmp";

bool take(int fd, const Probe& p, Mode m) {
    if (p.flock) return filelock::tryLockWhole(fd, m);
    // The reader's byte lies inside the index region: a classic reader takes one byte of it.
    if (p.offset == lockscheme::kIndexRegion && m == Mode::Shared)
        return filelock::tryLockRange(fd, lockscheme::kClassicReaderFirst + 4711, 1, m);
    return filelock::tryLockRange(fd, p.offset, p.length, m);
}

void release(int fd, const Probe& p) {
    if (p.flock) filelock::unlockWhole(fd);
    else filelock::unlockRange(fd, p.offset, p.length);
}

std::string hostName() {
    char h[256] = {};
    if (::gethostname(h, sizeof h - 1) != 0) return "?";
    return h;
}

class Fd {
public:
    explicit Fd(const fs::path& p, int flags = O_RDWR) : fd_(::open(p.c_str(), flags | O_CLOEXEC, 0644)) {
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + p.string());
    }
    ~Fd() { ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A child process that opens `file` itself, takes the probe's held lock, says so through a pipe
// and keeps it until told to go (or ten seconds have passed, so that nothing waits for good).
class Holder {
public:
    Holder(const fs::path& file, const Probe& p) {
        int ready[2], go[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            char ok = 'n';
            try {
                int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
                if (fd >= 0 && take(fd, p, p.held)) ok = 'y';
            } catch (...) {
            }
            (void)!::write(ready[1], &ok, 1);
            pollfd w{go[0], POLLIN, 0};
            ::poll(&w, 1, 10'000);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        goFd_ = go[1];
        char ok = 'n';
        holding_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~Holder() {
        ::close(goFd_);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int goFd_ = -1;
    bool holding_ = false;
};

void line(std::ostream& out, const std::string& what, const std::string& verdict) {
    out << "  " << what << std::string(what.size() < 66 ? 66 - what.size() : 1, ' ') << verdict << "\n";
}

// Run alone: each lock held by a second process of this machine must refuse this one.
int checkHere(const fs::path& folder, std::ostream& out) {
    const fs::path file = folder / (".xqdb_check_locks_" + std::to_string(::getpid()) + ".tmp");
    { Fd create(file, O_RDWR | O_CREAT | O_EXCL); }
    struct Remove {
        fs::path p;
        ~Remove() {
            std::error_code ec;
            fs::remove(p, ec);
        }
    } remove{file};
    Fd mine(file);
    bool all = true;
    out << "Locks in " << folder.string() << " between two processes of this machine (" << hostName() << "):\n";
    for (const Probe& p : kProbes) {
        Holder other(file, p);
        if (!other.holding()) {
            line(out, p.what, "NO: the second process could not take it");
            all = false;
            continue;
        }
        bool refused = !take(mine.get(), p, p.tried);
        if (!refused) release(mine.get(), p);
        line(out, p.what, refused ? "refused to another holder: yes" : "NOT REFUSED: the lock does not hold");
        all = all && refused;
    }
    // Our tables hold flock() and byte ranges at once: on a file system that makes flock() a
    // byte-range lock over the whole file, a shared open would refuse every record lock.
    {
        const Probe& flockProbe = kProbes[4];
        Holder other(file, flockProbe);
        bool independent = other.holding() && filelock::tryLockRange(mine.get(), lockscheme::record(1), 1, Mode::Exclusive);
        if (independent) filelock::unlockRange(mine.get(), lockscheme::record(1), 1);
        line(out, "a record lock beside another program's shared flock()",
             independent ? "granted: yes" : "REFUSED: flock() and byte ranges collide here");
        all = all && independent;
    }
    out << (all ? "Every lock holds between two processes on this machine.\n"
                : "Some locks do not hold: do not keep the data on this file system.\n");
    out << "This tested this machine only. To test the share across machines, run\n"
           "  xqdb check-locks " << folder.string() << " --hold\n"
           "on one machine and, while it holds,\n"
           "  xqdb check-locks " << folder.string() << "\n"
           "on another.\n";
    return all ? 0 : 1;
}

struct HoldInfo {
    std::string host;
    long pid = 0;
    long long until = 0;   // seconds since the epoch
};

bool readHoldInfo(const fs::path& file, HoldInfo* info) {
    std::ifstream in(file);
    std::string tag;
    return static_cast<bool>(in >> tag >> info->host >> info->pid >> info->until) && tag == "xqdb-check-locks";
}

// A holder started with --hold on the folder: its locks must refuse this process.
int checkAgainstHolder(const fs::path& file, const HoldInfo& h, std::ostream& out) {
    Fd mine(file);
    const bool sameHost = h.host == hostName();
    out << "Locks in " << file.parent_path().string() << " held by process " << h.pid << " on " << h.host
        << ", tried from " << hostName() << ":\n";
    bool all = true;
    bool markRefused = !filelock::tryLockRange(mine.get(), kHolderMark, 1, Mode::Exclusive);
    if (!markRefused) filelock::unlockRange(mine.get(), kHolderMark, 1);
    line(out, "the holder's mark (1 byte at 3,000,000,000)",
         markRefused ? "refused: yes" : "NOT REFUSED: the holder's locks do not reach here");
    all = markRefused;
    for (const Probe& p : kProbes) {
        bool refused = !take(mine.get(), p, p.tried);
        if (!refused) release(mine.get(), p);
        line(out, p.what, refused ? "refused: yes" : "NOT REFUSED: the lock does not reach here");
        all = all && refused;
    }
    if (all)
        out << (sameHost ? "Every lock reaches across two processes; both ran on this machine, so run the two "
                           "roles on two machines to test the share.\n"
                         : "Every lock reaches across the two machines: the share carries the locks.\n");
    else
        out << "Some locks do not reach across: do not run the programs on this share as it is mounted.\n";
    return all ? 0 : 1;
}

int hold(const fs::path& folder, int seconds, std::ostream& out, std::ostream& err) {
    const fs::path file = folder / kHoldName;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        err << "xqdb: " << file.string() << " exists: another check holds the folder, or one ended without "
            << "removing it (remove it when no check runs)\n";
        return 1;
    }
    struct Close {
        int fd;
        fs::path p;
        ~Close() {
            std::error_code ec;
            fs::remove(p, ec);
            ::close(fd);
        }
    } close{fd, file};
    bool all = filelock::tryLockRange(fd, kHolderMark, 1, Mode::Exclusive);
    for (const Probe& p : kProbes) all = take(fd, p, p.held) && all;
    if (!all) {
        err << "xqdb: the locks could not be taken on " << file.string() << "\n";
        return 1;
    }
    const long long until = static_cast<long long>(std::time(nullptr)) + seconds;
    const std::string text = "xqdb-check-locks " + hostName() + " " + std::to_string(::getpid()) + " " +
                             std::to_string(until) + "\n";
    if (::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0) {
        err << "xqdb: cannot write " << file.string() << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    out << "Holding every lock on " << file.string() << " (" << hostName() << ") for " << seconds
        << " seconds.\nRun  xqdb check-locks " << folder.string()
        << "  on another machine now; press Enter here when it is done.\n"
        << std::flush;
    pollfd in{0, POLLIN, 0};
    ::poll(&in, 1, seconds * 1000);
    out << "Let go; " << file.string() << " removed.\n";
    return 0;
}

}  // namespace

int xqdbCheckLocks(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string folder;
    bool holdMode = false;
    int seconds = 300;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hold") holdMode = true;
        else if (args[i] == "--seconds" && i + 1 < args.size()) {
            try {
                seconds = std::stoi(args[++i]);
            } catch (const std::exception&) {
                seconds = -1;
            }
            if (seconds <= 0) {
                err << "xqdb: --seconds takes a number of seconds above 0\n";
                return 2;
            }
        } else if (folder.empty() && args[i].rfind("--", 0) != 0) folder = args[i];
        else {
            err << "xqdb: check-locks: unexpected argument " << args[i] << "\nusage: xqdb check-locks FOLDER [--hold [--seconds N]]\n";
            return 2;
        }
    }
    if (folder.empty()) {
        err << "usage: xqdb check-locks FOLDER [--hold [--seconds N]]\n";
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        err << "xqdb: " << folder << " is no folder\n";
        return 1;
    }
    try {
        if (holdMode) return hold(folder, seconds, out, err);
        HoldInfo h;
        const fs::path held = fs::path(folder) / kHoldName;
        if (fs::exists(held, ec)) {
            if (!readHoldInfo(held, &h)) {
                err << "xqdb: " << held.string() << " is being written or damaged; try again, or remove it when no "
                    << "check runs\n";
                return 1;
            }
            if (h.until >= static_cast<long long>(std::time(nullptr)) - 60) return checkAgainstHolder(held, h, out);
            out << "(" << held.string() << " is left from a check that ended on " << h.host
                << "; testing this machine)\n";
        }
        return checkHere(folder, out);
    } catch (const std::exception& e) {
        // A lock call that fails outright ("No locks available") says the file system has no locks.
        err << "xqdb: check-locks in " << folder << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace xq::xbase
