/*
 * Checks the stock-value lists and totals against a prepared data root. Printed pages are compared
 * with golden files through the dispatcher, while the totals are tested both by direct call and
 * through the dispatcher's log.
 */
#include "printhub/stockvalues.h"

#include <gtest/gtest.h>

#include "printhub/printhub_testsupport.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;

namespace {

TEST(StockValues, PagesOfTheValueModes) {
    Root root;
    struct Case {
        const char* file;
        std::vector<std::string> args;
    };
    // After the branch, the arguments follow the parameter order of the list functions: mode, key,
    // name, stock mode, right. US rows put the A4 flag before the mode and have no stock mode.
    // Supplier rows pass the mode with decimals, as in "2.00".
    const std::vector<Case> cases = {
        {"values_landed_without_right.txt", {"4", "GER", "1", "030", "Verstärker", "1", "0"}},
        {"values_export_price.txt", {"4", "GER", "3", "030", "Verstärker", "2", "1"}},
        {"values_cancel.txt", {"4", "GER", "7", "000", "Alle Warengruppen", "1", "1"}},
        {"values_export_form.txt", {"4", "EXP", "4", "030", "Verstärker", "1", "1"}},
        {"values_supplier.txt", {"5", "GER", "2.00", "03", "Tokyo Keys", "1", "1"}},
        {"values_supplier_stock2.txt", {"5", "GER", "4.00", "03", "Tokyo Keys", "4", "1"}},
        {"values_us_letter.txt", {"4", "US", "0", "1", "040", "Mikrofone", "1"}},
        {"values_empty_group.txt", {"4", "GER", "2", "060", "Ausverkauft", "1", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        expectGolden(c.file, root.run(c.args));
    }
}

TEST(StockValues, TotalsDisplayValuesUsdArticlesFromThePurchasePrice) {
    Root root;
    struct Case {
        const char* group;
        bool right;
        double value;
        const char* title;
    };
    // Each expected value is stock times landed price: group 040 gives 88.8 + 10 = 98.8 and group
    // 030 gives 2100 + 1260 = 3360. Without the right, 040 is worth 0 and its title loses the
    // rate, because the configuration table is not read.
    const Case cases[] = {
        {"040", true, 1 * 88.8 + 2 * 5.0, " Auswertung Lager nach ArtGrp  ( Kurs: 0.7500 EUR/USD )"},
        {"040", false, 0, " Auswertung Lager nach ArtGrp"},
        {"030", true, 6 * 350.0 + 7 * 180.0, " Auswertung Lager nach ArtGrp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + (c.right ? " right" : " no right"));
        PrintHub& h = root.hub();
        StockTotals t = AANZ_LAGERWERTGES_ARTGRP(h, c.group, "", 1, c.right);
        ASSERT_TRUE(t.result.ok()) << t.result.text;
        EXPECT_NEAR(t.value, c.value, 1e-9);
        EXPECT_EQ(displayTitle(" Auswertung Lager nach ArtGrp", t), c.title);
        // The totals must leave no table open in the session.
        EXPECT_EQ(h.session.aliases().size(), 0u);
    }
    // Group 060 has no article with stock, so the totals carry an error. Its text names the group
    // code, not the group name passed in.
    PrintHub& h = root.hub();
    StockTotals none = AANZ_LAGERWERTGES_ARTGRP(h, "060", "Ausverkauft", 1, true);
    EXPECT_EQ(none.result.code, 1);
    EXPECT_EQ(none.result.text, "Keine Artikel für ArtGrp '060'  mit LagerWert > 0  gefunden !");
}

TEST(StockValues, TotalsDisplayThroughTheDispatcher) {
    Root root;
    std::string log = root.run({"4", "GER", "6", "040", "Mikrofone", "1", "1"});
    EXPECT_NE(log.find(" Auswertung Lager nach ArtGrp  ( Kurs: 0.7500 EUR/USD )"), std::string::npos) << log;
    EXPECT_NE(log.find(" '040'  Mikrofone"), std::string::npos);
    // The same 98.8 as in the direct call, now in the display's German number format.
    EXPECT_NE(log.find(" Bestandswert:             98,80  EUR "), std::string::npos) << log;

    // An error result must return before the display is called, so the log holds the message but
    // no display entry.
    log = root.run({"4", "GER", "6", "060", "Ausverkauft", "1", "1"});
    EXPECT_EQ(log.find("ANZEIGE"), std::string::npos);
    EXPECT_NE(log.find("Keine Artikel für ArtGrp '060'  mit LagerWert > 0  gefunden !"), std::string::npos) << log;

    // US totals for group "000" without the right: the window still appears, just without its
    // value line.
    log = root.run({"4", "US", "1", "4", "000", "All groups", "0"});
    EXPECT_NE(log.find(" US - Stock value"), std::string::npos) << log;
    EXPECT_EQ(log.find("stock value:"), std::string::npos);   // no value line without the right
}

}  // namespace
