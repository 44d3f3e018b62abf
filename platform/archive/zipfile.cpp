/*
 * Writes and reads zip archives through libzip. writeZip checks the entries, builds the archive
 * under a temporary name, reads its names back, flushes it and then renames it over the final
 * name; this order is what protects an existing archive. With several threads and entries, each
 * worker builds a partial archive of its own, and the parts are merged in the original order. The
 * helpers hand failures up as text, where an empty string means success, and writeZip puts the
 * archive's name in front. readZip loads the entries into memory and gives back either the whole
 * archive or nothing.
 */
#include "platform/archive/zipfile.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <set>
#include <thread>
#include <system_error>

namespace xq::archive {

namespace fs = std::filesystem;

namespace {

// Changes a to z and leaves other bytes alone, so the result doesn't depend on the locale and
// UTF-8 sequences stay intact.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string openError(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

// Flushes a file's bytes to the disk, so that the rename below never puts an empty file in place
// of the previous archive after a power loss.
bool syncFile(const fs::path& p) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void syncFolder(const fs::path& dir) {
    // An archive given without a folder has an empty parent path, which means the current folder.
    // The flush makes the rename itself durable; a failure is ignored because the archive is
    // already in place.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// What the archive under `path` holds: the names in order, or an error text.
std::vector<std::string> namesIn(const fs::path& path, std::string* error) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &code);
    if (!z) {
        *error = openError(code);
        return {};
    }
    std::vector<std::string> names;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // An unreadable name still adds an element, so the count the caller compares stays right.
        names.push_back(name ? name : "");
    }
    // Nothing was changed, so the handle is discarded rather than closed; the names were copied
    // before, as libzip owns them.
    zip_discard(z);
    return names;
}

// Checks the entries before anything is written; empty when they may be written.
std::string checkEntries(const std::vector<ZipEntry>& entries) {
    if (entries.empty()) return "no entries to archive";
    std::set<std::string> seen;
    for (const ZipEntry& e : entries) {
        if (!isBareName(e.name)) return "entry name '" + e.name + "' is not a bare file name";
        // Compared in upper case: "List.txt" and "LIST.TXT" count as the same name.
        if (!seen.insert(upperAscii(e.name)).second) return "entry name '" + e.name + "' given twice";
        if (e.data) continue;
        std::error_code ec;
        if (!fs::is_regular_file(e.file, ec)) return "file '" + e.file.string() + "' for entry '" + e.name + "' is missing";
    }
    return {};
}

// Builds the archive under `tmp` from the entries `pick` names (indexes into `entries`), each
// deflated at `level`; empty on success, else what failed (and nothing left under tmp).
std::string build(const fs::path& tmp, const std::vector<ZipEntry>& entries, const std::vector<size_t>& pick,
                  int level) {
    int code = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return "cannot create: " + openError(code);
    for (size_t i : pick) {
        const ZipEntry& e = entries[i];
        // The buffer source does not copy the bytes, and libzip reads them in zip_close, so the
        // entries must stay unchanged until then.
        zip_source_t* src = e.data ? zip_source_buffer(z, e.data->data(), e.data->size(), 0)
                                   : zip_source_file(z, e.file.c_str(), 0, -1);
        if (!src) {
            std::string why = "cannot read entry '" + e.name + "': " + zip_strerror(z);
            zip_discard(z);
            return why;
        }
        zip_int64_t at = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (at < 0) {
            std::string why = "cannot add entry '" + e.name + "': " + zip_strerror(z);
            // libzip takes over the source only when the add succeeds. After a failed add it must
            // be freed here; in the later error paths zip_discard releases it.
            zip_source_free(src);
            zip_discard(z);
            return why;
        }
        if (zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_DEFLATE, zip_uint32_t(level)) != 0) {
            std::string why = "cannot deflate entry '" + e.name + "': " + zip_strerror(z);
            zip_discard(z);
            return why;
        }
    }
    // The bytes are read and written only now: a source file that vanished or cannot be read, or a
    // full disk, shows here.
    if (zip_close(z) != 0) {
        std::string why = std::string("cannot write: ") + zip_strerror(z);
        // A failed zip_close leaves the handle open, so it still has to be discarded, after its
        // error text has been read.
        zip_discard(z);
        return why;
    }
    return {};
}

// The entries' sizes, to share them out among the workers.
uint64_t sizeOf(const ZipEntry& e) {
    if (e.data) return e.data->size();
    std::error_code ec;
    const uintmax_t n = fs::file_size(e.file, ec);
    // An unknown size counts as 0, which merely affects the sharing; the build itself reports a
    // file that can't be read.
    return ec ? 0 : uint64_t(n);
}

// Builds the archive under `tmp` with several workers: each deflates its share of the entries
// into an archive of its own beside `tmp` (the largest entries first, each to the worker with the
// least to do), then the shares are copied into `tmp` in the entries' order as they stand,
// compressed (libzip copies an entry taken whole from another archive without inflating it).
std::string buildParallel(const fs::path& tmp, const std::vector<ZipEntry>& entries, const ZipOptions& options) {
    // There are at most as many workers as entries: 3 entries and 8 threads give 3 workers.
    const size_t workers = std::min(entries.size(), size_t(std::max(1, options.threads)));
    std::vector<size_t> bySize(entries.size());
    std::vector<uint64_t> sizes(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        bySize[i] = i;
        sizes[i] = sizeOf(entries[i]);
    }
    // The stable sort keeps entries of equal size in their given order, so the same sizes are
    // shared out the same way each time.
    std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::vector<std::vector<size_t>> shares(workers);
    std::vector<uint64_t> load(workers, 0);
    std::vector<std::pair<size_t, zip_uint64_t>> where(entries.size());   // worker, index in its archive
    for (size_t i : bySize) {
        // With sizes 50, 30, 20 and 10 and two workers, 50 goes to worker 0 (load 51), 30 and 20
        // to worker 1 (31, then 52), and 10 to worker 0 (62). The last entry is thus recorded as
        // worker 0, index 1, which holds because build adds a share in its order.
        const size_t w = size_t(std::min_element(load.begin(), load.end()) - load.begin());
        where[i] = {w, zip_uint64_t(shares[w].size())};
        shares[w].push_back(i);
        // The extra 1 makes empty files count too. It also gives each worker at least one entry,
        // which matters because libzip leaves no file behind for an archive without entries.
        load[w] += sizes[i] + 1;
    }
    std::vector<fs::path> parts(workers);
    std::vector<std::string> errors(workers);
    for (size_t w = 0; w < workers; ++w) parts[w] = fs::path(tmp.string() + "." + std::to_string(w));
    {
        std::vector<std::thread> threads;
        // Each worker writes its own part file and its own error slot and just reads the shared
        // lists, so no lock is needed. Share 0 runs on the calling thread, and the errors are read
        // after the joins.
        for (size_t w = 1; w < workers; ++w)
            threads.emplace_back([&, w] { errors[w] = build(parts[w], entries, shares[w], options.level); });
        errors[0] = build(parts[0], entries, shares[0], options.level);
        for (auto& t : threads) t.join();
    }
    auto removeParts = [&] {
        std::error_code ec;
        for (const fs::path& p : parts) fs::remove(p, ec);
    };
    for (const std::string& e : errors)
        if (!e.empty()) {
            removeParts();
            return e;
        }

    int code = 0;
    std::vector<zip_t*> opened;
    auto closeParts = [&] {
        for (zip_t* p : opened) zip_discard(p);
        removeParts();
    };
    // The parts must stay open until the merged archive is closed, since their data is copied
    // during that zip_close.
    for (const fs::path& p : parts) {
        zip_t* part = zip_open(p.c_str(), ZIP_RDONLY, &code);
        if (!part) {
            closeParts();
            return "cannot read back a share: " + openError(code);
        }
        opened.push_back(part);
    }
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        closeParts();
        return "cannot create: " + openError(code);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        // where leads from the entry to its worker's part and index, so the result follows the
        // order of entries whichever worker deflated them.
        zip_source_t* src = zip_source_zip(z, opened[where[i].first], where[i].second, 0, 0, -1);
        zip_int64_t at = src ? zip_file_add(z, entries[i].name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (at < 0) {
            std::string why = "cannot add entry '" + entries[i].name + "': " + zip_strerror(z);
            if (src) zip_source_free(src);
            zip_discard(z);
            closeParts();
            return why;
        }
    }
    const bool closed = zip_close(z) == 0;
    // The error text is taken before the discard, which frees the handle it comes from.
    std::string why = closed ? std::string() : std::string("cannot write: ") + zip_strerror(z);
    if (!closed) zip_discard(z);
    closeParts();
    return why;
}

}  // namespace

bool isBareName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The zero byte needs its own search because the C string of separators ends before it could
    // list one. Such a name would be cut short when passed to libzip as a C string.
    return name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

ZipResult writeZip(const fs::path& archive, const std::vector<ZipEntry>& entries, const ZipOptions& options) {
    const std::string shown = "archive '" + archive.string() + "': ";
    if (std::string why = checkEntries(entries); !why.empty()) return {shown + why};
    std::error_code ec;
    const fs::path dir = archive.parent_path();
    if (!dir.empty() && !fs::is_directory(dir, ec)) return {shown + "folder '" + dir.string() + "' is missing"};
    if (fs::is_directory(archive, ec)) return {shown + "a folder has that name"};

    fs::path tmp = archive;
    // The temporary file sits in the same folder so that the rename stays on one file system, and
    // the process number keeps two running programs apart: "out.zip" becomes "out.zip.4711.tmp" in
    // process 4711.
    tmp += "." + std::to_string(::getpid()) + ".tmp";
    fs::remove(tmp, ec);
    std::vector<size_t> all(entries.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    // Levels outside the range are pulled in rather than refused: 0 becomes 1 and 12 becomes 9.
    const int level = std::clamp(options.level, 1, 9);
    const std::string why = options.threads > 1 && entries.size() > 1
                                ? buildParallel(tmp, entries, ZipOptions{level, options.threads})
                                : build(tmp, entries, all, level);
    if (!why.empty()) {
        fs::remove(tmp, ec);
        return {shown + why};
    }
    std::string readError;
    std::vector<std::string> names = namesIn(tmp, &readError);
    // Catches an archive that opens but has lost entries; just the number is compared, not the
    // names or the data.
    if (!readError.empty() || names.size() != entries.size()) {
        fs::remove(tmp, ec);
        return {shown + "does not read back complete" + (readError.empty() ? "" : ": " + readError)};
    }
    if (!syncFile(tmp)) {
        fs::remove(tmp, ec);
        return {shown + "cannot be flushed to disk"};
    }
    // On POSIX the rename replaces an existing archive in one step, so a reader sees either the
    // old file or the new one.
    fs::rename(tmp, archive, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return {shown + "cannot be put in place: " + ec.message()};
    }
    syncFolder(dir);
    return {};
}

// One unreadable entry drops those already read. An empty result can also be a valid archive
// without entries, so a caller tells the two apart by error, which is cleared on success.
std::vector<ZipItem> readZip(const fs::path& archive, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "archive '" + archive.string() + "': " + why;
        return std::vector<ZipItem>{};
    };
    int code = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &code);
    if (!z) return fail(openError(code));
    std::vector<ZipItem> items;
    zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) {
            std::string why = zip_strerror(z);
            zip_discard(z);
            return fail(why);
        }
        ZipItem item;
        item.name = st.name ? st.name : "";
        item.deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
        // The buffer gets the size the archive states for the entry, and the read below must
        // deliver exactly that many bytes.
        item.data.resize(size_t(st.size));
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_int64_t got = f ? zip_fread(f, item.data.data(), st.size) : -1;
        // Closing reports a checksum mismatch found at the end of the data.
        bool closed = f && zip_fclose(f) == 0;
        // An entry that could not be opened arrives here with got at -1 and closed false, so it
        // takes the same path as a short read or a bad checksum.
        if (got != zip_int64_t(st.size) || !closed) {
            std::string why = "entry '" + item.name + "' cannot be read: " + zip_strerror(z);
            zip_discard(z);
            return fail(why);
        }
        items.push_back(std::move(item));
    }
    zip_discard(z);
    if (error) error->clear();
    return items;
}

}  // namespace xq::archive
