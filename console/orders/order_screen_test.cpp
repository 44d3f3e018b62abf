/*
 * Runs the order screen, the article search, order entry and line deletion against desks filled
 * with test records, and checks what is shown and what is left in the tables. A typical test adds
 * records, selects the customer, queues keys and calls the code through runUntilWaiting, which
 * gives true when the code asks for a key and none is left, and false when it has returned. The
 * customer and the keys must be set before that call, because the screen works on the current KD
 * record and reads the queued keys. Results are then read from the screen text, from AUF and
 * AUDEL, or from the article's ANZ_BO_GER. Marking runs and entry are also called directly with an
 * OrderVisit of the test's own. The hooks behind orderHooks() are shared between tests, so a test
 * that sets one clears it again.
 */
#include "console/orders/order_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/orders.h"
#include "console/orders/article_search.h"
#include "console/orders/deletion.h"
#include "console/orders/order_save.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;
namespace key = tui::key;

// A home desk with one customer, two articles and three open lines of that customer.
struct ScreenFixture : ::testing::Test {
    // GoogleTest builds a new fixture for each TEST_F, so lines cancelled or flags written by one
    // test are not seen by the next.
    OrderDesk od;
    void SetUp() override {
        od.addCustomer({{"KDNR", "100001"}, {"NAME1", "Musikhaus Knapp"}, {"ORT", "Köln"}, {"NATION", "D"}});
        // ANZ_BO_GER agrees with the lines added below: 3 + 4 = 7 for GIT-100 and 1 for VIO-044.
        // Whoever changes a quantity there should change it here too, since deleting a line lowers
        // this figure by the line's quantity.
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "50"}, {"ANZ_BO_GER", "7"}});
        od.addArticle({{"ARTCODE", "VIO-044"}, {"ARTGRP", "044"}, {"AKTBESTAND", "0"}, {"ANZ_BO_GER", "1"}});
        addLine("00A01", "GIT-100", "3", "30.00");
        addLine("00A02", "GIT-100", "4", "40.00");
        // Group 044 makes this the instrument line that a storno looks up on the production plan;
        // the two lines of group 010 are cancelled without that lookup. It also has the highest
        // number and is the line the marking scripts reach first.
        addLine("00A03", "VIO-044", "1", "900.00", "044");
        // Comes last and is needed: KDAUFUNCS gets no customer number and takes the customer from
        // the current KD record.
        od.selectCustomer("100001");
    }
    // `total` is the whole line's GESAMT, not a unit price; nothing here multiplies it by `anz`.
    // The group is not looked up from the article either, so a line for an article outside group
    // 010 must pass its own.
    void addLine(const char* nr, const char* art, const char* anz, const char* total, const char* grp = "010") {
        testing::addRecord(od.area("AUF"), {{"KDNR", "100001"},
                                            {"AUF_NR", nr},
                                            {"AUF_VOM", "20240110"},
                                            {"AUF_ART", "TEL"},
                                            {"ARTNR", art},
                                            {"ARTGRP", grp},
                                            {"ANZ", anz},
                                            {"GESAMT", total},
                                            {"CURR", "EUR"}});
    }
    // Looks the number up in AUF's order by order number. This leaves AUF in that order and on
    // another record, so code that relies on the current line must seek again after calling it.
    bool exists(const char* nr) {
        xbase::Table& auf = od.area("AUF");
        auf.setOrder(common::orders::AUF_ORDER_NO);
        return auf.seek(xq::Value(std::string(nr)), false);
    }
    // Counts the AUDEL records by walking the table from the top, which leaves it at its end. A
    // cancelled line adds one record, so 0 means that nothing was cancelled since the fixture was
    // built.
    int logged() {
        xbase::Table& log = od.area("AUDEL");
        int n = 0;
        for (log.goTop(); !log.eof(); log.skip()) ++n;
        return n;
    }
    // Runs the screen on the keys; the screen must end on them.
    void run(std::vector<int> keys) {
        // The keys must be queued before the screen starts, as nothing can be typed while it runs.
        od.screen.keyboard(std::move(keys));
        bool waited = od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); });
        // A true result would mean that the script was too short and the screen still wanted a
        // key. The assertion ends only this helper, not the calling test, so the caller's later
        // lines, such as clearing a hook, still run.
        ASSERT_FALSE(waited) << od.text();
    }
};

TEST_F(ScreenFixture, ShowsTheCustomersLinesAndTheirTotal) {
    // With no keys queued the screen draws itself and stops at its first read, which leaves the
    // finished picture to be examined. Here `waited` must therefore be true, the opposite of what
    // run() asks for.
    od.screen.keyboard(std::vector<int>{});
    bool waited = od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); });
    ASSERT_TRUE(waited);
    std::string t = od.text();
    EXPECT_NE(t.find("Rückstände"), std::string::npos) << t;
    // 30.00 + 40.00 + 900.00 of the three fixture lines.
    EXPECT_NE(t.find("970,00 EUR"), std::string::npos) << t;
    EXPECT_NE(t.find("GIT-100"), std::string::npos) << t;
    EXPECT_NE(t.find("VIO-044"), std::string::npos) << t;
}

// The British desk names the currency of the customer's price list: pounds for list 1.
TEST(OrderScreenBranch, TheBackordersTotalNamesThePriceListCurrency) {
    for (auto [list, cur] : {std::pair{"1", "GBP"}, std::pair{"2", "EUR"}}) {
        // A new desk for each price list, so that the line of the first pass is not added to the
        // total of the second.
        OrderDesk od("deskbritain");
        od.addCustomer({{"KDNR", "300001"}, {"NAME1", "Music Ltd"}, {"ORT", "London"}, {"PREISLISTE", list}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "50"}});
        testing::addRecord(od.area("AUF"), {{"KDNR", "300001"}, {"AUF_NR", "E0001"}, {"AUF_ART", "EML"},
                                            {"ARTNR", "GIT-100"}, {"ANZ", "2"}, {"GESAMT", "30.00"}, {"CURR", cur}});
        od.selectCustomer("300001");
        od.screen.keyboard(std::vector<int>{});
        ASSERT_TRUE(od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); }));
        EXPECT_NE(od.text().find(std::string("Backorders      30,00 ") + cur), std::string::npos) << od.text();
    }
}

// The branch and US desks show dates day/month/year with slashes, as every other screen of theirs
// does: the order date of the current line and the delivery dates of the browse.
TEST(OrderScreenBranch, DatesAreShownWithSlashes) {
    for (const char* program : {"deskbritain", "deskusa"}) {
        OrderDesk od(program);
        od.addCustomer({{"KDNR", "001001"}, {"NAME1", "Music Ltd"}, {"ORT", "London"}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "50"}});
        testing::addRecord(od.area("AUF"), {{"KDNR", "001001"}, {"AUF_NR", "E0001"}, {"AUF_VOM", "20240110"},
                                            {"AUF_ART", "EML"}, {"ARTNR", "GIT-100"}, {"ANZ", "2"},
                                            {"GESAMT", "30.00"}, {"LFTERMIN", "20240205"}});
        od.selectCustomer("001001");
        od.screen.keyboard(std::vector<int>{});
        ASSERT_TRUE(od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); }));
        const std::string t = od.text();
        // The day comes first on the US desk too: 20240110 must read 10/01/24 and not 01/10/24,
        // and the delivery date 20240205 must read 05/02/24.
        EXPECT_NE(t.find("10/01/24"), std::string::npos) << program << "\n" << t;
        EXPECT_NE(t.find("05/02/24"), std::string::npos) << program << "\n" << t;
        // The dotted forms must be absent from the whole screen, since one place could show
        // slashes while another still showed points.
        EXPECT_EQ(t.find("10.01.24"), std::string::npos) << program << "\n" << t;
        EXPECT_EQ(t.find("05.02.24"), std::string::npos) << program << "\n" << t;
    }
}

// A Czech line of a few instruments runs past 100,000 crowns, and a credit line is negative: the
// branch desks show both totals whole, not as a row of asterisks.
TEST(OrderScreenBranch, LargeAndCreditTotalsAreShownWhole) {
    OrderDesk od("deskczech");
    od.addCustomer({{"KDNR", "200001"}, {"NAME1", "Hudba Vltava"}, {"ORT", "Praha"}, {"PREISLISTE", "2"}});
    od.addArticle({{"ARTCODE", "KB-100"}, {"ARTGRP", "020"}, {"AKTBESTAND", "50"}});
    testing::addRecord(od.area("AUF"), {{"KDNR", "200001"}, {"AUF_NR", "C0001"}, {"AUF_ART", "TEL"}, {"ARTNR", "KB-100"},
                                        {"ANZ", "7"}, {"GESAMT", "114537.64"}, {"CURR", "CZK"}});
    testing::addRecord(od.area("AUF"), {{"KDNR", "200001"}, {"AUF_NR", "C0002"}, {"AUF_ART", "TEL"}, {"ARTNR", "KB-100"},
                                        {"ANZ", "-1"}, {"GESAMT", "-15544.39"}, {"CURR", "CZK"}, {"GSART", "5"}});
    od.selectCustomer("200001");
    od.screen.keyboard(std::vector<int>{});
    ASSERT_TRUE(od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); }));
    const std::string t = od.text();
    EXPECT_NE(t.find("114.537,64 CZK"), std::string::npos) << t;
    EXPECT_NE(t.find("-15.544,39 CZK"), std::string::npos) << t;
    EXPECT_EQ(t.find("*****"), std::string::npos) << t;
    // the heading stands over its columns
    const int head = [&] {
        for (int r = 0; r < 43; ++r)
            if (od.screen.rowText(r).find("Product") != std::string::npos) return r;
        return -1;
    }();
    ASSERT_GE(head, 0) << t;
    const std::string heading = od.screen.rowText(head);
    std::string line;
    // Starts under the heading and stops at the first row with the amount, so that the heading is
    // compared with a row of the browse beneath it.
    for (int r = head + 1; r < 43 && line.empty(); ++r)
        if (od.screen.rowText(r).find("114.537,64") != std::string::npos) line = od.screen.rowText(r);
    ASSERT_FALSE(line.empty()) << t;
    // columns, not bytes: the rules are three bytes each
    auto column = [](const std::string& text, size_t at) {
        size_t n = 0;
        for (size_t i = 0; i < at && i < text.size(); ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        return n;
    };
    // "CZK│" takes four columns, three letters and the rule, so the column after it is the first
    // of the next field, where "Deliv" has to begin.
    EXPECT_EQ(column(heading, heading.find("Deliv")), column(line, line.find("CZK│")) + 4) << heading << "\n" << line;
}

// The branch and US desks list a line's three payment terms, each under its heading.
TEST(OrderScreenBranch, TheLinesShowTheirThreePaymentTerms) {
    OrderDesk od("deskbritain");
    od.addCustomer({{"KDNR", "300001"}, {"NAME1", "Music Ltd"}, {"ORT", "London"}, {"PREISLISTE", "1"}});
    od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "50"}});
    testing::addRecord(od.area("AUF"), {{"KDNR", "300001"}, {"AUF_NR", "E0001"}, {"AUF_ART", "EML"}, {"ARTNR", "GIT-100"},
                                        {"ANZ", "2"}, {"GESAMT", "30.00"}, {"CURR", "GBP"}, {"ZZ1", "7"},
                                        {"ZZ2", "30"}, {"ZZ3", "60"}, {"SKONTO", "2"}, {"VKNR", "12"}, {"BEARB", "DEM"}});
    od.selectCustomer("300001");
    od.screen.keyboard(std::vector<int>{});
    ASSERT_TRUE(od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); }));
    int head = -1, row = -1;
    for (int r = 0; r < 43; ++r) {
        if (head < 0 && od.screen.rowText(r).find("PD1") != std::string::npos) head = r;
        // Rows 0 to 6 are passed over, so `row` is the first one below them that names the
        // article; a GIT-100 shown higher up is not taken for the browse line.
        if (row < 0 && od.screen.rowText(r).find("GIT-100") != std::string::npos && r > 6) row = r;
    }
    ASSERT_GE(head, 0) << od.text();
    ASSERT_GE(row, 0) << od.text();
    auto column = [](const std::string& text, size_t at) {
        size_t n = 0;
        for (size_t i = 0; i < at && i < text.size(); ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        return n;
    };
    const std::string heading = od.screen.rowText(head), line = od.screen.rowText(row);
    ASSERT_NE(line.find("│  7│ 30│ 60│12/DEM│ 2"), std::string::npos) << heading << "\n" << line;
    // The column of the rule before the first term. From there each term takes three columns and a
    // rule: the terms begin at +1, +5 and +9, and 12/DEM follows at +13. The headings PD1, PD2,
    // PD3 and SP must begin at just these places.
    const size_t terms = column(line, line.find("│  7│ 30│ 60│"));
    EXPECT_EQ(column(heading, heading.find("PD1")), terms + 1) << heading << "\n" << line;
    EXPECT_EQ(column(heading, heading.find("PD2")), terms + 5) << heading << "\n" << line;
    EXPECT_EQ(column(heading, heading.find("PD3")), terms + 9) << heading << "\n" << line;
    EXPECT_EQ(column(heading, heading.find("SP")), terms + 13) << heading << "\n" << line;
    EXPECT_NE(heading.find("   Product"), std::string::npos) << heading;
}

// The article search's price line shows the price of the customer's list in that list's currency.
TEST(ArticleSearch, ThePriceLineShowsTheCustomersListAndItsCurrency) {
    struct Case {
        const char* program;
        const char* list;
        const char* want;
    };
    const Case cases[] = {
        {"deskbritain", "1", "GBP    327,06"},
        {"deskbritain", "2", "EUR    380,30"},
        {"deskhome", "1", "EUR    380,30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " list " + c.list);
        OrderDesk od(c.program);
        od.addCustomer({{"KDNR", "300001"}, {"NAME1", "Music Ltd"}, {"PREISLISTE", c.list}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"EURO_GER", "380.30"}});
        od.selectArticle("GIT-100");
        // GBP_ENGL is not taken for granted in each desk's article table, so it is written only
        // where the field exists. setFields writes to the current record, which is why
        // selectArticle has to come first.
        if (od.area("ART").fieldIndex("GBP_ENGL") >= 0) testing::setFields(od.area("ART"), {{"GBP_ENGL", "327.06"}});
        od.selectCustomer("300001");
        // One letter is typed, and the search then waits for the next key with its price line on
        // the screen.
        od.screen.keyboard(std::vector<int>{'G'});
        ASSERT_TRUE(od.runUntilWaiting([&] { SUCHGET(od.d(), 6, 6, 20, false); }));
        std::string row = od.text();
        EXPECT_NE(row.find(c.want), std::string::npos) << row;
    }
}

// The export desk shows the line's fields in columns of their own, the amount with its millions.
TEST(OrderScreenExport, TheBrowseHasItsOwnColumns) {
    OrderDesk od("deskexport");
    od.addCustomer({{"KDNR", "600001"}, {"NAME1", "Music Export Ltd"}, {"ORT", "Austin"}});
    od.addArticle({{"ARTCODE", "XG-100"}, {"ARTGRP", "005"}, {"AKTBESTAND", "50"}});
    testing::addRecord(od.area("AUF"), {{"KDNR", "600001"}, {"AUF_NR", "E0001"}, {"AUF_VOM", "20240110"},
                                        {"AUF_ART", "EML"}, {"VKNR", "10"}, {"BEARB", "ABC"}, {"ARTNR", "XG-100"},
                                        {"ANZ", "2"}, {"RABATT", "5"}, {"GESAMT", "1234567.50"}, {"CURR", "USD"},
                                        {"LFTERMIN", "20240301"}, {"ZZ1", "30"}, {"LF_ADR", "01"}});
    od.selectCustomer("600001");
    od.screen.keyboard(std::vector<int>{});
    ASSERT_TRUE(od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); }));
    std::string t = od.text();
    // The heading, the rule and the line are compared as exact text, spaces included, so a change
    // to one column's width has to be carried through all three strings. The amount has room for
    // 1.234.567,50.
    EXPECT_NE(t.find("Adr   Artikel               Anz.  Rab.  gesamt        Curr. Termin    Z1 VK"),
              std::string::npos) << t;
    EXPECT_NE(t.find("───┼──────────────────────┼─────┼─────┼"), std::string::npos) << t;
    EXPECT_NE(t.find("01 │ +XG-100              │    2│  5,0│ 1.234.567,50│ USD  │01.03.24│ 30│10/ABC"),
              std::string::npos) << t;
    // the highlight covers the whole line
    const std::string first = "01 │";
    int row = 0;
    // `at` goes from one line start to the next while `row` counts, so "01 │" matches only at the
    // left edge and `row` ends as the screen row of the order line.
    for (size_t at = 0; at < t.size() && t.compare(at, first.size(), first) != 0; at = t.find('\n', at) + 1) ++row;
    EXPECT_EQ(od.screen.attrAt(row, 70), od.screen.attrAt(row, 0));
    // Without this second check the first would also hold on a screen drawn in one colour
    // throughout.
    EXPECT_NE(od.screen.attrAt(row + 1, 70), od.screen.attrAt(row, 0));
}

// The export desk's backorders total counts every line in euros (a dollar is 0.90 EUR here), the
// home desk sums the lines as stored.
TEST(OrderScreenExport, TheBackordersTotalCountsEveryLineInEuros) {
    for (auto [program, total] : {std::pair{"deskexport", "Rückstände     280,00 EUR"},
                                  std::pair{"deskhome", "Rückstände     300,00 EUR"}}) {
        OrderDesk od(program);
        // The rate is set on both desks, so the two totals differ only by how the desk adds: 100 +
        // 200 × 0.9 = 280 on the export desk, 100 + 200 = 300 on the home desk.
        testing::setFields(od.area("CNF"), {{"USD_KURS", "0.9"}});
        od.addCustomer({{"KDNR", "600001"}, {"NAME1", "Music Export Ltd"}, {"ORT", "Austin"}});
        od.addArticle({{"ARTCODE", "XG-100"}, {"ARTGRP", "005"}, {"AKTBESTAND", "50"}});
        testing::addRecord(od.area("AUF"), {{"KDNR", "600001"}, {"AUF_NR", "E0001"}, {"AUF_ART", "EML"},
                                            {"ARTNR", "XG-100"}, {"ANZ", "1"}, {"GESAMT", "100"}, {"CURR", "EUR"}});
        testing::addRecord(od.area("AUF"), {{"KDNR", "600001"}, {"AUF_NR", "E0002"}, {"AUF_ART", "EML"},
                                            {"ARTNR", "XG-100"}, {"ANZ", "2"}, {"GESAMT", "200"}, {"CURR", "USD"}});
        od.selectCustomer("600001");
        od.screen.keyboard(std::vector<int>{});
        ASSERT_TRUE(od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); }));
        EXPECT_NE(od.text().find(total), std::string::npos) << program << "\n" << od.text();
        OrderVisit v;
        resetVisit(od.d(), v);
        v.kdnr = "600001";
        // With no marks and no storno this call changes no line and just returns the total, which
        // must agree with the one the screen showed.
        EXPECT_DOUBLE_EQ(DELPRINTMARKS(od.d(), v, false), std::string(program) == "deskexport" ? 280.0 : 300.0);
    }
}

TEST_F(ScreenFixture, StornoEndedWithNoOrLeftWithEscDeletesNothing) {
    const std::vector<std::vector<int>> scripts = {
        // storno, mark the last line, End, " nein ", Esc
        {'s', key::kEnter, key::kSpace, key::kEnd, key::kEnter, key::kEsc},
        // storno, mark, Esc: the run is left unfinished
        {'s', key::kEnter, key::kSpace, key::kEsc},
    };
    // Both scripts run on the same desk, so the second also starts from the three lines that the
    // first had to leave, and the count of 0 covers both runs.
    for (const auto& keys : scripts) {
        run(keys);
        EXPECT_TRUE(exists("00A01") && exists("00A02") && exists("00A03"));
        EXPECT_EQ(logged(), 0);
    }
}

TEST_F(ScreenFixture, AMarkLeftOnDiskIsNotCancelled) {
    xbase::Table& auf = od.area("AUF");
    auf.setOrder(common::orders::AUF_ORDER_NO);
    ASSERT_TRUE(auf.seek(xq::Value(std::string("00A02")), false));
    // Written to the line found by the seek above, to stand for a mark left by an earlier run; the
    // visit's own set of marks knows nothing of it.
    testing::setFields(auf, {{"MARKIERT", "J"}});
    od.selectCustomer("100001");
    OrderNumbers printed;
    bool stornoDocument = false;
    // The hook takes the place of printing the confirmation and keeps the order numbers and the
    // storno flag it was given. It holds references to this test's locals, so it must be cleared
    // before the test ends.
    orderHooks().PRAUFBEST = [&](Desk&, const OrderNumbers& n, bool storno, bool) {
        printed = n;
        stornoDocument = storno;
    };
    // a storno run that marks the last line and is confirmed
    run({'s', key::kEnter, key::kSpace, key::kEnd, key::kRight, key::kEnter, key::kEsc});
    orderHooks().PRAUFBEST = nullptr;
    // Had the flag on disk counted as a mark, 00A02 would be in this list too.
    EXPECT_EQ(printed, OrderNumbers{"00A03"});
    EXPECT_TRUE(stornoDocument);
    EXPECT_TRUE(exists("00A02"));
    EXPECT_FALSE(exists("00A03"));
    EXPECT_EQ(logged(), 1);
}

TEST_F(ScreenFixture, AnInstrumentOnTheProductionPlanStaysAndCountsOnce) {
    int asked = 0;
    orderHooks().LISINPROD = [&](Desk&, std::string_view nr, bool) {
        ++asked;
        return nr == "00A03";
    };
    OrderVisit v;
    resetVisit(od.d(), v);
    // Set after resetVisit, so that the reset cannot undo it; the run's total is added up for this
    // customer.
    v.kdnr = "100001";
    // One ordinary line and one instrument line. 00A02 stays unmarked and must still be in the
    // total afterwards.
    v.marks = {"00A01", "00A03"};
    od.screen.keyboard(std::vector<int>{key::kEnter});
    double total = DELPRINTMARKS(od.d(), v, true);
    orderHooks().LISINPROD = nullptr;
    EXPECT_EQ(asked, 1);   // only the instrument line is looked up
    // 970 less the 30 of 00A01; the 900 of 00A03 stay in the total because that line is on the
    // plan.
    EXPECT_DOUBLE_EQ(total, 940.0);
    EXPECT_FALSE(exists("00A01"));
    EXPECT_TRUE(exists("00A03"));
    // The mark of the line that was kept is dropped as well, so a later run does not start with
    // it.
    EXPECT_TRUE(v.marks.empty());
}

// A customer or article table lacking a field the order screen or the article search reads fails
// when they take it, naming the table and the field, instead of showing empty texts or prices.
TEST(OrderScreenTables, ATableLackingAFieldFailsWhenTaken) {
    struct Case {
        const char* program;
        const char* alias;
        const char* layout;
        const char* field;
        std::function<void(Desk&)> take;
    };
    auto screen = [](Desk& d) { KDAUFUNCS(d, false); };
    auto search = [](Desk& d) { SUCHGET(d, 1, 1, 20, false); };
    auto usSearch = [](Desk& d) { SUCHGET_ISN(d, 1, 1, 10); };
    const Case cases[] = {
        {"deskhome", "KD", "kunden", "NAME1", screen},       {"deskhome", "KD", "kunden", "NATION", screen},
        {"deskhome", "KD", "kunden", "PREISLISTE", screen},  {"deskpoland", "KD", "kunden@branch", "ORT", screen},
        {"deskhome", "KD", "kunden", "WERKSTATT", search},   {"deskhome", "ART", "artikel", "VPE", search},
        {"deskhome", "ART", "artikel", "CH_SFR", search},    {"deskexport", "ART", "artikel", "VKLOCKEXP", usSearch},
        {"deskexport", "ART", "artikel", "ARTCODE_US", usSearch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.layout + " without " + c.field);
        OrderDesk od(c.program);
        od.addCustomer({{"KDNR", "100001"}, {"NAME1", "Musikhaus Knapp"}});
        od.selectCustomer("100001");
        // A copy, so that taking out the field does not change the catalogue's own layout for the
        // cases that follow.
        common::TableLayout layout = *common::tableLayout(c.layout);
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return f.name == c.field; });
        std::filesystem::path file = od.dir.path() / "spoilt.dbf";
        common::createTable(file, layout);
        // The desk's table is closed and the spoilt one opened under the same alias, because the
        // code under test finds its tables by alias. The new table is made from the layout alone
        // and lacks the customer added above, so the error has to come from taking the table, not
        // from reading a record.
        od.d().session.close(c.alias);
        xbase::TableOptions o;
        o.alias = c.alias;
        od.d().session.open(file, o);
        od.screen.keyboard(std::vector<int>{});
        try {
            od.runUntilWaiting([&] { c.take(od.d()); });
            // Reached when the call ends or waits for a key without an error. The failure is not
            // fatal, so the remaining cases are still tried.
            ADD_FAILURE() << "taken";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.table, std::string(c.alias) + " (spoilt.dbf)");
            EXPECT_EQ(e.field, c.field);
        }
    }
}

// A data set whose order lines lack the fields beyond the order line's layout (the unit prices
// PREIS and NETTO): entry saves a line, the screen shows the lines, deletion removes one.
TEST(OrderScreenTables, LinesWithoutTheUnitPriceFieldsAreEnteredShownAndDeleted) {
    OrderDesk od;
    // The fields are dropped before any line is entered, so saving, showing and deleting all meet
    // the shorter table.
    od.dropField("AUF", "PREIS");
    od.dropField("AUF", "NETTO");
    od.addCustomer({{"KDNR", "100001"}, {"NAME1", "Musikhaus Knapp"}, {"ORT", "Köln"}, {"NATION", "D"}});
    od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "50"}});
    od.selectCustomer("100001");
    OrderVisit v;
    resetVisit(od.d(), v);
    v.kdnr = "100001";
    EntryPass p;
    p.aufVom = p.lfTermin = od.d().today;
    p.artnr = "GIT-100";
    p.artgrp = "010";
    p.buyer = "Frau Knapp";
    p.price.quantity = 3;
    p.price.net = 10;
    p.price.total = 30;
    // Each pass saves one line of quantity 3, and the visit collects the order numbers in
    // `confirmation`. Two passes bring ANZ_BO_GER to 6 and the shown total to 30 + 30 = 60.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(saveLines(od.d(), p, v).lines.size(), 1u);
    EXPECT_DOUBLE_EQ(od.articleNum("GIT-100", "ANZ_BO_GER"), 6);

    od.screen.keyboard(std::vector<int>{});
    ASSERT_TRUE(od.runUntilWaiting([&] { KDAUFUNCS(od.d(), false); }));
    EXPECT_NE(od.text().find("60,00 EUR"), std::string::npos) << od.text();

    xbase::Table& auf = od.area("AUF");
    auf.setOrder(common::orders::AUF_ORDER_NO);
    // removeOrderLine is given no order number and works on the current AUF record, so the first
    // saved line has to be sought just before it.
    ASSERT_TRUE(auf.seek(xq::Value(v.confirmation.front())));
    ASSERT_TRUE(removeOrderLine(od.d(), false, ""));
    // The removed line gives back its quantity, 6 - 3 = 3, and leaves one record in AUDEL.
    EXPECT_DOUBLE_EQ(od.articleNum("GIT-100", "ANZ_BO_GER"), 3);
    EXPECT_EQ(od.area("AUDEL").lastRec(), 1u);
}

}  // namespace
}  // namespace xq::orders
