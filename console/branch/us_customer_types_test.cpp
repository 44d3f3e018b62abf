/*
 * Checks the type list, the condition lines, the descriptor area, the picker and the depot lookup
 * against small indexed tables in a temporary folder. The fixture fills the type, discount and
 * assignment tables before each test, and tests that need customers or depot lines open those
 * themselves. Keys are fed to an in-memory screen, so the picker runs without a terminal.
 */
#include "console/branch/us_customer_types.h"

#include <gtest/gtest.h>

#include "common/records_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::desk::branch {
namespace {

using common::testing::addRecord;

// The screen refers to dev and the desk to the screen, so the members must stay declared in this
// order.
struct UsTypes : ::testing::Test {
    testkit::TempFolder dir;
    tui::MemoryBackend dev{43, 80};
    tui::Screen s{dev};
    Desk d{*buildProfile("deskusa"), s};
    void SetUp() override {
        // A fixed day after the assignment's END of 1 December, so that the type counts as ended
        // whenever the tests run.
        d.today = Date::fromYmd(2026, 12, 16);
        d.settings = settings::Settings(settings::IniFile::parse("[customers]\nus_type_word_removed = Gold\n"));
        auto& ctyp = open("cutypdef", "CTYP", "letter");
        // Contains both the configured word and the fixed one, so the two removals are tested on
        // one record; type B has only the fixed one.
        addRecord(ctyp, {{"LETTER", "A"}, {"DESCR", "A Gold Händler"}});
        addRecord(ctyp, {{"LETTER", "B"}, {"DESCR", "B Händler"}});
        auto& cut = open("cu_types", "CUT", "cu_type");
        addRecord(cut, {{"CU_TYPE", "A"}, {"ARTGRP", "005"}, {"DISCOUNT1", "12.5"}});
        // The customer number leads the key, which lets the code search by customer alone and by
        // customer with type.
        auto& ctd = open("cutypdis", "CTD", "cust_id + cu_type");
        addRecord(ctd, {{"CUST_ID", "800001"}, {"CU_TYPE", "A"}, {"END", "20261201"}});
    }
    xbase::Table& open(const char* table, const char* alias, const char* key) {
        return common::testing::openIndexedTable(d.session, dir.path(), table, alias, key);
    }
};

TEST_F(UsTypes, TypeListAndDescriptions) {
    auto types = AGETCUTYPES(d);
    ASSERT_EQ(types.size(), 3u);
    // The blank between the two removed words remains.
    EXPECT_EQ(types[0], (std::pair<std::string, std::string>{"A", "A "}));
    EXPECT_EQ(types[1].second, "B");
    EXPECT_EQ(types[2], (std::pair<std::string, std::string>{"K", "Kommi-Lager"}));
    // The single lookup returns the stored text, without the removals of the list.
    EXPECT_EQ(CGETCTDESCR(d, "B"), "B Händler");
    EXPECT_EQ(CGETCTDESCR(d, "Z"), "unknown Customer-Type");
}

// "AK": the type A with its group discounts (ended: "!!! "), no header for K; "Z" unknown.
TEST_F(UsTypes, ConditionLinesOfTheCustomersLetters) {
    auto lines = customerTypeLines(d, "800001", "AKZ");
    // Heading and discount for A, nothing for K, and a heading alone for Z.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "A Gold Händler");
    EXPECT_FALSE(lines[0].selectable);
    EXPECT_EQ(lines[1].text.substr(0, 9), "   005 - ");
    EXPECT_NE(lines[1].text.find("%  !!! 01/12/26"), std::string::npos) << lines[1].text;
    EXPECT_EQ(lines[2].text, "unknown Customer-Type");
    // Type A exists, but this customer has no assignment, so not even its heading appears.
    EXPECT_TRUE(customerTypeLines(d, "800002", "A").empty());
}

// The descriptor area: each letter with its description, an unknown letter says so.
TEST_F(UsTypes, DescriptorAreaOfTheCustomersLetters) {
    auto types = AGETCUTYPES(d);
    using P = std::pair<std::string, std::string>;
    // The surrounding blanks are trimmed and give no entries of their own.
    EXPECT_EQ(AGETKDDESCR(" AK ", types), (std::vector<P>{types[0], {"K", "Kommi-Lager"}}));
    EXPECT_EQ(AGETKDDESCR("Z", types), (std::vector<P>{{"Z", " ist unbekannt"}}));
    EXPECT_TRUE(AGETKDDESCR("", types).empty());

    auto& kd = open("kunden", "KD", "kdnr");
    addRecord(kd, {{"KDNR", "800001"}, {"DEPO_TYPE", "BKZ"}});
    std::vector<std::string> lines = usDescriptorLines(d);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "B B             ");
    EXPECT_EQ(lines[1], "K Kommi-Lager   ");
    // The leading blank of the unknown text is trimmed before the separator is added, so there is
    // one blank after the letter, not two.
    EXPECT_EQ(lines[2], "Z ist unbekannt ");
    EXPECT_EQ(lines[3], std::string(16, ' '));
}

// The kind page's picker: Space marks, Enter takes the marks in list order, Esc keeps the letters;
// a letter the list lacks stays.
TEST_F(UsTypes, TypesArePickedFromTheList) {
    // The cursor starts on A and letters already held start marked. In the first case Space adds A
    // to K; in the second B is marked and K unmarked, while Z survives because the list lacks it.
    struct Case {
        std::vector<int> keys;
        const char* before;
        const char* after;
    } cases[] = {{{' ', tui::key::kEnter}, "K", "AK"},
                 {{tui::key::kDown, ' ', tui::key::kDown, ' ', tui::key::kEnter}, "KZ", "BZ"},
                 {{' ', tui::key::kEsc}, "K", "K"}};
    for (const Case& c : cases) {
        for (int k : c.keys) dev.feed(k);
        std::string letters = c.before;
        // False means that the picker returned by itself; true, as expected further down, means
        // that it is still waiting for a key.
        ASSERT_FALSE(tui::runUntilWaiting([&] { pickCustomerTypes(d, letters); })) << s.dump();
        EXPECT_EQ(letters, c.after) << c.before;
    }
    // the list as shown
    ASSERT_TRUE(tui::runUntilWaiting([&] {
        std::string letters = "K";
        pickCustomerTypes(d, letters);
    }));
    // No key was fed, so the window is still open and its rows can be read from the dump.
    std::string screen = s.dump();
    for (const char* t : {"Customer-Type", "  A  A", "  B  B", "* K  Kommi-Lager"})
        EXPECT_NE(screen.find(t), std::string::npos) << t << "\n" << screen;
    // The interrupted picker did not get to close its window.
    s.closeAll();
}

// The depot test opens the depot lines itself and closes them again.
TEST_F(UsTypes, DepotLinesOfTheCustomer) {
    d.dataDir = dir.path();
    EXPECT_FALSE(LOPENDEPOTAUF(d, "800001"));   // no table: no lines
    auto& dp = open("au_depot", "dpkd", "kdnr");   // the index file "dpkd"
    addRecord(dp, {{"KDNR", "800001"}, {"AUF_NR", "00001"}});
    // Closes the test's own area, so that the lookup has to open the table from the folder.
    d.session.close("dpkd");
    for (auto [kdnr, has] : {std::pair{"800001", true}, {"800002", false}, {"", false}}) {
        EXPECT_EQ(LOPENDEPOTAUF(d, kdnr), has) << kdnr;
        // Holds for the empty number as well, which returns before the table is opened.
        EXPECT_EQ(d.session.find("DEPOTCHK"), nullptr);
    }
}

}  // namespace
}  // namespace xq::desk::branch
