#pragma once
// Zip archives: a writer and a reader over libzip.
//
// The writer stores every entry deflated (at the strongest level unless told otherwise; with
// several threads the entries are deflated side by side) under a bare name (no folder part:
// the receiving programs unpack into one folder and must not be steered elsewhere by a name). The
// archive is built under a temporary name beside the final one and renamed into place only when
// libzip has closed it without error and it reads back with every entry, so the final name either
// holds the complete new archive or what it held before (nothing, or the previous archive); a
// failure never leaves a half-written file under it, and nothing of a failed run remains.
//
// Failures come back as a short English text naming the archive or the entry, which the caller
// turns into its own message or log line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace xq::archive {

// One entry to write: its name in the archive and its bytes, from a file or from memory.
struct ZipEntry {
    std::string name;                  // bare file name, stored as given (UTF-8)
    std::filesystem::path file;        // the file whose bytes are stored, unless data is set
    std::optional<std::string> data;   // bytes in memory (then `file` is not read)

    static ZipEntry fromFile(std::string name, std::filesystem::path file) {
        ZipEntry e;
        e.name = std::move(name);
        e.file = std::move(file);
        return e;
    }
    static ZipEntry fromData(std::string name, std::string data) {
        ZipEntry e;
        e.name = std::move(name);
        e.data = std::move(data);
        return e;
    }
};

struct ZipResult {
    std::string error;   // empty: the archive is complete under its final name

    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// True for a name the writer accepts: not empty, no '/', '\\' or ':', not "." or "..".
bool isBareName(const std::string& name);

// How the entries are deflated: the level (1 fastest .. 9 smallest) and how many threads deflate
// entries side by side (an entry is deflated by one thread).
struct ZipOptions {
    int level = 9;
    int threads = 1;
};

// Writes `archive` (its folder must exist) from the entries, in their order, each deflated at
// the options' level. Refused before anything is written: no entries, a name that is not bare, a name given
// twice (case-insensitively: the receiving side may not tell them apart), a source file that is
// missing or not a regular file. A file that exists under the final name is replaced only by a
// complete archive.
ZipResult writeZip(const std::filesystem::path& archive, const std::vector<ZipEntry>& entries,
                   const ZipOptions& options = {});

// An entry as read back.
struct ZipItem {
    std::string name;
    bool deflated = false;    // stored with the deflate method
    std::string data;
};

// Reads every entry of an archive, checking its consistency. Sets `error` (when given) and returns
// nothing when the archive cannot be read.
std::vector<ZipItem> readZip(const std::filesystem::path& archive, std::string* error = nullptr);

}  // namespace xq::archive
