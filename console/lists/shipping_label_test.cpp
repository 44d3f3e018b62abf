/*
 * Runs labelCommands and DRUCKAUFKL on made-up senders, recipients and jobs and compares the bytes
 * they give. The fixtures sender() and customer() feed both the code under test and
 * referenceLabel, which spells out one complete label, so the first test ties the output to the
 * form itself. Variants are compared with golden files or searched for single command lines. The
 * printing tests work in a temporary folder with a file: sink, so no printer is needed and the
 * bytes sent can be read back.
 */
#include "console/lists/shipping_label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/fields_testsupport.h"
#include "platform/settings/inifile.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/values/golden_testsupport.h"

namespace xq::lists {
namespace {

// The path comes from the source directory set at compile time, so updated golden files land in
// the source tree.
const std::filesystem::path kGolden = std::filesystem::path(XQ_SOURCE_DIR) / "console/lists/testdata";

// Binary mode keeps CR, LF and zero bytes as they are on disk, which the byte comparison of the
// print test depends on. A file that cannot be opened gives an empty string, so a missing sink
// file shows as a failed comparison.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compares with a golden file; XQ_UPDATE_GOLDEN=1 writes the file instead (look at the diff).
void expectGolden(const std::string& name, const std::string& bytes) { testkit::expectGoldenFile(kGolden / name, bytes); }

LabelSender sender() {
    return {"Tel. +49 9999 12345", {"Musterfirma", "GmbH & Co. KG", "Industriestr. 7", "D-99999 Musterstadt", "Germany"}};
}

// The values are padded like the contents of fixed-width fields: 18 characters of name and 22
// blanks make 40, the town 6 + 29 = 35, the country 11 + 19 = 30, the same widths as in the table
// of the branch test. The postcode has blanks on both sides, and the reference expects both gone.
LabelAddress customer() {
    return {"Musikhaus Beispiel" + std::string(22, ' '), std::string(40, ' '), "Hauptstr. 1" + std::string(29, ' '),
            "  12345   ", "Berlin" + std::string(29, ' '), "Deutschland" + std::string(19, ' ')};
}

// The single label exactly as the form description lists its lines, values inserted.
std::string referenceLabel(const LabelSender& s, const std::string& sscc, const std::string& via,
                           const std::string& packer, const std::string& invoice, const LabelAddress& a) {
    // The order matters: the form is stored between FS and FE and recalled by FR; after "?" the
    // printer takes the following lines as the values of V00 to V05 and then of the counter C0,
    // hence six address lines and "001". An empty name2 must therefore still send its empty line,
    // or the later values would shift. \x84 is the "ä" of code page 850.
    std::vector<std::string> lines = {
        "FK\"XQ1\"", "FS\"XQ1\"", "V00,30,N,\"\"", "V01,30,N,\"\"", "V02,30,N,\"\"", "V03,10,N,\"\"",
        "V04,30,N,\"\"", "V05,30,N,\"\"", "C0,3,N,+1,\"\"", "Q1015,20+0", "q816", "S6", "D4", "ZT",
        "TTh:m:s:,+", "TDy2.mn.dd", "GG650,43,\"XQLOG60\"", "LO608,33,2,944",
        "A636,43,1,2,1,1,N,\"" + s.phone + "\"", "LO29,223,403,2", "A776,547,1,4,1,1,N,\"NVE/SSCC\"",
        "B750,547,1,0,2,4,104,B,\"" + sscc + "\"", "LO432,33,2,944", "A594,43,1,2,1,1,N,\"Absender/Sender:\"",
        "A563,43,1,3,1,1,N,\"" + s.lines[0] + "\"", "A542,43,1,3,1,1,N,\"" + s.lines[1] + "\"",
        "A521,43,1,3,1,1,N,\"" + s.lines[2] + "\"", "A490,43,1,3,1,1,N,\"" + s.lines[3] + "\"",
        "A467,43,1,3,1,1,N,\"" + s.lines[4] + "\"", "LO432,414,176,2",
        "A594,430,1,3,1,1,R,\"Country Of Origin: GERMANY\"", "A542,430,1,2,1,1,N,\"Versand per/Shipment Via:\"",
        "A508,430,1,4,2,1,N,\"" + via + "\"", "A408,191,2,2,1,1,N,\"gepackt von/Packed by:\"",
        "A136,195,2,4,1,1,N,\"" + packer + "\"", "B408,145,2,3,2,4,63,B,\"" + invoice + "\"",
        "A368,430,1,2,1,1,N,\"Empf\x84nger/Destination:\"", "A322,430,1,4,1,1,N,V00", "A287,430,1,4,1,1,N,V01",
        "A255,430,1,4,1,1,N,V02", "A206,248,1,4,2,1,N,V03", "A206,430,1,4,2,1,N,V04", "A136,430,1,4,1,1,N,V05",
        "FE\n\r", "FR\"XQ1\"", "?", xq::trim(a.name1), xq::trim(a.name2), xq::trim(a.street), "12345",
        xq::trim(a.ort), xq::trim(a.land), "001", "P1,1", ""};
    // The CR LF stands in front of each entry, so it is the closing empty entry that ends the text
    // with a line break after P1,1.
    std::string out;
    for (const auto& l : lines) out += "\r\n" + l;
    return out;
}

TEST(ShippingLabel, OneLabelIsTheFormLineForLine) {
    LabelJob job{1, std::string("01-GLS"), "MKL", "000123", {"00312345670000001235"}};
    std::string bytes = labelCommands(sender(), customer(), job);
    // This comparison does not depend on a stored file: changed output still fails here after the
    // golden files have been rewritten.
    EXPECT_EQ(bytes, referenceLabel(sender(), "00312345670000001235", "01-GLS", "MKL", "000123", customer()));
    expectGolden("one_label.prn", bytes);
}

TEST(ShippingLabel, GoldenForms) {
    struct Case {
        const char* golden;
        LabelJob job;
        LabelAddress to;
        LabelSender from;
    };
    // name1 carries quotes and a line break, which must not start a new command line. name2 is too
    // long for its variable and is cut at 30 characters to "Lange Firmenbezeichnung mit me"; the
    // 13 characters of the postcode become "D-12345-67".
    LabelAddress quoting = customer();
    quoting.name1 = "Musik \"Beispiel\"\r\nund Sohn";
    quoting.name2 = "Lange Firmenbezeichnung mit mehr als dreißig Zeichen";
    quoting.plz = "D-12345-67890";
    LabelSender quotedSender = sender();
    // The company name stands inside a quoted string of the form. Without its escape the final
    // backslash would take the closing quote with it.
    quotedSender.lines[0] = "Muster \"Firma\" C:\\";
    const Case cases[] = {
        {"three_labels.prn",
         {3, std::string("08-Dachser"), "MKL", "000123",
          {"00312345670000001235", "00312345670010001232", "00312345670020001239"}},
         customer(), sender()},
        {"no_sscc.prn", {3, std::string("01-GLS"), "MKL", "000123", {}}, customer(), sender()},
        {"no_way.prn", {1, std::nullopt, "MKL", "000123", {"00312345670000001235"}}, customer(), sender()},
        {"quoting.prn", {1, std::string("01-\"GLS\"\n"), "MKL", "000123", {"00312345670000001235"}}, quoting,
         quotedSender},
    };
    for (const auto& c : cases) expectGolden(c.golden, labelCommands(c.from, c.to, c.job));
}

TEST(ShippingLabel, CountsAndBlocks) {
    LabelJob three{3, std::string("01"), "MKL", "000123", {"A", "B", "C"}};
    std::string bytes = labelCommands(sender(), customer(), three);
    size_t blocks = 0;
    // The form's delete command occurs once per block, so counting it counts the blocks. With
    // three SSCCs there are three blocks of one label, and P3,1 must not appear.
    for (size_t p = bytes.find("FK\"XQ1\""); p != std::string::npos; p = bytes.find("FK\"XQ1\"", p + 1)) ++blocks;
    EXPECT_EQ(blocks, 3u);
    EXPECT_EQ(bytes.find("P3,1"), std::string::npos);
    // With neither shipvia nor SSCCs one block prints three labels. The CR LF on both sides of the
    // search text proves that P3,1 is a whole line. The absent texts stand for the SSCC block and
    // for the shipping block, to which the country of origin and the invoice bar code belong.
    LabelJob plain{3, std::nullopt, "MKL", "000123", {}};
    std::string one = labelCommands(sender(), customer(), plain);
    EXPECT_NE(one.find("\r\nP3,1\r\n"), std::string::npos);
    EXPECT_EQ(one.find("NVE/SSCC"), std::string::npos);
    EXPECT_EQ(one.find("Country Of Origin"), std::string::npos);
    EXPECT_EQ(one.find("B408,145"), std::string::npos);
}

TEST(ShippingLabel, BranchAddressTakesTheFirstAddressLine) {
    testkit::TempFolder dir("label");
    auto path = dir.path() / "kunden.dbf";
    xbase::Table::create(path, "NAME1,C,40,0;NAME2,C,40,0;STRASSE,C,40,0;ADR1,C,40,0;PLZ,C,10,0;ORT,C,35,0;LAND,C,30,0");
    xbase::TableOptions opt;
    opt.mode = xbase::OpenMode::Exclusive;
    auto kd = xbase::Table::open(path, opt);
    kd->append();
    kd->putStr(kd->field("NAME1"), "Music Ltd");
    kd->putStr(kd->field("STRASSE"), "Home street");
    kd->putStr(kd->field("ADR1"), "1 High Street");
    kd->putStr(kd->field("PLZ"), " W1 ");
    kd->commit();
    // Both street fields are filled with different texts, so mixing up the two forms cannot pass.
    EXPECT_EQ(xq::trim(labelAddress(*kd, true).street), "1 High Street");
    EXPECT_EQ(xq::trim(labelAddress(*kd, false).street), "Home street");
    LabelJob job{1, std::string("01-GLS"), "MKL", "000123", {"00312345670000001235"}};
    expectGolden("branch_adr1.prn", labelCommands(sender(), labelAddress(*kd, true), job));
}

// A customer table without a field of the label's address stops with table and field named.
TEST(ShippingLabel, ACustomerTableWithoutAnAddressFieldIsNamed) {
    const std::string all[] = {"NAME1,C,40,0", "NAME2,C,40,0", "STRASSE,C,40,0", "ADR1,C,40,0",
                               "PLZ,C,10,0",   "ORT,C,35,0",   "LAND,C,30,0"};
    // ADR1 is tested with the branch form and STRASSE without it, since a form reads just one of
    // the two.
    struct Case {
        const char* field;
        bool branchForm;
    } cases[] = {{"ADR1", true}, {"STRASSE", false}, {"NAME2", false}, {"LAND", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        testkit::TempFolder dir("label");
        std::string list;
        // Builds the table structure without the field under test; the name is the part before the
        // first comma, "ADR1" of "ADR1,C,40,0".
        for (const auto& f : all)
            if (f.substr(0, f.find(',')) != c.field) list += (list.empty() ? "" : ";") + f;
        xbase::Table::create(dir.path() / "kunden.dbf", list);
        xbase::TableOptions opt;
        // The error is expected to name the table as KD, so the alias is set here.
        opt.alias = "KD";
        auto kd = xbase::Table::open(dir.path() / "kunden.dbf", opt);
        common::testing::expectUnknownField([&] { labelAddress(*kd, c.branchForm); }, "KD", c.field);
    }
}

TEST(ShippingLabel, PrintsFormFileThenCommandsToTheSink) {
    testkit::TempFolder dir("label");
    // The length 10 is given because the bytes contain a zero, at which a plain C string would
    // end. The temporary stream closes at the end of this statement, so the file is complete
    // before it is read. The upper-case name checks that the form file is found whatever its case.
    std::ofstream(dir.path() / "XQ1.BIN", std::ios::binary) << std::string("\x01GRAPHIC\x00\xff", 10);
    auto out = dir.path() / "labels.prn";
    settings::IniFile ini;
    ini.set("shipping_label", "printer", "file:" + out.string());
    settings::Settings s(ini);
    LabelJob job{2, std::string("01"), "MKL", "000123", {"X1", "X2"}};
    LabelOutcome r = DRUCKAUFKL(s, dir.path(), customer(), job, false);
    ASSERT_TRUE(r.printed) << r.message;
    EXPECT_EQ(readFile(out), std::string("\x01GRAPHIC\x00\xff", 10) + labelCommands(labelSender(s), customer(), job));
}

TEST(ShippingLabel, RefusesWithoutPrinterOrForm) {
    testkit::TempFolder dir("label");
    auto out = dir.path() / "labels.prn";
    LabelJob job{1, std::string("01"), "MKL", "000123", {}};
    LabelOutcome none = DRUCKAUFKL(settings::Settings(), dir.path(), customer(), job, false);
    EXPECT_FALSE(none.printed);
    EXPECT_EQ(none.message, "Es ist kein Etikettendrucker eingerichtet !;Bitte den Administrator fragen.;");
    settings::IniFile ini;
    ini.set("shipping_label", "printer", "file:" + out.string());
    LabelOutcome noForm = DRUCKAUFKL(settings::Settings(ini), dir.path(), customer(), job, true);
    EXPECT_FALSE(noForm.printed);
    EXPECT_EQ(noForm.message, "The label form file 'xq1.bin' is missing !;No labels printed.;");
    // Refusing must leave no trace: the sink file may not even be created when the form file is
    // missing.
    EXPECT_FALSE(std::filesystem::exists(out));
    // Now the form file exists but the target folder does not, so the failure comes from the sink.
    // The message is compared by its beginning, which leaves the error text behind it open.
    ini.set("shipping_label", "printer", "file:" + (dir.path() / "no/such/folder/labels.prn").string());
    std::ofstream(dir.path() / "xq1.bin") << "form";
    LabelOutcome failed = DRUCKAUFKL(settings::Settings(ini), dir.path(), customer(), job, false);
    EXPECT_FALSE(failed.printed);
    EXPECT_EQ(failed.message.rfind("Die Etiketten konnten nicht gedruckt werden:;", 0), 0u) << failed.message;
}

}  // namespace
}  // namespace xq::lists
