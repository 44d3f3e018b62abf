#include "platform/winui/instance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/filelock/filelock.h"

namespace xq::winui {

namespace {

std::string safeName(std::string_view name) {
    std::string s;
    for (char c : name)
        s += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    if (s.empty() || s[0] == '.') s.insert(s.begin(), '_');
    return s;
}

// A folder that exists, is a real folder (no link), belongs to us and is not writable by others.
void ensurePrivateFolder(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create " + dir.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) throw std::runtime_error("cannot read " + dir.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0022) != 0)
        throw std::runtime_error("not a private folder of this user: " + dir.string());
}

}  // namespace

std::filesystem::path SingleInstance::runtimeFolder() {
    std::filesystem::path dir;
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x && std::filesystem::is_directory(x)) {
        dir = std::filesystem::path(x) / "xq";
    } else {
        dir = std::filesystem::temp_directory_path() / ("xq-" + std::to_string(::getuid()));
    }
    ensurePrivateFolder(dir);
    return dir;
}

SingleInstance::SingleInstance(std::string_view name, std::filesystem::path folder) : folder_(std::move(folder)) {
    file_ = safeName(name) + ".lock";
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::acquire() {
    if (fd_ >= 0) return true;
    error_.clear();
    try {
        if (folder_.empty()) folder_ = runtimeFolder();
    } catch (const std::exception& e) {
        error_ = e.what();
        return false;
    }
    if (file_.parent_path() != folder_) file_ = folder_ / file_.filename();
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error_ = "cannot open " + file_.string() + ": " + std::strerror(errno);
        return false;
    }
    bool locked = false;
    try {
        locked = filelock::tryLockRange(fd, 0, 1, filelock::Mode::Exclusive);
    } catch (const std::system_error& e) {
        error_ = "cannot lock " + file_.string() + ": " + e.code().message();
    }
    if (!locked) {
        ::close(fd);
        return false;
    }
    // The holder's process id, for people looking at the folder.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)w;
    }
    fd_ = fd;
    return true;
}

void SingleInstance::release() {
    if (fd_ >= 0) {
        ::close(fd_);   // closing the description drops its lock
        fd_ = -1;
    }
}

}  // namespace xq::winui
