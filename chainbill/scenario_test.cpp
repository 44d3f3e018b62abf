// The export department's roads through the real windows, offscreen, on the demo root: a new chain
// order saved and invoiced, a credit note, printing and mailing, cancelling and deleting. Every
// window, dialog and box is a real one, driven through its widgets; the tables are read with the
// engine afterwards; a picture of each lies in <build folder>/scenarios/chainbill.
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <set>
#include <fstream>
#include <gtest/gtest.h>

#include "chainbill/documents.h"
#include "chainbill/editor.h"
#include "chainbill/invoice.h"
#include "chainbill/invoicedialog.h"
#include "chainbill/mainwindow.h"
#include "chainbill/pickers.h"
#include "chainbill/startup.h"
#include "chainbill/workbooks.h"
#include "common/fields.h"
#include "platform/settings/settings.h"
#include "platform/values/number.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/winui/drive_testsupport.h"
#include "platform/winui/grid.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::chainbill;
using namespace xq::winui::testing;

namespace {

const char* const kProgram = "chainbill";

// The demo root as the user DEM starts the program in it, with no scripted answers.
class ChainScenario : public ::testing::Test {
protected:
    xq::testkit::TempFolder root{"chainbill_scenario"};
    ChainBill cb;
    std::unique_ptr<MainWindow> w;

    void SetUp() override {
        xq::demo::DemoOptions o;
        o.customers = 20;
        o.articles = 240;
        o.today = xq::Date::fromYmd(2026, 12, 17);
        xq::demo::testing::copyDemoRoot(root.path(), o);
        xq::settings::setCurrent(xq::settings::Settings::load(root.path() / "xq.ini"));
        cb.user.code = "DEM";
        cb.user.whole = "DEMO";
        cb.workDir = root.path();
        cb.paths = xq::settings::PathMap::fromSettings(xq::settings::current());
        cb.clock = [] { return Moment{xq::Date::fromYmd(2026, 12, 17), 10 * 3600}; };
        installPickers(cb.calls);
        installInvoicing(cb.calls);
        installDocuments(cb.calls);
        installWorkbooks(cb.calls);
        cb.calls.cancellationDocument = [this](const std::string& poNo) { DOCPRINT(cb, poNo, 9, false); };
        GETINIVALS(cb.workDir, cb.code(), cb.printers, cb.position);
        auto bad = OPENDBFS(cb);
        ASSERT_FALSE(bad) << bad->text;
        w = std::make_unique<MainWindow>(cb);
        cb.parent = w.get();
        w->resize(1240, 760);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override {
        cb.parent = nullptr;
        w.reset();
        cb.session.closeAll();
        xq::settings::setCurrent(xq::settings::Settings());
    }

    // Every record of a table, read through a fresh open, as FIELD=value lines.
    std::vector<std::string> records(const std::string& table, const std::vector<std::string>& fields) const {
        auto t = xq::xbase::Table::open(root.path() / (table + ".dbf"));
        t->setDeletedHidden(true);
        std::vector<std::string> out;
        for (t->goTop(); !t->eof(); t->skip()) {
            std::string line;
            for (const auto& f : fields) line += (line.empty() ? "" : " ") + f + "=" + xq::alltrim(t->str(t->field(f)));
            out.push_back(line);
        }
        return out;
    }
    double cnf(const char* field) const {
        auto t = xq::xbase::Table::open(root.path() / "xq_cnf.dbf");
        t->goTop();
        return t->num(t->field(field));
    }
    double turnover(const std::string& kdnr) const {
        for (const auto& r : records("xkd", {"KDNR", "UMSATZLFDJ"}))
            if (r.rfind("KDNR=" + kdnr + " ", 0) == 0) return xq::val(r.substr(r.find("UMSATZLFDJ=") + 11));
        return -1;
    }
    std::vector<fs::path> filesIn(const fs::path& dir, const std::string& ext) const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec))
            if (ext.empty() || e.path().extension() == ext) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Clicks the row of a grid whose text in `col` is `text`.
    static bool clickRow(xq::winui::GridView& g, int col, const QString& text) {
        for (int r = 0; r < g.model()->rowCount(); ++r)
            if (g.model()->cellText(r, col).trimmed() == text) {
                g.setCurrentRow(r);
                QTableView* v = col < g.frozenColumns() ? g.frozenView() : g.scrollView();
                QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(g.model()->index(r, col)).center());
                return g.currentRow() == r;
            }
        return false;
    }

    // The line entry of a new position: the quantity typed, price and discount kept.
    static void lineSteps(ModalDriver& d, const std::string& prefix, const QString& qty) {
        d.then(prefix + "_quantity", [qty](QWidget& win) {
            auto& box = dynamic_cast<xq::winui::Dialog&>(win);
            typeInto(box, 20, qty);
            clickButton(box, QStringLiteral("OK"));
        });
        d.thenClick(prefix + "_price", QStringLiteral("OK"));
        d.thenClick(prefix + "_discount", QStringLiteral("OK"));
    }

    // Chooses an item of the print menu once it pops up (it is a menu, not a modal window).
    static void choosePrintItem(const QStringList& path) {
        auto step = std::make_shared<int>(0);
        auto timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, [timer, step, path] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* a : menu->actions())
                if (a->text().remove('&') == path[*step]) {
                    ++*step;
                    if (a->menu()) {
                        menu->setActiveAction(a);
                        QTest::keyClick(menu, Qt::Key_Right);
                    } else {
                        timer->stop();
                        timer->deleteLater();
                        menu->setActiveAction(a);
                        QTest::keyClick(menu, Qt::Key_Return);
                    }
                    return;
                }
        });
        timer->start(20);
    }
};

// A new order for the first export customer: an article added with its quantity, saved as an
// invoice order, invoiced in the invoice dialog, the complete set printed. The invoice number is
// the next after the demo's (no number repeated), the booking journal is empty, the customer's
// turnover grew by the order's EUR value.
TEST_F(ChainScenario, NewOrderSavedAndInvoiced) {
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600001")));
    const double turnoverBefore = turnover("600001");
    const double invoiceCounter = cnf("LASTWBGRG");
    std::set<std::string> usedNumbers;
    for (const auto& r : records("fx_head", {"INV_NO"})) usedNumbers.insert(r.substr(7));
    shoot(*w, kProgram, "01_main");

    ModalDriver drive(kProgram);
    std::string poNo;
    drive.then("02_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditorDialog&>(win);
        // The first article that may be sold, added with 24 pieces.
        int row = 0;
        while (row < int(e.articles().size()) && e.articles()[size_t(row)].blocked) ++row;
        ASSERT_LT(row, int(e.articles().size()));
        e.setArticleRow(row);
        clickControl(e, edit::kAddArticle);
        shoot(e, kProgram, "06_editor_with_line");
        clickControl(e, edit::kSave);
        poNo = e.order().head.poNo;
        clickControl(e, edit::kInvoice);
        clickControl(e, edit::kBack);
    });
    lineSteps(drive, "03_line", QStringLiteral("24"));
    drive.thenClick("07_save_as", QStringLiteral("Invoice"));
    drive.thenAnswer("07b_order_saved", QStringLiteral("OK"), QStringLiteral("Order has been saved."));
    drive.then("08_invoice", [&](QWidget& win) {
        auto& d = dynamic_cast<InvoiceDialog&>(win);
        EXPECT_EQ(d.windowTitle(), " 3Way INVOICE");
        clickControl(d, inv::kSave);
        shoot(d, kProgram, "10_invoice_saved");
        choosePrintItem({QStringLiteral("Print Complete Set")});
        clickControl(d, inv::kPrint);
        clickControl(d, inv::kBack);
    });
    drive.thenAnswer("09_saved", QStringLiteral("OK"), QStringLiteral("Invoice has been saved."));
    clickControl(*w, start::kNewOrder);
    EXPECT_TRUE(drive.waitDone(30000));
    shoot(*w, kProgram, "11_main_after");

    ASSERT_FALSE(poNo.empty());
    std::string head;
    for (const auto& r : records("fx_head", {"PO_NO", "INV_NO", "VAL_EURO", "INV_TOTAL", "PRINT_DATE"}))
        if (r.rfind("PO_NO=" + poNo + " ", 0) == 0) head = r;
    ASSERT_FALSE(head.empty()) << poNo;
    const std::string invNo = head.substr(head.find("INV_NO=") + 7, 6);
    EXPECT_EQ(usedNumbers.count(invNo), 0u) << invNo;
    EXPECT_EQ(invNo, xq::strZero(invoiceCounter + 1, 6));
    EXPECT_EQ(cnf("LASTWBGRG"), invoiceCounter + 1);
    const double valEuro = xq::val(head.substr(head.find("VAL_EURO=") + 9));
    EXPECT_GT(valEuro, 0);
    EXPECT_NEAR(turnover("600001"), turnoverBefore + valEuro, 0.005);
    EXPECT_TRUE(filesIn(chainJournalFolder(cb), ".jrn").empty());
    for (const auto& r : records("fx_pos", {"PO_NO", "INV_NO"}))
        if (r.rfind("PO_NO=" + poNo + " ", 0) == 0) {
            EXPECT_EQ(r, "PO_NO=" + poNo + " INV_NO=" + invNo);
        }
    EXPECT_NE(head.find("PRINT_DATE=20261217"), std::string::npos) << head;
}

// A new order saved as a credit note and credited: the credit-note counter moves (the invoice
// counter does not), the customer's turnover falls; then the credit note is sent to the customer
// as a mail with its PDF.
TEST_F(ChainScenario, CreditNoteAndItsCopyAsMail) {
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600001")));
    const double turnoverBefore = turnover("600001");
    const double invoiceCounter = cnf("LASTWBGRG"), creditCounter = cnf("LASTWBGGS");
    const size_t jobsBefore = filesIn(root.path() / "fax", ".fax").size();
    ModalDriver drive(kProgram);
    std::string poNo;
    drive.then("21_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditorDialog&>(win);
        int row = 0;
        while (row < int(e.articles().size()) && e.articles()[size_t(row)].blocked) ++row;
        e.setArticleRow(row);
        clickControl(e, edit::kAddArticle);
        clickControl(e, edit::kSave);
        poNo = e.order().head.poNo;
        EXPECT_FALSE(e.control(edit::kInvoice)->isEnabled());
        clickControl(e, edit::kCreditNote);
        clickControl(e, edit::kBack);
    });
    lineSteps(drive, "22_line", QStringLiteral("12"));
    drive.thenClick("25_save_as", QStringLiteral(" Creditnote"));
    drive.thenAnswer("25b_order_saved", QStringLiteral("OK"), QStringLiteral("Order has been saved."));
    drive.then("26_creditnote", [&](QWidget& win) {
        auto& d = dynamic_cast<InvoiceDialog&>(win);
        EXPECT_EQ(d.windowTitle(), " 3Way CREDITNOTE");
        clickControl(d, inv::kSave);
        choosePrintItem({QStringLiteral("Single Documents"), QStringLiteral("Send Copy as Email")});
        clickControl(d, inv::kPrint);
        shoot(d, kProgram, "28_creditnote_mailed");
        clickControl(d, inv::kBack);
    });
    drive.thenAnswer("27_saved", QStringLiteral("OK"), QStringLiteral("Credinote has been saved."));
    drive.thenClick("28a_mail_address", QStringLiteral("OK"));
    drive.thenClick("28b_cc_address", QStringLiteral("Cancel"));
    clickControl(*w, start::kNewOrder);
    EXPECT_TRUE(drive.waitDone(30000));
    shoot(*w, kProgram, "29_main_after");

    EXPECT_EQ(cnf("LASTWBGGS"), creditCounter + 1);
    EXPECT_EQ(cnf("LASTWBGRG"), invoiceCounter);
    std::string head;
    for (const auto& r : records("fx_head", {"PO_NO", "INV_NO", "CREDITNOTE", "VAL_EURO"}))
        if (r.rfind("PO_NO=" + poNo + " ", 0) == 0) head = r;
    EXPECT_NE(head.find("INV_NO=" + xq::strZero(creditCounter + 1, 6)), std::string::npos) << head;
    EXPECT_NE(head.find("CREDITNOTE=T"), std::string::npos) << head;
    const double valEuro = xq::val(head.substr(head.find("VAL_EURO=") + 9));
    EXPECT_NEAR(turnover("600001"), turnoverBefore - std::fabs(valEuro), 0.005);
    // The mail with the credit note's PDF.
    auto jobs = filesIn(root.path() / "fax", ".fax");
    ASSERT_GT(jobs.size(), jobsBefore);
    std::ifstream f(jobs.back(), std::ios::binary);
    std::string job((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(job.find("@@BETREFF Your Credit Note No. " + xq::strZero(creditCounter + 1, 6)), std::string::npos) << job;
}

// A day that does not exist typed as the delivery date (or as the shipping date of the invoice)
// is refused with a message instead of being stored as an empty date; the real date is stored.
TEST_F(ChainScenario, ADateThatDoesNotExistIsRefused) {
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600001")));
    ModalDriver drive(kProgram);
    std::string poNo;
    drive.then("41_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditorDialog&>(win);
        int row = 0;
        while (row < int(e.articles().size()) && e.articles()[size_t(row)].blocked) ++row;
        e.setArticleRow(row);
        clickControl(e, edit::kAddArticle);
        typeInto(e, edit::kDelivDate, QStringLiteral("31022027"));
        shoot(e, kProgram, "43_editor_day_that_does_not_exist");
        clickControl(e, edit::kSave);   // refused
        EXPECT_TRUE(e.modified());
        typeInto(e, edit::kDelivDate, QStringLiteral("28022027"));
        clickControl(e, edit::kSave);
        poNo = e.order().head.poNo;
        clickControl(e, edit::kInvoice);
        clickControl(e, edit::kBack);
    });
    lineSteps(drive, "42_line", QStringLiteral("24"));
    drive.thenAnswer("44_invalid_date", QStringLiteral("OK"), QStringLiteral("Please enter a valid date."));
    drive.thenClick("45_save_as", QStringLiteral("Invoice"));
    drive.thenAnswer("46_order_saved", QStringLiteral("OK"), QStringLiteral("Order has been saved."));
    drive.then("47_invoice", [&](QWidget& win) {
        auto& d = dynamic_cast<xq::winui::Dialog&>(win);
        typeInto(d, inv::kShipDate, QStringLiteral("31042027"));
        clickControl(d, inv::kSave);   // refused
        clickControl(d, inv::kBack);
    });
    drive.thenAnswer("48_invalid_ship_date", QStringLiteral("OK"), QStringLiteral("Please enter a valid date."));
    drive.thenAnswer("49_not_saved_question", QStringLiteral("Yes"), QStringLiteral("Changed data are NOT saved"));
    clickControl(*w, start::kNewOrder);
    EXPECT_TRUE(drive.waitDone(30000));

    std::string head;
    for (const auto& r : records("fx_head", {"PO_NO", "DELIV_DATE", "INV_NO", "SHIPDATE"}))
        if (r.rfind("PO_NO=" + poNo + " ", 0) == 0) head = r;
    EXPECT_EQ(head, "PO_NO=" + poNo + " DELIV_DATE=20270228 INV_NO= SHIPDATE=");
}

// A customer note of two lines typed and saved keeps its two lines when the customer is shown
// again: the line break is stored in the form the reading turns back into one.
TEST_F(ChainScenario, TheCustomerNoteKeepsItsLines) {
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600002")));
    auto* note = dynamic_cast<QPlainTextEdit*>(w->control(start::kNote));
    ASSERT_NE(note, nullptr);
    note->setFocus();
    note->selectAll();
    QTest::keyClick(note, Qt::Key_Delete);
    QTest::keyClicks(note, QStringLiteral("Call first."));
    QTest::keyClick(note, Qt::Key_Return);
    QTest::keyClicks(note, QStringLiteral("Ramp at gate 4."));
    clickControl(*w, start::kSaveNote);
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600001")));
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600002")));
    shoot(*w, kProgram, "51_note_again");
    EXPECT_EQ(note->toPlainText(), QStringLiteral("Call first.\nRamp at gate 4."));
}

// A currency typed in the invoice dialog that no chain order can have is refused; nothing is
// numbered or stored.
TEST_F(ChainScenario, AnUnknownCurrencyIsRefusedInTheInvoice) {
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600001")));
    ASSERT_TRUE(clickRow(*w->orderGrid(), 1, QStringLiteral("000001")));
    const double invoiceCounter = cnf("LASTWBGRG");
    ModalDriver drive(kProgram);
    drive.then("61_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditorDialog&>(win);
        clickControl(e, edit::kInvoice);
        clickControl(e, edit::kBack);
    });
    drive.then("62_invoice", [&](QWidget& win) {
        auto& d = dynamic_cast<xq::winui::Dialog&>(win);
        typeInto(d, inv::kCurrency, QStringLiteral("eut"));
        clickControl(d, inv::kSave);   // refused
        clickControl(d, inv::kBack);
    });
    drive.thenAnswer("63_unknown_currency", QStringLiteral("OK"), QStringLiteral("The currency must be USD, EUR or RMB."));
    drive.thenAnswer("64_not_saved_question", QStringLiteral("Yes"), QStringLiteral("Changed data are NOT saved"));
    clickControl(*w, start::kEdit);
    EXPECT_TRUE(drive.waitDone(30000));
    EXPECT_EQ(cnf("LASTWBGRG"), invoiceCounter);
    for (const auto& r : records("fx_head", {"PO_NO", "CURRENCY", "INV_NO"}))
        if (r.rfind("PO_NO=000001 ", 0) == 0) {
            EXPECT_EQ(r, "PO_NO=000001 CURRENCY=USD INV_NO=");
        }
}

// A discount above 100 % typed for a line is refused and asked again; the discount typed then is
// taken.
TEST_F(ChainScenario, ADiscountAboveAHundredPercentIsAskedAgain) {
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600001")));
    ModalDriver drive(kProgram);
    Position line;
    drive.then("71_editor", [&](QWidget& win) {
        auto& e = dynamic_cast<EditorDialog&>(win);
        int row = 0;
        while (row < int(e.articles().size()) && e.articles()[size_t(row)].blocked) ++row;
        e.setArticleRow(row);
        clickControl(e, edit::kAddArticle);
        line = e.order().positions.at(0);
        shoot(e, kProgram, "76_editor_line");
        clickControl(e, edit::kBack);
    });
    drive.then("72_quantity", [](QWidget& win) {
        auto& box = dynamic_cast<xq::winui::Dialog&>(win);
        typeInto(box, 20, QStringLiteral("10"));
        clickButton(box, QStringLiteral("OK"));
    });
    drive.thenClick("73_price", QStringLiteral("OK"));
    drive.then("74_discount", [](QWidget& win) {
        auto& box = dynamic_cast<xq::winui::Dialog&>(win);
        typeInto(box, 20, QStringLiteral("150"));
        clickButton(box, QStringLiteral("OK"));
    });
    drive.thenAnswer("75_discount_too_high", QStringLiteral("OK"), QStringLiteral("The discount must not be above 100 %."));
    drive.then("75b_discount_again", [](QWidget& win) {
        auto& box = dynamic_cast<xq::winui::Dialog&>(win);
        typeInto(box, 20, QStringLiteral("15"));
        clickButton(box, QStringLiteral("OK"));
    });
    drive.thenAnswer("77_back_question", QStringLiteral("No"), QStringLiteral("This Order has been modified."));
    clickControl(*w, start::kNewOrder);
    EXPECT_TRUE(drive.waitDone(30000));
    EXPECT_EQ(line.discount, 15);
    EXPECT_NEAR(line.net, line.gross * 0.85, 0.0001);
    EXPECT_GT(line.total, 0);
}

// An order not yet invoiced cancelled with "Storno" (the real question window, mails ticked off),
// another deleted with "Delete": both are gone with their positions, which leave their records in
// the deletion log.
TEST_F(ChainScenario, CancelAndDeleteOrders) {
    // The demo's orders of the customer that carry no invoice number.
    ASSERT_TRUE(clickRow(*w->customerGrid(), 1, QStringLiteral("600001")));
    std::vector<std::string> open;
    for (const auto& o : w->orders())
        if (o.invNo.empty()) open.push_back(o.poNo);
    ASSERT_GE(open.size(), 2u);
    const size_t logged = records("logaudel", {"AUF_NR"}).size();

    ASSERT_TRUE(clickRow(*w->orderGrid(), 1, QString::fromStdString(open[0])));
    ModalDriver cancel(kProgram);
    cancel.then("31_storno_question", [](QWidget& win) {
        auto& d = dynamic_cast<xq::winui::Dialog&>(win);
        d.setChecked(20, false);
        d.setChecked(30, false);
        clickButton(d, QStringLiteral("Yes"));
    });
    clickControl(*w, start::kCancelOrder);
    EXPECT_TRUE(cancel.waitDone());

    ASSERT_TRUE(clickRow(*w->orderGrid(), 1, QString::fromStdString(open[1])));
    ModalDriver remove(kProgram);
    remove.thenAnswer("32_delete_question", QStringLiteral("Yes"), QStringLiteral("Continue to delete this order?"));
    clickControl(*w, start::kDelete);
    EXPECT_TRUE(remove.waitDone());
    shoot(*w, kProgram, "33_main_after");

    for (const std::string& po : {open[0], open[1]}) {
        for (const auto& r : records("fx_head", {"PO_NO"})) EXPECT_NE(r, "PO_NO=" + po);
        for (const auto& r : records("fx_pos", {"PO_NO"})) EXPECT_NE(r, "PO_NO=" + po);
    }
    EXPECT_GT(records("logaudel", {"AUF_NR"}).size(), logged);
    for (const auto& o : w->orders()) EXPECT_TRUE(o.poNo != open[0] && o.poNo != open[1]) << o.poNo;
}

}  // namespace
