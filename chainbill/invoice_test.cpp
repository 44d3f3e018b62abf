// Chain invoices and credit notes: VAT and totals, numbering from the shared counters, the turnover
// that follows the invoiced value at the frozen rate, the deletion of an invoiced order, a booking
// killed after each of its writes, and the invoice dialog.
#include "chainbill/invoice.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <fstream>
#include <functional>
#include <set>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/invoicedialog.h"
#include "chainbill/lookups.h"
#include "chainbill/notice.h"
#include "chainbill/orderstore.h"
#include "chainbill/startup.h"
#include "common/config.h"
#include "common/fields.h"
#include "common/intentjournal.h"
#include "platform/settings/settings.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;
namespace fs = std::filesystem;
namespace common = xq::common;

namespace {

void useSettings(const std::string& ini) {
    xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(ini)));
}

// Types into a field as a person does (the dialog reacts to edits, not to programmed texts).
void type(xq::winui::Dialog& d, int id, const QString& text) {
    auto* e = d.controlAs<QLineEdit>(id);
    e->setFocus();
    e->selectAll();
    e->del();
    QTest::keyClicks(e, text);
}

struct SettingsReset {
    ~SettingsReset() { xq::settings::setCurrent(xq::settings::Settings()); }
};

// A root with the German customer 600001 (turnover 1,000.00), the Austrian 600002, and the order
// 000101 of 600001: two lines, 1,000.00 USD at the stored rate 0.9.
class ChainInvoice : public ::testing::Test {
protected:
    ChainRoot root;
    SettingsReset reset;
    void SetUp() override {
        root.customer("600001", "Alpha Music");
        root.customer("600002", "Beta Klang");
        root.order("600001", "000101", {{"GT-1", 10, 60, "001", "001", "00010101"}, {"GT-2", 20, 20, "001", "001", "00010102"}});
        root.order("600002", "000102", {{"GT-1", 10, 100, "001", "001", "00010201"}});
        root.order("600001", "000103", {{"GT-1", 5, 100, "001", "001", "00010301"}}, false, true);
        nation("600001", "de ");
        nation("600002", "AT ");
    }
    void nation(const std::string& kdnr, const std::string& n) {
        auto t = xq::xbase::Table::open(root.path() / "xkd.dbf", {});
        for (t->goTop(); !t->eof(); t->skip())
            if (xq::trim(t->str(t->field("KDNR"))) == kdnr) {
                t->lockRecord();
                t->put(t->field("NATION"), xq::Value(n));
                t->commit();
                t->unlock();
            }
    }
    double turnover(const std::string& kdnr) {
        for (const auto& r : root.records("xkd", {"KDNR", "UMSATZLFDJ"}))
            if (r.rfind("KDNR=" + kdnr + " ", 0) == 0) return xq::val(r.substr(r.find("UMSATZLFDJ=") + 11));
        return -1;
    }
    std::string head(const std::string& poNo, const std::vector<std::string>& fields) {
        std::vector<std::string> f = {"PO_NO"};
        f.insert(f.end(), fields.begin(), fields.end());
        for (const auto& r : root.records("fx_head", f))
            if (r.rfind("PO_NO=" + poNo, 0) == 0) return r;
        return {};
    }
    InvoiceData data(ChainBill& cb, const std::string& poNo) {
        InvoiceData d = invoiceDefaults(cb, poNo);
        d.invDate = xq::Date::fromYmd(2026, 12, 17);
        return d;
    }
    void setRate(double usd) {
        auto t = xq::xbase::Table::open(root.path() / "xq_cnf.dbf", {});
        t->goTop();
        t->lockRecord();
        t->put(t->field("USD_KURS"), xq::Value(usd, 12, 6));
        t->commit();
        t->unlock();
    }
};

TEST(ChainInvoiceTotals, VatOnlyForGermanCustomersNotOnTheList) {
    struct Case {
        double total;
        const char* nation;
        bool noVat;
        double vat;
    } cases[] = {
        {1019.00, "de ", false, 193.61}, {1019.00, "DE", false, 193.61}, {1019.00, "AT ", false, 0},
        {1019.00, "De", true, 0},        {0.05, "DE", false, 0.01},       {100, "", false, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(invoiceVat(c.total, c.nation, c.noVat), c.vat) << c.nation;
    EXPECT_EQ(termsForFirstDays(0), "payment in advance");
    EXPECT_EQ(termsForFirstDays(30), "");
}

TEST_F(ChainInvoice, FirstSaveDrawsTheNumberBooksHeadPositionsAndTurnoverOnce) {
    ChainBill& cb = root.start();
    InvoiceData d = data(cb, "000101");
    EXPECT_DOUBLE_EQ(d.bankFee, 10);
    d.total = 1000 + 10 + 9;   // goods, bank fee, flat fee
    d.importers[0] = "Import GmbH";
    InvoiceSaveResult r = SAVEINV(cb, "000101", d);
    ASSERT_TRUE(r.saved) << r.message;
    EXPECT_EQ(r.invNo, "000001");
    EXPECT_EQ(head("000101", {"INV_NO", "VAT", "INV_TOTAL", "EXCHG_RATE", "VAL_EURO", "INV_EURO"}),
              "PO_NO=000101 INV_NO=000001 VAT=193.61 INV_TOTAL=1212.61 EXCHG_RATE=0.900000 VAL_EURO=900.00 INV_EURO=1091.35");
    EXPECT_DOUBLE_EQ(turnover("600001"), 1900);
    for (const auto& p : root.records("fx_pos", {"PO_NO", "INV_NO", "INV_DATE", "VAL_EURO"}))
        if (p.find("PO_NO=000101") == 0) {
            EXPECT_NE(p.find("INV_NO=000001 INV_DATE=20261217"), std::string::npos) << p;
        }
    EXPECT_EQ(root.records("xkd", {"KDNR", "IMPORTER1", "LETZTVK"})[0], "KDNR=600001 IMPORTER1=Import GmbH LETZTVK=20261217");
    EXPECT_EQ(root.records("xq_cnf", {"LASTWBGRG", "LASTWBGGS"})[0], "LASTWBGRG=1 LASTWBGGS=");
    EXPECT_TRUE(common::journalFiles(chainJournalFolder(cb)).empty());

    // The Austrian customer pays no VAT.
    InvoiceData a = data(cb, "000102");
    a.total = 1019;
    ASSERT_TRUE(SAVEINV(cb, "000102", a).saved);
    EXPECT_EQ(head("000102", {"INV_NO", "VAT", "INV_TOTAL"}), "PO_NO=000102 INV_NO=000002 VAT=0.00 INV_TOTAL=1019.00");
}

TEST_F(ChainInvoice, CreditNoteDrawsItsOwnCounterAndLowersTheTurnover) {
    ChainBill& cb = root.start();
    InvoiceData d = data(cb, "000103");
    EXPECT_TRUE(d.creditNote);
    EXPECT_DOUBLE_EQ(d.bankFee, 0);
    InvoiceSaveResult r = SAVEINV(cb, "000103", d);
    ASSERT_TRUE(r.saved) << r.message;
    EXPECT_EQ(root.records("xq_cnf", {"LASTWBGRG", "LASTWBGGS"})[0], "LASTWBGRG= LASTWBGGS=1");
    EXPECT_DOUBLE_EQ(turnover("600001"), 1000 - 450);
    for (const auto& p : root.records("fx_pos", {"PO_NO", "VAL_EURO"}))
        if (p.find("PO_NO=000103") == 0) {
            EXPECT_EQ(p, "PO_NO=000103 VAL_EURO=-450.00");
        }
}

TEST_F(ChainInvoice, ResavesKeepTheRateAndBookOnlyTheDifference) {
    ChainBill& cb = root.start();
    InvoiceData d = data(cb, "000101");
    ASSERT_TRUE(SAVEINV(cb, "000101", d).saved);
    EXPECT_DOUBLE_EQ(turnover("600001"), 1900);
    // The rate of the configuration record changes: the document keeps its own.
    setRate(1.5);
    d = data(cb, "000101");
    d.currency = "EUR";   // the currency is fixed with the number
    ASSERT_TRUE(SAVEINV(cb, "000101", d).saved);
    EXPECT_EQ(head("000101", {"INV_NO", "CURRENCY", "EXCHG_RATE", "VAL_EURO"}),
              "PO_NO=000101 INV_NO=000001 CURRENCY=USD EXCHG_RATE=0.900000 VAL_EURO=900.00");
    EXPECT_DOUBLE_EQ(turnover("600001"), 1900);
    // A price change in the editor: the EUR value follows at the frozen rate, the turnover by the
    // difference, once.
    auto e = loadOrder(cb, "000101");
    ASSERT_TRUE(e);
    e->positions[0].gross = e->positions[0].net = 70;
    e->positions[0].total = 700;
    e->modified = true;
    ASSERT_TRUE(saveOrder(cb, *e));
    EXPECT_EQ(head("000101", {"VAL_GOODS", "EXCHG_RATE", "VAL_EURO"}),
              "PO_NO=000101 VAL_GOODS=1100.00 EXCHG_RATE=0.900000 VAL_EURO=990.00");
    EXPECT_DOUBLE_EQ(turnover("600001"), 1990);
    ASSERT_TRUE(SAVEINV(cb, "000101", data(cb, "000101")).saved);
    EXPECT_DOUBLE_EQ(turnover("600001"), 1990);
    EXPECT_EQ(root.records("xq_cnf", {"LASTWBGRG"})[0], "LASTWBGRG=1");
}

TEST_F(ChainInvoice, DeletingAnInvoicedOrderGivesItsValueBackOnce) {
    ChainBill& cb = root.start();
    ASSERT_TRUE(SAVEINV(cb, "000101", data(cb, "000101")).saved);
    EXPECT_DOUBLE_EQ(turnover("600001"), 1900);
    ASSERT_TRUE(seekHead(cb, "000101"));
    ASSERT_TRUE(AUFDEL(cb, true));
    EXPECT_DOUBLE_EQ(turnover("600001"), 1000);
    EXPECT_EQ(head("000101", {"INV_NO"}), "");
}

TEST_F(ChainInvoice, NoBankFeeCommentAndPaymentTermsFromTheSettings) {
    useSettings("[chainbill]\nno_bankfee_customers = 600009, 600001\n[chainbill_comments]\n600001 = Thank you\n");
    ChainBill& cb = root.start();
    InvoiceData d = invoiceDefaults(cb, "000101");
    EXPECT_DOUBLE_EQ(d.bankFee, 0);
    EXPECT_DOUBLE_EQ(d.total, 1000);
    EXPECT_EQ(d.comment, "Thank you");
    EXPECT_EQ(CCREATECOMMENT("600002"), std::string(80, ' '));
    EXPECT_EQ(d.paymTerms, "payment in advance");   // ZZ1 of the order is 0
}

// A booking killed after one of its flushed markers (the plan, the markers of all steps, the tables
// on the disk, then the done of each step: head, customer, two positions), or in the middle of a
// step's write: the next start leaves one number,
// every position numbered and the turnover added once, or, killed before the head was armed,
// nothing at all.
struct KillPoint {
    int dieAfterMarker = 0;   // 0: not after a marker
    int dieInWrite = -1;      // the step whose write is cut
    bool whole = true;
};

class ChainInvoiceKilled : public ::testing::TestWithParam<KillPoint> {};

// Alpha Music's order 000101 of two lines, invoiced by a forked chainbill that `arm` makes die at
// its kill point; the child leaves with `notKilled` when it gets through. The child's wait status.
int invoiceInAChildKilled(ChainRoot& r, const std::function<void()>& arm, int notKilled) {
    r.customer("600001", "Alpha Music");
    r.order("600001", "000101", {{"GT-1", 10, 60, "001", "001", "00010101"}, {"GT-2", 20, 20, "001", "001", "00010102"}});
    r.start().session.closeAll();
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        arm();
        ChainBill& cb = r.start();
        InvoiceData d = invoiceDefaults(cb, "000101");
        d.invDate = xq::Date::fromYmd(2026, 12, 17);
        SAVEINV(cb, "000101", d);
        ::_exit(notKilled);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST_P(ChainInvoiceKilled, NextStartFinishesOrVoidsTheBooking) {
    const KillPoint k = GetParam();
    ChainRoot r;
    const int status = invoiceInAChildKilled(
        r,
        [k] {
            common::setJournalSeam([k](int point) {
                if (point == common::kSeamNumberDrawn) return;   // not a marker of the journal
                static int markers = 0;
                if (++markers == k.dieAfterMarker) ::_exit(0);
            });
            common::setJournalWriteSeam([k](int step) {
                if (step == k.dieInWrite) ::_exit(0);
            });
        },
        3);   // not killed: the kill point is wrong
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ChainBill& cb = r.start();
    EXPECT_TRUE(recoverChainJournals(cb).empty());
    EXPECT_TRUE(common::journalFiles(chainJournalFolder(cb)).empty());
    std::string no = k.whole ? "000001" : "";
    EXPECT_EQ(r.records("fx_head", {"INV_NO", "VAL_EURO"}), std::vector<std::string>{"INV_NO=" + no + " VAL_EURO=900.00"});
    EXPECT_EQ(r.records("fx_pos", {"INV_NO"}), std::vector<std::string>(2, "INV_NO=" + no));
    EXPECT_EQ(r.records("xkd", {"UMSATZLFDJ"}), std::vector<std::string>{k.whole ? "UMSATZLFDJ=1900.00" : "UMSATZLFDJ=1000.00"});
    EXPECT_EQ(r.records("xq_cnf", {"LASTWBGRG"}), std::vector<std::string>{"LASTWBGRG=1"});   // a void booking: a gap
    if (k.whole) {
        // Saving it again books nothing more.
        ASSERT_TRUE(SAVEINV(cb, "000101", invoiceDefaults(cb, "000101")).saved);
        EXPECT_EQ(r.records("xkd", {"UMSATZLFDJ"}), std::vector<std::string>{"UMSATZLFDJ=1900.00"});
    }
}

INSTANTIATE_TEST_SUITE_P(Markers, ChainInvoiceKilled,
                         ::testing::Values(KillPoint{1, -1, false}, KillPoint{2, -1}, KillPoint{3, -1}, KillPoint{5, -1},
                                           KillPoint{4, -1}, KillPoint{0, 0}, KillPoint{0, 1}, KillPoint{0, 3}));

// A program killed after it drew the number and before the booking's journal existed: the next
// start writes the gap with its number into the journal log; nothing is booked, no note stays, and
// the next save draws the next number.
TEST(ChainInvoiceNote, ANumberDrawnBeforeTheJournalExistedIsLoggedAsAGapAfterAKill) {
    ChainRoot r;
    const int status = invoiceInAChildKilled(
        r,
        [] {
            common::setJournalSeam([](int point) {
                if (point == common::kSeamNumberDrawn) ::_exit(7);
            });
        },
        0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_EQ(r.records("xq_cnf", {"LASTWBGRG"}), std::vector<std::string>{"LASTWBGRG=1"});
    ChainBill& cb = r.start();
    EXPECT_TRUE(recoverChainJournals(cb).empty());
    EXPECT_EQ(r.records("fx_head", {"INV_NO"}), std::vector<std::string>{"INV_NO="});
    EXPECT_EQ(r.records("fx_pos", {"INV_NO"}), std::vector<std::string>(2, "INV_NO="));
    EXPECT_EQ(r.records("xkd", {"UMSATZLFDJ"}), std::vector<std::string>{"UMSATZLFDJ=1000.00"});
    std::ifstream in(chainJournalFolder(cb) / "journal.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Invoice 000001 (Order 000101) nicht gebucht (Lücke)"), std::string::npos) << log;
    for (const auto& e : fs::directory_iterator(chainJournalFolder(cb)))
        EXPECT_EQ(e.path().filename().string(), "journal.log");
    // The next save takes the next number; the gap stays one, and is not logged a second time.
    InvoiceData d = invoiceDefaults(cb, "000101");
    d.invDate = xq::Date::fromYmd(2026, 12, 17);
    InvoiceSaveResult saved = SAVEINV(cb, "000101", d);
    ASSERT_TRUE(saved.saved) << saved.message;
    EXPECT_EQ(saved.invNo, "000002");
    EXPECT_TRUE(recoverChainJournals(cb).empty());
    std::ifstream again(chainJournalFolder(cb) / "journal.log");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), log);
}

// A save that finds the head held by another program waits for it; the other save numbered the
// head meanwhile: this one draws no number (the counter stays) and saves nothing.
TEST_F(ChainInvoice, AHeadNumberedByAnotherSaveMeanwhileDrawsNoNumber) {
    root.start();
    root.cb().session.closeAll();
    auto other = xq::xbase::Table::open(root.path() / "fx_head.dbf", {});
    for (other->goTop(); !other->eof() && xq::trim(other->str(other->field("PO_NO"))) != "000101"; other->skip()) {
    }
    ASSERT_FALSE(other->eof());
    ASSERT_TRUE(other->lockRecord());
    const fs::path waiting = root.path() / "waiting";
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Tells the parent once it waits for the head's lock; waits on.
        struct Ui : common::LockUi {
            fs::path flag;
            void pause(common::LockClock::duration) override {
                std::ofstream(flag) << "x";
                ::usleep(2000);
            }
            int ask(const common::LockQuestion&) override { return 1; }
        } ui;
        ui.flag = waiting;
        common::setLockUi(&ui);
        ChainBill cb;   // started beside the other program's open table
        cb.user = {"DEM", "DEM"};
        cb.workDir = root.path();
        if (OPENDBFS(cb)) ::_exit(2);
        InvoiceData d = invoiceDefaults(cb, "000101");
        d.invDate = xq::Date::fromYmd(2026, 12, 17);
        InvoiceSaveResult r = SAVEINV(cb, "000101", d);
        std::ofstream(root.path() / "message") << r.message;
        ::_exit(r.saved ? 0 : 1);
    }
    for (int i = 0; i < 2000 && !fs::exists(waiting); ++i) ::usleep(5000);
    ASSERT_TRUE(fs::exists(waiting));
    // The other save numbers the head and lets it go.
    other->put(other->field("INV_NO"), xq::Value(std::string("000777")));
    other->commit();
    other->unlock();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(root.path() / "message");
    std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(message.find("changed by another user"), std::string::npos) << message;
    EXPECT_EQ(root.records("xq_cnf", {"LASTWBGRG"})[0], "LASTWBGRG=");   // no number drawn
    EXPECT_EQ(head("000101", {"INV_NO"}), "PO_NO=000101 INV_NO=000777");
    EXPECT_DOUBLE_EQ(turnover("600001"), 1000);
}

// Two programs drawing chain invoice numbers at once never get the same number.
TEST_F(ChainInvoice, ConcurrentNumbersNeverRepeat) {
    root.start();
    root.cb().session.closeAll();
    std::vector<pid_t> children;
    fs::path out = root.path() / "numbers";
    fs::create_directories(out);
    for (int c = 0; c < 2; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ChainBill cb;
            cb.user = {c ? "DEB" : "DEA", c ? "DEB" : "DEA"};
            cb.workDir = root.path();
            if (OPENDBFS(cb)) ::_exit(2);
            std::string all;
            for (int i = 0; i < 20; ++i) all += CNEWINVID(cb, false).value_or("none") + "\n";
            std::FILE* f = std::fopen((out / std::to_string(c)).c_str(), "w");
            std::fputs(all.c_str(), f);
            std::fclose(f);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    xq::testkit::expectChildrenSucceed(children);
    std::set<std::string> seen;
    for (int c = 0; c < 2; ++c) {
        std::ifstream f(out / std::to_string(c));
        for (std::string l; std::getline(f, l);) EXPECT_TRUE(seen.insert(l).second) << l;
    }
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(*seen.rbegin(), "000040");
}

// ---- the dialog ------------------------------------------------------------------------------------

TEST_F(ChainInvoice, DialogSavesEnablesPrintAndAChangeDisablesIt) {
    ChainBill& cb = root.start();
    InvoiceDialog dlg(cb, "000101");
    EXPECT_EQ(dlg.windowTitle(), " 3Way INVOICE");
    EXPECT_EQ(dlg.text(inv::kTotal).trimmed(), "1.010,00");
    EXPECT_EQ(dlg.text(inv::kShipCond), "FOB Shanghai");
    // Payment days: 0 fills the terms, 30 clears them.
    type(dlg, inv::kZz1, "30");
    EXPECT_EQ(dlg.text(inv::kTerms), "");
    type(dlg, inv::kZz1, "0");
    EXPECT_EQ(dlg.text(inv::kTerms), "payment in advance");
    type(dlg, inv::kBankFee, "0");
    EXPECT_EQ(dlg.text(inv::kTotal).trimmed(), "1.000,00");
    type(dlg, inv::kBankFee, "10");
    EXPECT_FALSE(dlg.control(inv::kPrint)->isEnabled());
    ASSERT_TRUE(dlg.save());
    EXPECT_EQ(dlg.text(inv::kInvNo), "000001");
    EXPECT_TRUE(dlg.control(inv::kPrint)->isEnabled());
    EXPECT_TRUE(dlg.controlAs<QLineEdit>(inv::kCurrency)->isReadOnly());
    EXPECT_NE(std::find(root.boxes.begin(), root.boxes.end(), " INFO|Invoice has been saved.|OK"), root.boxes.end());
    type(dlg, inv::kComment, "changed");
    EXPECT_FALSE(dlg.control(inv::kPrint)->isEnabled());
    // Printing after a save hands the mode to the documents and shows the notice.
    ASSERT_TRUE(dlg.save());
    std::vector<int> modes;
    std::string notice;
    cb.calls.document = [&](ChainBill&, const std::string& poNo, int mode) {
        EXPECT_EQ(poNo, "000101");
        modes.push_back(mode);
        return true;
    };
    NoticeHook old = setNoticeHook([&](const std::string& t, double s) { notice = t + "/" + std::to_string(int(s)); });
    dlg.print(PrintChoice{2, 4});
    setNoticeHook(old);
    EXPECT_EQ(modes, std::vector<int>{2});
    EXPECT_EQ(notice, "OK, Printjob Done/4");
    EXPECT_DOUBLE_EQ(turnover("600001"), 1900);

    QImage shot(dlg.size(), QImage::Format_ARGB32);
    dlg.render(&shot);
    if (const char* dir = std::getenv("XQ_SCREENSHOTS")) shot.save(QString::fromUtf8(dir) + "/invoice_dialog.png");
}

// An amount its entry picture or its table field cannot hold is refused at the save with the
// dialog's message, naming the field and the largest amount; nothing is stored, no number drawn.
TEST_F(ChainInvoice, DialogRefusesAmountsTooLargeForTheirPictureOrField) {
    ChainBill& cb = root.start();
    struct Case {
        int id;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {inv::kBankFee, "99999999999", "The bank fee 99999999 is too large.\nAt most 99999.99 can be entered."},
        {inv::kBankFee, "100000", "The bank fee 100000 is too large."},
        {inv::kGross, "99999999999", "The gross weight 9999999999 is too large.\nAt most 999999.999 can be entered."},
        {inv::kNet, "1234567", "The net weight 1234567 is too large."},
    };
    const std::string headBefore = head("000101", {"INV_NO", "BANKFEE", "INV_TOTAL", "GRO_WEIGHT", "NET_WEIGHT"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        InvoiceDialog dlg(cb, "000101");
        type(dlg, c.id, c.typed);
        root.boxes.clear();
        EXPECT_FALSE(dlg.save());
        ASSERT_EQ(root.boxes.size(), 1u);
        EXPECT_EQ(root.boxes[0].rfind(" ATTENTION|", 0), 0u) << root.boxes[0];
        EXPECT_NE(root.boxes[0].find(c.message), std::string::npos) << root.boxes[0];
        EXPECT_NE(root.boxes[0].find("Nothing was saved."), std::string::npos);
        EXPECT_TRUE(dlg.text(inv::kInvNo).isEmpty());
        EXPECT_FALSE(dlg.control(inv::kPrint)->isEnabled());
        EXPECT_EQ(head("000101", {"INV_NO", "BANKFEE", "INV_TOTAL", "GRO_WEIGHT", "NET_WEIGHT"}), headBefore);
    }
    // The largest amounts the pictures allow are stored as typed; the first number is drawn then.
    InvoiceDialog dlg(cb, "000101");
    type(dlg, inv::kBankFee, "99999.99");
    type(dlg, inv::kGross, "999999.999");
    ASSERT_TRUE(dlg.save());
    EXPECT_EQ(dlg.text(inv::kInvNo), "000001");
    std::string h = head("000101", {"BANKFEE", "GRO_WEIGHT"});
    EXPECT_NE(h.find("BANKFEE=99999.99"), std::string::npos) << h;
    EXPECT_NE(h.find("GRO_WEIGHT=999999.999"), std::string::npos) << h;
}

TEST_F(ChainInvoice, CreditNoteDialogOffersNoInvoiceFields) {
    ChainBill& cb = root.start();
    InvoiceDialog dlg(cb, "000103");
    EXPECT_EQ(dlg.windowTitle(), " 3Way CREDITNOTE");
    EXPECT_EQ(dlg.text(inv::kNoLabel), "Creditnote No.");
    EXPECT_FALSE(dlg.control(inv::kBankFee)->isEnabled());
    EXPECT_FALSE(dlg.control(inv::kImporter1)->isEnabled());
    ASSERT_TRUE(dlg.save());
    EXPECT_NE(std::find(root.boxes.begin(), root.boxes.end(), " INFO|Credinote has been saved.|OK"), root.boxes.end());
}

}  // namespace
