// Saving chain orders (new, stored, sent), the revised-order question and the head-change mails,
// and deleting and cancelling orders with their deletion-log records.
#include "chainbill/orderstore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/lookups.h"
#include "chainbill/revmails.h"
#include "common/netlock.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;
using xq::chainbill::testing::filesIn;
using xq::chainbill::testing::slurp;
namespace fs = std::filesystem;

namespace {

// The mail tests use this on both the "fax" and the "faxe" folder. The extension filter keeps the
// "-#.txt" answer notes in "faxe" out of the job counts.
std::vector<fs::path> jobsIn(const fs::path& dir) { return filesIn(dir, ".fax"); }

// Builds an undiscounted position: gross and net are the same price and the total is worked out
// here, so 5 at 50 gives 250. The supplier defaults to "001" and the article group to "001"; a
// test passes its own where the outcome depends on them.
Position line(const std::string& artnr, double qty, double price, const std::string& recId, const std::string& lfnr = "001",
              const std::string& group = "001") {
    Position p;
    p.artnr = artnr;
    p.qty = qty;
    p.gross = p.net = price;
    p.total = qty * price;
    p.recId = recId;
    p.lfnr = lfnr;
    p.artgrp = group;
    return p;
}

// The tables are filled in SetUp, and a test that needs further orders adds them before
// root.start(). Both standard orders hold one EG-1 line of supplier 001 and one KB-1 line of
// supplier 002, so a test can touch one supplier and check that the other is left alone.
class ChainSave : public ::testing::Test {
protected:
    ChainRoot root;
    void SetUp() override {
        root.customer("600001", "Alpha Music");
        root.supplier("001", "one@supplier.example");
        root.supplier("002", "two@supplier.example");
        // Two brokers are needed so that a head change can switch from one to the other.
        root.add("fx_brok", {{"BROK_ID", xq::Value("000001")}, {"NAME1", xq::Value("Oceanic Brokers")},
                             {"CONTACT", xq::Value("Import desk")}, {"CITY", xq::Value("Hamburg")}});
        root.add("fx_brok", {{"BROK_ID", xq::Value("000002")}, {"NAME1", xq::Value("Fast Freight")}});
        // A sent order of two suppliers and an unsent one.
        root.order("600001", "000050", {{"EG-1", 10, 20, "001", "001", "00000501"}, {"KB-1", 4, 100, "002", "127", "00000502"}},
                   true);
        // Leaving out the trailing true makes this the unsent order. Its lines total 60 and 200,
        // and as fourth and last position of the table its KB-1 record decides which record number
        // an append takes next.
        root.order("600001", "000051", {{"EG-1", 3, 20, "001", "001", "00000511"}, {"KB-1", 2, 100, "002", "001", "00000512"}});
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    OrderEdit load(ChainBill& cb, const std::string& poNo) {
        auto e = loadOrder(cb, poNo);
        EXPECT_TRUE(e.has_value());
        return *e;
    }
};

// The same entered line, 5 at 50, is saved once with each answer. As an invoice it is stored as
// entered; as a credit note the stored quantity and total turn negative (-5 and -250.00),
// CREDITNOTE becomes T, and KLNEU_ANZ and KLNEU_PRCN are 0.
TEST_F(ChainSave, ANewOrderBecomesAnInvoiceOrderOrACreditNote) {
    ChainBill& cb = root.start();
    struct Case {
        int answer;   // "&Invoice", " C&reditnote"
        const char* qty;
        const char* total;
        const char* credit;
        const char* fee;
    };
    for (const Case& c : {Case{0, "5", "250.00", "F", "4.50"}, Case{1, "-5", "-250.00", "T", "0.00"}}) {
        auto e = newOrder(cb, "600001", "", "000001");
        ASSERT_TRUE(e);
        e->positions = {line("KB-1", 5, 50, *CNEWPOID(cb), "002", "127")};
        e->modified = true;
        // Answers are button positions counted from 0. Only the question gets one here; the
        // closing INFO box needs no entry in the list.
        root.answers = {c.answer};
        root.boxes.clear();
        ASSERT_TRUE(saveOrder(cb, *e));
        EXPECT_FALSE(e->modified);
        EXPECT_FALSE(e->isNew);
        ASSERT_EQ(root.boxes.size(), 2u);
        EXPECT_EQ(root.boxes[0], " Please Define|Save this order for a later|&Invoice, C&reditnote,&Cancel");
        EXPECT_EQ(root.boxes[1], " INFO|Order has been saved.|OK");
        // Both rounds append to the same tables, so back() picks the records of the order saved
        // last.
        auto heads = root.records("fx_head", {"PO_NO", "CREDITNOTE", "BROKER_ID", "KLNEU_ANZ", "KLNEU_PRCN", "EMPL_XQ"});
        EXPECT_EQ(heads.back(), "PO_NO=" + e->head.poNo + " CREDITNOTE=" + c.credit + " BROKER_ID=000001 KLNEU_ANZ=" +
                                    (c.answer ? "0" : "5") + " KLNEU_PRCN=" + c.fee + " EMPL_XQ=DEM");
        auto pos = root.records("fx_pos", {"PO_NO", "ORDER_QTY", "N_TOTAL", "SALES_AREA", "SUB_DATE"});
        EXPECT_EQ(pos.back(), "PO_NO=" + e->head.poNo + " ORDER_QTY=" + c.qty + " N_TOTAL=" + c.total +
                                  " SALES_AREA=3 SUB_DATE=20261217");
    }
    // Cancel writes nothing.
    auto e = newOrder(cb, "600001", "", "");
    e->positions = {line("KB-1", 1, 1, "99")};
    // Position 2 is the third button, Cancel.
    root.answers = {2};
    // Counted after newOrder and compared with itself later, because the two rounds above have
    // already added heads. The test therefore does not depend on a fixed number of orders.
    size_t before = root.records("fx_head", {"PO_NO"}).size();
    EXPECT_FALSE(saveOrder(cb, *e));
    EXPECT_EQ(root.records("fx_head", {"PO_NO"}).size(), before);
}

// Follows one edited and one removed line of an unsent order through the save: the first is
// rewritten, the second is deleted and leaves a record in logaudel. The single box proves that no
// question about mails was asked.
TEST_F(ChainSave, AnUnsentOrderIsSavedSilentlyAndItsRemovedLinesLogged) {
    ChainBill& cb = root.start();
    OrderEdit e = load(cb, "000051");
    ASSERT_EQ(e.positions.size(), 2u);
    e.positions[0].qty = 7;
    reprice(e.positions[0]);
    // A removal takes two steps: the record id goes to the removed list and the line leaves the
    // positions. The id has to be read before pop_back destroys the line.
    e.removed = {e.positions[1].recId};
    e.positions.pop_back();
    ASSERT_TRUE(saveOrder(cb, e));
    ASSERT_EQ(root.boxes.size(), 1u);
    EXPECT_EQ(root.boxes[0], " INFO|Order has been saved.|OK");
    // The edited line is now 7 at 20, so 140.00. The two records of order 000050 are listed as
    // well, to show that saving one order leaves the other's positions alone.
    EXPECT_EQ(root.records("fx_pos", {"PO_NO", "REC_ID", "ORDER_QTY", "N_TOTAL"}),
              (std::vector<std::string>{"PO_NO=000050 REC_ID=00000501 ORDER_QTY=10 N_TOTAL=200.00",
                                        "PO_NO=000050 REC_ID=00000502 ORDER_QTY=4 N_TOTAL=400.00",
                                        "PO_NO=000051 REC_ID=00000511 ORDER_QTY=7 N_TOTAL=140.00"}));
    // The log carries the order number with five digits, 00051 for 000051, and the quantity the
    // line had when it was removed. The time is that of the fixed test clock.
    EXPECT_EQ(root.records("logaudel", {"KDNR", "AUF_ART", "AUF_NR", "VKNR", "ARTNR", "ANZ", "NAT", "BEARB", "DELTIME"}),
              (std::vector<std::string>{"KDNR=600001 AUF_ART=fx AUF_NR=00051 VKNR=10 ARTNR=KB-1 ANZ=2 NAT=FX BEARB=DEM "
                                        "DELTIME=10:30:15"}));
}

// Saves a changed line of a sent order twice, first answering No, then Yes. Either answer is noted
// in "faxe", but only Yes produces a workbook and sets MAIL2CHN.
TEST_F(ChainSave, ASentOrderAsksAboutRevisedMailsAndRecordsTheAnswer) {
    ChainBill& cb = root.start();
    std::vector<std::string> workbooks;
    // Replaces the workbook call with a recorder of "order/supplier", so the test sees who would
    // get one without building a file.
    cb.calls.revisedWorkbook = [&](ChainBill&, const OrderEdit& o, const ChangeList&, const std::string& lf) {
        workbooks.push_back(o.head.poNo + "/" + lf);
    };
    OrderEdit e = load(cb, "000050");
    e.positions[1].discount = 10;
    reprice(e.positions[1]);
    root.answers = {1};   // No
    ASSERT_TRUE(saveOrder(cb, e));
    // At least one box, since the question may be followed by others; only the first is checked
    // here.
    ASSERT_GE(root.boxes.size(), 1u);
    EXPECT_EQ(root.boxes[0], " ATTENTION|Send emails to inform the supplier(s)\nabout this revised order ?|&Yes,&No");
    // The note holds the question, the answer and the time in German, with CR LF line ends. "nein"
    // is the No given above.
    EXPECT_EQ(slurp(cb.workDir / "faxe" / "000050-#.txt"),
              "Frage nach 'Send emails about revised order'\r\nwurde mit 'nein' beantwortet.\r\n17.12.2026, 10:30:15");
    EXPECT_TRUE(workbooks.empty());
    // The same change again with Yes: only the edited line's supplier gets a workbook.
    e = load(cb, "000050");
    // The discount has to differ from the 10 stored by the first save, otherwise there would be no
    // change to ask about.
    e.positions[1].discount = 20;
    reprice(e.positions[1]);
    root.boxes.clear();
    root.answers = {0};
    ASSERT_TRUE(saveOrder(cb, e));
    // Supplier 001 also has a line in this order, but it is unchanged, so it must not appear in
    // the list.
    EXPECT_EQ(workbooks, (std::vector<std::string>{"000050/002"}));
    EXPECT_NE(slurp(cb.workDir / "faxe" / "000050-#.txt").find("'JA'"), std::string::npos);
    EXPECT_EQ(root.records("fx_head", {"MAIL2CHN"})[0], "MAIL2CHN=20261217");
    // Goes through every trace file of the order, because the name has a varying end. One of them
    // must count one changed line, none unchanged and none deleted for supplier 002.
    bool traced = false;
    for (const auto& f : fs::directory_iterator(cb.workDir))
        if (f.path().filename().string().rfind("trc_000050_", 0) == 0)
            traced |= slurp(f.path()).find("Lieferant: 002geändert/neu: 1unveränderte: 0gelöschte: 0") != std::string::npos;
    EXPECT_TRUE(traced);
}

// KB-1 is the only line of supplier 002 in this order. Once it is gone there is nothing left to
// revise for that supplier, so it gets the cancellation mail instead of a workbook, and supplier
// 001 gets neither.
TEST_F(ChainSave, RemovingAllLinesOfASupplierSendsItACancellation) {
    ChainBill& cb = root.start();
    std::vector<std::string> cancels, workbooks;
    cb.calls.supplierCancelMail = [&](ChainBill&, const std::string&, const std::string& lf) { cancels.push_back(lf); };
    cb.calls.revisedWorkbook = [&](ChainBill&, const OrderEdit&, const ChangeList&, const std::string& lf) {
        workbooks.push_back(lf);
    };
    OrderEdit e = load(cb, "000050");
    e.removed = {e.positions[1].recId};
    e.positions.pop_back();
    root.answers = {0};
    ASSERT_TRUE(saveOrder(cb, e));
    EXPECT_EQ(cancels, (std::vector<std::string>{"002"}));
    EXPECT_TRUE(workbooks.empty());
    // Four positions were set up in the two orders, and one was deleted.
    EXPECT_EQ(root.records("fx_pos", {"REC_ID"}).size(), 3u);
}

// The question names the parts of the head that changed, with the delivery date before the broker.
// Both rounds work on the same order, so each change is made relative to what is loaded.
TEST_F(ChainSave, HeadChangesAskWhatChanged) {
    ChainBill& cb = root.start();
    struct Case {
        bool date, broker;
        const char* question;
    };
    for (const Case& c : {Case{false, true, " ATTENTION|Send emails to inform the supplier(s) about\nrevised broker?|&Yes,&No"},
                          Case{true, true,
                               " ATTENTION|Send emails to inform the supplier(s) about\nrevised delivery date and broker?|"
                               "&Yes,&No"}}) {
        OrderEdit e = load(cb, "000050");
        if (c.date) e.head.delivDate = e.head.delivDate + 7;
        // Switches to whichever broker is not in the head. A fixed id could match the one the
        // previous round stored and would then be no change.
        if (c.broker) e.head.brokerId = e.head.brokerId == "000002" ? "000001" : "000002";
        root.boxes.clear();
        root.answers = {1};
        ASSERT_TRUE(saveOrder(cb, e));
        ASSERT_FALSE(root.boxes.empty());
        EXPECT_EQ(root.boxes[0], c.question);
    }
}

// A head change concerns the whole order, so both suppliers are mailed although no line was
// touched. The second half saves the same edit object again and expects silence.
TEST_F(ChainSave, ADeliveryDateChangeMailsEachSupplierOnceAndOnlyOnce) {
    ChainBill& cb = root.start();
    OrderEdit e = load(cb, "000050");
    e.head.delivDate = xq::Date::fromYmd(2027, 1, 15);
    root.answers = {0};
    ASSERT_TRUE(saveOrder(cb, e));
    std::vector<fs::path> jobs = jobsIn(cb.workDir / "fax");
    ASSERT_EQ(jobs.size(), 2u);
    // Each job is expected in "faxe" as well as in the pickup folder.
    EXPECT_EQ(jobsIn(cb.workDir / "faxe").size(), 2u);
    std::string first = slurp(jobs[0]);
    // The whole text is compared, so a change to any line of the mail shows up here. Values that
    // are empty in this setup keep their label and line, as in "@@VON " and "Customer Order Number
    // : .".
    std::string expected =
        "@@EMAIL\r\n@@NRL one@supplier.example\r\n@@VON \r\n@@BETREFF Revised PO 000050 for France from 01.12.2026\r\n"
        "Dear Sirs,\r\n\r\nattached you will find our revised order PO# 000050.\r\nCustomer Order Number : .\r\n"
        "Customer is : Alpha Music.\r\n\r\nPlease register the new delivery date as 15.01.2027.\r\n\r\nBest regards\r\n\r\n"
        "\r\nIf you have questions about this document, please contact\r\n\r\n\r\nWith best regards,\r\n\r\n\r\n"
        "Export Department\r\n Phone\r\n Fax\r\n\r\n";
    EXPECT_EQ(first, expected);
    EXPECT_NE(slurp(jobs[1]).find("@@NRL two@supplier.example"), std::string::npos);
    EXPECT_NE(root.boxes.back().find("Revised Mails to Shanghai and Suppliers have been sent."), std::string::npos);
    // Saved again without a change: no question, no further job.
    root.boxes.clear();
    // The order is deliberately not loaded again. The first save must have brought the edit object
    // up to date with the stored head, or the new date would count as a change once more.
    ASSERT_TRUE(saveOrder(cb, e));
    EXPECT_EQ(jobsIn(cb.workDir / "fax").size(), 2u);
    for (const auto& b : root.boxes) EXPECT_EQ(b.find("Send emails"), std::string::npos) << b;
}

// A failed mail does not undo the save: saveOrder still returns true, and the user is told in a
// box that the revised mail could not be sent.
TEST_F(ChainSave, AnUnwritablePickupFolderStopsTheMails) {
    ChainBill& cb = root.start();
    fs::remove_all(cb.workDir / "fax");
    // A plain file with the folder's name makes it impossible to create a job below it. This works
    // even for a root user, whom folder permissions would not stop.
    std::ofstream(cb.workDir / "fax") << "a file, no folder";
    OrderEdit e = load(cb, "000050");
    e.head.delivDate = e.head.delivDate + 1;
    root.answers = {0};
    ASSERT_TRUE(saveOrder(cb, e));
    bool told = false;
    for (const auto& b : root.boxes) told |= b.find("kann kein Revised Mail senden; Netzwerkzugriff Fehler.") != std::string::npos;
    EXPECT_TRUE(told);
}

// An invoiced order keeps the rate of its numbering; its EUR value follows the value of goods at
// that rate, and the customer's turnover by the difference.
TEST_F(ChainSave, AnInvoicedOrderKeepsItsRateAndItsEuroValueFollowsTheGoods) {
    // The last two arguments are the invoice number and the stored EUR value. That 150 is
    // deliberately not 200 at 0.9, which would be 180, so the test shows that the turnover moves
    // by the difference from the stored value.
    root.order("600001", "000052", {{"EG-1", 10, 20, "001", "001", "00000521"}}, true, false, "008001", 150);
    ChainBill& cb = root.start();
    OrderEdit e = load(cb, "000052");
    e.positions[0].qty = 20;
    reprice(e.positions[0]);
    root.answers = {1};
    ASSERT_TRUE(saveOrder(cb, e));
    auto heads = root.records("fx_head", {"PO_NO", "EXCHG_RATE", "VAL_GOODS", "VAL_EURO"});
    // 20 at 20 gives goods of 400.00, and at the kept rate of 0.9 that is 360.00 EUR.
    EXPECT_EQ(heads.back(), "PO_NO=000052 EXCHG_RATE=0.900000 VAL_GOODS=400.00 VAL_EURO=360.00");
    // The customer starts with a turnover of 1000.00. The EUR value rises from 150 to 360, so 210
    // is added.
    EXPECT_EQ(root.records("xkd", {"KDNR", "UMSATZLFDJ"})[0], "KDNR=600001 UMSATZLFDJ=1210.00");
}

// Answers every lock question with its second button ("no", "Abbruch") on a clock that runs fast.
class GiveUp : public xq::common::LockUi {
public:
    std::vector<std::string> asked;
    // Each look at the clock moves it on by one second. Together with the empty pause and sleep, a
    // wait for a lock runs into its time limit without the test really waiting.
    xq::common::LockClock::time_point now() override { return t_ += std::chrono::seconds(1); }
    void pause(xq::common::LockClock::duration) override {}
    void sleep(xq::common::LockClock::duration) override {}
    // Keeps the first line of each question for the checks. The buttons count from 1 here, unlike
    // root.answers, where the first is 0.
    int ask(const xq::common::LockQuestion& q) override {
        asked.push_back(q.lines.front());
        return 2;
    }

private:
    xq::common::LockClock::time_point t_{};
};

// One line cannot be appended because a second process holds the lock. The save still returns
// true, but the order stays modified and the closing box names the article, so the user can save
// again.
TEST_F(ChainSave, APositionThatCannotBeAppendedKeepsTheOrderModified) {
    ChainBill& cb = root.start();
    OrderEdit e = load(cb, "000051");
    e.positions.push_back(line("NEW-1", 2, 10, "00009999"));
    // Another program holds the lock of the record an append would write next (the fifth).
    int ready[2];
    // Two pipes keep the processes in step: the child reports through "ready" that it holds the
    // lock, then waits on "release" until the parent has finished its save.
    ASSERT_EQ(::pipe(ready), 0);
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // The child opens the table itself. An open file description lock belongs to that opening,
        // so it conflicts with the parent's own handle on the file.
        int fd = ::open((cb.workDir / "fx_pos.dbf").c_str(), O_RDWR);
        // The braces clear the whole structure; l_pid must be 0 for this kind of lock.
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        // The locked byte is 1000000000 plus the record number. SetUp leaves four positions, so
        // the next append is record 5. The byte may lie far beyond the end of the file.
        l.l_start = 1000000005;
        l.l_len = 1;
        int rc = ::fcntl(fd, F_OFD_SETLK, &l);
        char c = rc == 0 ? '1' : '0';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    GiveUp ui;
    xq::common::setLockUi(&ui);
    // The result is only kept for now. The lock dialog is reset and the child released first,
    // because a failing ASSERT returns at once and would leave a pointer to the local ui behind
    // and the child waiting.
    bool saved = saveOrder(cb, e);
    xq::common::setLockUi(nullptr);
    (void)!::write(release[1], "x", 1);
    xq::testkit::expectChildrenSucceed({child});
    ASSERT_TRUE(saved);
    EXPECT_TRUE(e.modified);
    ASSERT_FALSE(ui.asked.empty());
    EXPECT_EQ(ui.asked[0], "The file you want to append is just locked");
    ASSERT_FALSE(root.boxes.empty());
    EXPECT_NE(root.boxes.back().find("These lines could not be stored:\n   NEW-1"), std::string::npos) << root.boxes.back();
    EXPECT_EQ(root.boxes.back().find("Order has been saved."), std::string::npos);
    // Saved again once the table is free: the line is stored.
    root.boxes.clear();
    // The same edit object is saved again, so the line that failed must still count as one to
    // append.
    ASSERT_TRUE(saveOrder(cb, e));
    EXPECT_FALSE(e.modified);
    EXPECT_EQ(root.records("fx_pos", {"REC_ID"}).back(), "REC_ID=00009999");
}

// The edit object was loaded before the mail dates were written, so its copy of them is out of
// date. Saving a description must not put that copy over the newer dates in the table.
TEST_F(ChainSave, DatesSetByTheMailsAreNotClearedByTheEditorsCopy) {
    ChainBill& cb = root.start();
    OrderEdit e = load(cb, "000051");
    // Meanwhile the order was mailed to the customer and the suppliers.
    ASSERT_TRUE(seekHead(cb, "000051"));
    // Writes directly to the head table on the record seekHead has found, as another user's
    // mailing would. The record is locked before the fields are set, and committed before it is
    // unlocked.
    xq::xbase::Table& au = cb.area("AU");
    ASSERT_TRUE(au.lockRecord());
    // The 16th is the day before the test clock's date, so a kept date can be told from one set by
    // this save.
    au.putDate(au.field("CONF2CUST"), xq::Date::fromYmd(2026, 12, 16));
    au.putDate(au.field("MAIL2CHN"), xq::Date::fromYmd(2026, 12, 16));
    au.commit();
    au.unlock();
    e.head.descr[0] = "changed";
    // No is needed if the question comes up, since Yes would set MAIL2CHN to the current day.
    root.answers = {1};
    ASSERT_TRUE(saveOrder(cb, e));
    EXPECT_EQ(root.records("fx_head", {"PO_NO", "CONF2CUST", "MAIL2CHN", "DESCR1"}).back(),
              "PO_NO=000051 CONF2CUST=20261216 MAIL2CHN=20261216 DESCR1=changed");
}

// ---- deleting and cancelling ---------------------------------------------------------------------------

TEST_F(ChainSave, DeletingAnOrderLogsEachPositionAndGivesTurnoverBack) {
    root.order("600001", "000060", {{"EG-1", 2, 50, "001", "001", "00000601"}}, true, true, "000901", 90);
    root.order("600001", "000061", {{"EG-1", 1, 50, "001", "001", "00000611"}}, true, false, "008002", 45);
    ChainBill& cb = root.start();
    struct Case {
        const char* poNo;
        const char* turnover;
    };
    // The figures build on each other, starting from 1000: the credit note's 90 is added back for
    // 1090, the invoice's 45 is taken off for 1045, and the order without an invoice changes
    // nothing.
    for (const Case& c : {Case{"000060", "1090.00"}, Case{"000061", "1045.00"}, Case{"000051", "1045.00"}}) {
        // AUFDEL works on the current record of the head table, so the order has to be found
        // first.
        ASSERT_TRUE(seekHead(cb, c.poNo));
        root.answers = {0};
        EXPECT_TRUE(AUFDEL(cb));
        EXPECT_EQ(root.records("xkd", {"UMSATZLFDJ"})[0], std::string("UMSATZLFDJ=") + c.turnover) << c.poNo;
    }
    // Compares the question up to its blank line, which is exactly 47 characters; the text after
    // it is left open.
    EXPECT_EQ(root.boxes[0].substr(0, 47), " ATTENTION|Delete Complete Order No. 000060 ?\n\n");
    auto log = root.records("logaudel", {"AUF_NR", "AUF_ART", "VKNR", "NAT", "ANZ", "GESAMT", "FAKT_NR", "CURR"});
    // One record per position, in the order of deletion, so 000051 leaves two. The credit note's
    // quantity and total are logged as negative, and FAKT_NR stays empty where there was no
    // invoice.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "AUF_NR=00060 AUF_ART=fx VKNR=10 NAT=FX ANZ=-2 GESAMT=-100.00 FAKT_NR=000901 CURR=USD",
                       "AUF_NR=00061 AUF_ART=fx VKNR=10 NAT=FX ANZ=1 GESAMT=50.00 FAKT_NR=008002 CURR=USD",
                       "AUF_NR=00051 AUF_ART=fx VKNR=10 NAT=FX ANZ=3 GESAMT=60.00 FAKT_NR= CURR=USD",
                       "AUF_NR=00051 AUF_ART=fx VKNR=10 NAT=FX ANZ=2 GESAMT=200.00 FAKT_NR= CURR=USD"}));
    EXPECT_EQ(root.records("fx_head", {"PO_NO"}), (std::vector<std::string>{"PO_NO=000050"}));
    // No answers "No": nothing is deleted.
    ASSERT_TRUE(seekHead(cb, "000050"));
    root.answers = {1};
    EXPECT_FALSE(AUFDEL(cb));
    EXPECT_EQ(root.records("fx_pos", {"PO_NO"}).size(), 2u);
}

// The two boxes decide who is told, not whether the order goes: it is deleted with either
// combination tried here. Both calls write to one list, so the test sees everything that was sent.
TEST_F(ChainSave, AConfirmedCancellationAlwaysDeletesTheOrder) {
    ChainBill& cb = root.start();
    std::vector<std::string> calls;
    cb.calls.cancellationDocument = [&](const std::string& po) { calls.push_back("doc " + po); };
    cb.calls.supplierCancelMail = [&](ChainBill&, const std::string& po, const std::string& lf) {
        calls.push_back("mail " + po + " " + lf);
    };
    ASSERT_TRUE(seekHead(cb, "000050"));
    // Both start as the opposite of what is expected, so the checks below fail if the question is
    // never asked.
    bool customerTicked = true, suppliersTicked = false;
    EXPECT_TRUE(AUFCANCEL(cb, [&](const std::string&, bool customer, bool suppliers) {
        customerTicked = customer;
        suppliersTicked = suppliers;
        // The fields are yes, mailCustomer and mailSuppliers. The customer gets the document, and
        // the suppliers get nothing although their box was offered ticked.
        return CancelChoice{true, true, false};
    }));
    EXPECT_FALSE(customerTicked);   // no confirmation was sent
    EXPECT_TRUE(suppliersTicked);   // the suppliers have the order
    EXPECT_EQ(calls, (std::vector<std::string>{"doc 000050"}));
    EXPECT_EQ(root.records("fx_head", {"PO_NO"}), (std::vector<std::string>{"PO_NO=000051"}));
    ASSERT_TRUE(seekHead(cb, "000051"));
    EXPECT_TRUE(AUFCANCEL(cb, [](const std::string&, bool, bool) { return CancelChoice{true, false, true}; }));
    // Checks the last call, the mail to supplier 002.
    EXPECT_EQ(calls.back(), "mail 000051 002");
    EXPECT_TRUE(root.records("fx_head", {"PO_NO"}).empty());
}

}  // namespace
