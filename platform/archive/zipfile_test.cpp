/*
 * Writes archives with writeZip into a real folder and checks most results by reading them back
 * with readZip, so the two are tested as a pair. Sources lie under src and archives under out;
 * keeping them apart lets a listing of out show whatever else a write left behind. The failure
 * tests that start from a good archive compare its bytes before and after the refused or broken
 * write. Expected error texts are built from the actual paths, because the messages quote them.
 */
#include "platform/archive/zipfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <random>

#include "platform/values/children_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::archive {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void writeAll(const fs::path& p, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

// The fixed seed gives the same bytes on each run. Random bytes hardly deflate, so an archive of
// them stays about n bytes long; the size checks and the file size limit below depend on that.
std::string noise(size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

std::vector<std::string> folderNames(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before a test compares
    // them with a list.
    std::sort(out.begin(), out.end());
    return out;
}

class ZipFileTest : public ::testing::Test {
protected:
    // Must stay the first member: src and out are initialised from its path, in declaration order.
    testkit::TempFolder folder{"zipfile"};
    fs::path src = folder.path() / "src";
    fs::path out = folder.path() / "out";
    void SetUp() override {
        fs::create_directories(src);
        fs::create_directories(out);
        // 5003 bytes: a long run that deflates well, with a different tail so that lost last bytes
        // would be noticed.
        writeAll(src / "KUNDEN.DBF", std::string(5000, 'K') + "end");
        writeAll(src / "empty.txt", "");
    }
};

TEST_F(ZipFileTest, WritesDeflatedEntriesUnderBareNamesInOrder) {
    const fs::path zip = out / "XQ_20261217.zip";
    ZipResult r = writeZip(zip, {ZipEntry::fromFile("KUNDEN.DBF", src / "KUNDEN.DBF"),
                                 ZipEntry::fromData("bsH00123.dbf", "in memory"),
                                 ZipEntry::fromFile("empty.txt", src / "empty.txt")});
    ASSERT_TRUE(r.ok()) << r.error;
    // Starts non-empty, so the check for "" proves that a successful readZip clears it.
    std::string error = "not cleared";
    std::vector<ZipItem> items = readZip(zip, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "KUNDEN.DBF");
    EXPECT_EQ(items[0].data, readAll(src / "KUNDEN.DBF"));
    EXPECT_EQ(items[1].name, "bsH00123.dbf");
    EXPECT_EQ(items[1].data, "in memory");
    EXPECT_EQ(items[2].name, "empty.txt");
    EXPECT_EQ(items[2].data, "");
    // Holds for the empty entry and the nine-byte one too: neither may be stored uncompressed,
    // even though deflating gains nothing there.
    for (const ZipItem& i : items) EXPECT_TRUE(i.deflated) << i.name;
    // 5000 equal bytes deflate to a few dozen.
    EXPECT_LT(fs::file_size(zip), 1000u);
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"XQ_20261217.zip"});
}

// Deflated side by side at the fastest level: the same entries in the same order, each deflated,
// and nothing but the archive left in its folder.
TEST_F(ZipFileTest, SideBySideAtTheFastestLevelWritesTheEntriesInOrder) {
    // The noise half keeps the archive near 300000 bytes, while the run of 'b' shrinks to very
    // little.
    writeAll(src / "BIG.DBF", noise(300000) + std::string(300000, 'b'));
    writeAll(src / "MID.DBF", std::string(100000, 'm'));
    const fs::path zip = out / "XQ_20261218.zip";
    const std::vector<ZipEntry> entries = {
        ZipEntry::fromFile("KUNDEN.DBF", src / "KUNDEN.DBF"), ZipEntry::fromFile("BIG.DBF", src / "BIG.DBF"),
        ZipEntry::fromData("note.txt", "in memory"), ZipEntry::fromFile("MID.DBF", src / "MID.DBF"),
        ZipEntry::fromFile("empty.txt", src / "empty.txt")};
    // With five entries this covers fewer threads than entries (2 and 3) and more threads than
    // entries (8). From the second pass on, the archive of the pass before is replaced.
    for (int threads : {2, 3, 8}) {
        ZipResult r = writeZip(zip, entries, ZipOptions{1, threads});
        ASSERT_TRUE(r.ok()) << r.error;
        std::string error;
        std::vector<ZipItem> items = readZip(zip, &error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(items.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(items[i].name, entries[i].name) << threads;
            // An entry made from memory carries its data; for the others the expected bytes come
            // from the source file.
            EXPECT_EQ(items[i].data, entries[i].data ? *entries[i].data : readAll(entries[i].file)) << entries[i].name;
            EXPECT_TRUE(items[i].deflated) << entries[i].name;
        }
        // About 300000 bytes of noise leave some 20000 for everything else, so this fails if the
        // runs in BIG.DBF or MID.DBF were not compressed.
        EXPECT_LT(fs::file_size(zip), 320000u);
        EXPECT_EQ(folderNames(out), std::vector<std::string>{"XQ_20261218.zip"});
    }
}

TEST_F(ZipFileTest, ReplacesAPreviousArchiveWhole) {
    const fs::path zip = out / "bs.zip";
    ASSERT_TRUE(writeZip(zip, {ZipEntry::fromData("A.DBF", "old"), ZipEntry::fromData("B.DBF", "old")}));
    // The second archive has fewer entries and another name, so appending to the old one would
    // show as three items.
    ASSERT_TRUE(writeZip(zip, {ZipEntry::fromData("C.DBF", "new")}));
    std::vector<ZipItem> items = readZip(zip);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "C.DBF");
    EXPECT_EQ(items[0].data, "new");
}

TEST_F(ZipFileTest, RefusesBadEntriesBeforeWritingAndKeepsThePreviousArchive) {
    const fs::path zip = out / "keep.zip";
    ASSERT_TRUE(writeZip(zip, {ZipEntry::fromData("OLD.DBF", "previous")}));
    const std::string before = readAll(zip);
    // The error is held without the archive prefix that all the messages share; the loop puts it
    // in front.
    struct Case {
        std::vector<ZipEntry> entries;
        std::string error;
    };
    const std::string at = "archive '" + zip.string() + "': ";
    // Both kinds of slash and a drive prefix are refused. Names that differ just in case count as
    // the same name, as A.DBF and a.dbf do. A folder given as the source file is reported as
    // missing, like a file that does not exist.
    const std::vector<Case> cases = {
        {{}, "no entries to archive"},
        {{ZipEntry::fromData("sub/A.DBF", "x")}, "entry name 'sub/A.DBF' is not a bare file name"},
        {{ZipEntry::fromData("sub\\A.DBF", "x")}, "entry name 'sub\\A.DBF' is not a bare file name"},
        {{ZipEntry::fromData("..", "x")}, "entry name '..' is not a bare file name"},
        {{ZipEntry::fromData("C:A.DBF", "x")}, "entry name 'C:A.DBF' is not a bare file name"},
        {{ZipEntry::fromData("", "x")}, "entry name '' is not a bare file name"},
        {{ZipEntry::fromData("A.DBF", "x"), ZipEntry::fromData("a.dbf", "y")}, "entry name 'a.dbf' given twice"},
        {{ZipEntry::fromFile("GONE.DBF", src / "GONE.DBF")},
         "file '" + (src / "GONE.DBF").string() + "' for entry 'GONE.DBF' is missing"},
        {{ZipEntry::fromFile("SRC", src)}, "file '" + src.string() + "' for entry 'SRC' is missing"},
    };
    for (const Case& c : cases) {
        ZipResult r = writeZip(zip, c.entries);
        EXPECT_EQ(r.error, at + c.error);
        // Compared after each case, so damage to the archive is pinned to the entry list that
        // caused it.
        EXPECT_EQ(readAll(zip), before);
    }
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"keep.zip"});
}

TEST_F(ZipFileTest, MissingFolderIsReported) {
    const fs::path zip = out / "no" / "x.zip";
    ZipResult r = writeZip(zip, {ZipEntry::fromData("A", "x")});
    EXPECT_EQ(r.error, "archive '" + zip.string() + "': folder '" + (out / "no").string() + "' is missing");
    // The missing folder must not be created as a side effect of the attempt.
    EXPECT_FALSE(fs::exists(out / "no"));
}

// A write that fails while libzip closes the archive (here: the file size limit, as a full disk
// would) is reported, leaves the previous archive as it was and nothing else behind.
TEST_F(ZipFileTest, FailedCloseKeepsThePreviousArchiveAndLeavesNoTemporaryFile) {
    const fs::path zip = out / "full.zip";
    ASSERT_TRUE(writeZip(zip, {ZipEntry::fromData("OLD.DBF", "previous")}));
    const std::string before = readAll(zip);
    writeAll(src / "BIG.DBF", noise(200000));
    // Runs in a child because the lowered limit and the ignored signal last for the life of a
    // process and would reach the other tests. The return codes 10 to 14 tell which step failed.
    int rc = testkit::inChild([&] {
        // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails
        // with an error that writeZip can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 200000 bytes of noise cannot be deflated below 20000, so the limit is sure to be hit.
        rlimit lim{20000, 20000};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 10;
        ZipResult r = writeZip(zip, {ZipEntry::fromFile("BIG.DBF", src / "BIG.DBF")});
        if (r.ok()) return 11;
        // rfind with start position 0 matches at the very beginning only, so this tests for a
        // prefix; the reason after it is left open.
        if (r.error.rfind("archive '" + zip.string() + "': cannot write: ", 0) != 0) return 12;
        // Side by side: the share that cannot be written is reported the same way.
        r = writeZip(zip, {ZipEntry::fromFile("BIG.DBF", src / "BIG.DBF"), ZipEntry::fromData("A", "a")},
                     ZipOptions{1, 2});
        if (r.ok()) return 13;
        if (r.error.rfind("archive '" + zip.string() + "': cannot write: ", 0) != 0) return 14;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(readAll(zip), before);
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"full.zip"});
}

TEST_F(ZipFileTest, ReadingANonArchiveReportsWhy) {
    writeAll(out / "not.zip", "this is no archive");
    std::string error;
    EXPECT_TRUE(readZip(out / "not.zip", &error).empty());
    EXPECT_EQ(error.rfind("archive '" + (out / "not.zip").string() + "': ", 0), 0u) << error;
    // Some reason must follow the prefix, whatever its wording.
    EXPECT_GT(error.size(), ("archive '" + (out / "not.zip").string() + "': ").size());
}

}  // namespace
}  // namespace xq::archive
