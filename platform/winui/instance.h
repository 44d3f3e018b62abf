#pragma once
// Refusing a second start of a program by the same user.
//
// The guard holds an open-file-description lock (platform/filelock) on a lock file in the user's runtime
// folder ($XDG_RUNTIME_DIR/xq, else a folder of our own under the temporary folder, created
// private and checked to be ours). The lock belongs to the open file, not to the process, so it
// goes away when the program ends in any way, and no stale file can block a later start.
// This header has no Qt: the message is shown by the caller (see refuseSecondStart in
// instance_qt.h).
#include <filesystem>
#include <string>
#include <string_view>

namespace xq::winui {

class SingleInstance {
public:
    // `name` identifies the program ("orderpad"); characters other than letters, digits, '-', '_'
    // and '.' become '_'. An empty folder means runtimeFolder().
    explicit SingleInstance(std::string_view name, std::filesystem::path folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is the only running instance (the lock is now ours). False when another
    // holds it, or when the lock file cannot be made (error() says why).
    bool acquire();
    bool held() const { return fd_ >= 0; }
    void release();
    const std::string& error() const { return error_; }
    const std::filesystem::path& lockFile() const { return file_; }

    // The per-user folder for lock files; created with mode 0700 when missing. Throws
    // std::runtime_error when it exists but is not a private folder of this user.
    static std::filesystem::path runtimeFolder();

private:
    std::filesystem::path file_;
    std::filesystem::path folder_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace xq::winui
