// The export desk's main roads in a real terminal: an export order invoiced as a trans document
// (numbered on the counter it shares with chain sales, no stock moved), an order entered by US
// article code for a customer in the USA or Canada, and the sales targets started with F2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/builds/e2e/desk_walk_testsupport.h"

namespace xq::e2e {
namespace {

// From the start screen to the export customer on the customer screen.
bool exportCustomer(DeskWalk& w, const std::string& customer) {
    return w.step("start", "", {"Your XQ_NAME is DEM"}) && w.step("customers", "Enter", {"Kd-Nr.", "Händler"}) &&
           w.step("search window", "Enter", {"Bitte Suchbegriff eingeben"}) &&
           w.step("customer number field", "Down", {"Bitte Suchbegriff eingeben"}) &&
           w.pressMoving("customer number", "'" + customer + "'", 1) && w.pressMoving("to the postcode", "Enter", 1) &&
           w.step("customer found", "Enter", {customer, "Daten von"}, {"Bitte Suchbegriff eingeben"});
}

// On the order mask: the article found by `search` (its code as shown after "Art. "), taken as an
// invoice line priced in euros, the buyer given, the rest as proposed, saved.
std::string exportLine(DeskWalk& w, const std::string& search, const std::string& mask) {
    if (!w.step("article search", "'" + search + "'", {"Art. "})) return {};
    std::string screen = w.last();
    size_t at = screen.find("Art. ");
    std::string article = screen.substr(at + 5, screen.find(' ', at + 5) - (at + 5));
    if (!w.step("article taken", "Enter", {"Position übernehmen für ?"})) return {};
    if (!w.step("as an invoice", "Enter", {"Prices in"}, {"Position übernehmen für ?"})) return {};
    if (!w.step("prices in euros", "Enter", {mask}, {"Prices in"})) return {};
    // date, kind, salesperson, commission: then the buyer, whom the mask wants
    if (!w.enterUntilCursor("to the buyer", "10,15", 6)) return {};
    if (!w.step("buyer", "'Mr Export'", {"Mr Export"})) return {};
    if (!w.enterUntilShown("through the mask", "Auftrag speichern ?", 30)) return {};
    if (!w.step("saved", "Enter", {}, {"Auftrag speichern ?"})) return {};
    return article;
}

// An export order line becomes a trans invoice: numbered after LASTWBGRG, stored as a trans
// document with the way "Proforma", and the stock stays as it was.
TEST(DeskexportWalks, AnExportOrderInvoicedAsATransDocumentMovesNoStock) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("export");
    const std::string customer = "600001";
    const double last = std::stod(root.rows("xq_cnf", {"LASTWBGRG"}).front());
    const std::vector<std::string> regFields = {"BELEGNUM", "BELEGART", "KDNR", "DEPOTINV", "RDY2PRINT", "VERSANDART"};
    const auto register0 = root.rows("xfaktsys", regFields);
    const auto lines0 = root.rows("xauftrag", {"KDNR", "AUF_NR", "ARTNR", "FAKT_NR"});
    DeskWalk w(root, "deskexport");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(exportCustomer(w, customer));
    ASSERT_TRUE(w.step("order screen", "A Enter", {"fakturieren"}));
    ASSERT_TRUE(w.step("order mask", "Enter", {"bitte Auftrag ausfüllen"}));
    std::string article = exportLine(w, "EG", "Edorsement ( J/N )");
    ASSERT_FALSE(article.empty());
    std::vector<std::string> added = root.added("xauftrag", {"KDNR", "AUF_NR", "ARTNR", "FAKT_NR"}, lines0);
    ASSERT_EQ(added.size(), 1u);
    const std::string nr = added.front().substr(customer.size() + 1, 5);
    EXPECT_EQ(added.front(), customer + "|" + nr + "|" + article + "|");
    const double stock = root.number("artikel", "ARTCODE", article, "AKTBESTAND");

    ASSERT_TRUE(homeMarkForInvoice(w, {nr}));
    ASSERT_TRUE(w.step("document kinds", "", {"Trans. Invoice", "Trans. Cred.Note"}));
    ASSERT_TRUE(w.answerUntil("document questions", "Eingaben OK ?",
                              {{"Bitte Belegart angeben", "Right Right Enter"},
                               {"Beleg mit MwSt ?", "Enter"},
                               {"Beleg-Währung ?", "Enter"},
                               {"Brutto-Endbetrag", "PgDn"}}));
    ASSERT_TRUE(w.step("confirmed", "Enter", {"Die Rechnung wurde gespeichert"}, {"Eingaben OK ?"}));
    std::vector<std::string> docs;
    ASSERT_TRUE(eventually([&] {
        docs = root.added("xfaktsys", regFields, register0);
        return docs.size() == 1 && docs.front().find("|T|") != std::string::npos;
    })) << w.screen();
    const std::string number = docs.front().substr(0, 6);
    EXPECT_EQ(std::stod(number), last + 1);
    EXPECT_EQ(std::stod(root.rows("xq_cnf", {"LASTWBGRG"}).front()), last + 1);
    EXPECT_EQ(docs.front(), number + "|R|" + customer + "|2.00|T|Proforma") << docs.front();
    EXPECT_EQ(root.row("xauftrag", "AUF_NR", nr, {"FAKT_NR"}), number);
    EXPECT_EQ(root.number("artikel", "ARTCODE", article, "AKTBESTAND"), stock);
    ASSERT_TRUE(w.step("message read", "Enter", {"fakturieren"}, {"Die Rechnung wurde gespeichert"}));
}

// A customer in the USA or Canada: after the ordinary entry (left with Esc in its article search)
// a second entry finds the article by its US code, showing both codes, and saves the line.
TEST(DeskexportWalks, AnOrderEnteredByUsArticleCodeForAUsCustomer) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("isn");
    const std::string customer = "600002";
    ASSERT_EQ(root.row("xkd", "KDNR", customer, {"IS4USCA"}), "T");
    const std::string article = root.row("artikel", "ARTCODE_US", "ISN1001", {"ARTCODE"});
    ASSERT_FALSE(article.empty());
    const auto lines0 = root.rows("xauftrag", {"KDNR", "AUF_NR", "ARTNR", "FAKT_NR"});
    DeskWalk w(root, "deskexport");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(exportCustomer(w, customer));
    ASSERT_TRUE(w.step("order screen", "A Enter", {"fakturieren"}));
    ASSERT_TRUE(w.step("order mask", "Enter", {"bitte Auftrag ausfüllen"}));
    ASSERT_TRUE(w.step("ordinary entry left", "Escape", {"bitte Auftrag ausfüllen  ( ISN )"}));
    std::string shown = exportLine(w, "ISN1001", "Edorsement ( J/N )");
    EXPECT_EQ(shown, "ISN1001");
    EXPECT_NE(w.last().find(article), std::string::npos);
    std::vector<std::string> added = root.added("xauftrag", {"KDNR", "AUF_NR", "ARTNR", "FAKT_NR"}, lines0);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added.front().rfind(customer + "|", 0), 0u);
    EXPECT_EQ(added.front().substr(added.front().size() - article.size() - 2), "|" + article + "|") << added.front();
}

// F2 on an export customer starts the sales-target program with the customer's number and name
// (here a stand-in that notes its arguments) and the customer screen is back when it ends.
TEST(DeskexportWalks, TargetsStartWithF2OnTheCustomer) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("targets");
    const std::string customer = "690001";
    const std::filesystem::path standIn = root.path() / "targets_standin.sh";
    const std::filesystem::path noted = root.path() / "targets_args.txt";
    {
        std::ofstream f(standIn);
        f << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << noted.string() << "'\n";
    }
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    {
        // The installation names the program (a site installs it beside the desks).
        std::ifstream in(root.path() / "xq.ini");
        std::string ini((std::istreambuf_iterator<char>(in)), {});
        ini.replace(ini.find("[customers]\n"), 12, "[customers]\ntargets_program = " + standIn.string() + "\n");
        std::ofstream(root.path() / "xq.ini") << ini;
    }
    DeskWalk w(root, "deskexport");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(exportCustomer(w, customer));
    w.keys("F2");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(noted); }, 30)) << w.screen();
    ASSERT_TRUE(w.step("back on the customer", "", {"Daten von", customer}));
    std::ifstream in(noted);
    std::string args((std::istreambuf_iterator<char>(in)), {});
    const std::string name = root.row("xkd", "KDNR", customer, {"NAME1"});
    EXPECT_EQ(args, customer + name + "\n");
}

}  // namespace
}  // namespace xq::e2e
