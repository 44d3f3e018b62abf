#include "common/winkit/sheetops.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sheet/xlsx_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

namespace fs = std::filesystem;
using namespace xq;

namespace {

using xq::sheet::testing::zipEntry;

std::string text(const SheetOps& s, int r, int c) {
    const auto* v = s.model().value(r, c);
    if (!v) return "<empty>";
    if (auto* t = std::get_if<std::string>(v)) return *t;
    return "<not text>";
}

struct Column {
    const char* head;
    double width;
    const char* format;
    int align;
};

// The line part of a supplier workbook: eleven columns with heads, widths, formats and a total row.
void buildOrderSheet(SheetOps& ws) {
    const Column cols[] = {
        {"\nProduct Number", 20.5, "@", xlLeft},
        {"\nProduct Description", 30, "@", xlLeft},
        {"Single\nPrice", 10.5, "#.##0,0000", xlRight},
        {"Pcs. in one\nMasterbox", 9.7, "#.##0", xlRight},
        {"Volume (cbm)\nper Masterbox", 13.5, "#.##0,000", xlRight},
        {"Weight (kg)\nper Masterbox", 13.5, "#.##0,000", xlRight},
        {"Order Qty.\nin Pieces", 10, "#.##0", xlRight},
        {"Total USD\nSummery", 13.5, "#.##0,0000", xlRight},
        {"Qty. of\nM-Boxes", 8.5, "#.##0", xlRight},
        {"Total (cbm)\nVolume", 10.7, "#.##0,000", xlRight},
        {"Total (kg)\nWeight", 10.7, "#.##0,000", xlRight},
    };
    ws.setName("PO-No. H00042");
    ws.setAllFont("Arial", 10);
    for (int c = 1; c <= 11; ++c) {
        const Column& col = cols[c - 1];
        ws.setValue(49, c, std::string("'") + col.head);
        ws.setFontSize(49, c, 9);
        ws.setBold(49, c);
        ws.setWrapText(49, c);
        ws.setAlignment(49, c, xlCenter);
        ws.setColumnWidth(c, col.width);
        ws.setColumnNumberFormat(c, col.format);
        ws.setColumnAlignment(c, col.align);
    }
    ws.setBottomBorder("A49:K49", 1, 2);
    ws.setValue(50, 1, "'GS-100");
    ws.setValue(50, 2, "'=cmd|' /C calc'!A0");   // a description from data that looks like a formula
    ws.setValue(50, 3, 2.5);
    ws.setValue(50, 4, 12);
    ws.setValue(50, 5, 0.05);
    ws.setValue(50, 6, 8.25);
    ws.setValue(50, 7, 240);
    ws.setValue(50, 8, 600.0);
    ws.setValue(50, 9, 20);
    ws.setValue(50, 10, 1.0);
    ws.setValue(50, 11, 165.0);
    ws.setBottomBorder("A50:K50");
    ws.setValue(51, 6, "'Total Summery Of Order");
    ws.setAlignment(51, 6, xlRight);
    ws.setBold(51, 6);
    ws.setFormula(51, 7, "=SUMME(G50:G50)");
    ws.setFormula(51, 8, "=Summe(H50:H50)");
    ws.select(1, 1);
}

}  // namespace

TEST(SheetOps, NoPriceCopyHasNineColumns) {
    xq::testkit::TempFolder tmp("sheetops");
    SheetApp app("mkl");
    app.setVisible(false);
    app.setDisplayAlerts(false);
    app.addWorkbook();
    while (app.sheetCount() > 1) app.deleteSheet(1);
    EXPECT_EQ(app.activeSheet().name(), "Tabelle3");
    SheetOps ws = app.activeSheet();
    buildOrderSheet(ws);
    ASSERT_TRUE(app.saveAs(tmp.path() / "H0004212.xlsx"));

    ws.deleteColumn(3);   // the single price
    ws.deleteColumn(7);   // then the purchase value of the shifted sheet
    std::string err;
    ASSERT_TRUE(app.saveAs(tmp.path() / "H0004212_npr.xlsx", &err)) << err;

    const char* heads[] = {"\nProduct Number",          "\nProduct Description", "Pcs. in one\nMasterbox",
                           "Volume (cbm)\nper Masterbox", "Weight (kg)\nper Masterbox", "Order Qty.\nin Pieces",
                           "Qty. of\nM-Boxes",          "Total (cbm)\nVolume",   "Total (kg)\nWeight"};
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(text(ws, 49, c), heads[c - 1]) << c;
    EXPECT_EQ(text(ws, 49, 10), "<empty>");
    EXPECT_EQ(text(ws, 51, 5), "Total Summery Of Order");   // the total row moved with its columns
    EXPECT_EQ(std::get<sheet::Formula>(*ws.model().value(51, 6)).text, "=SUM(F50:F50)");
    EXPECT_EQ(ws.model().columnWidth(3), 9.7);
    EXPECT_EQ(ws.model().composedStyle(50, 5).numFormat, "#,##0.000");
    EXPECT_EQ(ws.model().composedStyle(49, 9).bottom, sheet::Border::Thin);
    EXPECT_FALSE(ws.model().composedStyle(49, 10).bottom);

    std::string xml = zipEntry(tmp.path() / "H0004212_npr.xlsx", "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(xml.empty());
    EXPECT_NE(xml.find("<dimension ref=\"A49:I51\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<f>SUM(F50:F50)</f><v>240</v>"), std::string::npos);
    EXPECT_EQ(xml.find("<f>SUM(G50"), std::string::npos);
    EXPECT_EQ(xml.find("cmd|"), std::string::npos);   // the look-alike formula is a shared string
    std::string strings = zipEntry(tmp.path() / "H0004212_npr.xlsx", "xl/sharedStrings.xml");
    EXPECT_NE(strings.find("=cmd|' /C calc'!A0"), std::string::npos);
    EXPECT_NE(zipEntry(tmp.path() / "H0004212.xlsx", "xl/worksheets/sheet1.xml").find("<dimension ref=\"A49:K51\"/>"),
              std::string::npos);
    std::string styles = zipEntry(tmp.path() / "H0004212.xlsx", "xl/styles.xml");
    EXPECT_NE(styles.find("formatCode=\"#,##0.0000\""), std::string::npos);
}

TEST(SheetOps, ValuesColoursRangesAndPaste) {
    SheetApp app("mkl");
    app.addWorkbook();
    SheetOps ws = app.activeSheet();
    ws.setValue(1, 1, "'Summery");
    ws.setValue(1, 2, "=A1");                // text, not a formula
    ws.setValue(2, 1, Date::fromYmd(2011, 2, 3));
    ws.setColorIndex(1, 1, 3);
    ws.setRangeFontColorIndex("A15:B25", 3);
    ws.setInteriorColorIndex("A1:C1", 15);
    ws.merge("A3:C3");
    ws.setRangeValue("D1:D2", 7.0);
    EXPECT_EQ(text(ws, 1, 1), "Summery");
    EXPECT_EQ(text(ws, 1, 2), "=A1");
    EXPECT_TRUE(std::holds_alternative<Date>(*ws.model().value(2, 1)));
    EXPECT_EQ(ws.model().composedStyle(1, 1).fontColor, 0xFF0000u);
    EXPECT_EQ(ws.model().composedStyle(25, 2).fontColor, 0xFF0000u);
    EXPECT_FALSE(ws.model().composedStyle(26, 2).fontColor);
    EXPECT_EQ(ws.model().composedStyle(1, 3).fill, 0xC0C0C0u);
    EXPECT_EQ(ws.model().merges().size(), 1u);
    EXPECT_EQ(std::get<double>(*ws.model().value(2, 4)), 7.0);

    ws.select(5, 2);
    ws.freezePanes();
    EXPECT_EQ(ws.model().frozenAt(), (sheet::CellRef{5, 2}));
    ws.paste("Kunde\tUmsatz\r\nMeier\t1.234,56\r\n=SUMME(A1)\t-12\r\n");
    EXPECT_EQ(text(ws, 5, 2), "Kunde");
    EXPECT_DOUBLE_EQ(std::get<double>(*ws.model().value(6, 3)), 1234.56);
    EXPECT_EQ(text(ws, 7, 2), "=SUMME(A1)");
    EXPECT_DOUBLE_EQ(std::get<double>(*ws.model().value(7, 3)), -12);
    EXPECT_EQ(ws.model().value(8, 2), nullptr);

    // Sheets:Add puts the new sheet before the active one and makes it active.
    int before = app.sheetCount();
    SheetOps added = app.addSheet();
    EXPECT_EQ(app.sheetCount(), before + 1);
    EXPECT_EQ(app.activeSheet().name(), added.name());
    EXPECT_EQ(app.sheet(1).name(), added.name());
}

TEST(SheetOps, GermanNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"1.234,56", true, 1234.56}, {"-12", true, -12}, {"0,5", true, 0.5}, {"12.345.678", true, 12345678},
                 {"1.23", false, 0},          {"abc", false, 0},  {"", false, 0},     {"1,2,3", false, 0}};
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(parseGermanNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(SheetOps, LeftOpenForTheUserWithTheViewer) {
    xq::testkit::TempFolder tmp("sheetops");
    using settings::IniFile;
    settings::Settings s(IniFile::parse("[sheet]\nfolder=" + (tmp.path() / "books").string() +
                                        "\nviewer=/opt/office/bin/calc\nviewer_args=--view\n"));
    SheetApp app("mkl", s);
    std::vector<launch::Command> started;
    app.setLauncher([&](const launch::Command& c) {
        started.push_back(c);
        launch::Result r;
        r.status = launch::Status::Detached;
        return r;
    });
    app.addWorkbook();
    app.setVisible(true);
    app.activeSheet().setValue(1, 1, "Umsatz");
    app.quit("Targets 2011");   // visible and unsaved: goes to the user

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, fs::path("/opt/office/bin/calc"));
    ASSERT_EQ(started[0].args.size(), 2u);
    EXPECT_EQ(started[0].args[0], "--view");
    fs::path file = started[0].args[1];
    EXPECT_EQ(file.parent_path(), tmp.path() / "books");
    EXPECT_EQ(file.filename().string().rfind("MKL_Targets_2011_", 0), 0u) << file;
    EXPECT_EQ(file.extension(), ".xlsx");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(app.hasWorkbook());

    // A hidden workbook that was never saved is simply dropped.
    SheetApp hidden("mkl", s);
    hidden.setLauncher([&](const launch::Command& c) {
        started.push_back(c);
        return launch::Result{};
    });
    hidden.addWorkbook();
    hidden.quit();
    EXPECT_EQ(started.size(), 1u);
}

TEST(SheetOps, SaveErrorNamesTheFile) {
    SheetApp app("mkl");
    app.addWorkbook();
    std::string err;
    EXPECT_FALSE(app.saveAs("/nonexistent-xq/a.xlsx", &err));
    EXPECT_NE(err.find("/nonexistent-xq/a.xlsx"), std::string::npos);
}
