// The buyer's road through the program on a small demo root: a proposal for the first supplier,
// the order sent as a job with its printout, then a confirmation of fewer pieces that splits off a
// backorder line.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "orderpad/compose_dialog.h"
#include "orderpad/edit_dialog.h"
#include "orderpad/editing.h"
#include "orderpad/orderlist_window.h"
#include "orderpad/proposal_dialog.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"
#include "orderpad/orderpad_testsupport.h"
#include "platform/print/render.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/drive_testsupport.h"
#include "platform/winui/gridcheck_testsupport.h"
#include "platform/winui/scripted.h"
#include <QTableView>
#include <QTest>
#include "tools/xqdemo/demodata.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

// Screenshots for a person to look at, when ORDERPAD_SHOTS names a folder.
void shot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("ORDERPAD_SHOTS"); dir && *dir) {
        w.show();
        w.grab().save(QString::fromStdString((fs::path(dir) / name).string()));
    }
}

// Makes `row` the grid's current row and counts the pure red pixels of its first cell as drawn.
int redPixelsOfCurrentRow(winui::GridView& grid, int row) {
    grid.setCurrentRow(row);
    QTest::qWait(1);
    QTableView* v = grid.frozenColumns() > 0 ? grid.frozenView() : grid.scrollView();
    const QRect cell = v->visualRect(grid.model()->index(row, 0));
    const QImage img = v->viewport()->grab(cell).toImage();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 60 && c.blue() < 60;
        }
    return red;
}

using Road = OrderPadFixture;

TEST_F(Road, ProposalSendsTheOrderAndTheEditorSplitsABackorder) {
    OrderListWindow w(p);
    p.window = &w;
    ASSERT_TRUE(w.LGETPOBYNAME("SHENZHEN"));
    ASSERT_EQ(w.currentLfnr(), "001");
    shot(w, "orderlist.png");

    ProposalDialog d(p, "001");
    // The first group whose analysis proposes something.
    auto* combo = d.controlAs<QComboBox>(ProposalDialog::kGroup);
    ASSERT_NE(combo, nullptr);
    bool proposed = false;
    for (int i = 0; i < combo->count() && !proposed; ++i) {
        d.setComboIndex(ProposalDialog::kGroup, i);
        d.analyse();
        proposed = p.totals.quantity > 0;
    }
    ASSERT_TRUE(proposed);
    shot(d, "bestell.png");
    if (std::getenv("ORDERPAD_SHOTS")) {
        proposalToWork(p, "001");
        ComposeDialog c(p, composeValues(p, SendMode::New, "H12000", "001", p.today() + 14, Date()));
        shot(c, "compose.png");
    }
    d.send();
    ASSERT_NE(d.sentRecno(), 0u);

    xbase::Table& bs = p.area("BS");
    ASSERT_TRUE(bs.goTo(d.sentRecno()));
    EXPECT_EQ(text(bs, "BESTNR"), "H12001");
    EXPECT_EQ(text(bs, "LFNR"), "001");
    bool hasLines = false;
    auto lines = AGETPOS(p, "H12001", hasLines);
    ASSERT_TRUE(hasLines);

    // The order's job and the hand-over to the head office in the pick-up folder, the printout in
    // the log.
    std::vector<std::string> jobs;
    for (const auto& e : fs::directory_iterator(root.path() / "fax")) {
        EXPECT_EQ(e.path().extension(), ".fax");
        jobs.push_back(slurp(e.path()));
    }
    ASSERT_EQ(jobs.size(), 2u);
    if (jobs[0].find("@@BETREFF Offline Lieferantenorder Nr. H12001\r\n") != std::string::npos) std::swap(jobs[0], jobs[1]);
    EXPECT_NE(jobs[1].find("@@BETREFF Offline Lieferantenorder Nr. H12001\r\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(root.path() / "attach" / "bsH12001.zip"));
    std::string job = jobs[0];
    EXPECT_NE(job.find("@@BETREFF Brelton Email Order PO# H12001 from Dec. 17. 2026\r\n"), std::string::npos);
    EXPECT_NE(job.find("@@NRL einkauf@brelton.example\r\n"), std::string::npos);   // the buyer's copy
    std::string log = slurp(root.path() / "script.log");
    EXPECT_NE(log.find("PO #  H12001"), std::string::npos);

    // Confirm fewer pieces on the first line: the rest becomes a line of its own.
    EditDialog e(p, "H12001");
    shot(e, "bs_edit.png");
    uint32_t first = e.recnoAt(0);
    xbase::Table& bp = p.area("BP");
    ASSERT_TRUE(bp.goTo(first));
    double ordered = number(bp, "BESTANZ");
    std::string artnr = text(bp, "ARTNR");
    ASSERT_GE(ordered, 2);
    xbase::Table& art = p.area("ART");
    art.setOrder("artnr");
    ASSERT_TRUE(art.seek(xq::Value(artnr), false));
    double suppboBefore = number(art, "SUPPBO");
    double unit = std::max(1.0, number(art, "LF_UNIT"));
    double confirmed = ordered - unit;   // one supplier unit less
    ASSERT_TRUE(e.setCell(0, EditDialog::kColConfirmed, QString::number(confirmed)));
    ASSERT_TRUE(bp.goTo(first));
    EXPECT_EQ(number(bp, "BESTANZ"), confirmed);
    EXPECT_EQ(number(bp, "GET_ANZ"), confirmed);
    auto after = AGETPOS(p, "H12001", hasLines);
    EXPECT_EQ(after.size(), lines.size() + 1);
    bool split = false;
    for (const auto& l : after) split |= l.artnr == artnr && l.bestanz == unit && l.getAnz == 0;
    EXPECT_TRUE(split);
    ASSERT_TRUE(art.seek(xq::Value(artnr), false));
    EXPECT_EQ(number(art, "SUPPBO"), suppboBefore);   // the split pieces are still on order
}

TEST_F(Road, SupplierWithoutAddressIsRefusedBeforeStoring) {
    // Supplier 002 is reached by fax; without its fax number nobody can receive the order.
    xbase::Table& lf = p.area("LF");
    lf.clearFilter();
    lf.setOrder("lfnr");
    ASSERT_TRUE(lf.seek(xq::Value(std::string("002")), false));
    ASSERT_TRUE(lf.lockRecord());
    put(lf, "FAX", "12-34");
    lf.commit();
    lf.unlock();
    Compose c = composeValues(p, SendMode::New, "H12001", "002", p.today(), Date());
    EXPECT_EQ(c.first.substr(0, 4), "Fax ");
    SendResult r = sendOrder(p, c);
    EXPECT_FALSE(r.sent);
    EXPECT_NE(r.message.find("weder eine gültige E-Mail-Adresse noch eine Faxnummer"), std::string::npos);
    xbase::Table& bs = p.area("BS");
    bs.clearScope();
    bs.setOrder("bestnr");
    EXPECT_FALSE(bs.seek(xq::Value(std::string("H12001")), false));
}

}  // namespace
}  // namespace xq::orderpad

namespace xq::orderpad {
namespace {

using OrderList = OrderPadFixture;

TEST_F(OrderList, SearchHiddenSuppliersAndOrdersWithoutLines) {
    OrderListWindow w(p);
    p.window = &w;
    // The hidden supplier is not listed; sorted by name, its head marked.
    for (int r = 0; r < w.suppliers()->model()->rowCount(); ++r)
        EXPECT_NE(w.suppliers()->model()->cellText(r, 1).toStdString().rfind("Praha Mic", 0), 0u);
    EXPECT_EQ(w.suppliers()->model()->column(1).title, QStringLiteral(" Name *"));
    w.sortSuppliers(1);
    EXPECT_EQ(w.suppliers()->model()->column(0).title, QStringLiteral("Nr. *"));
    EXPECT_EQ(w.suppliers()->model()->cellText(0, 0), QStringLiteral("01"));

    ASSERT_TRUE(w.LGETPOBYNR("H11995"));
    EXPECT_EQ(w.currentLfnr(), "001");
    EXPECT_EQ(w.currentBestnr(), "H11995");
    EXPECT_TRUE(w.orderHasLines());
    EXPECT_EQ(w.text(OrderListWindow::kLinesCaption), QStringLiteral(" Details Of PO# H11995"));
    EXPECT_NE(w.controlAs<QPlainTextEdit>(OrderListWindow::kInfo)->toPlainText().indexOf("Second shipment by sea."), -1);
    EXPECT_FALSE(w.LGETPOBYNR("H00000"));
    EXPECT_NE(asked.back().find("konnte nicht gefunden werden."), std::string::npos);
    EXPECT_TRUE(w.LGETPOBYNAME("GUANG"));
    EXPECT_EQ(w.currentLfnr(), "002");
    EXPECT_FALSE(w.LGETPOBYNAME("H01234"));   // no supplier name begins so
    EXPECT_EQ(w.currentLfnr(), "002");

    // An order without lines: one empty placeholder line, the order buttons off.
    xbase::Table& bs = p.area("BS");
    ASSERT_TRUE(bs.append());
    put(bs, "BESTNR", "H11990");
    put(bs, "LFNR", "003");
    bs.commit();
    bs.unlock();
    ASSERT_TRUE(w.LGETPOBYNR("H11990"));
    EXPECT_FALSE(w.orderHasLines());
    EXPECT_EQ(w.lines()->model()->rowCount(), 1);
    EXPECT_FALSE(w.control(OrderListWindow::kEdit)->isEnabled());
    EXPECT_FALSE(w.control(OrderListWindow::kMailAgain)->isEnabled());
    EXPECT_TRUE(w.control(OrderListWindow::kNew)->isEnabled());
}

}  // namespace
}  // namespace xq::orderpad

namespace xq::orderpad {
namespace {

using Grids = OrderPadFixture;

// Every grid with frozen columns reads straight across: the order list's suppliers (two-line
// names shown whole), the proposal with its two-line heads under super headers, the editor.
TEST_F(Grids, FrozenColumnsStandBesideTheirRows) {
    OrderListWindow w(p);
    p.window = &w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    int checked = 0;
    EXPECT_EQ(winui::testing::frozenGridFaults(w, &checked).join('\n').toStdString(), "");
    EXPECT_GE(checked, 1);
    // A supplier with a second name line shows both lines.
    bool twoLines = false;
    for (int r = 0; r < w.suppliers()->model()->rowCount(); ++r)
        twoLines |= w.suppliers()->model()->cellText(r, 1).contains('\n');
    EXPECT_TRUE(twoLines);
    EXPECT_EQ(winui::testing::cutCellsFault(*w.suppliers()).toStdString(), "");
    winui::testing::shoot(w, "orderpad", "grids_orderlist");

    ProposalDialog d(p, "001");
    auto* combo = d.controlAs<QComboBox>(ProposalDialog::kGroup);
    ASSERT_NE(combo, nullptr);
    bool proposed = false;
    for (int i = 0; i < combo->count() && !proposed; ++i) {
        d.setComboIndex(ProposalDialog::kGroup, i);
        d.analyse();
        proposed = p.totals.quantity > 0;
    }
    ASSERT_TRUE(proposed);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto* grid = d.findChild<winui::GridView*>();
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->model()->rowCount(), 0);
    EXPECT_EQ(winui::testing::frozenRowsFault(*grid).toStdString(), "");
    // The article of the last row and its quantity to order stand at one height.
    const int last = grid->model()->rowCount() - 1;
    grid->setCurrentRow(last);
    QTest::qWait(1);
    auto y = [&](QTableView* v, int col) { return v->viewport()->mapTo(grid, v->visualRect(grid->model()->index(last, col)).topLeft()).y(); };
    EXPECT_EQ(y(grid->frozenView(), 1), y(grid->scrollView(), 3));
    EXPECT_EQ(winui::testing::frozenRowsFault(*grid).toStdString(), "");
    winui::testing::shoot(d, "orderpad", "grids_proposal");

    EditDialog e(p, "H11995");
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    EXPECT_EQ(winui::testing::frozenGridFaults(e, &checked).join('\n').toStdString(), "");
    EXPECT_EQ(checked, 1);
    winui::testing::shoot(e, "orderpad", "grids_bs_edit");
}

// The state column shows its picture on the current row too: the band of the selection does not
// hide that the current article has reached its minimum stock.
TEST_F(Grids, TheStatePictureOfTheCurrentRowStaysInTheSelectionBand) {
    ProposalDialog d(p, "001");
    auto* grid = d.findChild<winui::GridView*>();
    ASSERT_NE(grid, nullptr);
    auto* combo = d.controlAs<QComboBox>(ProposalDialog::kGroup);
    int atMinimum = -1, above = -1;
    for (int i = 0; i < combo->count() && (atMinimum < 0 || above < 0); ++i) {
        d.setComboIndex(ProposalDialog::kGroup, i);
        d.analyse();
        atMinimum = above = -1;
        xbase::Table& tmp = p.area("TMP");
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString artnr = grid->model()->cellText(r, 1);
            tmp.setOrder("artnr");
            ASSERT_TRUE(tmp.seek(xq::Value(artnr.toStdString()), false));
            StockPicture s = stockPicture(number(tmp, "QTY_STOCK"), number(tmp, "MIN_STOCK"), number(tmp, "ALERTSTOCK"));
            if (s == StockPicture::MIN_BEST && atMinimum < 0) atMinimum = r;
            if (s == StockPicture::NIX && above < 0) above = r;
        }
    }
    ASSERT_GE(atMinimum, 0) << "no article at its minimum stock";
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_GT(redPixelsOfCurrentRow(*grid, atMinimum), 20);   // the minimum-stock picture on the selected row
    if (above >= 0) {
        EXPECT_EQ(redPixelsOfCurrentRow(*grid, above), 0);
    }
    winui::testing::shoot(d, "orderpad", "grids_proposal_state");
}

// The same for the order list: the picture of an order nothing of which was delivered keeps its
// red on the selected row.
TEST_F(Grids, TheStatePictureOfTheCurrentOrderStaysInTheSelectionBand) {
    OrderListWindow w(p);
    p.window = &w;
    ASSERT_TRUE(w.LGETPOBYNAME("SHENZHEN"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    winui::GridView& orders = *w.orders();
    int open = -1;
    xbase::Table& bs = p.area("BS");
    for (int r = 0; r < orders.model()->rowCount() && open < 0; ++r) {
        bs.setOrder("bestnr");
        ASSERT_TRUE(bs.seek(xq::Value(orders.model()->cellText(r, 1).toStdString()), false));
        if (orderPicture(text(bs, "LFNR"), logical(bs, "COMPLETE"), logical(bs, "PARTIAL")) == OrderPicture::BO_OPEN)
            open = r;
    }
    bs.setOrder("liefnr");
    ASSERT_GE(open, 0) << "no open order";
    EXPECT_GT(redPixelsOfCurrentRow(orders, open), 20);
}

}  // namespace
}  // namespace xq::orderpad
