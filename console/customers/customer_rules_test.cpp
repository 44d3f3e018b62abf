/*
 * Checks the customer rules with fixed inputs, and the customer layouts and field access that they
 * build on. Rules without a table run through small case tables whose rows are printed on failure.
 * Rules that read a record share one sequence: a temporary folder, a session, an opened customer
 * table, one added record, then natural order and goTop to make that record the current one. Each
 * test builds its own objects, so none depends on another having run.
 */
#include "console/customers/customer_rules.h"

#include <gtest/gtest.h>

#include "common/fields.h"
#include "common/orders.h"
#include "console/customers/customer_layout.h"
#include "console/customers/customers_testsupport.h"

namespace xq::customers {
namespace {

using testing::addRecord;
using testing::openCustomers;
using testing::TempFolder;

// The width 0 row shows that nothing is cut: seven letters become fourteen. "PLAIN" shows that a
// word without German letters passes unchanged.
TEST(CustomerSearchWord, ReplacesGermanLettersInOrderAndCutsToWidth) {
    struct Case {
        const char* in;
        int width;
        const char* out;
    } cases[] = {
        {"MÜLLER", 15, "MUELLER"},
        {"STRAßE", 15, "STRASSE"},
        {"müller", 15, "mUEller"},
        {"ÄÖÜäöüß", 0, "AEOEUEAEOEUESS"},
        {"SCHÖNBERGERSTRASSE", 15, "SCHOENBERGERSTR"},
        {"PLAIN", 15, "PLAIN"},
    };
    for (const auto& c : cases) EXPECT_EQ(searchWordOf(c.in, c.width), c.out) << c.in;
    EXPECT_EQ(searchWordChangedMessage("MÜLLER", "MUELLER"), "Suchwort geändert!;;alt:  MÜLLER;neu:  MUELLER");
}

// The three users stand for the three ways to get access: by seller number, by class up to a
// level, and by one single class.
TEST(CustomerViewCheck, SellerNumbersAndClasses) {
    common::UserRights austria;
    austria.vkbnrAt = "17";
    austria.kdClass = 9;
    common::UserRights plain;
    plain.kdClass = 3;
    common::UserRights only5;
    only5.kdClass = 0;
    only5.kdOnly = 5;
    struct Case {
        const common::UserRights* user;
        CustomerView kd;
        bool pass;
    } cases[] = {
        {&austria, {"17", 9}, true},    // the user's own customer
        {&austria, {"12", 0}, false},   // a seller number of the user hides other customers
        {&austria, {"", 0}, false},
        {&plain, {"12", 3}, true},      // no seller number: the class decides
        {&plain, {"12", 4}, false},
        {&plain, {"", 2}, true},
        {&only5, {"", 5}, true},        // the one class the user may see
        {&only5, {"", 4}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(customerViewCheck(*c.user, c.kd, ViewCheckForm::Home), c.pass)
            << c.kd.vkbnr << "/" << c.kd.kdClass;
    // The same user and customer are refused in the Home table above, so the form alone makes the
    // difference.
    EXPECT_TRUE(customerViewCheck(austria, {"12", 0}, ViewCheckForm::None));
    // branch builds: the market's seller number or the class
    EXPECT_TRUE(customerViewCheck(plain, {"", 1}, ViewCheckForm::Market, "41"));
    // Class 7 is above the user's 3; the equal seller number is enough without it.
    EXPECT_TRUE(customerViewCheck(plain, {"41", 7}, ViewCheckForm::Market, "41"));
    // Class 1 would be allowed, but two different seller numbers leave the class no say.
    EXPECT_FALSE(customerViewCheck(plain, {"42", 1}, ViewCheckForm::Market, "41"));
}

// The balances sit on the borders for a limit of 1000: 1000 reaches it, 750 is exactly three
// quarters and 749 is just below. The rows with limit 0 show that the credit colour changes even
// for a blocked customer while the address colour stays.
TEST(CustomerCreditColours, FollowTheUseOfTheLimit) {
    struct Case {
        bool blocked;
        double limit, saldo;
        CreditColours want;
    } cases[] = {
        {true, 1000, 10, {"W+/N", "W+/R"}},
        {false, 1000, 1000, {"GR+/R", "W+/R"}},
        {false, 1000, 1500, {"GR+/R", "W+/R"}},
        {false, 1000, 750, {"N/GR*", "N/GR*"}},
        {false, 1000, 749, {"W+/N*", "W+/G"}},
        {false, 1000, 0, {"W+/N*", "W+/G"}},
        {false, 0, 500, {"W+/N*", "N/GR*"}},     // no limit: always black on yellow
        {true, 0, 500, {"W+/N", "N/GR*"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(creditColours(c.blocked, c.limit, c.saldo), c.want) << c.limit << " " << c.saldo;
}

// One object goes through the whole key sequence, so the order of the presses matters: each
// expectation depends on the state the earlier keys left.
TEST(CustomerFilters, F4AndDepotKeysShareOneState) {
    FilterState f;
    EXPECT_EQ(f.title(), "Händler");
    EXPECT_TRUE(f.pressF4());
    EXPECT_EQ(f.active(), FilterKind::CashOnDelivery);
    EXPECT_EQ(f.title(), "Händler ( NN )");
    EXPECT_TRUE(f.titleRed());
    // F5 switches F4 off and sets the gold dealers
    EXPECT_TRUE(f.pressDepotKey(5));
    EXPECT_EQ(f.active(), FilterKind::GoldDealers);
    EXPECT_EQ(f.title(), "W - Händler");
    // F4 does nothing while a depot-type filter is on
    EXPECT_FALSE(f.pressF4());
    EXPECT_EQ(f.active(), FilterKind::GoldDealers);
    // F6 while F5's filter is on removes the filter instead of switching
    EXPECT_TRUE(f.pressDepotKey(6));
    EXPECT_EQ(f.active(), FilterKind::None);
    EXPECT_EQ(f.title(), "Händler");
    EXPECT_FALSE(f.titleRed());
    // F7 can switch its filter on here only because F6 has just cleared the one from F5.
    EXPECT_TRUE(f.pressDepotKey(7));
    EXPECT_EQ(f.title(), "Händler mit Kommi-Lager");

    FilterState branch(FilterForm::Branch);
    branch.pressF4();
    EXPECT_EQ(branch.title(), "Customers ( COD )");
}

TEST(CustomerFilters, ALongTitleBreaksIntoTwoHeadingLinesAtABlank) {
    FilterState branch(FilterForm::Branch);
    branch.pressDepotKey(7);
    EXPECT_EQ(branch.title(), "Customers with Comission Stock");
    EXPECT_EQ(branch.heading(24), "Customers with;Comission Stock");
    // The title has exactly 30 characters, so this is the narrowest column that keeps it on one
    // line.
    EXPECT_EQ(branch.heading(30), "Customers with Comission Stock");
    FilterState home;
    home.pressDepotKey(7);
    EXPECT_EQ(home.heading(24), "Händler mit Kommi-Lager");   // 23 characters: one line
}

TEST(CustomerFilters, PredicatesReadTheRecord) {
    TempFolder dir;
    xbase::Session s;
    auto& kd = openCustomers(s, dir.path());
    // ZAHLART and DEPO_TYPE are chosen so that this one record passes some filters and fails
    // others.
    addRecord(kd, {{"KDNR", "100001"}, {"ZAHLART", "Nachnahme"}, {"DEPO_TYPE", "WK"}});
    kd.setOrder(common::orders::NATURAL);
    kd.goTop();
    FilterState f;
    f.pressF4();
    EXPECT_TRUE(f.passes(kd));
    // This also switches the F4 filter off; otherwise the next line would still test the payment
    // kind.
    f.pressDepotKey(6);
    EXPECT_FALSE(f.passes(kd));   // "N" dealers: DEPO_TYPE holds no N
    // The second F6 clears the filter. Without it, F7 would only switch F6's filter off, and the
    // record would pass for lack of any filter.
    f.pressDepotKey(6);
    f.pressDepotKey(7);
    EXPECT_TRUE(f.passes(kd));
    FilterState exp(FilterForm::Export);
    exp.pressF4();
    // The export form finds "NACH" in the upper-cased "NACHNAHME".
    EXPECT_TRUE(exp.passes(kd));
    FilterState br(FilterForm::Branch);
    br.pressF4();
    // The branch form wants "COD" at the beginning, so the German payment text fails.
    EXPECT_FALSE(br.passes(kd));
}

// The keys carry trailing blanks like a fixed-width index key. At the end of the table the result
// is a miss whatever the key holds.
TEST(CustomerSearch, MissWhenTheFoundKeyDoesNotBeginWithTheValue) {
    EXPECT_FALSE(searchMissed(false, "MUELLER        ", "MUEL"));
    EXPECT_FALSE(searchMissed(false, "MUELLER        ", "muel"));
    EXPECT_TRUE(searchMissed(false, "MUELLER        ", "MUES"));
    EXPECT_TRUE(searchMissed(true, "", "A"));
}

TEST(CustomerDebtorNotice, OnlyChangedValuesAndNothingWhenUnchanged) {
    DebtorChange c;
    c.kdnr = "100001";
    c.name1 = "Musikhaus";
    c.name2 = "Klang";
    c.plz = "10115";
    c.ort = "Berlin";
    c.oldLimit = c.newLimit = 5000;
    // The trailing blanks matter further down: the notice prints the payment kind with its
    // padding.
    c.oldZahlart = c.newZahlart = "Lastschrift    ";
    c.today = Date::fromYmd(2026, 12, 16);
    c.userFullName = "Anna Beispiel";
    EXPECT_EQ(debtorNoticeText(c), "");
    c.newLimit = 7500;
    // Only the limit block is expected, since the payment kinds are still equal. The mask is ten
    // characters wide, so 5000 appears as two blanks and "5.000,00".
    std::string want =
        "Bei dem Kunden Nr. 100001\r\nMusikhaus Klang\r\n10115 Berlin\r\n\r\nwurden folgende Daten geändert :\r\n" +
        std::string(60, '-') + "\r\nLimit bisher :   5.000,00\r\nLimit neu    :   7.500,00\r\n" + std::string(40, '-') +
        "\r\nXQ-Ger am 16.12.26 geändert von : Anna Beispiel\r\n";
    EXPECT_EQ(debtorNoticeText(c), want);
    // Puts the limit back to its old value, so the payment kind is the only change left.
    c.newLimit = 5000;
    c.newZahlart = "Vorkasse       ";
    EXPECT_NE(debtorNoticeText(c).find("Zahlart bisher : Lastschrift    \r\nZahlart neu    : Vorkasse       \r\n"),
              std::string::npos);
}

TEST(CustomerMail, PurposesAndTheHasMailTest) {
    TempFolder dir;
    xbase::Session s;
    auto& kd = openCustomers(s, dir.path());
    // RG_AN is left out on purpose, so that purpose 2 has to fall back to EMAIL.
    addRecord(kd, {{"KDNR", "1"}, {"EMAIL", "info@klang.de"}, {"AB_AN", "ab@klang.de"}, {"VA_AN", "*"}});
    kd.setOrder(common::orders::NATURAL);
    kd.goTop();
    EXPECT_EQ(CGETEML(kd, 1), "ab@klang.de");
    EXPECT_EQ(CGETEML(kd, 2), "info@klang.de");   // empty invoice address: the main one
    EXPECT_EQ(CGETEML(kd, 3), "*");
    // 9 is no known purpose and goes straight to EMAIL.
    EXPECT_EQ(CGETEML(kd, 9), "info@klang.de");
    EXPECT_TRUE(LKDHASEMAIL(kd));
    struct Case {
        const char* ab;
        bool has;
    } cases[] = {{"*", false}, {"a@b.", false}, {"a@b.c", true}, {"a@b", false}, {"ab@cde", false}, {"x@y.de", true}};
    for (const auto& c : cases) {
        // EMAIL is emptied so that the result rests on AB_AN alone.
        testing::setFields(kd, {{"AB_AN", c.ab}, {"EMAIL", ""}});
        EXPECT_EQ(LKDHASEMAIL(kd), c.has) << c.ab;
    }
    EXPECT_TRUE(mailFieldValid(""));
    EXPECT_TRUE(mailFieldValid("*"));
    EXPECT_TRUE(mailFieldValid("a.b@c.de"));
    EXPECT_FALSE(mailFieldValid("nomail"));
}

TEST(CustomerKindText, FirstFlagSetPaddedTo50) {
    TempFolder dir;
    xbase::Session s;
    auto& kd = openCustomers(s, dir.path());
    // Two flags are set; WERKSTATT comes before DJ in the list of kinds, so its text is expected.
    addRecord(kd, {{"KDNR", "1"}, {"WERKSTATT", "J"}, {"DJ", "J"}});
    kd.setOrder(common::orders::NATURAL);
    kd.goTop();
    EXPECT_EQ(CKDTYP(kd), padChars("Werkstatt", 50));
    testing::setFields(kd, {{"WERKSTATT", "N"}, {"DJ", "N"}});
    // With no flag set the text is still 50 characters wide, all blanks.
    EXPECT_EQ(CKDTYP(kd), std::string(50, ' '));
}

TEST(CustomerConversions, MaskValues) {
    EXPECT_EQ(euroIdToStore(".abc"), ".");
    EXPECT_EQ(euroIdToStore("-"), "-");
    EXPECT_EQ(euroIdToStore("DE123456789"), "DE123456789");
    // The former "W" is gone: setting the flag stores "K" alone.
    EXPECT_EQ(depotTypeAfter("W", true), "K");
    // Looks only at the first letter and the missing K, so whatever else the removal leaves
    // behind, such as padding, is not fixed here.
    EXPECT_EQ(depotTypeAfter("WK", false).substr(0, 1), "W");
    EXPECT_EQ(depotTypeAfter("WK", false).find('K'), std::string::npos);
    EXPECT_EQ(depotTypeAfter("K", true), "K");
    EXPECT_EQ(ibanToStore("DE89 3704 0044 0532 0130 00"), "DE89370400440532013000");
    EXPECT_EQ(ibanGroups("DE89370400440532013000"), "DE89 3704 0044 0532 0130 00");
    // Without the prefix the address has exactly 35 characters, the longest that is shown uncut.
    EXPECT_EQ(urlShown("http://www.example-music-shop-online.de/xy"), "www.example-music-shop-online.de/xy");
    EXPECT_EQ(urlShown(std::string(40, 'a')), std::string(35, 'a') + "...");
    EXPECT_EQ(startPriceList("CH-8000"), 7);
    EXPECT_EQ(startPriceList("10115"), 1);
    EXPECT_EQ(currencyLabel(7), "SFR");
    EXPECT_EQ(currencyLabel(1), "EUR");
    EXPECT_EQ(bossRole("100001", "100001"), BossRole::HeadOffice);
    EXPECT_EQ(bossRole("100002", "100001"), BossRole::Branch);
    // A parent number of blanks only counts as none.
    EXPECT_EQ(bossRole("100002", "      "), BossRole::None);
}

// Pins both names and positions, so moving a kind flag in a layout fails here.
TEST(CustomerLayout, KindFlagsAreFields19To24InEveryVariantThatPrintsLists) {
    const auto& home = customerLayout(LayoutVariant::Home);
    const char* kinds[] = {"EINZELHDL", "HERSTELL", "SCHULE", "WERKSTATT", "ENDKD", "ENDORS"};
    // The index starts at 0, so 18 + i covers fields 19 to 24.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(home.fields[size_t(18 + i)].name, kinds[i]);
    const auto& branch = customerLayout(LayoutVariant::Branch);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(branch.fields[size_t(18 + i)].name, kinds[i]);
    const auto& exp = customerLayout(LayoutVariant::Export);
    EXPECT_EQ(exp.fields[18].name, "GROSSHDL");
    EXPECT_EQ(exp.fields[19].name, "HERSTELL");
    // EINZELHDL is absent from this layout, which is why CKDTYP looks the kind flags up as
    // optional.
    for (const auto& f : exp.fields) {
        EXPECT_NE(f.name, "PARENT_NO");
        EXPECT_NE(f.name, "EINZELHDL");
    }
    const auto& us = customerLayout(LayoutVariant::Usa);
    // DIC_NO may stand at any position, so the loop only remembers whether it was met.
    bool dic = false;
    for (const auto& f : us.fields) {
        EXPECT_NE(f.name, "IBAN");
        dic = dic || f.name == "DIC_NO";
    }
    EXPECT_TRUE(dic);
}

// Separates two cases: a field known from another customer layout reads as empty or 0, while a
// name no layout has throws. Writing is stricter, as a known but absent field throws too. The
// unary plus turns each lambda into a plain function pointer, which gives both the one type the
// loop list needs.
TEST(CustomerFieldAccess, OtherDataSetsFieldsReadEmptyUnknownNamesAndLostWritesFail) {
    TempFolder dir;
    xbase::Session s;
    xbase::Table& kd = openCustomers(s, dir.path(), true, LayoutVariant::Export);
    addRecord(kd, {{"KDNR", "300001"}, {"NAME1", "Export One"}});
    // A field of the home customers that the export twins do not have.
    ASSERT_FALSE(hasField(kd, "PARENT_NO"));
    EXPECT_EQ(fieldText(kd, "PARENT_NO"), "");
    EXPECT_EQ(fieldNum(kd, "PARENT_NO"), 0);
    // A name no table has, and a write that would go nowhere.
    for (auto read : {+[](const xbase::Table& t) { fieldText(t, "NAMEONE"); },
                      +[](const xbase::Table& t) { fieldFlag(t, "KDSPERE"); }}) {
        try {
            read(kd);
            // Reached only when the read did not throw; without this line a silent default would
            // pass the test.
            ADD_FAILURE() << "an unknown field read as a default";
        } catch (const common::UnknownFieldError& e) {
            // The message must name the table and its file, so that a wrong field name can be
            // traced to its place.
            EXPECT_NE(std::string(e.what()).find("KD (kunden.dbf)"), std::string::npos) << e.what();
        }
    }
    ASSERT_TRUE(kd.lockRecord());
    try {
        putText(kd, "PARENT_NO", "300002");
        ADD_FAILURE() << "a write to a missing field went nowhere";
    } catch (const common::UnknownFieldError& e) {
        EXPECT_EQ(e.field, "PARENT_NO");
    }
    // Stands after the catch, so the record is released also when putText throws.
    kd.unlock();
}

}  // namespace
}  // namespace xq::customers
