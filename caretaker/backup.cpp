#include "caretaker/backup.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "caretaker/fields.h"
#include "common/fields.h"
#include "platform/archive/archiver.h"
#include "platform/archive/zipfile.h"
#include "platform/launch/launch.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t at = text.find("\r\n", pos);
        out.push_back(text.substr(pos, at - pos));
        if (at == std::string::npos) break;
        pos = at + 2;
    }
    return out;
}

// A copy of the listed files of the data folder, taken while nobody works in the data set, so
// that the archive can be written from it after the data set is free again. The copies lie in a
// folder of their own beside the archive, removed with this object. A listed file that is not
// there is named by its place in the data folder, so that the archive reports it missing.
class Snapshot {
public:
    Snapshot(const fs::path& dataFolder, const std::vector<std::string>& names, const fs::path& target) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        dir_ = target.parent_path() / (".backup_" + std::to_string(::getpid()) + "_" + target.filename().string());
        fs::remove_all(dir_, ec);
        if (!fs::create_directory(dir_, ec)) throw std::runtime_error("cannot create " + dir_.string());
        // Each entry under the name the file really has: the list gives the dictionary's names in
        // its own case, and an archive unpacked over the folder on a case-sensitive file system
        // must replace the tables, not put a second file beside each.
        for (const std::string& n : names) {
            const fs::path from = settings::findNoCase(dataFolder, n);
            if (!fs::is_regular_file(from, ec)) {
                entries_.push_back(archive::ZipEntry::fromFile(n, from));
                continue;
            }
            const fs::path copy = dir_ / std::to_string(entries_.size());
            fs::copy_file(from, copy, fs::copy_options::overwrite_existing);
            entries_.push_back(archive::ZipEntry::fromFile(from.filename().string(), copy));
        }
    }
    ~Snapshot() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    const std::vector<archive::ZipEntry>& entries() const { return entries_; }

private:
    fs::path dir_;
    std::vector<archive::ZipEntry> entries_;
};

// Writes the snapshot into a zip archive, complete or not at all: deflated at the fastest level,
// several files at once. Empty on success, else what went wrong.
std::string writeZip(const Snapshot& files, const fs::path& target) {
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    return archive::writeZip(target, files.entries(), archive::ZipOptions{1, threads}).error;
}

}  // namespace

std::string backupList(const fs::path& dataFolder, std::string* error) {
    std::string text = "XQ_CNF.DBF\r\nXQ_DBF.DBF\r\nXQ_IDX.DBF\r\n";
    try {
        xbase::TableOptions o;
        o.readOnly = true;
        auto d = Table::open(dataFolder / "XQ_DBF.DBF", o);
        const DictionaryTableFields f(*d);
        for (d->goTop(); !d->eof(); d->skip()) {
            std::string name = xq::alltrim(d->str(f.FILENAME));
            std::string key = xq::upper(name);
            if (std::string("XQ_CNF,XQ_DBF,XQ_IDX").find(key) != std::string::npos) continue;
            text += key + ".DBF\r\n";
            if (d->logical(f.HAS_MEMO))
                text += name + (xq::upper(xq::alltrim(d->str(f.RDDNAME))).rfind("DBFNTX", 0) == 0 ? ".DBT" : ".FPT") +
                        "\r\n";
        }
    } catch (const common::UnknownFieldError& e) {
        if (error) *error = " Tabelle  'XQ_DBF.DBF'  -  " + std::string(e.what()) + " !";
        return {};
    } catch (const std::exception&) {
        if (error) *error = " Tabelle  'XQ_DBF.DBF'  konnte nicht geöffnet werden !";
        return {};
    }
    return text;
}

Result ABACKUP_DATA(RunContext& ctx, const fs::path& dataFolder, std::string_view code, fs::path* archive) {
    (void)code;
    // Nobody may work in the data set while it is copied: both held until the files are copied
    // (the archive is then written from the copies) or, with an outside archiver, until it is done.
    std::vector<std::unique_ptr<Table>> held;
    for (const char* name : {"XQ_CNF.DBF", "KUNDEN.DBF"}) {
        try {
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            held.push_back(Table::open(dataFolder / name, o));
        } catch (const std::exception&) {
            return {1, " Tabelle  '" + std::string(name) + "'  konnte nicht exclusive geöffnet werden !"};
        }
    }
    std::string error;
    std::string list = backupList(dataFolder, &error);
    if (!error.empty()) return {1, error};
    const fs::path listFile = dataFolder / "dbf_lst.txt";
    {
        std::ofstream f(listFile, std::ios::binary | std::ios::trunc);
        f << list;
        if (!f) return {1, " BackUp / 'dbf_lst.txt' nicht geschrieben !"};
    }
    std::vector<std::string> names = lines(list);
    Result result;
    if (names.size() < 10) result = {1, " Anzahl DBF's < 10  ===>  'dbf_lst.txt' !"};

    fs::path target;
    if (ctx.archiver.empty()) {
        std::string zipName = ctx.archiveName;
        if (zipName.size() > 4 && xq::upper(zipName.substr(zipName.size() - 4)) == ".RAR")
            zipName = zipName.substr(0, zipName.size() - 4) + ".zip";
        target = ctx.paths.map(zipName);
        std::unique_ptr<Snapshot> files;
        try {
            files = std::make_unique<Snapshot>(dataFolder, names, target);
        } catch (const std::exception& e) {
            return {1, " BackUp / Archiv nicht geschrieben - " + std::string(e.what()) + " !"};
        }
        held.clear();
        std::string why = writeZip(*files, target);
        if (!why.empty()) return {1, " BackUp / Archiv nicht geschrieben - " + why + " !"};
    } else {
        target = ctx.paths.map(ctx.archiveName);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        const fs::path logFile = ctx.local("Frisch_LOG\\") / ("RAR_" + ctx.stamp + ".LOG");
        fs::create_directories(logFile.parent_path(), ec);
        const launch::Command c = archive::archiverCommand(
            ctx.archiver, ctx.archiverArgs,
            {{"{archive}", target.string()}, {"{list}", listFile.string()}, {"{log}", logFile.string()}}, dataFolder);
        launch::Result r = launch::run(c);
        if (!r.ok()) return {1, " BackUp / Archivierer fehlgeschlagen: " + r.detail};
        if (!fs::is_regular_file(target, ec)) return {1, " BackUp / Archiv '" + target.string() + "' fehlt !"};
    }
    if (archive) *archive = target;
    return result;
}

}  // namespace xq::caretaker
