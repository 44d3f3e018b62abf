/*
 * Drives the customer screen on a test desk and checks the screen text, the colours and the table
 * fields that result. The fixture builds a desk with four customers and an opened, drawn screen;
 * the build tests make their own desk for each program name. Keys go straight to handleKey(),
 * while windows that read keys themselves take them from the backend's queue, which has to be
 * filled beforehand. Where a box is to be read while it stands, runUntilWaiting() runs the action
 * without a key to close it. customerHooks() is shared by the tests, so a test that sets a hook
 * empties the hooks again.
 */
#include "console/customers/customer_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customers_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::customers {
namespace {

namespace key = tui::key;
using desk::CustomerScreen;
using testing::addRecord;
using testing::TestDesk;
using testing::UserSpec;

// The customers differ in seller, credit, lock, payment and depot type, so that each test finds
// its case. The search words begin with A to D, which makes the browse order the same as the order
// of the numbers.
void addCustomers(TestDesk& t) {
    auto& kd = t.kd();
    // Good credit: 10000 less 2000 leaves 8000. Seller 12 is the one the view check tests run
    // against.
    addRecord(kd, {{"KDNR", "100001"}, {"SUCHWORT", "AKLANG"}, {"NAME1", "Musikhaus Klang"}, {"PLZ", "10115"},
                   {"ORT", "Berlin"}, {"VKBNR", "12"}, {"KD_CLASS", "1"}, {"LIMIT", "10000"}, {"SALDO", "2000"},
                   {"UMSATZLFDJ", "1200"}, {"UMSLAST_Y", "1000"}, {"ZAHLART", "Lastschrift"}, {"EINZELHDL", "J"}});
    // Over the limit by 200. He is in the F4 filter by his payment, but not in the F7 filter, as W
    // holds no K.
    addRecord(kd, {{"KDNR", "100002"}, {"SUCHWORT", "BTON"}, {"NAME1", "Ton und Technik"}, {"PLZ", "50667"},
                   {"ORT", "Köln"}, {"VKBNR", "17"}, {"LIMIT", "1000"}, {"SALDO", "1200"}, {"ZAHLART", "Nachnahme"},
                   {"DEPO_TYPE", "W"}});
    // The locked customer. His balance is far below the limit, so it is the lock that refuses the
    // order.
    addRecord(kd, {{"KDNR", "100003"}, {"SUCHWORT", "CGESPERRT"}, {"NAME1", "Gesperrt KG"}, {"PLZ", "80331"},
                   {"ORT", "München"}, {"KDSPERRE", "J"}, {"LIMIT", "1000"}, {"SALDO", "10"}, {"DEPO_TYPE", "K"}});
    // Near the limit, with 200 of 1000 left. NK holds a K, so both the F4 and the F7 filter list
    // him.
    addRecord(kd, {{"KDNR", "100004"}, {"SUCHWORT", "DGELB"}, {"NAME1", "Gelb und Partner"}, {"PLZ", "01067"},
                   {"ORT", "Dresden"}, {"LIMIT", "1000"}, {"SALDO", "800"}, {"DEPO_TYPE", "NK"},
                   {"ZAHLART", "Nachnahme"}});
    kd.setOrder(common::orders::KD_SEARCH);
    kd.goTop();
}

// Absolute screen row of a panel row (the screen's window starts below the menu line).
constexpr int R(int panelRow) { return panelRow + 1; }

struct CustomerScreenTest : ::testing::Test {
    // Declared before cs so that it is destroyed after it: the screen's destructor may still close
    // its window on this desk.
    std::unique_ptr<TestDesk> t;
    std::unique_ptr<CustomerScreen> cs;
    // Called by the tests themselves because user and settings have to be known when the desk is
    // made. A test of KDFUNCS() does without it, since that function opens a screen of its own.
    void start(UserSpec user = {}, std::string_view ini = {}) {
        t = std::make_unique<TestDesk>("deskhome", ini, user);
        // The customers have to be there before open(), which goes to the first record and sets up
        // the browse on the table.
        addCustomers(*t);
        cs = std::make_unique<CustomerScreen>(t->d());
        cs->open();
        cs->draw();
    }
    void go(const char* kdnr) {
        // A failed ASSERT leaves go() but not the test that called it, so later checks then run on
        // the wrong customer and fail too.
        ASSERT_TRUE(gotoCustomer(t->kd(), kdnr));
        // Looking up by number may leave another order active; the browse runs by search word.
        t->kd().setOrder(common::orders::KD_SEARCH);
        cs->refreshBrowse();
        cs->draw();
    }
    // Gives the whole screen row, browse included, so a name can be found on the left as well as
    // in the panel.
    std::string row(int panelRow) { return t->screen.rowText(R(panelRow)); }
    // The column needs no shift because the window starts at screen column 0.
    tui::Attr at(int panelRow, int col) { return t->screen.attrAt(R(panelRow), col); }
    void enters(int n) {
        for (int i = 0; i < n; ++i) t->backend.feed(key::kEnter);
    }
};

TEST_F(CustomerScreenTest, PanelShowsTheCurrentCustomer) {
    start();
    EXPECT_NE(row(0).find("Daten von Musikhaus Klang"), std::string::npos);
    EXPECT_NE(t->screen.rowText(0).find("uchen"), std::string::npos);
    EXPECT_NE(row(2).find("Musikhaus Klang"), std::string::npos);
    EXPECT_NE(row(3).find("100001"), std::string::npos);
    EXPECT_NE(row(9).find("10.000 EUR"), std::string::npos) << t->text();
    EXPECT_NE(row(10).find("2.000 EUR"), std::string::npos);
    EXPECT_NE(row(11).find("8.000"), std::string::npos);
    EXPECT_NE(row(12).find("Einzelhändler"), std::string::npos);
    EXPECT_NE(row(27).find("Ums. 2026"), std::string::npos);
    // 1200 against 1000 is a rise of 20 percent.
    EXPECT_NE(row(27).find("20,0%"), std::string::npos);
    EXPECT_NE(row(31).find("Info - Neu -> F3"), std::string::npos);
    // the browse lists the customers by search word
    EXPECT_NE(row(2).find("Musikhaus Klang"), std::string::npos);
    EXPECT_NE(t->screen.rowText(R(3)).find("Ton und Technik"), std::string::npos);
}

TEST_F(CustomerScreenTest, ViewCheckHidesFiguresOfOtherSellersCustomers) {
    // Seller 17 matches the second customer but not the first, so both sides of the check are seen
    // with one user.
    start({.vkbnrAt = "17"});
    // 100001 belongs to seller 12: no figures
    EXPECT_NE(row(9).find("0 EUR"), std::string::npos);
    // The text "0 EUR" is also the end of "10.000 EUR", so this check is the one that proves the
    // limit hidden.
    EXPECT_EQ(row(9).find("10.000"), std::string::npos);
    EXPECT_NE(row(28).find("keine Anzeigeberechtigung"), std::string::npos);
    // 100002 is the user's own customer
    go("100002");
    EXPECT_NE(row(9).find("1.000 EUR"), std::string::npos);
    // Looks at the whole screen, so that a refusal left over from the customer before would be
    // noticed too.
    EXPECT_EQ(t->screen.dump().find("keine Anzeigeberechtigung"), std::string::npos);
}

TEST_F(CustomerScreenTest, CreditColoursOfAddressAndAvailableCredit) {
    start();
    // Available credit is 8000, -200 and 200 in turn, which gives the good, the exceeded and the
    // nearly used colours.
    struct Case {
        const char* kdnr;
        const char* address;
        const char* credit;
    } cases[] = {{"100001", "W+/N*", "W+/G"}, {"100002", "GR+/R", "W+/R"}, {"100004", "N/GR*", "N/GR*"}};
    for (const auto& c : cases) {
        go(c.kdnr);
        // Column 28 is where the panel begins; column 38 in the next check lies in the credit
        // figure.
        EXPECT_EQ(at(2, 28), tui::attr(c.address)) << c.kdnr;
        EXPECT_EQ(at(11, 38), tui::attr(c.credit)) << c.kdnr;
    }
}

TEST_F(CustomerScreenTest, FiltersNarrowTheBrowseAndColourTheTitle) {
    start();
    // No draw() is needed before the key: applyFilter() moves table and browse, and the draw()
    // after it shows the result.
    cs->handleKey(key::kF4);
    cs->draw();
    EXPECT_NE(row(0).find("Händler ( NN )"), std::string::npos);
    EXPECT_EQ(at(0, 1), tui::attr("R+/B"));
    // The dump takes full rows, so a name that is absent is missing from browse and panel alike.
    std::string list = t->screen.dump(R(1), R(6));
    EXPECT_NE(list.find("Ton und Technik"), std::string::npos);
    EXPECT_NE(list.find("Gelb und Partner"), std::string::npos);
    EXPECT_EQ(list.find("Musikhaus Klang"), std::string::npos);
    // F7 switches F4 off: consignment stock
    cs->handleKey(key::kF7);
    cs->draw();
    EXPECT_NE(row(0).find("Händler mit Kommi-Lager"), std::string::npos);
    list = t->screen.dump(R(1), R(6));
    EXPECT_NE(list.find("Gelb und Partner"), std::string::npos);
    EXPECT_EQ(list.find("Ton und Technik"), std::string::npos);
    // F4 does nothing now; F5 removes the filter
    cs->handleKey(key::kF4);
    // Had F4 taken effect just before, the title would still carry a filter's text and the first
    // customer would be missing below.
    cs->handleKey(key::kF5);
    cs->draw();
    EXPECT_NE(row(0).find("Händler"), std::string::npos);
    EXPECT_EQ(row(0).find("Kommi"), std::string::npos);
    EXPECT_NE(t->screen.dump(R(1), R(6)).find("Musikhaus Klang"), std::string::npos);
}

TEST_F(CustomerScreenTest, SearchByPostcodeAndAMiss) {
    start();
    // postcode "50" finds Köln and leaves the postcode order
    t->backend.feed({key::kDown, key::kDown});
    // The two Downs queued above skip the fields before the postcode. Two digits are enough, as
    // 50667 begins with them.
    t->backend.type("50");
    t->backend.feed({key::kEnter});
    desk::KDSUCH(t->d());
    // After a hit the order of the field that was searched stays active.
    EXPECT_EQ(t->kd().order(), 3);
    EXPECT_EQ(fieldTrim(t->kd(), "KDNR"), "100002");
    // a miss: the box names the value
    t->backend.type("ZZZ");
    // These Enters are used up by the fields, so none is left for the box and it is still on the
    // screen when the checks read it.
    t->backend.feed({key::kEnter, key::kEnter, key::kEnter});
    bool waited = t->runUntilWaiting([&] { desk::KDSUCH(t->d()); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t->text().find("Kunde mit"), std::string::npos);
    EXPECT_NE(t->text().find("ZZZ nicht gefunden"), std::string::npos);
    // This search went through the first field, so its order has replaced the postcode order of
    // the search before.
    EXPECT_EQ(t->kd().order(), 1);
    // all fields empty: the first record of the order, no box
    t->backend.feed({key::kEnter, key::kEnter, key::kEnter, key::kEnter});
    desk::KDSUCH(t->d());
    EXPECT_EQ(fieldTrim(t->kd(), "KDNR"), "100001");
}

TEST_F(CustomerScreenTest, OrderKeySetsTheMarkForTheOrderScreenOnly) {
    start();
    std::string during;
    // The mark has to be read inside the hook, because orderKey() has taken it off again by the
    // time handleKey() returns.
    desk::customerHooks().KDAUFUNCS = [&](desk::Desk& d, bool) { during = fieldTrim(d.session.area("KD"), "AUFAKTVON"); };
    // One step right from position 1 reaches the second entry.
    cs->handleKey(key::kRight);   // "Aufträge"
    cs->handleKey(key::kEnter);
    // Emptied before the checks: the hook refers to a local variable of this test and must not
    // outlive it.
    desk::customerHooks() = {};
    EXPECT_EQ(during, "ABC");
    EXPECT_EQ(fieldTrim(t->kd(), "AUFAKTVON"), "");
    EXPECT_EQ(cs->menuPos, 1);   // the highlight goes back to "suchen" after the action
}

TEST_F(CustomerScreenTest, OrderKeyRefusesWhileAnotherUserWorksOnTheOrders) {
    start();
    // The user is entered with a full name so that the box shows it; without an entry the code XYZ
    // would stand there.
    t->addUser({.code = "XYZ", .fullName = "Xaver Yilmaz"});
    // Stands for another desk that has the orders of this customer open.
    testing::setFields(t->kd(), {{"AUFAKTVON", "XYZ"}});
    bool called = false;
    desk::customerHooks().KDAUFUNCS = [&](desk::Desk&, bool) { called = true; };
    cs->handleKey(key::kRight);
    bool waited = t->runUntilWaiting([&] { cs->handleKey(key::kEnter); });
    desk::customerHooks() = {};
    EXPECT_TRUE(waited);
    EXPECT_FALSE(called);
    EXPECT_NE(t->text().find("Die Aufträge dieses Kunden werden gerade von"), std::string::npos);
    EXPECT_NE(t->text().find("Xaver Yilmaz bearbeitet"), std::string::npos);
    // A refused key must leave the other user's mark alone, or a second try would get through.
    EXPECT_EQ(fieldTrim(t->kd(), "AUFAKTVON"), "XYZ");
}

TEST_F(CustomerScreenTest, BlockedCustomerGetsNoOrderScreen) {
    start();
    go("100003");
    cs->handleKey(key::kRight);
    bool waited = t->runUntilWaiting([&] { cs->handleKey(key::kEnter); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t->text().find("Der Kunde ist gesperrt!"), std::string::npos);
    // The lock is tested before the mark is taken, so nothing may have been written to the record.
    EXPECT_EQ(fieldTrim(t->kd(), "AUFAKTVON"), "");
}

TEST_F(CustomerScreenTest, HeadOfficeKeys) {
    start();
    // Ctrl+B on 100001 copies its number
    t->backend.feed({key::kEnter});
    // The Enter queued above confirms the box that says the number was copied.
    cs->handleKey(key::ctrl('B'));
    EXPECT_EQ(cs->copiedBoss, "100001");
    // Ctrl+V on the same customer does nothing
    cs->handleKey(key::ctrl('V'));
    EXPECT_EQ(fieldTrim(t->kd(), "PARENT_NO"), "");
    // Ctrl+V on 100002 asks and links it
    go("100002");
    // Answers the question that is asked before the link is written.
    t->backend.feed({key::kEnter});
    cs->handleKey(key::ctrl('V'));
    EXPECT_EQ(fieldTrim(t->kd(), "PARENT_NO"), "100001");
    cs->draw();
    EXPECT_NE(row(3).find(" F "), std::string::npos);
    // Ctrl+B on the branch shows the head office and copies nothing
    cs->copiedBoss.clear();
    bool waited = t->runUntilWaiting([&] { cs->handleKey(key::ctrl('B')); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t->text().find("Musikhaus Klang"), std::string::npos);
    EXPECT_TRUE(cs->copiedBoss.empty());
    go("100001");
    // Linking the first branch also wrote the head office's own number into its parent field. By
    // that value handleKey() tells a head office from a branch.
    EXPECT_EQ(fieldTrim(t->kd(), "PARENT_NO"), "100001");
    EXPECT_NE(row(3).find(" B "), std::string::npos);
    // Ctrl+N on the branch removes the link and, as the last branch, the head-office mark
    go("100002");
    t->backend.feed({key::kEnter});
    cs->handleKey(key::ctrl('N'));
    EXPECT_EQ(fieldTrim(t->kd(), "PARENT_NO"), "");
    go("100001");
    // With its last branch gone the head office loses its own number again and is an ordinary
    // customer.
    EXPECT_EQ(fieldTrim(t->kd(), "PARENT_NO"), "");
}

TEST_F(CustomerScreenTest, StructureViewListsTheBranches) {
    start();
    go("100002");
    // Both links are written straight to the table, which leaves the dialogs of Ctrl+B and Ctrl+V
    // out of this test. The head office needs its own number too.
    testing::setFields(t->kd(), {{"PARENT_NO", "100001"}});
    go("100001");
    testing::setFields(t->kd(), {{"PARENT_NO", "100001"}});
    // The code has to reach the structure view before the browse can take it as its own End key.
    bool waited = t->runUntilWaiting([&] { cs->handleKey(key::ctrl('F')); });   // the code End has too
    EXPECT_TRUE(waited);
    EXPECT_NE(t->text().find("Filialen von Musikhaus Klang"), std::string::npos);
    EXPECT_NE(t->text().find("Ton und Technik, Köln"), std::string::npos);
    EXPECT_NE(t->text().find("weiter mit beliebiger Taste ..."), std::string::npos);
}

TEST_F(CustomerScreenTest, QuickEditEscStillRewritesAndMarksEdited) {
    start();
    // Queued before the letter because the edit reads its keys from the queue while handleKey() is
    // still running.
    t->backend.feed({key::kEsc});
    cs->handleKey('t');
    // Even an edit left with Esc sets the flag. The next test uses this: there a flag not set
    // means that the edit was not entered.
    EXPECT_TRUE(fieldFlag(t->kd(), "ISEDIT"));
    t->backend.type("x@klang.de");
    t->backend.feed({key::kEnter});
    // A small letter works because handleKey() raises it to the capital that the profile holds.
    cs->handleKey('i');
    EXPECT_EQ(fieldTrim(t->kd(), "EMAIL"), "x@klang.de");
}

TEST_F(CustomerScreenTest, QuickEditsNeedTheEditRight) {
    start({.kdEdit = false});
    // No entry: a box says which right is missing.
    EXPECT_TRUE(t->runUntilWaiting([&] { cs->handleKey('i'); }));
    EXPECT_NE(t->text().find("das Recht KD_EDIT"), std::string::npos) << t->text();
    // Entering the edit would have set the flag, so the right is tested before it starts.
    EXPECT_FALSE(fieldFlag(t->kd(), "ISEDIT"));
}

TEST_F(CustomerScreenTest, KeysRefusedByTheViewCheckSaySo) {
    start({.vkbnrAt = "17"});   // 100001 belongs to seller 12
    // Three steps from position 1 reach the fourth entry, the turnover.
    for (int right = 0; right < 3; ++right) cs->handleKey(key::kRight);   // "Umsätze"
    EXPECT_TRUE(t->runUntilWaiting([&] { cs->handleKey(key::kEnter); }));
    // No turnover hook is set, so without the view check another notice would come up; the text
    // tells the two apart.
    EXPECT_NE(t->text().find("die Anzeigeberechtigung"), std::string::npos) << t->text();
}

TEST_F(CustomerScreenTest, MissingOutsideProgramGivesItsMessage) {
    // The path in the settings leads nowhere, so starting the program is bound to fail.
    start({}, "[customers]\nbuildview_program = /nonexistent/custbuildview\n");
    bool waited = t->runUntilWaiting([&] { cs->handleKey(key::kF9); });
    EXPECT_TRUE(waited);
    // The message gives the program's plain name, not the path from the settings.
    EXPECT_NE(t->text().find("Das Programm 'custbuildview.exe' konnte nicht gefunden/gestartet werden."),
              std::string::npos);
}

TEST_F(CustomerScreenTest, MemoOfEightLinesShowsSevenAndTheMark) {
    start();
    // Hands eight lines to the first customer and an empty memo to the others.
    desk::customerHooks().memoText = [](desk::Desk&, std::string_view kdnr) {
        return kdnr == "100001" ? std::string("1\n2\n3\n4\n5\n6\n7\n8") : std::string();
    };
    cs->draw();
    desk::customerHooks() = {};
    EXPECT_NE(row(31).find("▼Info - Ändern F3"), std::string::npos) << row(31);
    // The heading is on row 31, so the seventh line falls on row 38 and an eighth would be on row
    // 39.
    EXPECT_NE(row(38).find("7"), std::string::npos);
    EXPECT_EQ(row(39).find("8"), std::string::npos);
}

// Takes one blank off an end in each pass, the back first. A text of blanks ends up empty, which
// the loop tests before it looks at either end.
std::string fieldTextTrim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.front() == ' ')) s.back() == ' ' ? s.pop_back() : (void)s.erase(0, 1);
    return s;
}

// The browse row in the highlight colour.
std::string highlighted(TestDesk& t) {
    // Starts at panel row 2, below the heading and its line, and looks for the highlight colour in
    // column 1. The cut at 26 characters drops the panel to the right. Without a highlighted row
    // the result is empty.
    for (int r = R(2); r < 42; ++r)
        if (t.screen.attrAt(r, 1) == tui::attr("N/W")) return fieldTextTrim(cutChars(t.screen.rowText(r), 26));
    return {};
}

TEST_F(CustomerScreenTest, HidingTheCurrentCustomerMovesHighlightPanelAndKeysTogether) {
    start();
    go("100002");
    // Makes sure that the highlight starts on the customer who is about to vanish.
    EXPECT_EQ(highlighted(*t), "Ton und Technik");
    // Blocked and hidden (as the lock page stores it): it leaves this user's browse.
    testing::setFields(t->kd(), {{"KDSPERRE", "J"}, {"AUSBLENDEN", "J"}});
    cs->refreshBrowse();
    cs->draw();
    // The test does not fix who takes over. It reads the name from the highlight and asks panel
    // and table to agree with it.
    std::string shown = highlighted(*t);
    EXPECT_NE(shown, "Ton und Technik");
    EXPECT_NE(row(0).find("Daten von " + shown), std::string::npos) << t->text();
    EXPECT_EQ(fieldTrim(t->kd(), "NAME1"), shown);
    cs->handleKey(key::kDown);
    cs->draw();
    // After a further move the two still have to name the same customer; a browse one record off
    // would show here.
    EXPECT_NE(row(0).find("Daten von " + highlighted(*t)), std::string::npos) << t->text();
}

TEST_F(CustomerScreenTest, LetterOnlyMovesTheHighlightAndEscLeaves) {
    // Built by hand instead of with start(), whose own window would still be open when the list of
    // windows is checked.
    t = std::make_unique<TestDesk>("deskhome");
    addCustomers(*t);
    // The letter moves the highlight, the two Lefts move it on, and Esc leaves from wherever it
    // stands.
    t->backend.feed({'l', key::kLeft, key::kLeft, key::kEsc});
    desk::KDFUNCS(t->d());
    EXPECT_TRUE(t->screen.windows().empty());
    // All four keys were read by the loop, and Esc as the last one ended it.
    EXPECT_EQ(t->backend.keysLeft(), 0u);
}

TEST_F(CustomerScreenTest, DeletionHandsTheContactsOverAndGoesOnWithoutThePrintProgram) {
    // The list lets the test desk's user ABC delete, and the print program's path does not exist.
    start({}, "[customers]\ndelete_users = ABC\n[printhub]\nprogram = /nonexistent/printhub\n");
    auto& tel = t->d().session.area("TEL");
    addRecord(tel, {{"KDNR", "100001"}, {"AP_NAME", "Anna"}});
    go("100001");
    // Both answers are queued before the call, since the deletion asks and reports while it runs.
    t->backend.type("j");                  // delete? yes
    t->backend.feed(key::kEnter);          // print program missing
    // The missing print program gives a message but does not undo or fail the deletion.
    EXPECT_TRUE(desk::KDDEL(t->d()));
    EXPECT_TRUE(kdnrFree(t->kd(), "100001"));
    EXPECT_EQ(CTEXT_KDTEL(tel, "100001", {}), "Contact no found !");
    // One folder per user below the mapped temporary folder.
    std::ifstream in(t->dir.path() / "temp" / "ABC" / "XQPrint17.Log", std::ios::binary);
    // The file is read in binary so that the carriage returns in the expected text are compared as
    // they were written.
    std::string handed((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(handed, "Delete contact:\r\n100001  Anna    .  .      \r\n");
}

TEST_F(CustomerScreenTest, NoDeletionWithOpenOrdersOrWithoutTheRight) {
    start({}, "[customers]\ndelete_users = ABC\n");
    // The user may delete here, so the open orders are the sole ground for the refusal.
    desk::customerHooks().LOPENAUF = [](desk::Desk&, std::string_view) { return true; };
    bool waited = t->runUntilWaiting([&] { desk::KDDEL(t->d()); });
    desk::customerHooks() = {};
    EXPECT_TRUE(waited);
    EXPECT_NE(t->text().find("Der Kunde hat noch offene Rückstände"), std::string::npos);
    EXPECT_FALSE(kdnrFree(t->kd(), "100001"));

    TestDesk other("deskhome");
    addCustomers(other);
    // Called without runUntilWaiting() and with no key queued, because a user outside the list
    // must not be asked anything.
    EXPECT_FALSE(desk::KDDEL(other.d()));   // not in the list: nothing asked, nothing deleted
}

TEST_F(CustomerScreenTest, ListsMenuHandsTheRequestToThePrinter) {
    start();
    std::optional<desk::ListRequest> got;
    desk::customerHooks().printList = [&](desk::Desk& d, const desk::ListRequest& r) {
        // A copy is kept because the reference is for use during the call, while the checks come
        // after it.
        got = r;
        // The printer has to find the table in postcode order. That can be tested at this point
        // alone, as the menu puts the old order back afterwards.
        EXPECT_EQ(d.session.area("KD").order(), kOrderPostcode);
    };
    enters(6);                                  // the six kinds as they stand
    t->backend.feed({key::kDown, key::kEnter}); // "2 Kunden-Listen"
    t->backend.feed({key::kEnter});             // "1 nach PLZ"
    t->backend.type("5");
    t->backend.feed({key::kEnter});
    t->backend.type("6");
    t->backend.feed({key::kEnter});
    desk::KDOUT(t->d());
    desk::customerHooks() = {};
    // Stops the test when the printer was not called, since the lines below read the stored
    // request.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->code, 201);
    EXPECT_EQ(got->title, "Kunden-Liste von PLZ 5 bis PLZ 6");
    EXPECT_EQ(got->upperBound, std::optional<std::string>("6"));
    // The six Enters left the kinds unchanged, so these are the values the window starts with.
    EXPECT_EQ(got->kinds, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(t->kd().order(), 1);   // order restored
}

TEST(CustomerScreenBuilds, ExportShowsFiguresToEveryoneAndFiltersEndorsers) {
    // Seller number 99 fits no customer here, so a build with the view check would hide the
    // figures.
    TestDesk t("deskexport", {}, {.vkbnrAt = "99"});
    addRecord(t.kd(), {{"KDNR", "300001"}, {"SUCHWORT", "A"}, {"NAME1", "Export One"}, {"VKBNR", "12"},
                       {"LIMIT", "5000"}, {"DISP_COLOR", "3"}});
    addRecord(t.kd(), {{"KDNR", "300002"}, {"SUCHWORT", "B"}, {"NAME1", "Export Endorser"}, {"ENDORS", "J"}});
    t.kd().setOrder(common::orders::KD_SEARCH);
    t.kd().goTop();
    CustomerScreen cs(t.d());
    cs.open();
    cs.draw();
    EXPECT_NE(t.screen.rowText(R(9)).find("5.000 EUR"), std::string::npos);
    // Colour 3 is the sixth entry of the browse's colour list, G+/B, and the title takes the same
    // colour.
    EXPECT_EQ(t.screen.attrAt(R(0), 28), tui::attr("G+/B"));   // title in the customer's display colour
    // In this build F5 filters for endorsers, whereas in the home build's test above it took a
    // filter off.
    cs.handleKey(key::kF5);
    cs.draw();
    EXPECT_NE(t.screen.rowText(R(0)).find("Only Endorsers"), std::string::npos);
    std::string list = t.screen.dump(R(1), R(4));
    EXPECT_NE(list.find("Export Endorser"), std::string::npos);
    EXPECT_EQ(list.find("Export One"), std::string::npos);
}

TEST(CustomerScreenBuilds, BranchSpeaksEnglishAndUsesItsMarketsSellerNumber) {
    TestDesk t("deskpoland");
    // The lock serves two checks: the notice in the panel and the refusal of the order key at the
    // end.
    addRecord(t.kd(), {{"KDNR", "400001"}, {"SUCHWORT", "A"}, {"NAME1", "Polska Muzyka"}, {"ADR1", "ul. Dluga 1"},
                       {"KDSPERRE", "J"}, {"LIMIT", "100"}});
    t.kd().setOrder(common::orders::KD_SEARCH);
    t.kd().goTop();
    CustomerScreen cs(t.d());
    cs.open();
    cs.draw();
    EXPECT_NE(t.screen.rowText(R(0)).find("Customers"), std::string::npos);
    EXPECT_NE(t.screen.dump().find("!!! LOCKED !!!"), std::string::npos);
    EXPECT_NE(t.screen.dump().find("ul. Dluga 1"), std::string::npos);
    EXPECT_NE(t.screen.rowText(0).find("earch"), std::string::npos);
    // the consignment title is wider than the name column: two heading lines, both red, no word cut
    cs.handleKey(key::kF7);
    cs.draw();
    EXPECT_EQ(t.screen.rowText(R(0)).substr(0, 15), "Customers with ");
    EXPECT_EQ(t.screen.rowText(R(1)).substr(0, 15), "Comission Stock");
    // The second heading line has to be red as well; draw() colours two rows when the heading
    // holds a break.
    EXPECT_EQ(t.screen.attrAt(R(1), 0), tui::attr("R+/B"));
    // The same key takes its filter off again. The heading shrinks to one line, and nothing of the
    // second may stay behind.
    cs.handleKey(key::kF7);
    cs.draw();
    EXPECT_EQ(t.screen.rowText(R(1)).find("Comission"), std::string::npos);
    cs.handleKey(key::kRight);   // "Orders"
    // No order hook is set, yet the lock notice appears: the lock is tested before the hook is
    // looked at.
    bool waited = t.runUntilWaiting([&] { cs.handleKey(key::kEnter); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t.text().find("The customer is locked."), std::string::npos);
}

TEST(CustomerScreenBuilds, PanelsMarkTheBuildsOwnKeysAndShowOnlyTheirTablesFields) {
    struct Case {
        const char* program;
        std::vector<std::pair<int, int>> red;   // panel row, screen column of a red hot letter
        std::vector<const char*> absent;
    };
    // The positions are written out for each build because the letters sit in different columns. A
    // build without a field's caption lists that caption as absent.
    const Case cases[] = {
        {"deskhome", {{19, 32}, {23, 28}, {24, 32}, {18, 53}, {18, 66}}, {}},
        {"deskexport", {{19, 30}, {23, 28}, {24, 32}}, {"KursKorr.", "Print Inv", "PW für NOS"}},
        {"deskpoland", {{19, 30}, {23, 32}, {24, 32}, {18, 72}}, {}},
        {"deskusa", {{19, 30}, {23, 32}, {24, 32}}, {"KursKorr.", "Print Inv", "PW für NOS"}},
    };
    for (const auto& c : cases) {
        TestDesk t(c.program);
        addRecord(t.kd(), {{"KDNR", "100001"}, {"SUCHWORT", "A"}, {"NAME1", "Laden"}});
        t.kd().setOrder(common::orders::KD_SEARCH);
        t.kd().goTop();
        CustomerScreen cs(t.d());
        cs.open();
        cs.draw();
        for (auto [row, col] : c.red)
            EXPECT_EQ(t.screen.attrAt(R(row), col), tui::attr("R+/B")) << c.program << " " << row << "," << col;
        // Only those: the home build's letters are not red elsewhere.
        int reds = 0;
        // Counts red cells in the panel rows 18 to 24 from column 28 on. As the listed positions
        // were found red above, an equal count means that no other cell is.
        for (int r = R(18); r <= R(24); ++r)
            for (int col = 28; col < 80; ++col) reds += t.screen.attrAt(r, col) == tui::attr("R+/B");
        EXPECT_EQ(reds, int(c.red.size())) << c.program << "\n" << t.text();
        for (const char* label : c.absent) EXPECT_EQ(t.text().find(label), std::string::npos) << c.program << " " << label;
    }
}

// The branch and US panels speak English: none of the home build's German captions is left, the
// kind of a retailer is named in English (the US build shows its customer types instead).
TEST(CustomerScreenBuilds, BranchAndUsPanelsHaveNoGermanCaptions) {
    const char* german[] = {"Daten von", "Saldo", "Rabatt-Anzeige", "Zahl.-Art", "Z-Ziele", "Webseite", "Mailsperre",
                            "Inhaber", "weitere Telefon", "letzt. VK", "Ums. ", "Differenz", "Anzeigeberechtigung",
                            "Info - Neu", "Suchwort", "Einzelhändler", "KursKorr."};
    struct Case {
        const char* program;
        const char* kind;   // the kind line's text
    };
    // A null kind stands for a build that prints no retailer text, though the record carries the
    // retailer flag.
    for (const Case& c : {Case{"deskbritain", "Retailer"}, Case{"deskusa", nullptr}}) {
        TestDesk t(c.program);
        addRecord(t.kd(), {{"KDNR", "100001"}, {"SUCHWORT", "A"}, {"NAME1", "Laden"}, {"ZAHLART", "Remittance"},
                           {"EINZELHDL", "J"}, {"LIMIT", "1000"}});
        t.kd().setOrder(common::orders::KD_SEARCH);
        t.kd().goTop();
        CustomerScreen cs(t.d());
        cs.open();
        cs.draw();
        std::string text = t.text();
        // Searches the whole screen, so a German word in the menu line or the browse would be
        // caught too.
        for (const char* word : german) EXPECT_EQ(text.find(word), std::string::npos) << c.program << " " << word << "\n" << text;
        EXPECT_NE(t.screen.rowText(R(17)).find("Paymenttype Remittance"), std::string::npos) << c.program << "\n" << text;
        EXPECT_NE(t.screen.rowText(R(18)).find("Pay Days"), std::string::npos) << c.program;
        EXPECT_NE(t.screen.rowText(R(10)).find("Balance"), std::string::npos) << c.program;
        EXPECT_NE(t.screen.rowText(R(31)).find(" Info - New -> F3"), std::string::npos) << c.program;
        std::string kindRow = t.screen.rowText(R(12));
        // The test record has no customer type, so where no kind is expected the 20 columns from
        // the panel's edge must be blank.
        if (c.kind) EXPECT_NE(kindRow.find(c.kind), std::string::npos) << c.program << " " << kindRow;
        else EXPECT_EQ(kindRow.substr(28, 20), std::string(20, ' ')) << c.program << " " << kindRow;
    }
}

TEST(CustomerScreenBuilds, ExportMenuWritesEditAndBackInSmallLetters) {
    TestDesk t("deskexport");
    addRecord(t.kd(), {{"KDNR", "100001"}, {"SUCHWORT", "A"}, {"NAME1", "Laden"}});
    // Order and first record are not set here, because open() does both.
    CustomerScreen cs(t.d());
    cs.open();
    cs.draw();
    std::string menu = t.screen.rowText(0);
    EXPECT_NE(menu.find("edit"), std::string::npos) << menu;
    EXPECT_NE(menu.find("zurück"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Endorser"), std::string::npos) << menu;
}

// The export panel shows the second address line and takes the display colour with "C" (1 to 6),
// without a rights test.
TEST(CustomerScreenBuilds, ExportShowsTheSecondAddressLineAndEditsTheColour) {
    // The user lacks the edit right, so the colour edit below succeeds just because this build
    // does not ask for it.
    TestDesk t("deskexport", {}, UserSpec{.kdEdit = false});
    addRecord(t.kd(), {{"KDNR", "100001"}, {"SUCHWORT", "A"}, {"NAME1", "Export Laden"}, {"STRASSE", "Hauptstr. 1"},
                       {"ADR2", "Hinterhaus"}, {"PLZ", "8000"}, {"ORT", "Zürich"}, {"LAND", "Schweiz"},
                       {"DISP_COLOR", "2"}});
    CustomerScreen cs(t.d());
    cs.open();
    cs.draw();
    EXPECT_NE(t.screen.rowText(R(4)).find("Hauptstr. 1"), std::string::npos) << t.text();
    EXPECT_NE(t.screen.rowText(R(5)).find("Hinterhaus"), std::string::npos) << t.text();
    EXPECT_NE(t.screen.rowText(R(6)).find("8000 Zürich"), std::string::npos) << t.text();
    EXPECT_NE(t.screen.rowText(R(7)).find("Schweiz"), std::string::npos) << t.text();
    EXPECT_NE(t.screen.rowText(R(5)).find("Color 2"), std::string::npos) << t.text();
    EXPECT_EQ(t.screen.attrAt(R(5), 60), tui::attr("R+/B"));   // the hot letter of the colour

    // 7 is refused, 4 taken
    t.backend.type("c7");
    // Enter on the 7 does not end the edit, so the Backspace that follows finds the digit still
    // there to remove.
    t.backend.feed(key::kEnter);
    t.backend.feed(key::kBackspace);
    t.backend.type("4");
    t.backend.feed(key::kEnter);
    // Takes the letter from the queue as the key loop would; the edit then reads the rest of the
    // queue itself.
    cs.handleKey(t.screen.inkey(0));
    EXPECT_EQ(fieldNum(t.kd(), "DISP_COLOR"), 4);
    // Esc leaves the colour as it was
    t.backend.type("C6");
    // Esc after the 6 drops the typed value, unlike Enter after the 4.
    t.backend.feed(key::kEsc);
    cs.handleKey(t.screen.inkey(0));
    EXPECT_EQ(fieldNum(t.kd(), "DISP_COLOR"), 4);
    // Each queued key was used, so the edits ended exactly where the test expects.
    EXPECT_EQ(t.backend.keysLeft(), 0u);
    cs.draw();
    EXPECT_NE(t.screen.rowText(R(5)).find("Color 4"), std::string::npos) << t.text();
}

}  // namespace
TEST(CustomerStartCheck, ACustomerTableWithoutALayoutFieldEndsTheProgramNamingIt) {
    testing::TempFolder dir;
    auto fields = customerLayout(LayoutVariant::Home).fields;
    // Removes the field that holds the order mark, leaving an otherwise complete home layout.
    std::erase_if(fields, [](const xbase::FieldDef& f) { return f.name == "AUFAKTVON"; });
    // The offsets of the full layout no longer fit once a field is gone, so they are set back
    // before the table is created.
    for (auto& f : fields) f.offset = 0;
    xbase::Table::create(dir / "kunden.dbf", fields);
    tui::MemoryBackend backend;
    tui::Screen screen(backend);
    // The desk is put together by hand because the damaged table has to be opened as KD before the
    // check runs.
    desk::Desk d(*desk::buildProfile("deskhome"), screen);
    xbase::TableOptions o;
    o.alias = "KD";
    d.session.open(dir / "kunden", o);
    // Confirms the message about the missing field; it has to be queued before the check starts.
    backend.feed(key::kEnter);
    bool ended = false;
    try {
        KDSTARTCHECK(d);
    } catch (const desk::DeskEnded&) {
        ended = true;
    }
    EXPECT_TRUE(ended);
    // The tables are closed before the exception goes out. orderKey() counts on this when it lets
    // DeskEnded pass without touching the mark.
    EXPECT_TRUE(d.session.aliases().empty());
}

}  // namespace xq::customers
