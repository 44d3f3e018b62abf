/*
 * Runs the backup against a real temporary data set on disk and checks the list file, the archive
 * and the error texts. The fixture adds five tables to the data dictionary, so that the list is
 * long enough to pass, and each test then changes one condition: records deleted, a file missing,
 * a table in use, or a shell script in place of the archiver. The longest test goes round the
 * whole cycle of reorganising, backing up, changing, restoring and reorganising again, and lets
 * the table checker judge the result.
 */
#include "caretaker/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "caretaker/caretaker_testsupport.h"
#include "caretaker/reorg.h"
#include "platform/archive/zipfile.h"
#include "platform/values/children_testsupport.h"
#include "platform/xbase/table.h"
#include "platform/xbase/xqdb.h"
#include "platform/values/text.h"

namespace xq::caretaker {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFolder;
using xbase::Table;

// Reads in binary, so that line ends and bytes of a table are compared as they lie on disk. A file
// that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Leaves ctx.archiver empty, which selects the built-in zip writer; a test that wants an outside
// archiver sets it together with archiverArgs.
struct BackupTest : ::testing::Test {
    ProgramFolder pf;
    RunContext ctx;
    void SetUp() override {
        ctx.programFolder = "G:\\BRELTON\\";
        ctx.paths = settings::PathMap::fromSettings(pf.settings());
        ctx.stamp = "260307_021500";
        // The name ends in .RAR on purpose: without an archiver the backup turns the ending into
        // .zip, with one it keeps it.
        ctx.archiveName = "G:\\BRELTON\\FRISCH\\XQ_260307_021500.RAR";
        auto d = Table::open(pf.data() / "XQ_DBF.DBF");
        // Brings the list to 14 names: three fixed ones, four from the dictionary's own records
        // (XQ_CNF is not repeated), five tables and two memo files. Only t1 and t2 have HAS_MEMO
        // set, t1 with DBFNTX for a .DBT and t2 with DBFCDX for a .FPT. The lower-case names show
        // where the list changes case and where it does not.
        for (int i = 1; i <= 5; ++i) {
            std::string n = "t" + std::to_string(i);
            d->append();
            d->putStr(d->field("FILENAME"), n);
            d->putStr(d->field("RDDNAME"), i == 1 ? "DBFNTX" : "DBFCDX");
            d->putLogical(d->field("HAS_MEMO"), i <= 2);
            d->commit();
            Table::create(pf.data() / (n + ".dbf"), "X,C,2;M,M,10",
                          i == 1 ? xbase::MemoKind::Dbt : xbase::MemoKind::Fpt);
        }
    }
};

TEST_F(BackupTest, ListNamesEveryTableAndItsMemoFile) {
    std::string error;
    // Table names are put in upper case while memo names keep the dictionary's case, hence T1.DBF
    // beside t1.DBT. ARTIKEL and EMPTYCDX have memo fields, but no .FPT is listed for them because
    // the list goes by HAS_MEMO alone.
    EXPECT_EQ(backupList(pf.data(), &error),
              "XQ_CNF.DBF\r\nXQ_DBF.DBF\r\nXQ_IDX.DBF\r\nKUNDEN.DBF\r\nARTIKEL.DBF\r\nCALLS.DBF\r\nEMPTYCDX.DBF\r\n"
              "T1.DBF\r\nt1.DBT\r\nT2.DBF\r\nt2.FPT\r\nT3.DBF\r\nT4.DBF\r\nT5.DBF\r\n");
    EXPECT_EQ(error, "");
}

TEST_F(BackupTest, ZipHoldsTheListedFilesWithoutFolders) {
    fs::path archive;
    Result r = ABACKUP_DATA(ctx, pf.data(), "XQ", &archive);
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(archive, pf.path() / "FRISCH" / "XQ_260307_021500.zip");
    std::string error;
    std::vector<archive::ZipItem> items = archive::readZip(archive, &error);
    ASSERT_EQ(error, "");
    std::vector<std::string> names;
    for (const archive::ZipItem& i : items) {
        names.push_back(i.name);
        EXPECT_TRUE(i.deflated) << i.name;
        EXPECT_EQ(i.data, readAll(settings::findNoCase(pf.data(), i.name))) << i.name;
    }
    ASSERT_EQ(names.size(), 14u);
    EXPECT_EQ(names[0], "XQ_CNF.DBF");
    EXPECT_EQ(names[8], "t1.dbt");   // the file's own name; the list keeps the dictionary's
    // Ten characters of name and two of line end make the 12 compared here.
    EXPECT_EQ(readAll(pf.data() / "dbf_lst.txt").substr(0, 12), "XQ_CNF.DBF\r\n");
}

TEST_F(BackupTest, TooShortListStillBacksUpButAborts) {
    // Deletes the records of t1 to t5, which follow the dictionary's own five. The list shrinks to
    // 3 + 4 = 7 names, below the limit of 10.
    testing::deleteFrom(pf.data() / "XQ_DBF.DBF", 6);
    fs::path archive;
    Result r = ABACKUP_DATA(ctx, pf.data(), "XQ", &archive);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, " Anzahl DBF's < 10  ===>  'dbf_lst.txt' !");
    // The short list sets the result but does not end the run, so the archive is written and its
    // path handed out although the code is 1.
    EXPECT_TRUE(fs::exists(archive));
}

TEST_F(BackupTest, ListedFileMissingMeansNoArchiveAndSaysWhich) {
    fs::remove(pf.data() / "t3.dbf");
    fs::path archive;
    Result r = ABACKUP_DATA(ctx, pf.data(), "XQ", &archive);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.text.find(" BackUp / Archiv nicht geschrieben - "), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("'T3.DBF' is missing"), std::string::npos) << r.text;
    // The folder itself was made for the snapshot. Finding it empty shows that neither a partial
    // archive nor the folder of copies was left behind.
    EXPECT_TRUE(fs::is_empty(pf.path() / "FRISCH"));
}

TEST_F(BackupTest, CustomerTableInUseMeansNoArchive) {
    testing::HeldElsewhere user(pf.data() / "KUNDEN.DBF");
    ASSERT_TRUE(user.holding());
    Result r = ABACKUP_DATA(ctx, pf.data(), "XQ", nullptr);
    // A true result means the other process kept the table open through the whole backup, so the
    // refusal below really came from that.
    EXPECT_TRUE(user.release());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, " Tabelle  'KUNDEN.DBF'  konnte nicht exclusive geöffnet werden !");
    // The exclusive open fails before the list or the target folder is touched.
    EXPECT_FALSE(fs::exists(pf.path() / "FRISCH"));
}

// Every file of the folder under its lower-case name, as a data share on Linux holds them.
void lowerCaseNames(const fs::path& dir) {
    // The paths are collected first, because renaming entries while the directory is being walked
    // leaves it unspecified which ones the iterator still visits.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    for (const fs::path& f : files) {
        std::string lower = f.filename().string();
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != f.filename().string()) fs::rename(f, dir / lower);
    }
}

TEST_F(BackupTest, BackupUnpackedOverTheFolderReplacesTheTablesAndTheRebuildChecksClean) {
    lowerCaseNames(pf.data());
    Result r = AREORG_DATA(ctx, pf.data(), "XQ");   // the indexes of the day
    ASSERT_EQ(r.code, 0) << r.text;
    fs::path archive;
    r = ABACKUP_DATA(ctx, pf.data(), "XQ", &archive);
    ASSERT_EQ(r.code, 0) << r.text;
    const std::string saved = readAll(pf.data() / "kunden.dbf");
    // The day goes on after the backup: a customer is added (its index entries too).
    {
        auto k = Table::open(pf.data() / "kunden.dbf");
        // With the index attached, the append also changes kdnr.ntx. After the restore that index
        // therefore knows customer 500 while the table no longer does.
        k->attachIndex(pf.data() / "kdnr.ntx");
        k->append();
        k->putStr(k->field("KDNR"), "500");
        k->putStr(k->field("NAME"), "Neu");
        k->commit();
    }
    // Proves that the change reached the file; otherwise the comparison after the restore would
    // show nothing.
    ASSERT_NE(readAll(pf.data() / "kunden.dbf"), saved);

    // The restore: every entry of the archive written over the folder, as an unzip that overwrites does.
    std::string error;
    for (const archive::ZipItem& item : archive::readZip(archive, &error)) {
        std::ofstream out(pf.data() / item.name, std::ios::binary | std::ios::trunc);
        out << item.data;
    }
    ASSERT_EQ(error, "");
    // Names are compared in upper case, so kunden.dbf and KUNDEN.DBF side by side would make the
    // second insert fail.
    std::set<std::string> seen;
    for (const auto& e : fs::directory_iterator(pf.data()))
        EXPECT_TRUE(seen.insert(xq::upper(e.path().filename().string())).second)
            << "a second file beside " << e.path().filename();
    EXPECT_EQ(readAll(pf.data() / "kunden.dbf"), saved);

    // The index files left in the folder belong to the later tables: the maintenance run's pack and
    // rebuild makes them fit, and then every table checks clean with every index the dictionary lists.
    r = AREORG_DATA(ctx, pf.data(), "XQ");
    ASSERT_EQ(r.code, 0) << r.text;
    std::map<std::string, std::vector<std::string>> indexes;   // table -> index files
    {
        auto d = Table::open(settings::findNoCase(pf.data(), "XQ_DBF.DBF"));
        // True for a table whose driver is anything but DBFNTX: ARTIKEL (DBFCDX) and EMPTYCDX
        // (COMIX), for example.
        std::map<std::string, bool> cdx;
        for (d->goTop(); !d->eof(); d->skip())
            cdx[xq::alltrim(d->str(d->field("FILENAME")))] =
                xq::upper(xq::alltrim(d->str(d->field("RDDNAME")))).rfind("DBFNTX", 0) != 0;
        auto i = Table::open(settings::findNoCase(pf.data(), "XQ_IDX.DBF"));
        for (i->goTop(); !i->eof(); i->skip()) {
            std::string table = xq::alltrim(i->str(i->field("FILENAME")));
            // The index list also holds NOWHERE, a table the dictionary does not have, so there is
            // no file to check.
            if (!cdx.count(table)) continue;
            // A CDX table has one file for all its indexes, named after the table, while NTX has a
            // file for each index: KUNDEN gets kdnr.ntx and kdname.ntx, ARTIKEL just ARTIKEL.cdx.
            indexes[table].push_back(cdx[table] ? table + ".cdx" : xq::alltrim(i->str(i->field("IDX_NAME"))) + ".ntx");
        }
    }
    // Without this an empty map would let the loop below pass unchecked.
    ASSERT_FALSE(indexes.empty());
    for (const auto& [table, files] : indexes) {
        std::vector<std::string> args{"check", settings::findNoCase(pf.data(), table + ".dbf").string()};
        // Several index records of one CDX table would name the same file repeatedly; the set
        // passes it to the checker once.
        std::set<std::string> once(files.begin(), files.end());
        for (const std::string& f : once) {
            args.push_back("--index");
            args.push_back(settings::findNoCase(pf.data(), f).string());
        }
        std::ostringstream out, err;
        EXPECT_EQ(xbase::xqdbRun(args, out, err), 0) << table << ": " << err.str();
    }
}

// Writes a shell script that records its working folder and its arguments, one to a line, then
// ends with the given exit code. The arguments are appended, so a second run in the same folder
// adds to argv.txt.
fs::path fakeArchiver(const fs::path& dir, int exitCode, bool makeArchive) {
    fs::path p = dir / "fakerar";
    std::ofstream f(p);
    f << "#!/bin/sh\n"
      << "pwd > \"" << (dir / "cwd.txt").string() << "\"\n"
      << "for a in \"$@\"; do echo \"$a\" >> \"" << (dir / "argv.txt").string() << "\"; done\n";
    // The fourth argument is the archive path under the template the tests use: a, -ilog{log},
    // -ep, {archive}.
    if (makeArchive) f << "echo rar > \"$4\"\n";
    f << "exit " << exitCode << "\n";
    f.close();
    ::chmod(p.c_str(), 0755);
    return p;
}

TEST_F(BackupTest, ConfiguredArchiverGetsItsArgumentsInTheDataFolder) {
    ctx.archiver = fakeArchiver(pf.path(), 0, true).string();
    ctx.archiverArgs = "a -ilog{log} -ep {archive} @{list}";
    fs::path archive;
    Result r = ABACKUP_DATA(ctx, pf.data(), "XQ", &archive);
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(archive, pf.path() / "FRISCH" / "XQ_260307_021500.RAR");
    // The canonical path is compared because the script may report its folder with symbolic links
    // resolved.
    EXPECT_EQ(readAll(pf.path() / "cwd.txt"), fs::canonical(pf.data()).string() + "\n");
    // Each placeholder is filled inside its own argument, so "-ilog" and the log path arrive as
    // one, as do "@" and the list path.
    EXPECT_EQ(readAll(pf.path() / "argv.txt"),
              "a\n-ilog" + (pf.path() / "Frisch_LOG" / "RAR_260307_021500.LOG").string() + "\n-ep\n" +
                  archive.string() + "\n@" + (pf.data() / "dbf_lst.txt").string() + "\n");
}

TEST_F(BackupTest, FailingArchiverOrMissingArchiveIsAnError) {
    ctx.archiverArgs = "a -ilog{log} -ep {archive} @{list}";
    // This archiver does write the archive but exits with 3: the exit code alone must make the
    // backup fail.
    ctx.archiver = fakeArchiver(pf.path(), 3, true).string();
    EXPECT_EQ(ABACKUP_DATA(ctx, pf.data(), "XQ", nullptr).code, 1);
    // Removes the archive of the first run, which would otherwise satisfy the check that the file
    // exists when the second archiver writes none.
    fs::remove_all(pf.path() / "FRISCH");
    ctx.archiver = fakeArchiver(pf.path(), 0, false).string();
    Result r = ABACKUP_DATA(ctx, pf.data(), "XQ", nullptr);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.text.find("fehlt"), std::string::npos);
}

}  // namespace
}  // namespace xq::caretaker
