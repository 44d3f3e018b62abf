// The suppliers' workbooks of "Mail To China": one per supplier with the reminder of the others,
// the copy without prices, the mail jobs, and the messages for unknown suppliers.
#include "chainbill/workbooks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <fstream>
#include <sstream>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/notice.h"
#include "chainbill/orderstore.h"
#include "chainbill/pricing.h"
#include "platform/settings/settings.h"
#include "platform/sheet/xlsx_testsupport.h"
#include "platform/values/golden_testsupport.h"
#include "platform/winui/msgbox.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;
using xq::chainbill::testing::expectGolden;
using xq::chainbill::testing::filesIn;
using xq::chainbill::testing::slurp;
namespace fs = std::filesystem;

namespace {

// The tests pick jobs by index, so the order of this list matters: where a supplier also gets a
// copy without prices, that job comes last, after the priced mail.
std::vector<fs::path> jobsIn(const fs::path& dir) { return filesIn(dir, ".fax"); }

// Four of the tests share these settings. The first test parses a shorter set of its own without
// partner_copy and china_office, so its golden files don't depend on those two keys.
const char* kMailSettings =
    "[chainbill]\nsender = export@xq.example\npartner_copy = partner@asia.example\ncontact = Anna Berg\n"
    "company = XQ Musik GmbH\nphone = +49 1\nfax = +49 2\nchina_office = XQ Shanghai Office\n";

// The order counts as sent before, so DOMAIL2CHN asks first. The test answers no, then yes, and
// expects jobs from the second run only: one for supplier 012, one for 034 and one for the copy
// without prices.
TEST(ChainWorkbooks, TwoSuppliersWithRemindersAndACopyWithoutPrices) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    // The articles hold the supplier number in two digits ("12"), while the supplier table and the
    // positions use three ("012"). Both forms have to point at the same supplier.
    for (auto [code, sup, price] : {std::tuple{"GT-1", "12", 7.5}, std::tuple{"GT-2", "34", 3.25}})
        root.add("artikel", {{"ARTCODE", xq::Value(code)}, {"ARTGRP", xq::Value("040")}, {"LIEFERANT", xq::Value(sup)},
                             {"BEZ", xq::Value(std::string("Guitar ") + code)}, {"IMPPREISLW", xq::Value(price, 10, 4)},
                             {"IMPCURR", xq::Value("RMB")}});
    root.supplier("012", "sales@twelve.example");
    root.supplier("034", "sales@thirtyfour.example");
    // Only 034 names a CP_NOPRICE address, so only 034 gets an _npr workbook and a second job; 012
    // shows the plain case.
    root.change("liefer", "LFNR", "034", {{"CP_NOPRICE", xq::Value("noprice@thirtyfour.example")}});
    root.order("600001", "000101", {{"GT-1", 10, 60, "012", "040", "00010101"}, {"GT-2", 20, 20, "034", "040", "00010102"}}, true);
    // AGETVOLWEIGHT multiplies the master boxes by the volume and weight per box, so the positions
    // need these fields before the workbooks are written.
    root.change("fx_pos", "PO_NO", "000101",
                {{"MBOX_QTY", xq::Value(2.0, 6, 0)}, {"MB_VOLUME", xq::Value(0.25, 8, 3)}, {"MB_WEIGHT", xq::Value(12.0, 8, 3)}});
    // The settings are shared by the whole program, so each test that sets them puts an empty
    // Settings object back when it is done. Otherwise sender and contact would leak into the tests
    // that follow.
    xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(
        "[chainbill]\nsender = export@xq.example\ncontact = Anna Berg\ncompany = XQ Musik GmbH\nphone = +49 1\nfax = +49 2\n")));
    // Notices are swallowed during the run. setNoticeHook hands back the hook it replaces, which
    // is kept here and put back after the second DOMAIL2CHN.
    NoticeHook old = setNoticeHook([](const std::string&, double) {});
    ChainBill& cb = root.start();
    std::vector<std::string> asked;
    // A refusal ends the call with false. The count of three jobs further down fits this: the
    // refused run left no extra job behind.
    EXPECT_FALSE(DOMAIL2CHN(cb, "000101", [&](const std::string& t) {
        asked.push_back(t);
        return false;
    }));
    // The question belongs to the order, not to the supplier: two suppliers, yet one question.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(DOMAIL2CHN(cb, "000101", [](const std::string&) { return true; }));
    setNoticeHook(old);
    xq::settings::setCurrent(xq::settings::Settings());
    // A workbook is named after the order number and the last two digits of the supplier number:
    // order 000101 and supplier 034 give 00010134.xlsx, with _npr added for the copy without
    // prices. f + 6 skips the order number in the literal, so "00010134_npr.xlsx" leaves
    // "34_npr.xlsx" to be joined to "000101" again.
    for (const char* f : {"00010112.xlsx", "00010134.xlsx", "00010134_npr.xlsx"})
        EXPECT_TRUE(fs::exists(root.path() / "faxe" / (std::string("000101") + (f + 6)))) << f;
    // An .xlsx file is a zip archive, and only its sheet part is compared. Cell texts kept in
    // xl/sharedStrings.xml appear in the sheet as index numbers, so a changed wording alone need
    // not show up here.
    expectGolden("workbook_012.xml", xq::sheet::testing::zipEntry(root.path() / "faxe" / "00010112.xlsx", "xl/worksheets/sheet1.xml"));
    expectGolden("workbook_034_npr.xml",
                 xq::sheet::testing::zipEntry(root.path() / "faxe" / "00010134_npr.xlsx", "xl/worksheets/sheet1.xml"));
    auto jobs = jobsIn(root.path() / "fax");
    // This has to be an ASSERT, because the next lines index into jobs and would read past the end
    // if one were absent.
    ASSERT_EQ(jobs.size(), 3u);
    expectGolden("supplier_mail.fax", slurp(jobs[0]));
    EXPECT_NE(slurp(jobs[2]).find("@@NRL noprice@thirtyfour.example"), std::string::npos);
    // MAIL2CHN takes today's date, so a fixed expected value works only while the test environment
    // runs on a fixed day.
    EXPECT_EQ(root.records("fx_head", {"MAIL2CHN"}).front(), "MAIL2CHN=20261217");
}

// The wait window of "Mail To China" is gone when the final box comes up.
TEST(ChainWorkbooks, TheWaitWindowClosesBeforeTheFinalBox) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    root.add("artikel", {{"ARTCODE", xq::Value("GT-1")}, {"ARTGRP", xq::Value("040")}, {"LIEFERANT", xq::Value("12")},
                         {"BEZ", xq::Value("Guitar")}, {"IMPPREISLW", xq::Value(7.5, 10, 4)}, {"IMPCURR", xq::Value("RMB")}});
    root.supplier("012", "sales@twelve.example");
    root.order("600001", "000101", {{"GT-1", 10, 60, "012", "040", "00010101"}});
    xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(kMailSettings)));
    NoticeHook old = setNoticeHook([](const std::string&, double) {});
    ChainBill& cb = root.start();
    std::vector<std::string> waitingAtBox;
    // Installing an empty hook is just the way to get hold of the current one, since
    // setMessageHook returns what it replaces. The wrapper below needs it to pass messages on.
    xq::winui::MessageHook recorder = xq::winui::setMessageHook({});
    xq::winui::setMessageHook([&](const xq::winui::MessageRequest& r) {
        std::string waiting;
        // The check has to run inside the hook, at the moment the box comes up; after DOMAIL2CHN
        // has returned it would prove nothing. isVisible() matters because Qt also lists top-level
        // windows that are hidden but not yet deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("Creating Excel Files")) waiting = "wait window shown";
        waitingAtBox.push_back(r.text.toStdString() + " / " + (waiting.empty() ? "alone" : waiting));
        // The earlier hook still answers the box, so DOMAIL2CHN gets its reply as in the other
        // tests.
        return recorder(r);
    });
    EXPECT_TRUE(DOMAIL2CHN(cb, "000101", [](const std::string&) { return true; }));
    // The wrapper refers to waitingAtBox and recorder by reference, so it must be taken out before
    // these locals go out of scope.
    xq::winui::setMessageHook(recorder);
    setNoticeHook(old);
    xq::settings::setCurrent(xq::settings::Settings());
    ASSERT_FALSE(waitingAtBox.empty());
    // Just the last box is checked; boxes that come up earlier may appear while the wait window is
    // still open.
    EXPECT_EQ(waitingAtBox.back(), "Mails to Shanghai and Suppliers have been sent. / alone");
}

// A sent order of supplier 034 after a save: GT-2 kept, GT-3 edited, GT-4 added, GT-5 (with an
// additional text) removed but still in the table, the broker changed.
TEST(ChainWorkbooks, ARevisedWorkbookMarksEditedAddedAndRemovedLines) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    struct A {
        const char* code;
        const char* group;
        double price;
    };
    for (const A& a : {A{"GT-2", "040", 3.25}, A{"GT-3", "040", 4.5}, A{"GT-4", "040", 1.0}, A{"GT-5", "002", 20.0}})
        root.add("artikel", {{"ARTCODE", xq::Value(a.code)}, {"ARTGRP", xq::Value(a.group)}, {"LIEFERANT", xq::Value("34")},
                             {"BEZ", xq::Value(std::string("Guitar ") + a.code)}, {"IMPPREISLW", xq::Value(a.price, 10, 4)},
                             {"IMPCURR", xq::Value("RMB")}, {"ZUSTEXT", xq::Value("with gig bag")}});
    root.supplier("034", "sales@thirtyfour.example");
    root.change("liefer", "LFNR", "034",
           {{"CP_NOPRICE", xq::Value("noprice@thirtyfour.example")}, {"COPY2PTN", xq::Value(true)},
            {"ENDETXT2", xq::Value("Thank you.")}});
    // The order is moved to broker 000002 below while the reference values keep 000001. That
    // difference is what turns the broker block red.
    root.add("fx_brok", {{"BROK_ID", xq::Value("000001")}, {"NAME1", xq::Value("Old Freight")}});
    root.add("fx_brok", {{"BROK_ID", xq::Value("000002")}, {"NAME1", xq::Value("New Freight")}, {"CITY", xq::Value("Hamburg")}});
    root.order("600001", "000101",
               {{"GT-2", 20, 20, "034", "040", "00010101"},
                {"GT-3", 12, 30, "034", "040", "00010102"},
                {"GT-4", 6, 10, "034", "040", "00010103"},
                {"GT-5", 2, 90, "034", "002", "00010104"}},
               true);
    root.change("fx_head", "PO_NO", "000101", {{"BROKER_ID", xq::Value("000002")}, {"PO_NO_CUST", xq::Value("A-77")}});
    root.change("fx_pos", "PO_NO", "000101",
           {{"MBOX_QTY", xq::Value(2.0, 6, 0)}, {"MB_VOLUME", xq::Value(0.5, 8, 3)}, {"MB_WEIGHT", xq::Value(10.0, 8, 3)}});
    xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(kMailSettings)));
    ChainBill& cb = root.start();
    // The letter says what happened to the position: U kept, E edited, N added, G removed. The
    // entries carry only ids, so article and quantity come from the table, and the row of a
    // removed position must still exist when the workbook is made.
    const ChangeList entries = {{"034", 'U', "00010101"}, {"034", 'E', "00010102"}, {"034", 'N', "00010103"},
                                {"034", 'G', "00010104"}};
    Reference ref{xq::Date::fromYmd(2026, 12, 20), "", "000001"};
    fs::path file = MAKEREVXLS(cb, "000101", entries, "034", ref);
    xq::settings::setCurrent(xq::settings::Settings());
    // The revised workbook has the same name as the first one for this order and supplier, so it
    // takes that file's place in faxe.
    EXPECT_EQ(file, cb.workDir / "faxe" / "00010134.xlsx");
    EXPECT_TRUE(root.boxes.empty());
    // Colours and totals are in the sheet and its styles: edited and removed lines red, added ones
    // green and bold, the broker block red (the delivery date and the address stayed), the totals
    // without the removed line (qty 38, value 20 x 3.25 + 12 x 4.5 + 6 x 1 = 125).
    expectGolden("workbook_revised_034.xml", xq::sheet::testing::zipEntry(file, "xl/worksheets/sheet1.xml"));
    // A cell holds only the number of its style; the colour itself stands in styles.xml. Both
    // parts are needed to pin down a red or green line.
    expectGolden("workbook_revised_styles.xml", xq::sheet::testing::zipEntry(file, "xl/styles.xml"));
    const std::string strings = xq::sheet::testing::zipEntry(file, "xl/sharedStrings.xml");
    for (const char* text : {"REVISED ORDER!", "The following items were added to the original PO",
                             "The following items were deleted from the original PO", "with gig bag"})
        EXPECT_NE(strings.find(text), std::string::npos) << text;
    // The reminder of the other suppliers and the volume and weight summary belong to the first
    // workbook and must not turn up in a revised one.
    EXPECT_EQ(strings.find("Reminder of Order is given to:"), std::string::npos);
    EXPECT_EQ(strings.find("Total Volume / Weight Summery"), std::string::npos);
    // The jobs name their attachment without a directory, and both workbooks are expected in
    // attach as well as in faxe.
    for (const char* f : {"faxe/00010134_npr.xlsx", "attach/00010134.xlsx", "attach/00010134_npr.xlsx"})
        EXPECT_TRUE(fs::exists(cb.workDir / f)) << f;
    auto jobs = jobsIn(root.path() / "fax");
    ASSERT_EQ(jobs.size(), 2u);
    expectGolden("supplier_revised_mail.fax", slurp(jobs[0]));
    const std::string npr = slurp(jobs[1]);
    // @@VON must follow the address directly, so no further recipient may slip in between,
    // although COPY2PTN is set for this supplier.
    EXPECT_NE(npr.find("@@NRL noprice@thirtyfour.example\r\n@@VON"), std::string::npos);
    EXPECT_NE(npr.find("@@BETREFF Brelton PO 000101 for France from 01.12.2026"), std::string::npos);
    EXPECT_NE(npr.find("@@ATTACH 00010134_npr.xlsx"), std::string::npos);
    EXPECT_NE(npr.find("attached you will find our revised order PO# 000101."), std::string::npos);
    // The mail for the copy without prices also leaves out the customer and the delivery date.
    EXPECT_EQ(npr.find("Customer is :"), std::string::npos);
    EXPECT_EQ(npr.find("Delivery date is"), std::string::npos);
}

TEST(ChainWorkbooks, TheSupplierCancellationMail) {
    ChainRoot root;
    root.customer("600001", "Alpha & Söhne");
    root.supplier("034", "sales@thirtyfour.example");
    root.supplier("056", "");
    // The ampersands here and in the customer name, together with the umlaut, exercise the HTML
    // mail, where a plain & has to be written as an entity.
    root.change("liefer", "LFNR", "034",
           {{"CP_NOPRICE", xq::Value("noprice@thirtyfour.example")}, {"COPY2PTN", xq::Value(true)},
            {"EMAIL2", xq::Value("boss@thirtyfour.example")}, {"ANREDE1", xq::Value("Dear Mr. Wu & team,")}});
    root.order("600001", "000101", {{"GT-2", 20, 20, "034", "040", "00010101"}}, true);
    xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(kMailSettings)));
    ChainBill& cb = root.start();
    LFCANCELMAIL(cb, "000101", "034");
    EXPECT_TRUE(root.boxes.empty());
    // Nothing to send, and the user is told why.
    LFCANCELMAIL(cb, "000101", "099");
    LFCANCELMAIL(cb, "000101", "056");
    xq::settings::setCurrent(xq::settings::Settings());
    EXPECT_EQ(root.boxes, (std::vector<std::string>{
                              " ATTENTION|A supplier with number '099' does not exist.\nIt's not possible to send an email.\n|OK",
                              " ATTENTION|The supplier with number '056' has no email address in our system.\n|OK"}));
    auto jobs = jobsIn(root.path() / "fax");
    // One job in all: the two refused calls add none, and the CP_NOPRICE address brings no second
    // mail for a cancellation.
    ASSERT_EQ(jobs.size(), 1u);
    expectGolden("supplier_cancel_mail.fax", slurp(jobs[0]));
    // The job is also kept in faxe, under the same file name and with identical content.
    EXPECT_EQ(slurp(jobs[0]), slurp(cb.workDir / "faxe" / jobs[0].filename()));
}

// The save of a sent order reaches the suppliers through the installed call points: the removed
// line is still there to be listed when the revised workbook is made, and is gone afterwards.
TEST(ChainWorkbooks, SavingASentOrderSendsTheRevisedWorkbook) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    for (const char* code : {"GT-2", "GT-3"})
        root.add("artikel", {{"ARTCODE", xq::Value(code)}, {"ARTGRP", xq::Value("040")}, {"LIEFERANT", xq::Value("34")},
                             {"BEZ", xq::Value(std::string("Guitar ") + code)}, {"IMPPREISLW", xq::Value(2.0, 10, 4)}});
    root.supplier("034", "sales@thirtyfour.example");
    root.order("600001", "000101", {{"GT-2", 20, 20, "034", "040", "00010101"}, {"GT-3", 12, 30, "034", "040", "00010102"}}, true);
    xq::settings::setCurrent(xq::settings::Settings(xq::settings::IniFile::parse(kMailSettings)));
    ChainBill& cb = root.start();
    // saveOrder reaches the workbook code only through these call points, so they must be
    // installed before the save.
    installWorkbooks(cb.calls);
    auto e = loadOrder(cb, "000101");
    ASSERT_TRUE(e.has_value());
    // The id has to be noted before pop_back drops the position; removed is how the save learns
    // which row to list as deleted and then take out of the table.
    e->removed = {e->positions[1].recId};
    e->positions.pop_back();
    e->positions[0].qty = 25;
    // The quantity went from 20 to 25, so the position is priced again before it is saved.
    reprice(e->positions[0]);
    root.answers = {0};   // Yes, inform the suppliers
    ASSERT_TRUE(saveOrder(cb, *e));
    // The settings may be cleared only now, because the mail is written during saveOrder.
    xq::settings::setCurrent(xq::settings::Settings());
    const fs::path file = cb.workDir / "faxe" / "00010134.xlsx";
    ASSERT_TRUE(fs::exists(file));
    const std::string strings = xq::sheet::testing::zipEntry(file, "xl/sharedStrings.xml");
    EXPECT_NE(strings.find("The following items were deleted from the original PO"), std::string::npos);
    EXPECT_NE(strings.find("GT-3"), std::string::npos);
    // GT-3 was listed in the workbook above but has no row any more, which shows the order of
    // steps: workbook first, deletion after.
    EXPECT_EQ(root.records("fx_pos", {"REC_ID", "ORDER_QTY"}), (std::vector<std::string>{"REC_ID=00010101 ORDER_QTY=25"}));
    auto jobs = jobsIn(root.path() / "fax");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(slurp(jobs[0]).find("@@BETREFF Revised PO 000101"), std::string::npos);
}

}  // namespace
