// The start: the user code, the printer settings, the tables with their compound tags, the spool
// table.
#include "chainbill/startup.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "chainbill/chainbill_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;
namespace fs = std::filesystem;

namespace {

// The second member of each pair is the code under test: {"dem", "DEM"} passes although its first
// member is lower case.
TEST(ChainStart, TheUserCodeMustBeSetAndOfLetters) {
    EXPECT_EQ(checkUserCode({"", ""})->text, "Umgebungsvariable 'XQ_NAME';ist nicht gesetzt !!\r\nProgramm kann nicht starten !");
    EXPECT_TRUE(checkUserCode({"../x", "../"}).has_value());
    EXPECT_TRUE(checkUserCode({"d1m", "D1M"}).has_value());
    EXPECT_FALSE(checkUserCode({"dem", "DEM"}).has_value());
}

TEST(ChainStart, PrinterSettingsWithTheirDefaults) {
    xq::testkit::TempFolder dir("chainini");
    Printers p;
    WindowPosition w;
    GETINIVALS(dir.path(), "DEM", p, w);
    EXPECT_EQ(p[0], "HP LaserJet 2200 Series PCL");
    EXPECT_EQ(p[3], "BroadGun pdfMachine");
    EXPECT_EQ(p[4], "TOBIT FaxWare");
    EXPECT_EQ(w.x, 1);
    // Just one key per section is given, so the second read must change p[3] and w.x and leave
    // p[1] and w.y at their defaults.
    std::ofstream(dir.path() / "DEM_prnt.ini") << "[Rechnungs-Drucker]\r\nPDF=FreePDF XP\r\n[Fenster]\r\nX_POS=40\r\n";
    GETINIVALS(dir.path(), "DEM", p, w);
    EXPECT_EQ(p[3], "FreePDF XP");
    EXPECT_EQ(p[1], "LEXMARK_OPTRA_S");
    EXPECT_EQ(w.x, 40);
    EXPECT_EQ(w.y, 1);
}

TEST(ChainStart, OpensEveryTableAndRecreatesTheSpoolTable) {
    ChainRoot root;
    // This text is no valid table, so the start succeeds only if it replaces the file instead of
    // opening it.
    std::ofstream(root.path() / "demdrspl.dbf") << "stale";
    ChainBill& cb = root.start();
    // The list goes beyond ChainTables: KOND and SPL are opened too, although no handles are
    // resolved for them.
    for (const char* alias : {"AG", "KD", "KOND", "KM", "AP", "AU", "PO", "TX", "ADR", "CF", "XF", "AT", "BRO", "SPL", "LF", "AUDEL"})
        EXPECT_NE(cb.session.find(alias), nullptr) << alias;
    EXPECT_TRUE(cb.area("SPL").exclusive());
    EXPECT_EQ(cb.area("SPL").fieldCount(), 20);
    // The start also has to leave the order heads on their CUST_ID order.
    EXPECT_EQ(cb.area("AU").currentOrder()->info().name, "CUST_ID");
}

// A second copy started under the same user code stops on the spool table that the first copy
// holds; the first copy's spool table is left as it is, not made anew under its feet.
TEST(ChainStart, ASecondCopyOfTheSameUserLeavesTheFirstCopysSpoolTable) {
    ChainRoot root;
    ChainBill& first = root.start();
    xq::xbase::Table& spl = first.area("SPL");
    ASSERT_TRUE(spl.append());
    spl.putStr(spl.field("COL2"), "a line of the first copy");
    spl.commit();
    // With the record written and its lock released, what stops the second copy is the first one's
    // open table, not a record lock.
    spl.unlock();
    const auto size = fs::file_size(spoolFile(first));
    ChainBill second;
    second.user = {"DEM", "DEM"};
    second.workDir = root.path();
    auto failure = OPENDBFS(second);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "DEMDRSPL - Datei nicht zugänglich !;Programmausführung wird abgebrochen !");
    EXPECT_EQ(fs::file_size(spoolFile(first)), size);
    // The first copy has to let go of its exclusive open before the file can be opened afresh.
    // Reading the line back proves the content, which the equal file size alone would not.
    first.session.closeAll();
    auto again = xq::xbase::Table::open(root.path() / "demdrspl.dbf");
    again->goTop();
    ASSERT_FALSE(again->eof());
    EXPECT_EQ(xq::alltrim(again->str(again->field("COL2"))), "a line of the first copy");
}

TEST(ChainStart, AMissingCompoundFileIsBuiltWithEveryTag) {
    ChainRoot root;
    // The first start leaves a complete data set behind; closing it ensures that the next start,
    // not an open handle, has to deal with the removed index file.
    root.start().session.closeAll();
    fs::remove(root.path() / "fx_pos.cdx");
    ChainBill& cb = root.start();
    xq::xbase::Table& po = cb.area("PO");
    EXPECT_EQ(po.orderCount(), 7);
    for (const char* tag : {"cust_id", "aufnr", "invnr", "podate", "ponr", "artnr", "inv_date"}) EXPECT_TRUE(po.setOrder(tag)) << tag;
}

// A compound file without one of its tags: added when chainbill can have the table alone, else the
// start stops naming table and tag.
TEST(ChainStart, AMissingTagIsAddedOnlyWhileNobodyElseHasTheTable) {
    ChainRoot root;
    root.start().session.closeAll();
    // Deletes the whole index file and builds the other tag alone: rebuildWithout("cust") leaves a
    // file that has "adr" and lacks "cust", the case openChainTable must detect.
    auto rebuildWithout = [&](const char* missing) {
        fs::remove(root.path() / "fx_adr.cdx");
        auto t = xq::xbase::Table::open(root.path() / "fx_adr.dbf");
        for (const auto& [tag, key] : std::vector<std::pair<std::string, std::string>>{{"adr", "adr_no"}, {"cust", "cust_id"}})
            if (tag != missing) t->ensureIndex({"fx_adr.cdx", tag, key, "", false, false});
        t->close();
    };
    rebuildWithout("cust");
    {
        // Another program holds the table open (the shared open lock of the classic engine).
        int fd = ::open((root.path() / "fx_adr.dbf").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // flock locks belong to the open file description, so this one conflicts with an exclusive
        // lock even from the same process. The shared probe still gets through and finds the tag
        // missing; the exclusive build is what fails.
        ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
        ChainBill cb;
        cb.user = {"DEM", "DEM"};
        cb.workDir = root.path();
        auto failure = OPENDBFS(cb);
        ::close(fd);
        ASSERT_TRUE(failure.has_value());
        EXPECT_NE(failure->text.find("Index-Tag CUST fehlt in FX_ADR.CDX"), std::string::npos) << failure->text;
        // No alias may remain: neither the probe's nor those of tables opened before the failing
        // one.
        EXPECT_TRUE(cb.session.aliases().empty());
    }
    // The descriptor is closed and its lock gone, so the same start now gets the table alone and
    // adds the tag.
    ChainBill& cb = root.start();
    EXPECT_TRUE(cb.area("ADR").setOrder("cust"));
}

TEST(ChainStart, ATableThatCannotBeOpenedIsNamed) {
    ChainRoot root;
    root.start().session.closeAll();
    // With the table gone the tag probe is skipped, so the message comes from the regular open in
    // openChainTable.
    fs::remove(root.path() / "fx_adr.dbf");
    ChainBill cb;
    cb.user = {"DEM", "DEM"};
    cb.workDir = root.path();
    auto failure = OPENDBFS(cb);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->text, "FX_ADR - Datei nicht zugänglich !;Programmausführung wird abgebrochen !");
}

}  // namespace
