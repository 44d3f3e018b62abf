#include "printhub/tables.h"

#include <gtest/gtest.h>

#include "common/handover.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "printhub/printhub_testsupport.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;
namespace fs = std::filesystem;
namespace handover = xq::common::handover;

namespace {

TEST(Tables, BranchFolderTakesSharedTablesFromTheRoot) {
    Root root;
    PrintHub& h = root.hub("ENG", root.branch());
    ASSERT_TRUE(AOPEN_ARTDBF(h).ok());
    EXPECT_EQ(fs::canonical(area(h, "art").path()), fs::canonical(root.path() / "Artikel.DBF"));
    EXPECT_EQ(area(h, "art").orderCount(), 4);
    ASSERT_TRUE(AOPEN_AUFDBF(h).ok());
    EXPECT_EQ(fs::canonical(area(h, "auf").path()), fs::canonical(root.branch() / "AUFTRAG.DBF"));
    ASSERT_TRUE(AOPEN_KDDBF(h).ok());
    EXPECT_EQ(fs::canonical(area(h, "kd").path()), fs::canonical(root.branch() / "Kunden.dbf"));
    EXPECT_TRUE(area(h, "art").readOnly());
    closeTables(h);
}

// The export twins of the direct-dispatch addresses are read through the print program's list:
// the export file with its own index, read-only; without the file the message names it.
TEST(Tables, ExportDispatchAddressesOpenThroughTheList) {
    Root root;
    PrintHub& missing = root.hub("EXP");
    Result none = AOPEN_DVDBF(missing);
    EXPECT_EQ(none.text, " XFAKT_DV.DBF  nicht gefunden !");
    EXPECT_TRUE(missing.session.aliases().empty());

    makeTable(root.path() / "XFAKT_DV.DBF", "fakt_dv",
              {{{"BELEGNUM", std::string("700002")}, {"NAME", std::string("Export Zwei")}},
               {{"BELEGNUM", std::string("700001")}, {"NAME", std::string("Export Eins")}}},
              {{"xfakt_dv.ntx", "belegnum", ""}});
    PrintHub& h = root.hub("EXP");
    ASSERT_TRUE(AOPEN_DVDBF(h).ok());
    xq::xbase::Table& dv = area(h, "dv");
    EXPECT_EQ(fs::canonical(dv.path()), fs::canonical(root.path() / "XFAKT_DV.DBF"));
    EXPECT_TRUE(dv.readOnly());
    ASSERT_EQ(dv.orderCount(), 1);
    EXPECT_EQ(dv.order(), 1);
    EXPECT_EQ(xq::alltrim(dv.str(h.fields.dv->NAME)), "Export Eins");   // at the top of the number order
    closeTables(h);
}

TEST(Tables, OpeningFailuresNameTheFile) {
    Root root;
    struct Case {
        const char* branch;
        Result (*open)(PrintHub&);
        const char* text;
    };
    const Case cases[] = {
        {"EXP", AOPEN_AUFDBF, " xaufnr.ntx  nicht gefunden !"},
        {"GER", AOPEN_XKDKONDDBF, " Table 'XKDKOND.DBF'  -  nur EXPORT !"},
        {"GER", AOPEN_KDDBF, " KUNDEN.DBF  nicht gefunden !"},
        {"CZ", AOPEN_ARTDBF, " ..\\ARTIKEL.DBF  nicht gefunden !"},   // the root has no parent data set
        {"GER", AOPEN_FAKTDBF, " FAKTSYS.DBF  nicht gefunden !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PrintHub& h = root.hub(c.branch);
        Result r = c.open(h);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.text, c.text);
        EXPECT_TRUE(h.session.aliases().empty());
    }
}

// A hand-over table that reads to its end but is cut short is damaged, not a network error.
TEST(Tables, ATruncatedHandOverTableIsReportedAsDamaged) {
    Root root;
    fs::path folder = root.path() / "temp" / "MKL";
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i) lines.push_back("Zeile " + std::to_string(i));
    ASSERT_TRUE(handover::writeLineTable(folder / "MKL_UMDE.DBF", lines));
    fs::resize_file(folder / "MKL_UMDE.DBF", fs::file_size(folder / "MKL_UMDE.DBF") / 2);
    std::string log = root.run(handover::argv(handover::lineTable("GER", handover::lineTableName("MKL", "_UMDE.DBF"), 4)));
    EXPECT_NE(log.find("beschädigt"), std::string::npos) << log;
    EXPECT_EQ(log.find("NetError"), std::string::npos) << log;
    EXPECT_EQ(log.find("document "), std::string::npos) << log;
}

// Hand-over names stay in the data folder or in a mapped folder: a relative name that climbs out
// is refused like a rooted one that no mapping knows, with the same message, and nothing is read.
TEST(Tables, HandOverNamesOutsideTheFoldersAreRefused) {
    Root root;
    fs::path outside = root.path().parent_path() / (root.path().filename().string() + "_outside");
    fs::create_directories(outside);
    ASSERT_TRUE(handover::writeLineTable(outside / "X_UMDE.DBF", {"a", "b", "c", "d", "e"}));
    const std::string relative = "../" + outside.filename().string() + "/X_UMDE.DBF";
    const std::string rooted = (outside / "X_UMDE.DBF").string();
    for (const std::string& name : {relative, rooted, std::string("c:\\temp\\..\\..\\X_UMDE.DBF")}) {
        SCOPED_TRACE(name);
        std::string log = root.run(handover::argv(handover::lineTable("GER", name, 4)));
        EXPECT_NE(log.find("Übergabe-Datei nicht zugelassen"), std::string::npos) << log;
        EXPECT_EQ(log.find("document "), std::string::npos) << log;
    }
    fs::remove_all(outside);
    // The user's own folder is fine.
    ASSERT_TRUE(handover::writeLineTable(root.path() / "temp" / "MKL" / "MKL_UMDE.DBF", {"a", "b", "c", "d", "e"}));
    std::string log = root.run(handover::argv(handover::lineTable("GER", handover::lineTableName("MKL", "_UMDE.DBF"), 4)));
    EXPECT_NE(log.find("document "), std::string::npos) << log;
}

TEST(Tables, Lookups) {
    Root root;
    PrintHub& h = root.hub();
    EXPECT_EQ(AGET_AGDBF(h, "030").value, "Verstärker  ");
    Lookup missing = AGET_AGDBF(h, "020");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.text, "Name ArtGrp '020' nicht gefunden !");

    EXPECT_EQ(AGETBEARB(h, "VKA", false, true).value, "e Karin Vogel");
    EXPECT_EQ(AGETBEARB(h, "VKA", true, false).value, " VKA");
    EXPECT_EQ(AGETBEARB(h, "XYZ", false, true).value, " XYZ");

    // One address per order line: the table is closed after every lookup.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CGETLFADR(h, "lf_adr.dbf", "lf_adr.ntx", "100001", "01"), "Lager Süd 80331 München");
    EXPECT_EQ(CGETLFADR(h, "lf_adr.dbf", "lf_adr.ntx", "100001", "02"), "Shipping address not found !");

    ASSERT_TRUE(AOPEN_ARTDBF(h).ok());
    xq::xbase::Table& art = area(h, "art");
    art.goTo(5);
    EXPECT_EQ(xq::alltrim(AGET_ARTBEZ(h, "G-1").value), "Verstärker Röhre");
    Lookup none = AGET_ZUSTEXT(h, "Q-9");
    EXPECT_EQ(none.value, "---");
    EXPECT_EQ(none.text, "Q-9 nicht gefunden / not found !");
    EXPECT_DOUBLE_EQ(NGETVOLUME(h, "u-1", 8), 8 / 4.0 * 0.5);
    EXPECT_DOUBLE_EQ(NGETVOLUME(h, "A-001", 8), 0);   // pack size 0
    EXPECT_EQ(art.recno(), 5u);
    closeTables(h);
}

}  // namespace
