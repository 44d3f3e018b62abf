// The main roads of the branch and US builds in a real terminal, as a clerk walks them: the first
// customer of the build's data set (it runs a warehouse), a new order line, then the invoice of
// the customer's open lines in the build's currency, the tables read afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/builds/e2e/desk_walk_testsupport.h"
#include "console/core/buildprofile.h"

namespace xq::e2e {
namespace {

struct BranchCase {
    const char* build;
    const char* customer;
    bool asksCurrency;   // "Document Currency is '...'." (the Czech desk asks none)
};
// The build names the case in the test's name and output.
void PrintTo(const BranchCase& c, std::ostream* os) { *os << c.build; }

// German captions the English desks must not show on the screens of the walk.
const char* const kGerman[] = {"Daten von", "Saldo", "Zahl.-Art", "Z-Ziele", "Rabatt-Anzeige", "Einkäufer",
                               "Bemerkung", "Hauptadresse", "Rg-Nr.", "Auftr.NrKd", "LfAdresse", "Einzelhändler"};

// The walk from the start screen to a saved order line; the article code the line took.
std::string orderLine(DeskWalk& w, const BranchCase& c) {
    if (!w.step("start", "", {"Your XQ_NAME is DEM"})) return {};
    if (!w.step("customers", "Enter", {"Cust-No.", "Customers"})) return {};
    if (!w.step("search window", "Enter", {"Please enter Searchkey"})) return {};
    if (!w.step("customer number field", "Down", {"Please enter Searchkey"})) return {};
    if (!w.pressMoving("customer number", std::string("'") + c.customer + "'", 1)) return {};
    if (!w.pressMoving("to the postcode", "Enter", 1)) return {};
    if (!w.step("customer found", "Enter", {c.customer, "Data of"}, {"Please enter Searchkey"})) return {};
    if (!w.step("orders item", "O", {"Creating / Reporting of Orders for this Customer"})) return {};
    if (!w.step("order screen", "Enter", {"Invoicing", "Create new Order for this Customer"})) return {};
    if (!w.step("order mask", "Enter", {"please enter order data"})) return {};
    // the first article from "E" on (the US data set has no "EG" articles)
    if (!w.step("article search", "E", {"│      E "})) return {};
    std::string screen = w.last();
    size_t at = screen.find("Item ");
    std::string article = screen.substr(at + 5, screen.find(' ', at + 5) - (at + 5));
    if (!w.step("article taken", "Enter", {"Save order for later"})) return {};
    if (!w.step("as an invoice", "Enter", {"O-Type"}, {"Save order for later"})) return {};
    // date, kind (its pick list), salesperson, commission
    if (!w.pressMoving("to the buyer", "Enter", 4)) return {};
    if (!w.step("buyer", "'Mr Smith' Enter", {"Mr Smith"})) return {};
    if (!w.pressMoving("main address", "Enter", 1)) return {};
    // quantity, the discount window where the article allows discounts (Enter keeps what the
    // line has), the terms
    if (!w.enterUntilCursor("to the cash discount", "20,61", 14)) return {};
    if (!w.step("cash discount", "Enter", {"is OK ?"})) return {};
    if (!w.step("cash discount agreed", "Enter", {"Order # of Customer"}, {"is OK ?"})) return {};
    if (!w.step("remark question", "Enter", {"Write a remark for"})) return {};
    if (!w.step("no remark", "Enter", {"Save Order ?"})) return {};
    if (!w.step("saved", "Enter", {"Order by   Mr Smith"}, {"please enter order data"})) return {};
    return article;
}

// Marks every open line of the customer and writes the invoice; true when the order screen is
// back after it.
bool invoice(DeskWalk& w, const BranchCase& c, const std::string& currency, int lines, const std::string& inTotals = {}) {
    if (!w.step("invoicing item", "I", {"Create an Invoice from selected Orders"})) return false;
    if (!w.step("invoicing run", "Enter", {"total Value of Goods :", "Select  Invoice  Back"})) return false;
    for (int i = 0; i < lines; ++i) {
        if (!w.markLine("mark", i + 1, "select anyhow?")) return false;
        if (i + 1 < lines && !w.step("next line", "Down", {"Select  Invoice  Back"})) return false;
    }
    if (!w.step("invoice", "End", {"Please select Document Type"})) return false;
    std::vector<std::pair<std::string, std::string>> answers = {{"Please select Document Type", "Enter"},
                                                                {"Shipment to Warehouse Address", "Enter"}};
    if (c.asksCurrency) answers.push_back({"Document Currency is '" + currency + "'.", "Enter"});
    if (!w.answerUntil("document questions", "Brutto-Total", answers)) return false;
    std::string totals = w.last();
    if (!c.asksCurrency) {
        EXPECT_EQ(totals.find("Document Currency"), std::string::npos);
    }
    if (!inTotals.empty()) {
        EXPECT_NE(totals.find(inTotals), std::string::npos) << inTotals;
    }
    if (!w.step("totals as computed", "PgDn", {"OK to proceed ?"})) return false;
    return w.step("booked", "Enter", {"Create an Invoice from selected Orders"}, {"Brutto-Total"});
}

// Each branch build's walk is a test of its own, so that ctest runs them side by side.
class BranchWalks : public ::testing::TestWithParam<BranchCase> {};

TEST_P(BranchWalks, OrderThenInvoiceInTheBuildsCurrencyToTheWarehouse) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const BranchCase& c = GetParam();
    DeskRoot root(c.build);
    const desk::BuildProfile& p = *desk::buildProfile(c.build);
    std::string set = p.dataFolder + "/";
    std::vector<std::string> customer = root.rows(set + "kunden", {"KDNR", "PREISLISTE"});
    std::string list;
    for (const auto& r : customer)
        if (r.rfind(std::string(c.customer) + "|", 0) == 0) list = r.substr(7);
    const auto& price = !list.empty() && std::stod(list) <= 1 ? p.orders.firstListPrice : p.orders.otherListPrice;
    int openBefore = 0;
    for (const auto& r : root.rows(set + "auftrag", {"KDNR", "FAKT_NR"}))
        if (r == std::string(c.customer) + "|") ++openBefore;
    const std::vector<std::string> register0 =
        root.rows(set + "faktsys", {"KDNR", "BELEGART", "CURRENCY", "WH_SHIP", "RDY2PRINT", "BELEGNUM"});
    DeskWalk w(root, c.build);
    ASSERT_TRUE(w.started());
    std::string article = orderLine(w, c);
    ASSERT_FALSE(article.empty());
    for (const char* g : kGerman) EXPECT_EQ(w.last().find(g), std::string::npos) << g;
    ASSERT_TRUE(invoice(w, c, price.currency, openBefore + 1));
    // The register: one invoice of the customer in the list's currency, to the warehouse.
    // The booking is written after the last answer; the record is ready to print at its end.
    std::vector<std::string> docs;
    EXPECT_TRUE(eventually([&] {
        docs = root.added(set + "faktsys", {"KDNR", "BELEGART", "CURRENCY", "WH_SHIP", "RDY2PRINT", "BELEGNUM"}, register0);
        return docs.size() == 1 && docs.front().find("|T|T|") != std::string::npos;
    }));
    ASSERT_EQ(docs.size(), 1u) << (docs.empty() ? "" : docs.front());
    EXPECT_EQ(docs.front().rfind(std::string(c.customer) + "|R|" + price.currency + "|T|T|", 0), 0u) << docs.front();
    std::string number = docs.front().substr(docs.front().rfind('|') + 1);
    int invoiced = 0, open = 0;
    for (const auto& r : root.rows(set + "auftrag", {"KDNR", "FAKT_NR", "ARTNR"})) {
        if (r.rfind(std::string(c.customer) + "|", 0) != 0) continue;
        if (r.find("|" + number + "|") != std::string::npos) ++invoiced;
        else if (r.find("||") != std::string::npos) ++open;
    }
    EXPECT_EQ(invoiced, openBefore + 1);
    EXPECT_EQ(open, 0);
}

// The first customer of each branch set runs a warehouse; the Polish and Benelux ones are workshops
// (their article search lists the repair-shop range).
INSTANTIATE_TEST_SUITE_P(Builds, BranchWalks,
                         ::testing::Values(BranchCase{"deskbritain", "300001", true}, BranchCase{"deskczech", "200001", false},
                                           BranchCase{"deskpoland", "400001", true},
                                           BranchCase{"deskbenelux", "500001", true}),
                         [](const ::testing::TestParamInfo<BranchCase>& i) { return std::string(i.param.build); });

// The US desk: the dealer 001001 books its order on the dealers' counter (by the number's range)
// and is invoiced in dollars without a currency question, with the tax percentage field.
TEST(UsWalks, UsOrderOnTheDealersCounterThenInvoiceInDollarsWithTax) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    const BranchCase c{"deskusa", "001001", false};
    DeskRoot root(c.build);
    const std::string set = desk::buildProfile(c.build)->dataFolder + "/";
    int openBefore = 0;
    for (const auto& r : root.rows(set + "auftrag", {"KDNR", "FAKT_NR"}))
        if (r == std::string(c.customer) + "|") ++openBefore;
    auto counter = [&](const std::string& article) {
        for (const auto& r : root.rows(set + "artikel", {"ARTCODE", "ANZ_BO_GER"}))
            if (r.rfind(article + "|", 0) == 0) return r.substr(article.size() + 1);
        return std::string("?");
    };
    const std::vector<std::string> kUsRegister = {"KDNR", "BELEGART", "CURRENCY", "MWST_SATZ", "WH_SHIP", "RDY2PRINT"};
    const std::vector<std::string> register0 = root.rows(set + "faktsys", kUsRegister);
    DeskWalk w(root, c.build);
    ASSERT_TRUE(w.started());
    std::vector<std::string> before = root.rows(set + "artikel", {"ARTCODE", "ANZ_BO_GER"});
    std::string article = orderLine(w, c);
    ASSERT_FALSE(article.empty());
    std::string was;
    for (const auto& r : before)
        if (r.rfind(article + "|", 0) == 0) was = r.substr(article.size() + 1);
    EXPECT_EQ(std::stod(counter(article)), std::stod(was) + 1) << article;
    for (const char* g : kGerman) EXPECT_EQ(w.last().find(g), std::string::npos) << g;
    ASSERT_TRUE(invoice(w, c, "USD", openBefore + 1, "0.000% VAT"));
    std::vector<std::string> docs;
    EXPECT_TRUE(eventually([&] {
        docs = root.added(set + "faktsys", kUsRegister, register0);
        return docs.size() == 1 && docs.front().substr(docs.front().size() - 2) == "|T";
    }));
    EXPECT_EQ(docs, std::vector<std::string>{std::string(c.customer) + "|R|USD|0.00|T|T"});
}

}  // namespace
}  // namespace xq::e2e
