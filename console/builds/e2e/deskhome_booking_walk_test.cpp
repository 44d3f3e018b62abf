// The home desk's bookings beside the plain invoice, in a real terminal: a credit note, a depot
// invoice and the sale from the depot of its lines, deleting an invoice in the register, and a desk
// killed in the middle of an invoice booking that the next start finishes. The tables are read
// afterwards: every booking changed them exactly once.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/builds/e2e/desk_walk_testsupport.h"

namespace xq::e2e {
namespace {

const std::vector<std::string> kRegister = {"BELEGNUM", "BELEGART", "KDNR", "DEPOTINV", "DFUE", "RDY2PRINT", "WARENWERT"};

// The one register record the walk added (empty, with a failure, when there is not exactly one).
std::string newDocument(DeskRoot& root, const std::vector<std::string>& before, DeskWalk& w) {
    std::vector<std::string> docs;
    // The register record is written first and marked ready to print near the end of the booking.
    bool booked = eventually([&] {
        docs = root.added("faktsys", kRegister, before);
        return docs.size() == 1 && docs.front().find("|T|") != std::string::npos;
    });
    if (!booked || docs.size() != 1) {
        ADD_FAILURE() << "not one new document in the register: " << docs.size() << "\n" << w.screen();
        return {};
    }
    return docs.front();
}

double counter(DeskRoot& root, const std::string& field) { return std::stod(root.rows("xq_cnf", {field}).front()); }

// The order lines of a table whose `field` holds `value`, as "FAKT_NR|ANZ".
std::vector<std::string> lines(DeskRoot& root, const std::string& table, const std::string& field, const std::string& value) {
    std::vector<std::string> out;
    for (const auto& r : root.rows(table, {field, "FAKT_NR", "ANZ"}))
        if (r.substr(0, r.find('|')) == value) out.push_back(r.substr(r.find('|') + 1));
    return out;
}

// A credit line of the customer "DEMO KNAPP" (two pieces back for a stock fault) becomes a credit
// note: its own number, the goods issue booked with it, the stock back, the revenue down.
TEST(DeskhomeBookingWalks, ACreditNoteTakesTheGoodsBackAndBooksTheIssueAtOnce) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("credit");
    const std::string customer = "190004";
    std::string nr, article;
    for (const auto& r : root.rows("auftrag", {"KDNR", "FAKT_NR", "ANZ", "AUF_NR", "ARTNR"}))
        if (r.rfind(customer + "||-2.00|", 0) == 0) {
            nr = r.substr(customer.size() + 8, 5);
            article = r.substr(r.rfind('|') + 1);
        }
    ASSERT_FALSE(nr.empty());
    const double last = counter(root, "LASTGUTSCH");
    const double stock = root.number("artikel", "ARTCODE", article, "AKTBESTAND");
    const double revenue = root.number("kunden", "KDNR", customer, "UMSATZLFDJ");
    const auto register0 = root.rows("faktsys", kRegister);
    DeskWalk w(root, "deskhome");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(homeOrders(w, customer));
    ASSERT_TRUE(homeMarkForInvoice(w, {nr}));
    ASSERT_TRUE(homeBook(w, {{"Bitte Belegart angeben", "Right Enter"},
                             {"MwSt-Satz für Gutschrift", "Enter"},
                             {"Beleg mit MwSt ?", "Enter"},
                             {"Beleg-Währung ?", "Enter"}}));
    std::string doc = newDocument(root, register0, w);
    ASSERT_FALSE(doc.empty());
    const std::string number = doc.substr(0, 6);
    EXPECT_EQ(doc.rfind(number + "|G|" + customer + "|0.00|T|T|", 0), 0u) << doc;
    EXPECT_EQ(std::stod(number), last + 1);
    EXPECT_EQ(counter(root, "LASTGUTSCH"), last + 1);
    EXPECT_EQ(root.row("faktsys", "BELEGNUM", number, {"RAUS_VON", "VERSANDART"}).substr(0, 3), "CMP");
    const double value = std::stod(doc.substr(doc.rfind('|') + 1));
    EXPECT_EQ(lines(root, "auftrag", "AUF_NR", nr), std::vector<std::string>{number + "|-2.00"});
    EXPECT_EQ(root.number("artikel", "ARTCODE", article, "AKTBESTAND"), stock + 2);
    EXPECT_NEAR(root.number("kunden", "KDNR", customer, "UMSATZLFDJ"), revenue - value, 0.005);
}

// The depot customer "DEMO KOMMI": its open depot line goes to the depot on a depot invoice (goods
// value 1, the stock falls), then the same line is sold from the depot: the depot line leaves
// the depot table and comes back invoiced in the order table, the stock stays.
TEST(DeskhomeBookingWalks, ADepotInvoiceThenTheSaleFromTheDepotOfItsLine) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("depot");
    const std::string customer = "190013";
    std::string nr, article;
    double anz = 0;
    for (const auto& r : root.rows("au_depot", {"KDNR", "FAKT_NR", "AUF_NR", "ARTNR", "ANZ"}))
        if (r.rfind(customer + "||", 0) == 0) {
            nr = r.substr(customer.size() + 2, 5);
            article = r.substr(customer.size() + 8, r.rfind('|') - customer.size() - 8);
            anz = std::stod(r.substr(r.rfind('|') + 1));
        }
    ASSERT_FALSE(nr.empty());
    const double stock = root.number("artikel", "ARTCODE", article, "AKTBESTAND");
    auto register0 = root.rows("faktsys", kRegister);
    DeskWalk w(root, "deskhome");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(homeCustomer(w, customer));
    ASSERT_TRUE(w.step("depot item", "D", {"Verwaltung / Fakturierung des Kunden-Depots"}));
    ASSERT_TRUE(w.step("depot screen", "Enter", {"fakturieren", " DEPOT "}));

    ASSERT_TRUE(homeMarkForInvoice(w, {nr}));
    ASSERT_TRUE(homeBook(w, {{"Bitte Belegart angeben", "Enter"}, {"Beleg mit MwSt ?", "Enter"}, {"Beleg-Währung ?", "Enter"}}));
    std::string depotInvoice = newDocument(root, register0, w);
    ASSERT_FALSE(depotInvoice.empty());
    const std::string first = depotInvoice.substr(0, 6);
    EXPECT_EQ(depotInvoice, first + "|R|" + customer + "|1.00||T|1.00");
    EXPECT_EQ(lines(root, "au_depot", "AUF_NR", nr).size(), 1u);
    EXPECT_EQ(lines(root, "au_depot", "AUF_NR", nr).front().substr(0, 6), first);
    EXPECT_EQ(root.number("artikel", "ARTCODE", article, "AKTBESTAND"), stock - anz);

    register0 = root.rows("faktsys", kRegister);
    ASSERT_TRUE(homeMarkForInvoice(w, {nr}));
    ASSERT_TRUE(homeBook(w, {{"Bitte Belegart angeben", "Right Right Enter"},
                             {"Beleg mit MwSt ?", "Enter"},
                             {"Beleg-Währung ?", "Enter"}}));
    std::string sale = newDocument(root, register0, w);
    ASSERT_FALSE(sale.empty());
    const std::string second = sale.substr(0, 6);
    EXPECT_EQ(sale.rfind(second + "|R|" + customer + "|2.00|T|T|", 0), 0u) << sale;
    EXPECT_TRUE(lines(root, "au_depot", "AUF_NR", nr).empty());
    std::string anzText = xq::alltrim(xq::str(anz, 12, 2));
    EXPECT_EQ(lines(root, "auftrag", "AUF_NR", nr), std::vector<std::string>{second + "|" + anzText});
    EXPECT_EQ(root.number("artikel", "ARTCODE", article, "AKTBESTAND"), stock - anz);
}

// Deleting an invoice in the register takes back what invoicing booked: the document, its lines
// (into the deletion log), its pool entry, the sales counter and stock of its articles.
TEST(DeskhomeBookingWalks, DeletingAnInvoiceInTheRegisterTakesItsBookingsBack) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("delete");
    // A demo invoice with lines.
    std::string number, customer;
    for (const auto& r : root.rows("faktsys", {"BELEGNUM", "BELEGART", "DEPOTINV", "KDNR"}))
        if (number.empty() && r.substr(7, 6) == "R|0.00" && !lines(root, "auftrag", "FAKT_NR", r.substr(0, 6)).empty()) {
            number = r.substr(0, 6);
            customer = r.substr(r.rfind('|') + 1);
        }
    ASSERT_FALSE(number.empty());
    std::vector<std::string> own = lines(root, "auftrag", "FAKT_NR", number);
    std::map<std::string, double> sold, stock;   // per article, before
    std::map<std::string, double> pieces;        // per article, on the invoice
    for (const auto& r : root.rows("auftrag", {"FAKT_NR", "ARTNR", "ANZ"})) {
        if (r.rfind(number + "|", 0) != 0) continue;
        std::string art = r.substr(7, r.rfind('|') - 7);
        pieces[art] += std::stod(r.substr(r.rfind('|') + 1));
        sold[art] = root.number("artikel", "ARTCODE", art, "ANZ_VK_GER");
        stock[art] = root.number("artikel", "ARTCODE", art, "AKTBESTAND");
    }
    const size_t logged = root.rows("logaudel", {"AUF_NR"}).size();
    DeskWalk w(root, "deskhome");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(w.step("start", "", {"Your XQ_NAME is DEM"}));
    ASSERT_TRUE(w.step("register", "Right Right Enter", {"Belegart", "Beleg-Nr."}));
    // the register's hot letters run their item at once
    ASSERT_TRUE(w.step("search", "s", {"Bitte Beleg-Nr. eingeben"}));
    ASSERT_TRUE(w.step("found", "'" + number + "' Enter", {"Belegart"}, {"Bitte Beleg-Nr. eingeben"}));
    ASSERT_TRUE(w.step("delete", "l", {"Soll die Rechnung", "R" + number, "gelöscht werden ??"}));
    ASSERT_TRUE(w.step("yes", "Right Enter", {"Belegart"}, {"gelöscht werden ??"}));
    ASSERT_TRUE(eventually([&] { return root.row("faktsys", "BELEGNUM", number, {"BELEGART"}).empty(); }))
        << w.screen();
    EXPECT_TRUE(lines(root, "auftrag", "FAKT_NR", number).empty());
    EXPECT_EQ(root.rows("logaudel", {"AUF_NR"}).size(), logged + own.size());
    EXPECT_EQ(root.row("inv_pool", "DOCNO", number, {"NATION"}), "");
    for (const auto& [art, n] : pieces) {
        EXPECT_EQ(root.number("artikel", "ARTCODE", art, "ANZ_VK_GER"), sold[art] - n) << art;
        EXPECT_EQ(root.number("artikel", "ARTCODE", art, "AKTBESTAND"), stock[art] + n) << art;
    }
}

// A desk is killed while it books an invoice (it waits for the print pool another program holds);
// the next start finishes the booking from its journal: one invoice, every counter moved once.
TEST(DeskhomeBookingWalks, ADeskKilledInTheMiddleOfABookingIsFinishedByTheNextStart) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("killed");
    const std::string customer = "100001";
    std::vector<std::string> open;
    for (const auto& r : root.rows("auftrag", {"KDNR", "FAKT_NR", "AUF_NR"}))
        if (r.rfind(customer + "||", 0) == 0) open.push_back(r.substr(customer.size() + 2));
    ASSERT_FALSE(open.empty());
    const double saldo = root.number("kunden", "KDNR", customer, "SALDO");
    const double last = counter(root, "LASTRECHNG");
    const auto register0 = root.rows("faktsys", kRegister);
    {
        DeskWalk w(root, "deskhome");
        ASSERT_TRUE(w.started());
        ASSERT_TRUE(homeOrders(w, customer));
        ASSERT_TRUE(homeMarkForInvoice(w, open));
        ASSERT_TRUE(w.answerUntil("document questions", "Brutto-Endbetrag",
                                  {{"Bitte Belegart angeben", "Enter"}, {"Beleg mit MwSt ?", "Enter"}, {"Beleg-Währung ?", "Enter"}}));
        ASSERT_TRUE(w.step("totals as computed", "PgDn", {"Eingaben OK ?"}));
        // Another program holds the print pool's file lock: the booking has locked its records,
        // armed its journal and written the register record, and waits at the pool's append.
        xbase::TableOptions shared;
        shared.mode = xbase::OpenMode::Shared;
        auto pool = xbase::Table::open(root.find("inv_pool"), shared);
        ASSERT_TRUE(pool->lockFile());
        ASSERT_TRUE(w.step("booking waits", "Enter", {"Die Datei wird gerade von"}));
        EXPECT_EQ(root.added("faktsys", kRegister, register0).size(), 1u);
        ASSERT_TRUE(w.killDesk());
        pool->unlock();
    }
    std::vector<std::filesystem::path> journals;
    for (const auto& e : std::filesystem::directory_iterator(root.path() / "journal"))
        if (e.path().extension() == ".jrn") journals.push_back(e.path());
    EXPECT_EQ(journals.size(), 1u);
    DeskWalk again(root, "deskhome");
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.step("restarted", "", {"Your XQ_NAME is DEM"}));
    std::string doc = newDocument(root, register0, again);
    ASSERT_FALSE(doc.empty());
    const std::string number = doc.substr(0, 6);
    EXPECT_EQ(std::stod(number), last + 1);
    const double value = std::stod(doc.substr(doc.rfind('|') + 1));
    EXPECT_NEAR(root.number("kunden", "KDNR", customer, "SALDO"), saldo + value, 0.005);
    for (const auto& nr : open) EXPECT_EQ(lines(root, "auftrag", "AUF_NR", nr).front().substr(0, 6), number) << nr;
    EXPECT_EQ(root.row("inv_pool", "DOCNO", number, {"CUST_ID"}), customer);
    for (const auto& e : std::filesystem::directory_iterator(root.path() / "journal"))
        EXPECT_NE(e.path().extension(), ".jrn") << e.path();
}

}  // namespace
}  // namespace xq::e2e
