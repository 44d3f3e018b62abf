/*
 * Checks how a print job travels from the desk to a separate print program as plain command-line
 * arguments. A Call built by one of the helper functions is turned into arguments, parsed back and
 * matched to the list it selects. Further tests cover the reading of single arguments, the
 * splitting of text and order numbers, and the mapping of temporary file names to a folder per
 * user. The last test starts real shell scripts in place of the print program, so that the
 * arguments, working folder and user name are seen from the receiving side.
 */
#include "common/handover.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "platform/settings/pathmap.h"
#include "platform/settings/settings.h"
#include "platform/values/temp_folder_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::common::handover;
using Args = std::vector<std::string>;

namespace {

// Every call the desk makes, with the command line it becomes and the list the print program
// runs for it.
struct Case {
    const char* what;
    Call call;
    Args argv;
    const char* list;
};

TEST(HandOver, EachDeskCallParsesToItsList) {
    // The first argument picks the kind of list and the second the branch, so "1 GER" gives
    // APRLAGERLIST and "1 US" gives APRLAGERLIST_US. Some rows also pin down formatting: the
    // supplier number 4 travels as "4.00", " 00A1C " loses its blanks, and both rows of the
    // deletion note start their name after eleven characters.
    const std::vector<Case> cases = {
        {"stock list", stockList("GER"), {"1", "GER"}, "APRLAGERLIST"},
        {"stock list US", stockListUs(true), {"1", "US", "1"}, "APRLAGERLIST_US"},
        {"range, open end", stockRange("EXP", "EG-0100", ""), {"2", "EXP", "EG-0100", ""}, "APRLAGERLIST"},
        {"range US", stockRangeUs(false, "A", "B"), {"2", "US", "0", "A", "B"}, "APRLAGERLIST_US"},
        {"negative stock", negativeStock("XQ"), {"3", "XQ"}, "APRLAGERLIST_MINUS"},
        {"group values", groupValues("GER", 6, "000", "Alle Warengruppen", 1, true),
         {"4", "GER", "6", "000", "Alle Warengruppen", "1", "1"}, "APRLAGERWERTE_ARTGRP"},
        {"group values export", groupValues("EXP", 2, "010", "Verstärker", 3, false),
         {"4", "EXP", "2", "010", "Verstärker", "3", "0"}, "APRLAGERWERTEXP_ARTGRP"},
        {"group values US", groupValuesUs(true, 4, "001", "E-Gitarren", true),
         {"4", "US", "1", "4", "001", "E-Gitarren", "1"}, "APRLAGERWERTEUS_ARTGRP"},
        {"supplier values", supplierValues("GER", 4, "03", "Tokyo Keys K.K.", 4, true),
         {"5", "GER", "4.00", "03", "Tokyo Keys K.K.", "4", "1"}, "APRLAGERWERTE_LFNR"},
        {"representatives", representativeStock("GER"), {"6", "GER"}, "APRVERTRLIST"},
        {"hit list", hitList("GER", "HIT4711.DBF", "HIT4711.NTX", 5, "010"),
         {"7", "GER", "HIT4711.DBF", "HIT4711.NTX", "5", "010"}, "APRHITLIST"},
        {"hit list export", hitListExport("EXP", "H.DBF", "H.NTX", "010"), {"7", "EXP", "H.DBF", "H.NTX", "010"},
         "APRHITLIST_EXP"},
        {"backorders", backorders("ENG", "BO1.DBF", "BO1.NTX", "Rückstände aller Artikel"),
         {"8", "ENG", "BO1.DBF", "BO1.NTX", "Rückstände aller Artikel"}, "APRARTBO"},
        {"backorder totals", backorderTotals("PL"), {"9", "PL"}, "APRATBOSUMMLIST"},
        {"line table", lineTable("GER", lineTableName("dem", "_UMDE.DBF"), 4),
         {"10", "GER", "c:\\temp\\DEM_UMDE.DBF", "4"}, "APRLISTTMP"},
        {"order documents", orderDocumentsHome("GER", "100001", 17, 1, false, "DE 123 456 789"),
         {"11", "GER", "100001", "17", "1", "0", "DE 123 456 789"}, "APRAUFTRAG"},
        {"order documents XQ", orderDocumentsHome("XQ", "100001", 5, 2, true, ""),
         {"11", "XQ", "100001", "5", "2", "1", ""}, "APRAUFTRAG_XQ"},
        {"order documents export", orderDocumentsExport("600001", 11, true), {"11", "EXP", "600001", "11", "1"},
         "APRAUFTRAG_EXP"},
        {"order documents branch", orderDocumentsBranch("CZ", "200001", 5, false, true),
         {"11", "CZ", "200001", "5", "0", "1"}, "APRAUFTRAG_CZ"},
        {"order documents US", orderDocumentsUs("700001", 5, false, false, true),
         {"11", "US", "700001", "5", "0", "0", "1"}, "APRAUFTRAG_US"},
        {"shipment check", shipmentCheck("BN"), {"12", "BN"}, "APRAUSCHECK"},
        {"dispatch list", dispatchList("GER"), {"13", "GER"}, "APRAUSGLIST"},
        {"order overview", orderOverview("GER", "100001", {"00A1B", " 00A1C "}, true),
         {"14", "GER", "100001", "00A1B,00A1C", "1"}, "APRAUFLIST"},
        {"prepared confirmation", preparedConfirmation("GER", "c:\\temp\\DEM_AUFB.DBF", "c:\\temp\\DEM_HEAD.DBF"),
         {"15", "GER", "c:\\temp\\DEM_AUFB.DBF", "c:\\temp\\DEM_HEAD.DBF"}, "APRAUFBEST"},
        {"export conditions", exportConditions("EXP", "600001"), {"16", "EXP", "600001"}, "APRXKDKOND"},
        {"deletion note", deletionNote("GER", 3, "100002", "Ton und Technik  ", "50667     ", "Köln  "),
         {"17", "GER", "3", "100002     Ton und Technik", "50667      Köln"}, "APR_2ROWS"},
        {"prepared confirmation, pages", preparedConfirmationPages("GER", "B.DBF", "H.DBF"),
         {"18", "GER", "B.DBF", "H.DBF"}, "APRAUFBEST_SELF"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as all rows share the same assertions.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(argv(c.call), c.argv);
        Call back = parse(c.argv);
        // Comparing the arguments again after parsing shows that nothing is lost on the way,
        // including empty ones such as the open end of a range.
        EXPECT_EQ(argv(back), c.argv);
        // The count includes the code itself: {"3", "XQ"} counts as 2.
        EXPECT_EQ(back.count(), static_cast<int>(c.argv.size()));
        EXPECT_EQ(listOf(back), c.list);
    }
}

TEST(HandOver, ArgumentsReadAsTheListsReadThem) {
    // Arguments are numbered from 1, with the code as number 1, so number(3) reads "4.00" and
    // flag(6) reads "x".
    Call c = parse(Args{"5", "GER", "4.00", "", "Name mit Blanks", "x", "1"});
    EXPECT_EQ(c.number(3), 4);
    EXPECT_EQ(c.arg(4), "");           // an empty argument stays an argument
    EXPECT_EQ(c.arg(5), "Name mit Blanks");
    // A flag is set by "1"; other text such as "x" reads as not set.
    EXPECT_FALSE(c.flag(6));
    EXPECT_TRUE(c.flag(7));
    // Reading past the end gives the same empty text as the empty argument 4, so only count()
    // tells the two apart.
    EXPECT_EQ(c.arg(8), "");
    EXPECT_EQ(c.count(), 7);

    EXPECT_FALSE(parse(Args{}).hasCode);
    EXPECT_EQ(parse(Args{}).count(), 0);
    // 19 lies just above the highest code in the table of calls; an unknown code reads as 0 and
    // selects no list.
    EXPECT_EQ(parse(Args{"19", "GER"}).codeNumber(), 0);
    EXPECT_EQ(listOf(parse(Args{"19", "GER"})), "");
    EXPECT_EQ(listOf(parse(Args{"11", "XYZ"})), "");   // an order document of an unknown branch: none
    // Unlike the order documents, a stock range of an unknown branch falls back to the general
    // list.
    EXPECT_EQ(listOf(parse(Args{"2", "XYZ", "", ""})), "APRLAGERLIST");

    // A '"' in a name stays inside its argument.
    Call quoted = parse(argv(backorders("GER", "T.DBF", "T.NTX", "Rückstände für Artikel-Gruppe \"Die\" Lauten")));
    EXPECT_EQ(quoted.arg(5), "Rückstände für Artikel-Gruppe \"Die\" Lauten");
    // Code, branch, two file names and the title: the quotes and blanks in the title must not
    // split it into more arguments.
    EXPECT_EQ(quoted.count(), 5);
}

TEST(HandOver, LinesAndOrderNumbersSplitTrimmed) {
    // Empty text has no lines at all, whereas a line break at the end of "a\nb\n" does leave an
    // empty last line.
    EXPECT_EQ(splitLines(""), Args{});
    EXPECT_EQ(splitLines("erste \r\nzweite"), (Args{"erste", "zweite"}));
    EXPECT_EQ(splitLines("a\nb\n"), (Args{"a", "b", ""}));
    EXPECT_EQ(splitOrderNumbers("00A1B, 00A1C ,00A1D"), (Args{"00A1B", "00A1C", "00A1D"}));
    EXPECT_EQ(joinOrderNumbers({"00A1B", "00A1C"}), "00A1B,00A1C");
}

TEST(HandOver, TheTemporaryFolderIsOneFolderPerUser) {
    xq::testkit::TempFolder dir("handover");
    xq::settings::PathMap paths;
    paths.add("c:\\temp\\", dir.path() / "temp");
    EXPECT_EQ(userFolderName("dem"), "DEM");
    // The name is cut to three places counted in bytes: "ü" takes two bytes in UTF-8, and each
    // becomes '_', which gives "M__".
    EXPECT_EQ(userFolderName("Müller"), "M__");
    // Dots and slashes are replaced too, so a user name cannot lead out of the temporary folder.
    EXPECT_EQ(userFolderName("../x"), "___");
    EXPECT_EQ(userFolderName(""), "_");

    fs::path note = mapPath(paths, "DEMO", kContactTextFile);
    EXPECT_EQ(note, dir.path() / "temp" / "DEM" / "XQPrint17.Log");
    EXPECT_EQ(mapPath(paths, "VKA", orderNumberFile("100001")), dir.path() / "temp" / "VKA" / "AufNum_100001.TXT");
    struct stat st{};
    // The test never creates this folder itself; the mapPath() call above has to have done so.
    ASSERT_EQ(::stat((dir.path() / "temp" / "VKA").c_str(), &st), 0);
    // The mask drops the file type bits. What remains must be access for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // An existing file of another spelling is found; other folders go through the path map.
    ASSERT_TRUE(writeHandOverFile(dir.path() / "temp" / "DEM" / "dem_umde.dbf", "x"));
    EXPECT_EQ(mapPath(paths, "DEM", lineTableName("DEM", "_UMDE.DBF")), dir.path() / "temp" / "DEM" / "dem_umde.dbf");
    EXPECT_EQ(mapPath(paths, "DEM", "HIT4711.DBF"), fs::path("HIT4711.DBF"));
}

TEST(HandOver, TheProgramStartsWithItsArgumentsAsTheyAre) {
    xq::testkit::TempFolder dir("handover_run");
    fs::path script = dir.path() / "printhub";
    fs::path out = dir.path() / "args.txt";
    {
        // The inner block closes the script before it is started; until then its text may still
        // sit in the stream's buffer.
        std::ofstream f(script);
        // Brackets around each argument make an empty one visible, as "[]".
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << out.string() << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    auto s = xq::settings::Settings(xq::settings::IniFile::parse("[printhub]\nprogram = " + script.string() + "\n"));
    // The semicolon and blanks must arrive as one argument, which shows that no shell reads the
    // command line on the way.
    xq::launch::Result r = runPrintHub(s, stockRange("GER", "A; rm -rf x", ""));
    ASSERT_TRUE(r.ok()) << r.detail;
    // The output is read at once, so runPrintHub() must not return before the program has ended.
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "[2]\n[GER]\n[A; rm -rf x]\n[]\n");

    // In the given working folder, with the user's whole name.
    {
        std::ofstream f(script);
        f << "#!/bin/sh\npwd > '" << out.string() << "'\nprintf '%s' \"$XQ_NAME\" >> '" << out.string() << "'\n";
    }
    fs::create_directories(dir.path() / "work");
    ASSERT_TRUE(runPrintHub(s, backorderTotals("GER"), dir.path() / "work", "DEM Daniel").ok());
    std::ifstream in2(out);
    std::string got2((std::istreambuf_iterator<char>(in2)), {});
    // pwd may print the path with symbolic links resolved, hence the canonical form on the
    // expected side.
    EXPECT_EQ(got2, fs::canonical(dir.path() / "work").string() + "\nDEM Daniel");

    // An empty program entry is reported by a status of its own and not as a failed start.
    auto none = xq::settings::Settings(xq::settings::IniFile::parse("[printhub]\nprogram =\n"));
    EXPECT_EQ(runPrintHub(none, stockList("GER")).status, xq::launch::Status::NotConfigured);
}

}  // namespace
