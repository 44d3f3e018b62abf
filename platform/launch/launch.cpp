/*
 * Starts a program with fork and execve and reports the outcome as a Result. Both run and start
 * first call prepare, which checks the command and builds the argument and environment arrays
 * before forking. The new process goes through execChild, and a close-on-exec pipe tells the
 * parent how that went: end of file means the exec succeeded, a ChildFailure record means it did
 * not. run then stays with its child, collecting output and watching the deadline, while start
 * forks twice and returns once the exec is settled. The log path set by setOutputLog is shared by
 * both.
 */
#include "platform/launch/launch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/settings/settings.h"

extern char** environ;

namespace xq::launch {

namespace fs = std::filesystem;

namespace {

// What a child that could not exec tells its parent through the error pipe.
struct ChildFailure {
    int stage;   // 1 chdir, 2 exec
    int err;
};

// Everything the child needs, prepared before fork: after fork only async-signal-safe calls.
struct Prepared {
    std::string program;
    std::string workDir;
    std::vector<std::string> argStore;
    std::vector<std::string> envStore;
    // These point into the strings of the two stores. The stores must not change once the pointers
    // are taken, and a Prepared must not be copied or moved afterwards.
    std::vector<char*> argv;
    std::vector<char*> envp;
};

Result failure(Status s, std::string detail) {
    Result r;
    r.status = s;
    r.detail = std::move(detail);
    return r;
}

// An empty optional means that p is ready for the fork; a Result means that nothing may be started
// and says why.
std::optional<Result> prepare(const Command& c, Prepared& p) {
    if (c.program.empty()) return failure(Status::NotConfigured, "no program configured");
    p.program = c.program.string();
    struct stat st {};
    if (::stat(p.program.c_str(), &st) != 0)
        return failure(errno == ENOENT || errno == ENOTDIR ? Status::NotFound : Status::NotExecutable,
                       p.program + ": " + std::strerror(errno));
    // Execute permission on a folder means that it may be searched, so access() alone would let a
    // folder through.
    if (S_ISDIR(st.st_mode) || ::access(p.program.c_str(), X_OK) != 0)
        return failure(Status::NotExecutable, p.program + ": not an executable file");
    if (!c.workDir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(c.workDir, ec))
            return failure(Status::StartFailed, c.workDir.string() + ": working folder does not exist");
        p.workDir = c.workDir.string();
    }
    p.argStore.push_back(p.program);
    for (const auto& a : c.args) p.argStore.push_back(a);
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // For "LANG=C" the name is "LANG". If c.env has that key, our entry is left out here and
        // the replacement is added below, so the program does not see the name twice.
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [k, v] : c.env) replaced = replaced || k == name;
        if (!replaced) p.envStore.emplace_back(entry);
    }
    for (const auto& [k, v] : c.env) p.envStore.push_back(k + "=" + v);
    // Taken only now that the store is complete: a later push_back could move the strings and
    // leave these pointers dangling.
    for (auto& s : p.argStore) p.argv.push_back(s.data());
    p.argv.push_back(nullptr);
    for (auto& s : p.envStore) p.envp.push_back(s.data());
    p.envp.push_back(nullptr);
    return std::nullopt;
}

// In the child: plain signal state, the working folder, then the program. Never returns.
[[noreturn]] void execChild(const Prepared& p, int errFd, int outFd, int logFd, bool ownGroup) {
    if (ownGroup) ::setpgid(0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // An exec resets handlers but keeps ignored signals ignored, so each one is set back
    // explicitly. SIGKILL and SIGSTOP cannot be changed.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
    // The mask of blocked signals also survives an exec, so it is emptied.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (logFd >= 0) {
        // Captured stdout goes to the pipe and not to the log; stderr goes to the log in both
        // cases. The copies made by dup2 are not close-on-exec, so the program keeps them.
        if (outFd < 0) ::dup2(logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
    }
    if (outFd >= 0 && outFd != STDOUT_FILENO) ::dup2(outFd, STDOUT_FILENO);
    ChildFailure f{0, 0};
    if (!p.workDir.empty() && ::chdir(p.workDir.c_str()) != 0) {
        f = {1, errno};
    } else {
        ::execve(p.program.c_str(), p.argv.data(), p.envp.data());
        // execve returns only when it fails, so a program that starts never gets here.
        f = {2, errno};
    }
    ssize_t ignored = ::write(errFd, &f, sizeof f);
    (void)ignored;
    ::_exit(127);
}

// Reads the child's failure report; false when the exec succeeded (the pipe closed on exec).
bool readFailure(int fd, ChildFailure& f) {
    for (;;) {
        ssize_t n = ::read(fd, &f, sizeof f);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 bytes means that the last write end was closed without a report, which is
        // what a successful exec does.
        return n == static_cast<ssize_t>(sizeof f);
    }
}

Result fromFailure(const Prepared& p, const ChildFailure& f) {
    if (f.stage == 1)
        return failure(Status::StartFailed, p.workDir + ": " + std::strerror(f.err));
    // execve also gives ENOENT when a script's interpreter is missing. If the program file itself
    // is there, the result is therefore NotExecutable and not NotFound.
    Status s = f.err == ENOENT && ::access(p.program.c_str(), F_OK) != 0 ? Status::NotFound
                                                                         : Status::NotExecutable;
    return failure(s, p.program + ": " + std::strerror(f.err));
}

fs::path& processOutputLog() {
    // Created on first use, so setOutputLog works even before main. The reference returned lets it
    // assign the path.
    static fs::path log;
    return log;
}

// The file the program's output goes to, opened before the fork (-1: ours). Closed on exec; the
// program keeps its copies as stdout and stderr.
int openOutputLog(const Command& c) {
    const fs::path& log = c.outputLog.empty() ? processOutputLog() : c.outputLog;
    if (log.empty()) return -1;
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd;
}

void closeIfOpen(int fd) {
    if (fd >= 0) ::close(fd);
}

void waitBlocking(pid_t pid, int& status) {
    // On an error other than EINTR status keeps its old value, so callers set it to 0 first.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void setOutputLog(const fs::path& file) { processOutputLog() = file; }

bool Result::started() const {
    return status == Status::Exited || status == Status::Signalled || status == Status::TimedOut ||
           status == Status::Detached;
}

std::string_view describe(Status s) {
    switch (s) {
        case Status::Exited: return "exited";
        case Status::Signalled: return "ended by a signal";
        case Status::TimedOut: return "timed out";
        case Status::Detached: return "started";
        case Status::NotConfigured: return "no program configured";
        case Status::NotFound: return "program not found";
        case Status::NotExecutable: return "program not executable";
        case Status::StartFailed: return "could not start";
    }
    return "?";
}

// Blanks and tabs are cut at both ends but kept inside the name, since a path may contain them.
fs::path resolveProgram(std::string_view configured) {
    std::string p(configured);
    while (!p.empty() && (p.back() == ' ' || p.back() == '\t')) p.pop_back();
    while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.erase(0, 1);
    if (p.empty()) return {};
    for (char& c : p)
        if (c == '\\') c = '/';
    fs::path path(p);
    if (path.is_absolute()) return path;
    // The ".." parts are folded as text, without looking at the disk: with the program folder
    // /opt/xq/bin, "..\tools\view" becomes /opt/xq/tools/view.
    return (settings::programDir() / path).lexically_normal();
}

Command configured(const settings::Settings& s, const settings::Setting& program,
                   std::vector<std::string> args) {
    // The other fields keep their defaults: no timeout and no captured output. An empty setting
    // gives an empty program, which prepare reports as NotConfigured.
    Command c;
    c.program = resolveProgram(s.str(program));
    c.args = std::move(args);
    return c;
}

Result run(const Command& c) {
    Prepared p;
    if (auto bad = prepare(c, p)) return *bad;
    // -1 stands for "not captured"; the later steps test for it before they use or close an end.
    int errPipe[2], outPipe[2] = {-1, -1};
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return failure(Status::StartFailed, std::strerror(errno));
    if (c.captureOutput && ::pipe2(outPipe, O_CLOEXEC) != 0) {
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        return failure(Status::StartFailed, std::strerror(errno));
    }
    // With a timeout the child leads its own process group, so that a timeout also ends what it
    // started (a shell script's children). Without one it stays in ours and keeps the terminal.
    const bool ownGroup = c.timeout.has_value();
    const int logFd = openOutputLog(c);
    pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first, because closing the descriptors may overwrite errno.
        int e = errno;
        for (int fd : {errPipe[0], errPipe[1], outPipe[0], outPipe[1], logFd}) closeIfOpen(fd);
        return failure(Status::StartFailed, std::strerror(e));
    }
    if (pid == 0) execChild(p, errPipe[1], outPipe[1], logFd, ownGroup);
    closeIfOpen(logFd);
    if (ownGroup) ::setpgid(pid, pid);   // also here, so the group exists before we might kill it
    ::close(errPipe[1]);
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    ChildFailure f{};
    // Blocks until the child has reached its exec or failed. Our own write end has to be closed by
    // now, or the read would never see end of file.
    bool failed = readFailure(errPipe[0], f);
    ::close(errPipe[0]);
    if (failed) {
        int st = 0;
        // Collects the child, which has exited or is about to, so that it does not stay behind as
        // a zombie.
        waitBlocking(pid, st);
        if (outPipe[0] >= 0) ::close(outPipe[0]);
        return fromFailure(p, f);
    }

    Result r;
    int outFd = outPipe[0];
    using Clock = std::chrono::steady_clock;
    const auto deadline = c.timeout ? Clock::now() + *c.timeout : Clock::time_point::max();
    // Waits up to timeoutMs for output and reads at most one buffer. True means bytes were added
    // and more may follow; at end of file or on a real error it closes the pipe and sets outFd to
    // -1, which ends the loops that call it.
    auto drain = [&](int timeoutMs) {
        pollfd pfd{outFd, POLLIN, 0};
        int n = ::poll(&pfd, 1, timeoutMs);
        if (n <= 0) return false;
        char buf[4096];
        ssize_t got = ::read(outFd, buf, sizeof buf);
        if (got > 0) {
            r.output.append(buf, static_cast<size_t>(got));
            return true;
        }
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
            ::close(outFd);
            outFd = -1;
        }
        return false;
    };
    int status = 0;
    // The pause between checks doubles while the program is silent: 1, 2, 4, 8, 16, 32, then 50
    // ms. Output sets it back to 1.
    int sliceMs = 1;
    for (;;) {
        pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) {
            r.status = Status::StartFailed;
            r.detail = std::strerror(errno);
            if (outFd >= 0) ::close(outFd);
            return r;
        }
        auto now = Clock::now();
        // The negative pid addresses the whole process group; the second kill reaches the child
        // itself should that group not exist.
        if (now >= deadline) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            waitBlocking(pid, status);
            // Output already in the pipe when the time ran out is still returned with TimedOut.
            while (outFd >= 0 && drain(0)) {
            }
            if (outFd >= 0) ::close(outFd);
            r.status = Status::TimedOut;
            r.detail = p.program + ": " + std::string(describe(Status::TimedOut));
            return r;
        }
        long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The remaining time is cut down to whole milliseconds, so with 0.4 ms left it is 0; the
        // added 1 keeps the loop from spinning without a pause. The slice limits the value to 50,
        // so it fits an int even without a deadline.
        int wait = static_cast<int>(std::min<long long>(sliceMs, left + 1));
        bool gotOutput = false;
        if (outFd >= 0) gotOutput = drain(wait);
        else ::poll(nullptr, 0, wait);
        sliceMs = gotOutput ? 1 : std::min(sliceMs * 2, 50);
    }
    // What the program wrote before it ended (children that keep the pipe open are not waited for).
    while (outFd >= 0 && drain(0)) {
    }
    if (outFd >= 0) ::close(outFd);
    if (WIFEXITED(status)) {
        r.status = Status::Exited;
        r.exitCode = WEXITSTATUS(status);
    } else {
        r.status = Status::Signalled;
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        r.detail = p.program + ": signal " + std::to_string(r.signal);
    }
    return r;
}

// The timeout and captureOutput of the command play no part here, as nobody stays to enforce or
// collect them.
Result start(const Command& c) {
    Prepared p;
    if (auto bad = prepare(c, p)) return *bad;
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return failure(Status::StartFailed, std::strerror(errno));
    // Fork twice: the middle process ends at once, so the program is adopted by init and never
    // becomes a zombie of ours; setsid() keeps our terminal's signals away from it.
    const int logFd = openOutputLog(c);
    pid_t mid = ::fork();
    if (mid < 0) {
        int e = errno;
        for (int fd : {errPipe[0], errPipe[1], logFd}) closeIfOpen(fd);
        return failure(Status::StartFailed, std::strerror(e));
    }
    if (mid == 0) {
        ::setsid();
        pid_t child = ::fork();
        // The program is not the leader of the new session, so it cannot gain a controlling
        // terminal by opening one. It needs no group of its own, being already outside ours.
        if (child == 0) execChild(p, errPipe[1], -1, logFd, false);
        if (child < 0) {
            ChildFailure f{2, errno};
            ssize_t ignored = ::write(errPipe[1], &f, sizeof f);
            (void)ignored;
        }
        ::_exit(0);
    }
    ::close(errPipe[1]);
    closeIfOpen(logFd);
    int st = 0;
    // Short, because the middle process exits right after its fork without waiting for the
    // program.
    waitBlocking(mid, st);
    ChildFailure f{};
    // The program's process still holds a write end, so this waits for its exec even though the
    // middle process is gone.
    bool failed = readFailure(errPipe[0], f);
    ::close(errPipe[0]);
    if (failed) return fromFailure(p, f);
    Result r;
    r.status = Status::Detached;
    return r;
}

}  // namespace xq::launch
