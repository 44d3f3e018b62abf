/*
 * Runs the export pricing on desks set up as "deskexport" and compares price, discounts, total and
 * currency with the expected figures. Other tests drop one field from a table and expect an error
 * naming it, send list numbers through both list functions, and answer the currency question by
 * keyboard. Where a desk is needed, each case builds its own inside the loop, so records and
 * positions of one case cannot affect the next.
 */
#include "console/orders/export_pricing.h"

#include <gtest/gtest.h>

#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;
using testing::addRecord;

// The export customer 600001 on price list `list`, the article of a case in group 005 (landed
// cost 100 USD, freight 10 %, duty 5 %) and the list prices 1, 2, 3, ... from EURO_BASIC on.
struct Case {
    const char* name;
    const char* code;
    // The customer's own PREISLISTE; it decides only when neither a surcharge nor a condition
    // applies.
    const char* list;
    const char* surcharge;    // AUFSCHLAG for 600001/005, or nullptr
    const char* condition;    // PREIS of xkdkond for 600001/005, or nullptr (R1 10, R2 5)
    // The expected results. For a price from a list, gross is the number of the list read, because
    // each price field is filled with its own number.
    double gross, r1, r2;
    const char* currency;
};

TEST(ExportPricing, SurchargeConditionsAndListsGiveTheirPriceAndCurrency) {
    // The row with both surcharge and condition expects discounts of 0, which shows that KOND is
    // not used once a surcharge applies. The special article expects 2, its list price, although a
    // surcharge record for its group exists.
    const Case cases[] = {
        {"surcharge on the landed cost", "XG-100", "3", "1.8", nullptr, 207.90, 0, 0, "USD"},
        {"surcharge before condition", "XG-100", "3", "1.8", "4", 207.90, 0, 0, "USD"},
        {"special article ignores the surcharge", "SON XG-100", "2", "1.8", nullptr, 2, 0, 0, "EUR"},
        {"condition gives list and discounts", "XG-100", "1", nullptr, "6", 6, 10, 5, "GBP"},
        {"list 0 reads list 1", "XG-100", "0", nullptr, nullptr, 1, 0, 0, "EUR"},
        {"list 17 reads list 11", "XG-100", "17", nullptr, nullptr, 11, 0, 0, "EUR"},
        {"list 25 reads list 21", "XG-100", "25", nullptr, nullptr, 21, 0, 0, "RMB"},
        {"OEM_USD", "XG-100", "12", nullptr, nullptr, 12, 0, 0, "USD"},
        {"JNR_EURO", "XG-100", "13", nullptr, nullptr, 13, 0, 0, "EUR"},
        {"JNR_USD", "XG-100", "14", nullptr, nullptr, 14, 0, 0, "USD"},
        {"PLN", "XG-100", "10", nullptr, nullptr, 10, 0, 0, "PLN"},
    };
    for (const auto& c : cases) {
        OrderDesk od("deskexport");
        od.addCustomer({{"KDNR", "600001"}, {"PREISLISTE", c.list}});
        od.addArticle({{"ARTCODE", c.code}, {"ARTGRP", "005"}, {"IMPPREISLW", "100"}, {"IMPCURR", "USD"},
                       {"FRACHTANTL", "10"}, {"ZOLLANTEIL", "5"}});
        xbase::Table& art = od.area("ART");
        int basic = art.field("EURO_BASIC");
        // The price fields are written under the record lock and committed before it is given up;
        // without the lock the case has no prices to test, so it stops here.
        ASSERT_TRUE(art.lockRecord());
        // Field i holds the value i, so the gross price tells which field was read: list 17 gives
        // 11 only if it was redirected to list 11.
        for (int i = 1; i <= 21; ++i) art.putNum(basic + i, i);
        art.commit();
        art.unlock();
        if (c.surcharge) addRecord(od.area("ASG"), {{"KDNR", "600001"}, {"ARTGRP", "005"}, {"AUFSCHLAG", c.surcharge}});
        // another customer's surcharge on the group never applies
        addRecord(od.area("ASG"), {{"KDNR", "600002"}, {"ARTGRP", "005"}, {"AUFSCHLAG", "3"}});
        // PREIS differs from the customer's PREISLISTE in these cases, so a gross price of 6 in
        // GBP can only come from the condition.
        if (c.condition)
            addRecord(od.area("KOND"),
                      {{"KDNR", "600001"}, {"ARTGRP", "005"}, {"PREIS", c.condition}, {"R1", "10"}, {"R2", "5"}});
        // CKDLESEPREIS works on the current records of KD and ART, so both are selected before the
        // call.
        od.selectCustomer("600001");
        od.selectArticle(c.code);
        PriceWork w;
        w.quantity = 2;
        ASSERT_TRUE(CKDLESEPREIS(od.d(), w)) << c.name;
        EXPECT_NEAR(w.gross, c.gross, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(w.r1, c.r1) << c.name;
        EXPECT_DOUBLE_EQ(w.r2, c.r2) << c.name;
        // The discounts apply one after the other, not as a sum: the condition case gives 2 * 6 *
        // 0.90 * 0.95 = 10.26, where a single 15 % would give 10.20.
        EXPECT_NEAR(w.total, 2 * c.gross * (100 - c.r1) / 100 * (100 - c.r2) / 100, 1e-9) << c.name;
        EXPECT_EQ(w.currency, c.currency) << c.name;
    }
}

// No customer or article is added, because the error is expected from resolving the fields and not
// from reading a record.
TEST(ExportPricing, ATableLackingAFieldThePriceReadsFailsNamingTableAndField) {
    const std::pair<const char*, const char*> cases[] = {{"KD", "PREISLISTE"}, {"ART", "IMPCURR"}, {"ART", "ZOLLANTEIL"}};
    for (auto [alias, field] : cases) {
        OrderDesk od("deskexport");
        od.dropField(alias, field);
        PriceWork w;
        try {
            CKDLESEPREIS(od.d(), w);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << alias << " without " << field << " was read";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
            // Tests that the table name begins with the alias; more text may follow it.
            EXPECT_EQ(e.table.rfind(alias, 0), 0u) << e.table;
        }
    }
}

// The surcharges and conditions are resolved when the price takes the article, for every article:
// a table lacking a field fails naming table and field.
TEST(ExportPricing, ASurchargeOrConditionTableLackingAFieldFailsNamingTableAndField) {
    const std::pair<const char*, const char*> cases[] = {{"ASG", "AUFSCHLAG"}, {"KOND", "R2"}, {"KOND", "PREIS"}};
    for (auto [alias, field] : cases) {
        SCOPED_TRACE(std::string(alias) + " " + field);
        OrderDesk od("deskexport");
        od.dropField(alias, field);
        od.addCustomer({{"KDNR", "600001"}, {"PREISLISTE", "1"}});
        // A special article skips the surcharge search, so an error about AUFSCHLAG proves that
        // the fields are resolved up front and not on first use.
        od.addArticle({{"ARTCODE", "SON XG-100"}, {"ARTGRP", "005"}});
        od.selectCustomer("600001");
        od.selectArticle("SON XG-100");
        PriceWork w;
        w.quantity = 1;
        common::testing::expectUnknownField([&] { CKDLESEPREIS(od.d(), w); }, alias, field);
    }
}

TEST(ExportPricing, ListsAndTheirCurrencies) {
    struct L {
        // `read` is the list after exportPriceList. The cases cover both limits, with -3 and 0
        // going to 1 and 99 going to 21, and the redirected list 17.
        int list, read;
        const char* currency;
    } cases[] = {{-3, 1, "EUR"}, {0, 1, "EUR"},  {3, 3, "USD"},  {7, 7, "SFR"},  {8, 8, "CZK"},  {11, 11, "EUR"},
                 {12, 12, "USD"}, {15, 15, "USD"}, {17, 11, "EUR"}, {18, 18, "RMB"}, {21, 21, "RMB"}, {99, 21, "RMB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(exportPriceList(c.list), c.read) << c.list;
        EXPECT_EQ(exportListCurrency(exportPriceList(c.list)), c.currency) << c.list;
    }
}

TEST(ExportPricing, PricesInAsksForTheCurrencyOrCancels) {
    // The first button has the focus, so each step to the right moves one choice on: one reaches
    // USD, three reach Abbruch, which like Esc gives an empty answer.
    struct Q {
        std::vector<int> keys;
        const char* answer;
    } cases[] = {{{tui::key::kEnter}, "EUR"},
                 {{tui::key::kRight, tui::key::kEnter}, "USD"},
                 {{tui::key::kRight, tui::key::kRight, tui::key::kRight, tui::key::kEnter}, ""},
                 {{tui::key::kEsc}, ""}};
    for (const auto& c : cases) {
        OrderDesk od("deskexport");
        od.screen.keyboard(c.keys);
        // A start value that is no possible answer; an empty one would hide a question that never
        // returned.
        std::string got = "?";
        EXPECT_FALSE(od.runUntilWaiting([&] { got = askPricesIn(od.d()); }));
        EXPECT_EQ(got, c.answer);
    }
}

}  // namespace
}  // namespace xq::orders
