// The buyer's roads through the real windows, offscreen: the order list, the proposal, the order
// mail, the editor with its questions, the delay notices and the China workbook, each driven through
// its widgets (mouse clicks and keys) and real message boxes. Afterwards the tables are read with
// the engine; a picture of every window and box lies in <build folder>/scenarios/orderpad.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QDialog>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "orderpad/compose_dialog.h"
#include "orderpad/edit_dialog.h"
#include "orderpad/editing.h"
#include "orderpad/orderlist_window.h"
#include "orderpad/orderpad_testsupport.h"
#include "orderpad/proposal_dialog.h"
#include "orderpad/tables.h"
#include "platform/values/text.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/winui/drive_testsupport.h"
#include "platform/winui/grid.h"
#include "platform/winui/gridcheck_testsupport.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::winui::testing;

namespace xq::orderpad {
namespace {

const char* const kProgram = "orderpad";

// The demo root as the buyer DEM meets it, with no scripted answers: every box is a real one.
class Scenario : public ::testing::Test {
protected:
    xq::testkit::TempFolder root{"orderpad_scenario"};
    OrderPad p;

    void SetUp() override {
        demo::DemoOptions o;
        o.customers = 20;
        o.articles = 240;
        o.today = Date::fromYmd(2026, 12, 17);
        demo::testing::copyDemoRoot(root.path(), o);
        p.settings = settings::Settings::load(root.path() / "xq.ini");
        settings::setCurrent(p.settings);
        p.paths = settings::PathMap::fromSettings(p.settings);
        p.workDir = root.path();
        p.today = [] { return Date::fromYmd(2026, 12, 17); };
        StartResult s = OPENDBF(p, "DEM");
        ASSERT_TRUE(s.ok) << s.message;
    }
    void TearDown() override {
        p.session.closeAll();
        settings::setCurrent(settings::Settings());
    }

    // The order list shown with the first supplier chosen, as the buyer starts the day.
    void showFirstSupplier(OrderListWindow& w) {
        p.window = &w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_TRUE(clickRow(*w.suppliers(), 0, QStringLiteral("01")));
    }
    // ... and its order H11995 chosen.
    void showOrderH11995(OrderListWindow& w) {
        ASSERT_NO_FATAL_FAILURE(showFirstSupplier(w));
        ASSERT_TRUE(clickRow(*w.orders(), 1, QStringLiteral("H11995")));
    }

    std::vector<fs::path> filesIn(const fs::path& dir, const std::string& ext) const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ext) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string slurp(const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string jobsText() const {
        std::string all;
        for (const auto& j : filesIn(root.path() / "fax", ".fax")) all += slurp(j) + "\n----\n";
        return all;
    }

    // Clicks the row of a grid whose text in `col` is `text`; false when there is none.
    static bool clickRow(winui::GridView& g, int col, const QString& text) {
        for (int r = 0; r < g.model()->rowCount(); ++r)
            if (g.model()->cellText(r, col).trimmed() == text) {
                g.setCurrentRow(r);   // scrolled into view
                QTableView* v = col < g.frozenColumns() ? g.frozenView() : g.scrollView();
                QRect rect = v->visualRect(g.model()->index(r, col));
                QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rect.center());
                return g.currentRow() == r;
            }
        return false;
    }
    // Types a new value into a cell: click, F2, the keys, Enter.
    static void typeIntoCell(winui::GridView& g, int row, int col, const QString& value) {
        g.setCurrentRow(row);
        QTableView* v = col < g.frozenColumns() ? g.frozenView() : g.scrollView();
        QModelIndex i = g.model()->index(row, col);
        v->scrollTo(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
        QTest::keyClick(v, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : v->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_TRUE(editor) << "no cell editor opened";
        editor->selectAll();
        QTest::keyClicks(editor, value);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell takes the value from the event loop, after the editor had the key.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000)) << "the cell editor stayed open";
    }
    double number(const char* alias, const char* order, const std::string& key, const char* field) {
        xbase::Table& t = p.area(alias);
        t.clearScope();
        t.setOrder(order);
        return t.seek(xq::Value(key), false) ? orderpad::number(t, field) : -1;
    }
};

// Proposal of the first supplier, one quantity changed in the grid, the order mail sent: the
// order is stored with that quantity, the mail and the hand-over are in the pick-up folder, the
// archive in the attachment folder and the printout in the PDF folder.
TEST_F(Scenario, ProposalChangeAQuantityComposeAndSend) {
    OrderListWindow w(p);
    ASSERT_NO_FATAL_FAILURE(showFirstSupplier(w));
    ASSERT_EQ(w.currentLfnr(), "001");
    shoot(w, kProgram, "01_orderlist");

    std::string changedArticle;
    double changedTo = 0;
    ModalDriver drive(kProgram);
    drive.then("02_proposal", [&](QWidget& win) {
        auto& d = dynamic_cast<ProposalDialog&>(win);
        // The first article group whose analysis proposes something.
        auto* groups = d.controlAs<QComboBox>(ProposalDialog::kGroup);
        bool proposed = false;
        for (int i = 0; i < groups->count() && !proposed; ++i) {
            groups->setCurrentIndex(i);
            clickControl(d, ProposalDialog::kAnalyse);
            proposed = p.totals.quantity > 0;
        }
        ASSERT_TRUE(proposed);
        shoot(d, kProgram, "02_proposal_analysed");
        auto* grid = d.findChild<winui::GridView*>();
        EXPECT_EQ(frozenRowsFault(*grid).toStdString(), "");
        // The first line with a quantity: one supplier unit more, typed into its cell.
        xbase::Table& tmp = p.area("TMP");
        for (int r = 0; r < grid->model()->rowCount() && changedArticle.empty(); ++r) {
            double qty = grid->model()->cellText(r, 3).toDouble();
            if (qty <= 0) continue;
            std::string art = grid->model()->cellText(r, 1).trimmed().toStdString();
            tmp.setOrder("artnr");
            ASSERT_TRUE(tmp.seek(xq::Value(art), false));
            double unit = std::max(1.0, orderpad::number(tmp, "LF_UNIT")), max = orderpad::number(tmp, "MAX_ORD");
            double to = max > 0 && qty + unit > max ? qty : qty + unit;
            typeIntoCell(*grid, r, 3, QString::number(to));
            EXPECT_EQ(grid->model()->cellText(r, 3), QString::number(to));
            changedArticle = art;
            changedTo = to;
        }
        ASSERT_FALSE(changedArticle.empty());
        shoot(d, kProgram, "03_proposal_changed");
        clickControl(d, ProposalDialog::kSend);
    });
    drive.then("04_compose", [&](QWidget& win) {
        auto& c = dynamic_cast<ComposeDialog&>(win);
        EXPECT_NE(c.text(ComposeDialog::kSubject).indexOf("Brelton Email Order PO# H12001"), -1);
        clickControl(c, ComposeDialog::kSend);
    });
    drive.thenAnswer("05_handed_over", QStringLiteral("OK"), QStringLiteral("OK, die Daten und Email an's Office wurden gesendet!"));
    clickControl(w, OrderListWindow::kNew);
    EXPECT_TRUE(drive.waitDone());
    shoot(w, kProgram, "06_orderlist_after");

    // The stored order.
    EXPECT_EQ(w.currentBestnr(), "H12001");
    bool has = false;
    auto lines = AGETPOS(p, "H12001", has);
    ASSERT_TRUE(has);
    bool found = false;
    for (const auto& l : lines) found |= l.artnr == changedArticle && l.bestanz == changedTo;
    EXPECT_TRUE(found) << changedArticle << " " << changedTo;
    xbase::Table& cnf = p.area("CNF");
    cnf.goTop();
    EXPECT_EQ(orderpad::number(cnf, "LASTBESTNR"), 12001);
    // The mail, the hand-over, the archive and the printout.
    std::string jobs = jobsText();
    EXPECT_NE(jobs.find("@@BETREFF Brelton Email Order PO# H12001 from Dec. 17. 2026\r\n"), std::string::npos) << jobs;
    EXPECT_NE(jobs.find("@@BETREFF Offline Lieferantenorder Nr. H12001\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(root.path() / "attach" / "bsH12001.zip"));
    EXPECT_FALSE(filesIn(root.path() / "pdf", ".pdf").empty());
}

// The own period of the analysis typed by hand: a day that does not exist, or an end before the
// start, is refused with a message and nothing is analysed; a real period is analysed.
TEST_F(Scenario, TheOwnPeriodMustBeARealPeriod) {
    OrderListWindow w(p);
    ASSERT_NO_FATAL_FAILURE(showFirstSupplier(w));
    ModalDriver drive(kProgram);
    drive.then("41_proposal", [&](QWidget& win) {
        auto& d = dynamic_cast<ProposalDialog&>(win);
        auto* groups = d.controlAs<QComboBox>(ProposalDialog::kGroup);
        groups->setCurrentIndex(groups->findText(QStringLiteral("002"), Qt::MatchStartsWith));
        auto* grid = d.findChild<winui::GridView*>();
        typeInto(d, ProposalDialog::kFrom, QStringLiteral("31022026"));
        clickControl(d, ProposalDialog::kAnalyse);   // refused
        EXPECT_EQ(grid->model()->rowCount(), 0);
        typeInto(d, ProposalDialog::kFrom, QStringLiteral("01062026"));
        typeInto(d, ProposalDialog::kTo, QStringLiteral("31052026"));
        shoot(d, kProgram, "43_proposal_period_reversed");
        clickControl(d, ProposalDialog::kAnalyse);   // refused
        EXPECT_EQ(grid->model()->rowCount(), 0);
        typeInto(d, ProposalDialog::kTo, QStringLiteral("30062026"));
        clickControl(d, ProposalDialog::kAnalyse);
        EXPECT_GT(grid->model()->rowCount(), 0);
        clickControl(d, ProposalDialog::kBack);
    });
    drive.thenAnswer("42_no_real_day", QStringLiteral("OK"), QStringLiteral("gültiges Datum"));
    drive.thenAnswer("44_end_before_start", QStringLiteral("OK"), QStringLiteral("nicht vor"));
    drive.thenAnswer("45_leave_question", QStringLiteral("Ja"), QStringLiteral("Diesen Bildschirm verlassen ?"));
    clickControl(w, OrderListWindow::kNew);
    EXPECT_TRUE(drive.waitDone());
}

// The order H11995 of the first supplier in the editor: fewer pieces confirmed on the first line
// split off a backorder line, the quantities confirmed as ordered, the last line deleted; then the
// whole order deleted from the order list. Each question is a real box answered with its button.
TEST_F(Scenario, EditConfirmSplitAndDeleteAnOrder) {
    OrderListWindow w(p);
    ASSERT_NO_FATAL_FAILURE(showOrderH11995(w));
    ASSERT_EQ(w.currentBestnr(), "H11995");
    bool has = false;
    const auto before = AGETPOS(p, "H11995", has);
    ASSERT_GE(before.size(), 3u);
    // The first line not booked into stock yet (booked ones cannot be edited).
    size_t line = 0;
    while (line < before.size() && before[line].entreeDone) ++line;
    ASSERT_LT(line + 1, before.size());   // and another after it, to be deleted
    const std::string firstArticle = before[line].artnr;
    const double ordered = before[line].bestanz;
    const double unit = std::max(1.0, number("ART", "artnr", firstArticle, "LF_UNIT"));
    ASSERT_GT(ordered, unit);
    const double suppboBefore = number("ART", "artnr", firstArticle, "SUPPBO");

    ModalDriver drive(kProgram);
    drive.then("11_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditDialog&>(win);
        EXPECT_EQ(frozenRowsFault(*e.grid()).toStdString(), "");
        // The last line deleted, then fewer pieces confirmed on the first open line.
        const int lines = e.grid()->model()->rowCount();
        e.grid()->setCurrentRow(lines - 1);
        clickControl(e, EditDialog::kDeleteLine);
        typeIntoCell(*e.grid(), int(line), EditDialog::kColConfirmed, QString::number(ordered - unit));
        shoot(e, kProgram, "14_editor_split");
        clickControl(e, EditDialog::kQuantities);
        shoot(e, kProgram, "15_editor_confirmed");
        clickControl(e, EditDialog::kClose);
    });
    drive.thenAnswer("12_delete_line_question", QStringLiteral("Ja"), QStringLiteral("Soll die Zeile gelöscht werden ?"));
    drive.thenAnswer("13_split_question", QStringLiteral("Ja"), QStringLiteral("in Rückstand genommen werden ?"));
    clickControl(w, OrderListWindow::kEdit);
    EXPECT_TRUE(drive.waitDone());

    auto after = AGETPOS(p, "H11995", has);
    ASSERT_EQ(after.size(), before.size());   // one line split off, one deleted
    EXPECT_EQ(after[line].artnr, firstArticle);
    EXPECT_EQ(after[line].bestanz, ordered - unit);
    EXPECT_EQ(after[line].getAnz, ordered - unit);
    bool split = false;
    for (const auto& l : after) split |= l.artnr == firstArticle && l.bestanz == unit;
    EXPECT_TRUE(split);
    for (const auto& l : after)
        if (!l.entreeDone && (l.artnr != firstArticle || l.bestanz != unit)) {
            EXPECT_EQ(l.getAnz, l.bestanz) << l.artnr;   // confirmed as ordered
        }

    // The whole order deleted from the order list: its lines go, the articles' backorder falls.
    ModalDriver remove(kProgram);
    remove.thenAnswer("16_delete_order_question", QStringLiteral("Ja"), QStringLiteral("gelöscht werden ?"));
    clickControl(w, OrderListWindow::kDelete);
    EXPECT_TRUE(remove.waitDone());
    shoot(w, kProgram, "17_orderlist_after_delete");
    after = AGETPOS(p, "H11995", has);
    EXPECT_FALSE(has);
    xbase::Table& bs = p.area("BS");
    bs.clearScope();
    bs.setOrder("bestnr");
    EXPECT_FALSE(bs.seek(xq::Value(std::string("H11995")), false));
    EXPECT_LT(number("ART", "artnr", firstArticle, "SUPPBO"), suppboBefore);
}

// Quantities are whole pieces: a part of a piece typed into the ordered or the confirmed quantity
// of a line is refused, the line and the article's supplier backorder stay as they were.
TEST_F(Scenario, APartOfAPieceIsRefusedInTheEditor) {
    OrderListWindow w(p);
    ASSERT_NO_FATAL_FAILURE(showOrderH11995(w));
    bool has = false;
    const auto before = AGETPOS(p, "H11995", has);
    size_t line = 0;
    while (line < before.size() && before[line].entreeDone) ++line;
    ASSERT_LT(line, before.size());
    const std::string article = before[line].artnr;
    const double suppbo = number("ART", "artnr", article, "SUPPBO");
    ModalDriver drive(kProgram);
    drive.then("51_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditDialog&>(win);
        typeIntoCell(*e.grid(), int(line), EditDialog::kColOrdered, QString::number(before[line].bestanz + 0.5));
        typeIntoCell(*e.grid(), int(line), EditDialog::kColConfirmed, QString::number(before[line].bestanz - 0.5));
        shoot(e, kProgram, "52_editor_part_of_a_piece");
        clickControl(e, EditDialog::kClose);
    });
    clickControl(w, OrderListWindow::kEdit);
    EXPECT_TRUE(drive.waitDone());
    const auto after = AGETPOS(p, "H11995", has);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[line].bestanz, before[line].bestanz);
    EXPECT_EQ(after[line].getAnz, before[line].getAnz);
    EXPECT_EQ(number("ART", "artnr", article, "SUPPBO"), suppbo);
}

// A later supplier date for the article nobody has in stock: the customers who wait for it are told
// (mail and fax notices and the internal summary), their promised dates move.
TEST_F(Scenario, ALaterDeliveryDateSendsDelayNotices) {
    OrderListWindow w(p);
    ASSERT_NO_FATAL_FAILURE(showOrderH11995(w));
    ModalDriver drive(kProgram);
    drive.then("21_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditDialog&>(win);
        typeIntoCell(*e.grid(), 2, EditDialog::kColDate, QString::fromStdString(xq::dtoc(p.today() + 30, {"dd.mm.yyyy", 1990})));
        shoot(e, kProgram, "23_editor_new_date");
        clickControl(e, EditDialog::kClose);
    });
    drive.thenAnswer("22_notice_question", QStringLiteral("Ja"), QStringLiteral("Sollen die Kunden über die neue Lieferzeit"));
    clickControl(w, OrderListWindow::kEdit);
    EXPECT_TRUE(drive.waitDone());
    std::string jobs = jobsText();
    EXPECT_NE(jobs.find("@@AN info@wartemann.example"), std::string::npos) << jobs;
    EXPECT_NE(jobs.find("@@NUMMER 0404712"), std::string::npos);
    EXPECT_NE(jobs.find("Kundenbenachrichtigung wegen Lieferzeitverschiebung"), std::string::npos);
}

// The China workbook of an order: the wait window, the workbook in the attachment folder, the mail
// to the China office, the final box.
TEST_F(Scenario, ChinaWorkbook) {
    OrderListWindow w(p);
    ASSERT_NO_FATAL_FAILURE(showOrderH11995(w));
    ModalDriver drive(kProgram);
    drive.thenAnswer("31_china_sent", QStringLiteral("OK"), QStringLiteral("Mail to Shanghai have been sent."));
    clickControl(w, OrderListWindow::kChina);
    EXPECT_TRUE(drive.waitDone());
    const fs::path book = root.path() / "attach" / "xqH11995.xlsx";
    ASSERT_TRUE(fs::exists(book));
    EXPECT_GT(fs::file_size(book), 0u);
    std::string jobs = jobsText();
    EXPECT_NE(jobs.find("@@NRL shanghai@brelton.example\r\n@@BETREFF Brelton PO H11995 from "), std::string::npos) << jobs;
    EXPECT_NE(jobs.find("@@ATTACH xqH11995.xlsx"), std::string::npos);
}

}  // namespace
}  // namespace xq::orderpad
