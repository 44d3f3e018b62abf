// The supplier statistics as a user runs them on the demo data: the start window, a group ticked
// with the space bar (its suppliers listed and ticked), the comparison ticked, "Auswertung
// Starten", the workbook. The German pieces of the workbook are checked against the order lines
// read with the table engine; the window is drawn to pictures under the build folder's
// scenarios/vendorboard.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/catalogue.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "stats/vendorboard/vendorboard.h"
#include "tools/xqdemo/demo_root_testsupport.h"
#include "tools/xqdemo/demo_vendorstats.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::vendorboard {
namespace {

constexpr const char* kProgram = "vendorboard";
const Date kToday = Date::fromYmd(2026, 12, 17);

std::unique_ptr<xbase::Table> openRead(const fs::path& root, const char* alias) {
    const common::TableDef& def = *common::catalogueOf("vendorboard").findAlias(alias);
    xbase::TableOptions o;
    o.readOnly = true;
    auto t = xbase::Table::open(common::tableFile({root, nullptr}, def), o);
    t->closeIndexes();
    return t;
}

// The group of the first article of the supplier whose unit is 10 pieces.
std::string packSupplierGroup(const fs::path& root) {
    auto art = openRead(root, "ART");
    for (art->goTop(); !art->eof(); art->skip())
        if (xq::trim(art->str(art->field("LIEFERANT"))) == demo::kPackSupplier) return art->str(art->field("ARTGRP"));
    return {};
}

// The German pieces of the group's articles invoiced in a period (article units times the
// supplier unit), read with the engine.
long long germanPieces(const fs::path& root, const char* alias, const std::string& group,
                       const std::set<std::string>& suppliers, Date from, Date to) {
    std::map<std::string, long long> units;   // article -> supplier unit
    auto art = openRead(root, "ART");
    for (art->goTop(); !art->eof(); art->skip()) {
        if (art->str(art->field("ARTGRP")) != group) continue;
        if (!suppliers.count(xq::trim(art->str(art->field("LIEFERANT"))))) continue;
        const std::string code = xq::trim(art->str(art->field("ARTCODE")));
        if (code.empty() || code[0] == '.') continue;
        units[code] = std::max<long long>(1, std::llround(art->num(art->field("LF_UNIT"))));
    }
    auto t = openRead(root, alias);
    long long pieces = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        if (t->deleted() || xq::trim(t->str(t->field("FAKT_NR"))).empty()) continue;
        const Date d = t->date(t->field("FAKT_DATUM"));
        if (d.empty() || d < from || d > to) continue;
        auto it = units.find(xq::trim(t->str(t->field("ARTNR"))));
        if (it == units.end() || !LKDISNAT(t->str(t->field("KDNR")), kDE)) continue;
        pieces += std::llround(t->num(t->field("ANZ"))) * it->second;
    }
    return pieces;
}

const sheet::Cell* cellAt(const sheet::Sheet& sh, int r, int c) {
    auto it = sh.cells().find(sheet::CellRef{r, c});
    return it == sh.cells().end() ? nullptr : &it->second;
}

std::string textAt(const sheet::Sheet& sh, int r, int c) {
    const sheet::Cell* x = cellAt(sh, r, c);
    return x && std::holds_alternative<std::string>(x->value) ? std::get<std::string>(x->value) : std::string();
}

double numberAt(const sheet::Sheet& sh, int r, int c) {
    if (auto v = sh.numericValue(r, c)) return *v;
    return std::atof(xq::trim(textAt(sh, r, c)).c_str());
}

TEST(VendorBoardScenario, GroupOfThePackSupplierWithComparisonToTheWorkbook) {
    testkit::TempFolder root("vendorboard_scenario");
    demo::testing::copyScenarioRoot(root.path(), kToday);

    VendorBoard v;
    v.workDir = root.path();
    v.settings = settings::Settings::load(root.path() / "xq.ini");
    v.user.code = "DEM";
    v.user.whole = "DEM";
    v.today = kToday;
    ASSERT_EQ(OPENDBF(v), "");
    const std::string group = packSupplierGroup(root.path());
    ASSERT_FALSE(group.empty());
    int groupRow = -1;
    for (size_t i = 0; i < v.groups.size(); ++i)
        if (v.groups[i].artgrp == group) groupRow = int(i);
    ASSERT_GE(groupRow, 0);

    std::optional<sheet::Sheet> sheet;
    v.deliver = [&](SheetApp& app) {
        sheet = app.activeSheet().model();
        std::string error;
        app.saveAs(root.path() / "vendorboard.xlsx", &error);
        return error;
    };
    std::set<std::string> suppliers;
    ModalDriver drive(kProgram);
    drive.then("01_start", [&](QWidget& w) {
        auto& s = dynamic_cast<StartWindow&>(w);
        s.groupGrid()->setCurrentRow(groupRow);
        QTest::keyClick(s.groupGrid()->scrollView(), Qt::Key_Space);
        ASSERT_TRUE(v.groups[size_t(groupRow)].ticked);
        for (const SupplierRow& r : s.suppliers()) suppliers.insert(xq::trim(r.code));
        clickControl(s, StartWindow::kCompare);
        ASSERT_TRUE(s.isChecked(StartWindow::kCompare));
        shoot(s, kProgram, "02_start_group_ticked");
        clickControl(s, StartWindow::kStart);
        shoot(s, kProgram, "03_start_after_run");
        clickControl(s, StartWindow::kQuit);
    });
    {
        StartWindow w(v);
        w.exec();
    }
    EXPECT_EQ(drive.pending(), 0u);
    v.session.closeAll();
    EXPECT_FALSE(suppliers.empty());

    // The workbook: the head row, the German pieces of this year's and last year's periods in
    // their "Qty DE" columns, against the lines read with the engine.
    ASSERT_TRUE(sheet);
    int head = 0;
    for (int r = 1; r <= 30 && !head; ++r)
        if (textAt(*sheet, r, 1) == "Our Ref. No") head = r;
    ASSERT_GT(head, 0);
    std::vector<int> qtyDe;
    for (int c = 1; c <= sheet->lastColumn(); ++c)
        if (xq::trim(textAt(*sheet, head, c)) == "Qty DE") qtyDe.push_back(c);
    ASSERT_EQ(qtyDe.size(), 2u);   // last year, this year
    double ly = 0, ty = 0;
    for (int r = head + 1; !textAt(*sheet, r, 1).empty(); ++r) {
        ly += numberAt(*sheet, r, qtyDe[0]);
        ty += numberAt(*sheet, r, qtyDe[1]);
    }
    const long long expectTy = germanPieces(root.path(), "AUF", group, suppliers, Date::fromYmd(2026, 1, 1), kToday);
    const long long expectLy =
        germanPieces(root.path(), "POS", group, suppliers, Date::fromYmd(2025, 1, 1), Date::fromYmd(2025, 12, 31));
    EXPECT_GT(expectTy, 0);
    EXPECT_EQ(ty, double(expectTy));
    EXPECT_EQ(ly, double(expectLy));
    EXPECT_TRUE(fs::exists(root.path() / "vendorboard.xlsx"));
}

}  // namespace
}  // namespace xq::vendorboard
