#include "platform/print/rawprinter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/launch/launch.h"
#include "platform/settings/settings.h"

namespace xq::print {

const settings::Setting kLpProgramSetting{"print", "lp_program", "/usr/bin/lp",
                                          "CUPS client that sends raw jobs to a printer queue"};

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

RawTarget parseRawTarget(std::string_view c) {
    auto take = [&](std::string_view prefix, RawTarget::Kind kind) -> std::optional<RawTarget> {
        if (c.substr(0, prefix.size()) != prefix || c.size() == prefix.size()) return std::nullopt;
        return RawTarget{kind, std::string(c.substr(prefix.size()))};
    };
    if (auto t = take("device:", RawTarget::Kind::Device)) return *t;
    if (auto t = take("queue:", RawTarget::Kind::Queue)) return *t;
    if (auto t = take("file:", RawTarget::Kind::File)) return *t;
    if (c.substr(0, 5) == "/dev/") return {RawTarget::Kind::Device, std::string(c)};
    if (!c.empty() && c.find(':') == std::string_view::npos) return {RawTarget::Kind::File, std::string(c)};
    return {};
}

RawPrinter::RawPrinter(RawTarget target, std::string jobName) : target_(std::move(target)), jobName_(std::move(jobName)) {}

bool RawPrinter::send(const settings::Settings& s, std::string* error) {
    std::string bytes = std::move(data_);
    data_.clear();
    switch (target_.kind) {
        case RawTarget::Kind::None:
            return fail(error, "no printer configured");
        case RawTarget::Kind::Device: {
            // No O_CREAT: a wrong device name must not leave a file behind.
            int fd = ::open(target_.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) return fail(error, "cannot open printer " + target_.name + ": " + std::strerror(errno));
            bool ok = writeAll(fd, bytes);
            int err = errno;
            ::close(fd);
            return ok || fail(error, "cannot write to printer " + target_.name + ": " + std::strerror(err));
        }
        case RawTarget::Kind::File: {
            // A relative file counts from the installation file's folder, as every path there does.
            const std::string file = s.resolve(target_.name).string();
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd < 0) return fail(error, "cannot open " + file + ": " + std::strerror(errno));
            bool ok = writeAll(fd, bytes);
            int err = errno;
            ok = (::close(fd) == 0) && ok;
            return ok || fail(error, "cannot write " + file + ": " + std::strerror(err));
        }
        case RawTarget::Kind::Queue: {
            std::filesystem::path tmpl = std::filesystem::temp_directory_path() / "xq-rawjob-XXXXXX";
            std::string path = tmpl.string();
            int fd = ::mkstemp(path.data());
            if (fd < 0) return fail(error, "cannot create a job file for queue " + target_.name);
            bool ok = writeAll(fd, bytes);
            ::close(fd);
            if (!ok) {
                ::unlink(path.c_str());
                return fail(error, "cannot write the job file for queue " + target_.name);
            }
            std::vector<std::string> args = {"-d", target_.name, "-o", "raw"};
            if (!jobName_.empty()) {
                args.push_back("-t");
                args.push_back(jobName_);
            }
            args.push_back("--");
            args.push_back(path);
            launch::Command cmd(launch::resolveProgram(s.str(kLpProgramSetting)), args);
            cmd.timeout = std::chrono::seconds(60);
            cmd.captureOutput = true;
            launch::Result r = launch::run(cmd);
            ::unlink(path.c_str());
            if (!r.ok()) return fail(error, "cannot send the job to queue " + target_.name + ": " + r.detail);
            return true;
        }
    }
    return false;
}

}  // namespace xq::print
