#include "platform/xbase/buildtemp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace xq::xbase {

namespace fs = std::filesystem;

namespace {

std::string tempPrefix(const fs::path& index) { return index.filename().string() + ".tmp"; }

// Whether `name` still names the file open as `f`.
bool stillNamed(const OsFile& f, const fs::path& name) {
    struct stat a {}, b {};
    return ::fstat(f.fd(), &a) == 0 && ::stat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

OsFile createBuildTemp(const fs::path& index) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0;; ++attempt) {
        const fs::path tmp = index.parent_path() / (tempPrefix(index) + std::to_string(::getpid()) + "_" +
                                                    std::to_string(serial++));
        OsFile f = OsFile::create(tmp, true);
        // Shared: when the file has the index's name, a moment before it is closed, other
        // programs opening the index (shared) are not in its way. A leftover is removed under an
        // exclusive flock, which no live builder lets through.
        f.tryLockWhole(LockKind::Shared);
        // Another build's clean-up may have taken the file between its creation and the flock.
        if (stillNamed(f, tmp)) return f;
        if (attempt == 10) throw XbaseError(tmp.string() + ": the temporary file was removed as it was made");
    }
}

void removeLeftoverBuildTemps(const fs::path& index) {
    const fs::path dir = index.parent_path().empty() ? fs::path(".") : index.parent_path();
    const std::string prefix = tempPrefix(index);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        try {
            OsFile f = OsFile::open(e.path(), OsFile::Mode::ReadOnly);
            if (!f.tryLockWhole(LockKind::Exclusive)) continue;  // its builder is at work
            // Under the flock: the name may have gone to the index meanwhile, then it stays.
            if (stillNamed(f, e.path())) OsFile::removePath(e.path());
        } catch (const XbaseError&) {
            // Gone meanwhile, or not ours to remove: left as it is.
        }
    }
}

}  // namespace xq::xbase
