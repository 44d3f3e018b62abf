// The target program as a user meets it: the main window of a customer, a target added, changed
// (a value beyond the entry picture refused) and deleted through the real dialogs and boxes, the
// workbook written; the stored targets read back with the table engine. Every window is drawn to
// a picture under the build folder's scenarios/targets.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "common/statistics.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "platform/settings/settings.h"
#include "platform/xbase/table.h"
#include "targets/targets_testsupport.h"
#include "targets/windows.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::targets {
namespace {

constexpr const char* kProgram = "targets";

// The stored targets of the customer: group -> target.
std::map<std::string, double> storedTargets(const fs::path& root) {
    std::map<std::string, double> out;
    xbase::TableOptions o;
    o.readOnly = true;
    o.mode = xbase::OpenMode::Shared;
    auto t = xbase::Table::open(root / "xtargets.dbf", o);
    t->closeIndexes();
    for (t->goTop(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        out[t->str(t->field("ARTGRP")).substr(0, 3)] = t->num(t->field("TARGET"));
    }
    return out;
}

QLineEdit* editOf(QWidget& w, int id) {
    auto* d = dynamic_cast<winui::Dialog*>(&w);
    return d ? qobject_cast<QLineEdit*>(d->control(id)) : nullptr;
}

TEST(TargetsScenario, AddChangeRefuseTooLargeDeleteAndWorkbook) {
    testing::TargetRoot root;
    root.customer("012345", "Music House Ltd");
    root.rates(1.25);
    root.group("001", "Guitars", "001");
    root.group("010", "Drums", "002");
    const xq::Date today = xq::Date::fromYmd(2026, 6, 15);
    root.line("xposvorj", "012345", "001", 23456.78, "EUR", xq::Date::fromYmd(2025, 3, 1));
    root.line("xposvorj", "012345", "010", 10000, "EUR", xq::Date::fromYmd(2025, 3, 1));
    root.line("xauftrag", "012345", "010", 2500, "EUR", xq::Date::fromYmd(2026, 3, 1), "000001");
    std::unique_ptr<TargetsData> data = root.open("012345", "Music House Ltd", today);
    data->KDARTGRPUMS();

    MainWindow w(*data);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    shoot(w, kProgram, "01_main");
    ASSERT_EQ(w.model()->rowCount(), 2);

    // Add a target for "Drums": the choice list, the entry, the confirmation.
    {
        ModalDriver drive(kProgram);
        drive
            .then("02_add_choice",
                  [](QWidget& d) {
                      auto* grid = d.findChild<winui::GridView*>();
                      ASSERT_NE(grid, nullptr);
                      ASSERT_EQ(grid->model()->rowCount(), 2);
                      grid->setCurrentRow(1);
                      QTest::keyClick(grid->scrollView(), Qt::Key_Return);   // opens the entry, returns after it
                  })
            .then("03_add_value",
                  [](QWidget& g) {
                      QLineEdit* e = editOf(g, 20);
                      ASSERT_NE(e, nullptr);
                      typeInto(*e, QStringLiteral("15000"));
                      shoot(g, kProgram, "03_add_value_typed");
                      clickButton(g, QStringLiteral("Übernehmen"));
                  })
            .thenAnswer("04_add_confirmed", QStringLiteral("OK"), QStringLiteral("wurde angelegt"));
        clickButton(w, QStringLiteral("Target hinzufügen"));
    }
    EXPECT_EQ(storedTargets(root.path()), (std::map<std::string, double>{{"010", 15000}}));
    shoot(w, kProgram, "05_main_with_target");

    // Change it: 9,999,999,999 fits the field's ten places but not the picture: refused, the
    // dialog stays; 1.234.567,89 is taken.
    int drumsRow = -1;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        if (w.model()->cellText(r, 0) == "Drums") drumsRow = r;
    ASSERT_GE(drumsRow, 0);
    {
        ModalDriver drive(kProgram);
        drive
            .then("06_change",
                  [](QWidget& d) {
                      QLineEdit* e = editOf(d, 20);
                      ASSERT_NE(e, nullptr);
                      EXPECT_EQ(e->text(), "15000,00");
                      typeInto(*e, QStringLiteral("9999999999"));
                      clickButton(d, QStringLiteral("Übernehmen"));   // the refusal comes and goes
                      ASSERT_TRUE(d.isVisible());
                      typeInto(*e, QStringLiteral("1234567,89"));
                      clickButton(d, QStringLiteral("Übernehmen"));
                  })
            .thenAnswer("07_change_too_large", QStringLiteral("OK"), QStringLiteral("9.999.999,99"));
        w.grid()->setCurrentRow(drumsRow);
        QTest::keyClick(w.grid()->scrollView(), Qt::Key_Return);
    }
    auto stored = storedTargets(root.path());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored["010"], 1234568);   // the target field holds whole euros
    EXPECT_EQ(w.model()->cellText(drumsRow, 3), "1.234.568");

    // The workbook of the table, in the sheet folder; the viewer is a program that does nothing.
    settings::setCurrent(settings::Settings(settings::IniFile::parse(
        "[sheet]\nfolder = " + (root.path() / "sheets").string() + "\nviewer = /bin/true\n")));
    fs::path book = w.toExcel();
    settings::setCurrent(settings::Settings());
    EXPECT_TRUE(fs::exists(book)) << book;
    EXPECT_EQ(book.parent_path(), root.path() / "sheets");

    // Delete it: the question, default No, answered Yes.
    {
        ModalDriver drive(kProgram);
        drive.thenAnswer("08_delete_question", QStringLiteral("Ja"), QStringLiteral("Drums"));
        w.grid()->setCurrentRow(drumsRow);
        clickButton(w, QStringLiteral("Target löschen"));
    }
    EXPECT_TRUE(storedTargets(root.path()).empty());
    shoot(w, kProgram, "09_main_after_delete");
}

// What the export order tables and the chain positions hold for one customer, read with the
// engine: the four amount columns of the revenue table in euros.
struct Columns {
    double vvj = 0, vorj = 0, lfdj = 0, bos = 0;
};

Columns fromTables(const fs::path& root, const std::string& kdnr, int year, const common::StatisticsRates& rates) {
    Columns c;
    auto read = [&](const char* table, const std::function<void(xbase::Table&)>& take) {
        xbase::TableOptions o;
        o.readOnly = true;
        auto t = xbase::Table::open(root / (std::string(table) + ".dbf"), o);
        t->closeIndexes();
        for (t->goTop(); !t->eof(); t->skip())
            if (!t->deleted()) take(*t);
    };
    auto lines = [&](const char* table, double Columns::*invoiced, int y, bool open) {
        read(table, [&](xbase::Table& t) {
            if (t.str(t.field("KDNR")) != kdnr || xq::trim(t.str(t.field("ARTGRP"))).empty()) return;
            const Date fakt = t.date(t.field("FAKT_DATUM"));
            const double eur = common::NCOMPEURO(t.num(t.field("GESAMT")), t.str(t.field("CURR")), rates);
            if (!fakt.empty() && fakt.year() == y) c.*invoiced += eur;
            if (open && fakt.empty()) c.bos += eur;
        });
    };
    lines("xauvvj", &Columns::vvj, year - 2, false);
    lines("xposvorj", &Columns::vorj, year - 1, false);
    lines("xauftrag", &Columns::lfdj, year, true);
    read("fx_pos", [&](xbase::Table& t) {
        if (t.str(t.field("CUST_ID")) != kdnr || xq::trim(t.str(t.field("ARTGRP"))).empty()) return;
        const Date inv = t.date(t.field("INV_DATE"));
        const double eur = t.num(t.field("VAL_EURO"));
        if (inv.empty()) c.bos += eur;
        else if (inv.year() == year - 2) c.vvj += eur;
        else if (inv.year() == year - 1) c.vorj += eur;
        else if (inv.year() == year) c.lfdj += eur;
    });
    return c;
}

// The demo's export customer as the desk starts the program for it: the revenue table's columns
// add up to what the order tables and the chain positions hold for the customer.
TEST(TargetsScenario, TheDemoCustomersRevenueAgainstItsOrderLines) {
    testkit::TempFolder root("targets_scenario_demo");
    const xq::Date today = xq::Date::fromYmd(2026, 12, 17);
    demo::testing::copyScenarioRoot(root.path(), today);

    TargetsData data(root.path(), Customer{"690001", "Demo Export"}, today);
    ASSERT_TRUE(data.LDBSTART()) << data.error();
    ASSERT_TRUE(data.customerExists());
    data.GETKURSE();
    data.KDARTGRPUMS();
    MainWindow w(data);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    shoot(w, kProgram, "10_demo_customer");

    Columns shown;
    int rows = 0;
    for (const RevenueRow& r : data.rows()) {
        if (r.artgrp.empty()) continue;
        ++rows;
        shown.vvj += double(r.toVvj) / 100;
        shown.vorj += double(r.toVorj) / 100;
        shown.lfdj += double(r.toLfdj) / 100;
        shown.bos += double(r.kdBos) / 100;
    }
    ASSERT_GT(rows, 0);
    const Columns raw = fromTables(root.path(), "690001", 2026, data.rates());
    EXPECT_GT(raw.vorj + raw.lfdj, 0);
    // Each row in whole euros.
    EXPECT_NEAR(shown.vvj, raw.vvj, 0.5 * rows);
    EXPECT_NEAR(shown.vorj, raw.vorj, 0.5 * rows);
    EXPECT_NEAR(shown.lfdj, raw.lfdj, 0.5 * rows);
    EXPECT_NEAR(shown.bos, raw.bos, 0.5 * rows);
}

}  // namespace
}  // namespace xq::targets
