/*
 * Drives the branch article screen on an in-memory desk and checks what it shows. The tests add
 * records to an ArticleDesk, queue keys and call ATFUNCS, which returns only when the keys lead it
 * out, so every queue has to end in a way to leave the screen. What was on display is captured in
 * the dev.onWait hook, which fires while the screen waits for a key. The hooks hold references to
 * locals of the test, and the desk's own dealer type and user records come from the ArticleDesk
 * constructor.
 */
#include "console/branch/branch_articles.h"

#include <gtest/gtest.h>

#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/branch/branch_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::branch {
namespace {

namespace key = tui::key;
using testing::ArticleDesk;
using testing::addRecord;

// A desk of a branch build with group 010 (factor 1.5, street discount 20 %) and its articles.
struct BranchScreen : ::testing::Test {
    ArticleDesk ad{"deskpoland"};
    void SetUp() override {
        addRecord(ad.area("AG"), {{"ARTGRP", "010"}, {"NAME", "Gitarren"}, {"VK_FAKTOR", "1.5"}});
        // The discount hangs on dealer type 000001, the STREET record that the ArticleDesk
        // constructor adds to DLR_DEF.
        addRecord(ad.area("DLR_RAB"), {{"DLR_DEF_ID", "000001"}, {"ARTGRP", "010"}, {"DISCOUNT", "20"}});
        // The numbers are chosen for the alarm: 4 in stock, 3 in EXPSTOCK and 2 on supplier
        // backorder make 9, just below the level of 10.
        addRecord(ad.area("ART"), {{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"PLN_PL", "400"}, {"EURO_GER", "100"},
                                   {"GBP_ENGL", "90"}, {"KRO_TSCH", "2500"}, {"MELD_BEST", "10"}, {"AKTBESTAND", "4"},
                                   {"EXPSTOCK", "3"}, {"SUPPBO", "2"}, {"VKLOCKGER", "J"}, {"REIHE", "3"}});
        ad.area("ART").goTop();
    }
    // Runs the screen with the keys; `peek` looks at the screen when it first waits.
    void run(std::vector<int> keys, const std::function<void()>& peek = {}) {
        // Only the first wait is looked at; later waits would show the screen after keys have
        // already changed it.
        bool seen = false;
        ad.dev.onWait = [&] {
            if (!seen && peek) peek();
            seen = true;
        };
        // Esc goes last so that ATFUNCS returns once the case's own keys are used up.
        keys.push_back(key::kEsc);
        for (int k : keys) ad.dev.feed(k);
        ATFUNCS(ad.d());
    }
};

// Each price is the branch field times 1.5, and the street price takes 20 % off that: PLN 400
// gives 600,00 and 480,00, CZK 2500 gives 3.750,00 and 3.000,00.
TEST_F(BranchScreen, PricesInTheBranchCurrencyWithTheGroupFactorAndStreetDiscount) {
    struct Case {
        const char* program;
        const char* retailLabel;
        const char* retail;
        const char* street;
    } cases[] = {{"deskpoland", "retail   PLN ", "   600,00", "   480,00"},
                 {"deskbritain", "retail   GBP ", "   135,00", "   108,00"},
                 {"deskczech", "retail   CZK ", " 3.750,00", " 3.000,00"},
                 {"deskbenelux", "retail   EUR ", "   150,00", "   120,00"}};
    for (const auto& c : cases) {
        // A desk of its own for each program, because the currency label and the price field both
        // come from the build profile; the fixture's desk stays the Polish one.
        ArticleDesk other{c.program};
        addRecord(other.area("AG"), {{"ARTGRP", "010"}, {"NAME", "Gitarren"}, {"VK_FAKTOR", "1.5"}});
        addRecord(other.area("DLR_RAB"), {{"DLR_DEF_ID", "000001"}, {"ARTGRP", "010"}, {"DISCOUNT", "20"}});
        addRecord(other.area("ART"), {{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"PLN_PL", "400"}, {"EURO_GER", "100"},
                                      {"GBP_ENGL", "90"}, {"KRO_TSCH", "2500"}});
        other.area("ART").goTop();
        std::string label, retail, street;
        other.dev.onWait = [&] {
            if (!label.empty()) return;
            label = other.data(10, 1, 13);
            retail = other.data(10, 14, 9);
            street = other.data(11, 14, 9);
        };
        other.dev.feed(key::kEsc);
        ATFUNCS(other.d());
        EXPECT_EQ(label, c.retailLabel) << c.program;
        EXPECT_EQ(retail, c.retail) << c.program;
        EXPECT_EQ(street, c.street) << c.program;
    }
}

TEST_F(BranchScreen, MaskShowsAlarmBracketsYesNoAndTwoDigitPlaces) {
    std::string alarm, locks, place, title, titleColour;
    run({}, [&] {
        alarm = ad.data(19, 29, 7);
        // Despite its name this holds the colour of the alarm bracket in row 19, not that of the
        // title.
        titleColour = ad.colour(19, 29);
        // VKLOCKGER is set in the record and gives Y; VKLOCKEXP is left out of it and gives N.
        locks = ad.data(21, 19, 1) + ad.data(21, 28, 1);
        place = ad.data(27, 29, 2);
        // 33 columns hold both title parts exactly: 15 for the sales lock and 18 for the article
        // kind.
        title = ad.data(0, 0, 33);
    });
    EXPECT_EQ(alarm, "►   10◄");
    EXPECT_EQ(titleColour, "R+/W");
    EXPECT_EQ(locks, "YN");
    EXPECT_EQ(place, "03");
    EXPECT_EQ(title, " VK-Sperre !!!  Vertriebs-Artikel");
}

TEST_F(BranchScreen, ALetterOnlyHighlightsItsItemAndEnterRunsIt) {
    int opened = 0;
    // The call set outlives the test while the lambda refers to a local counter, so it has to be
    // taken out again at the end.
    branchArticleCalls().ATBO = [&](ArticleCtx&) { ++opened; };
    std::string help;
    // "C" moves the highlight; at the next wait the help line is the item's, nothing opened.
    bool first = true;
    // The first wait comes before 'c' has been read, so it is passed over; the second shows the
    // help line that goes with the moved highlight.
    ad.dev.onWait = [&] {
        if (first) {
            first = false;
            return;
        }
        if (help.empty()) help = ad.screen.rowText(ad.screen.rows() - 1);
    };
    ad.dev.feed('c');
    ad.dev.feed(key::kEsc);
    ATFUNCS(ad.d());
    EXPECT_EQ(opened, 0);
    EXPECT_NE(help.find("see customer backorders of selected article"), std::string::npos) << help;
    ad.dev.feed({'C', key::kEnter, key::kEsc});
    ATFUNCS(ad.d());
    EXPECT_EQ(opened, 1);
    // "B" and Enter leave the screen without Esc.
    ad.dev.feed({'b', key::kEnter});
    ATFUNCS(ad.d());
    EXPECT_EQ(ad.dev.keysLeft(), 0u);
    // The test of the built-in backorder lists needs this call empty, whatever order the tests run
    // in.
    branchArticleCalls().ATBO = nullptr;
}

TEST_F(BranchScreen, SearchFindsTheCodeOrTellsIt) {
    addRecord(ad.area("ART"), {{"ARTCODE", "PIANO-7"}, {"ARTGRP", "010"}});
    ad.area("ART").goTop();
    std::string code;
    // Overwritten at each wait, so the article shown before the final Esc is what remains.
    ad.dev.onWait = [&] { code = ad.data(2, 16, 7); };
    std::vector<int> keys = {key::kEnter};
    for (char c : std::string("PIA                 ")) keys.push_back(c);   // the whole field
    keys.push_back(key::kEnter);                                          // to the supplier order number
    keys.push_back(key::kEnter);
    keys.push_back(key::kEsc);
    for (int k : keys) ad.dev.feed(k);
    ATFUNCS(ad.d());
    EXPECT_EQ(code, "PIANO-7");
}


// Of the two order lines only H00001 may appear, since H00002 carries FOR_EXP. The first Esc
// closes the window, the second leaves the screen.
TEST_F(BranchScreen, IncomingShowsTheOpenSupplierOrdersInEnglish) {
    addRecord(ad.area("BS"), {{"ARTNR", "GIT-100"}, {"BESTNR", "H00001"}, {"BESTANZ", "100"}, {"BESTAM", "20231101"}});
    addRecord(ad.area("BS"), {{"ARTNR", "GIT-100"}, {"BESTNR", "H00002"}, {"BESTANZ", "50"}, {"FOR_EXP", "J"}});
    std::vector<std::string> seen;
    ad.dev.onWait = [&] {
        std::string all;
        for (int r = 0; r < ad.screen.rows(); ++r) all += ad.screen.rowText(r) + "\n";
        seen.push_back(all);
    };
    ad.dev.feed({'i', key::kEnter, key::kEsc, key::kEsc});
    ATFUNCS(ad.d());
    std::string window;
    for (const auto& t : seen)
        if (t.find("Supplier-Backorders of GIT-100") != std::string::npos) window = t;
    // Stops here when the window never came up: the check that H00002 is absent would pass on an
    // empty text.
    ASSERT_FALSE(window.empty());
    EXPECT_NE(window.find("Article                Date          Qty.   expected    PO-No."), std::string::npos);
    // Without LF_UNIT the quantity is 0; the line ordered for export is not shown.
    EXPECT_NE(window.find("│      0 │"), std::string::npos) << window;
    EXPECT_NE(window.find("H00001"), std::string::npos);
    EXPECT_EQ(window.find("H00002"), std::string::npos);

    // An article without open supplier orders says so in English.
    xbase::Table& bs = ad.area("BS");
    // Deleted records are hidden in the desk's session, so marking both lines deleted leaves the
    // article without orders. Each record must be locked before it can be deleted.
    for (bs.goTop(); !bs.eof(); bs.skip()) {
        ASSERT_TRUE(bs.lockRecord());
        bs.deleteRecord();
        bs.unlock();
    }
    seen.clear();
    // The second Enter answers the message; Esc then leaves the screen.
    ad.dev.feed({'i', key::kEnter, key::kEnter, key::kEsc});
    ATFUNCS(ad.d());
    bool told = false;
    for (const auto& t : seen) told = told || t.find("No open Supplier-Backorders for this Article") != std::string::npos;
    EXPECT_TRUE(told);
}

// No ATBO call is set here, so the article module's own menu opens. Both entries must stand in the
// same snapshot to count.
TEST_F(BranchScreen, CustomerOrdersOffersTheBackorderListsInEnglish) {
    std::vector<std::string> seen;
    ad.dev.onWait = [&] {
        std::string all;
        for (int r = 0; r < ad.screen.rows(); ++r) all += ad.screen.rowText(r) + "\n";
        seen.push_back(all);
    };
    ad.dev.feed({'c', key::kEnter, key::kEsc, key::kEsc});
    ATFUNCS(ad.d());
    bool menu = false;
    for (const auto& t : seen)
        menu = menu || (t.find("1 Backorder-list by reference") != std::string::npos &&
                        t.find("2 Summary-list of backorders") != std::string::npos);
    EXPECT_TRUE(menu);
}

// "XQPO" is only the start of XQPO-77 and still finds PIANO-7 without a message. "NOPE" matches
// nothing, so the message appears, takes one more Enter, and the table stays on GIT-100.
TEST_F(BranchScreen, SearchBySupplierOrderNumberFindsTheArticleOrTellsIt) {
    addRecord(ad.area("ART"), {{"ARTCODE", "PIANO-7"}, {"ARTGRP", "010"}, {"LFBESTNR", "XQPO-77"}});
    ad.area("ART").goTop();
    struct Case {
        const char* text;
        const char* code;   // the article stood on afterwards
        bool told;
    } cases[] = {{"XQPO", "PIANO-7", false}, {"NOPE", "GIT-100", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The case before may have left another order and record; by article code the first record
        // is GIT-100, where both cases start.
        ad.area("ART").setOrder(common::orders::ART_CODE);
        ad.area("ART").goTop();
        std::vector<std::string> seen;
        std::string code;
        ad.dev.onWait = [&] {
            std::string all;
            for (int r = 0; r < ad.screen.rows(); ++r) all += ad.screen.rowText(r) + "\n";
            seen.push_back(all);
            code = ad.data(2, 16, 7);
        };
        std::vector<int> keys = {key::kEnter, key::kEnter};   // the search; the article number as it is
        for (char ch : std::string(c.text)) keys.push_back(ch);
        keys.push_back(key::kEnter);
        if (c.told) keys.push_back(key::kEnter);
        keys.push_back(key::kEsc);
        for (int k : keys) ad.dev.feed(k);
        ATFUNCS(ad.d());
        bool told = false;
        for (const auto& t : seen) told = told || t.find("Article with supplier order number") != std::string::npos;
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(code, c.code);
        // An empty queue shows that the message took its Enter when it was expected and that no
        // other prompt came up.
        EXPECT_EQ(ad.dev.keysLeft(), 0u);
    }
}

// An article or group table without a field the branch screen shows stops the screen when it takes
// the tables, before a window opens; the title reads its flags through the same handles.
TEST_F(BranchScreen, ATableWithoutAShownFieldIsNamed) {
    struct Case {
        const char* alias;
        const char* field;
        bool title;   // the status title alone, else the whole screen
    };
    const Case cases[] = {{"ART", "IS4PROD", true}, {"ART", "VKLOCKGER", false}, {"AG", "NAME", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        // Rebuilt for each case, so only the one field named is lacking while that case runs.
        common::testing::TableWithout lacking(ad.d().session, c.alias, c.field);
        ad.area("ART").goTop();
        common::testing::expectUnknownField(
            [&] {
                if (c.title) branchStatusTitle(ad.area("ART"));
                else run({});
            },
            c.alias, c.field);
        // The screen stops before it reads the keys run() queued, so they are drained here;
        // otherwise the next case would begin with them.
        ad.dev.onWait = {};   // run()'s peek is gone with the stopped screen
        while (ad.dev.keysLeft() > 0) ad.dev.readKey(0);
    }
}

}  // namespace
}  // namespace xq::branch
