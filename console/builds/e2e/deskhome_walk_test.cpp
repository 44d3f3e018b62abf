// The home desk's main road in a real terminal: an order line with the customer's table discount,
// then its invoice; and two desks on one customer, where the order mark keeps the second out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "console/builds/e2e/desk_walk_testsupport.h"
#include "platform/values/date.h"

namespace xq::e2e {
namespace {

// From the start screen to the orders item of the customer.
bool toOrders(DeskWalk& w, const std::string& customer, const std::string& user = "DEM") {
    return homeCustomer(w, customer, user) &&
           w.step("orders item", "A", {"Anzeigen / Bearbeiten  der offenen Aufträge dieses Kunden"});
}

TEST(DeskhomeWalks, AnOrderLineWithTheTableDiscountThenItsInvoice) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("deskhome");
    const std::string customer = "100001";
    int openBefore = 0;
    for (const auto& r : root.rows("auftrag", {"KDNR", "FAKT_NR"}))
        if (r == customer + "|") ++openBefore;
    DeskWalk w(root, "deskhome");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(toOrders(w, customer));
    ASSERT_TRUE(w.step("order screen", "Enter", {"fakturieren", "Rückstände"}));
    ASSERT_TRUE(w.step("order mask", "Enter", {"bitte Auftrag ausfüllen"}));
    ASSERT_TRUE(w.step("article search", "EG", {"Art. EG-"}));
    std::string screen = w.last();
    size_t at = screen.find("Art. EG-");
    std::string article = screen.substr(at + 5, screen.find(' ', at + 5) - (at + 5));
    ASSERT_TRUE(w.step("article taken", "Enter", {"Position übernehmen"}));
    ASSERT_TRUE(w.step("as an invoice", "Enter", {"Auf-Art"}, {"Position übernehmen"}));
    ASSERT_TRUE(w.pressMoving("to the buyer", "Enter", 4));
    ASSERT_TRUE(w.step("buyer", "'Frau Klang' Enter", {"Frau Klang"}));
    ASSERT_TRUE(w.pressMoving("main address", "Enter", 1));
    // quantity and (with the price right) the gross price, then the discount window
    for (int i = 0; i < 3 && w.screen().find("Bitte Rabatte eingeben") == std::string::npos; ++i)
        ASSERT_TRUE(w.pressMoving("to the discounts", "Enter", 1));
    ASSERT_TRUE(w.step("discount window", "", {"Bitte Rabatte eingeben", "Rab.1  Rab.2  Rab.3"}));
    // the window opens on the line's table discount: Enter through it keeps it
    std::string window = w.last();
    ASSERT_TRUE(w.pressMoving("discount 1", "Enter", 1));
    ASSERT_TRUE(w.step("discount window closed", "Enter", {"Skonto"}, {"Bitte Rabatte eingeben"}));
    ASSERT_TRUE(w.enterUntilCursor("to the cash discount", "20,61", 8));
    ASSERT_TRUE(w.step("cash discount", "Enter", {"übernehmen ?"}));
    ASSERT_TRUE(w.step("cash discount agreed", "Enter", {"Auftrags-Nr. des Kunden"}, {"übernehmen ?"}));
    ASSERT_TRUE(w.step("remark question", "Enter", {"Position schreiben ?"}));
    ASSERT_TRUE(w.step("no remark", "Enter", {"Auftrag speichern ?"}));
    ASSERT_TRUE(w.step("saved", "Enter", {"Einkäufer  Frau Klang"}, {"bitte Auftrag ausfüllen"}));

    // The line: discount 1 as the table gives it, the total after it.
    std::string line;
    for (const auto& r : root.rows("auftrag", {"KDNR", "ARTNR", "RABATT", "GESAMT", "EKNAME"}))
        if (r.rfind(customer + "|" + article + "|", 0) == 0 && r.find("Frau Klang") != std::string::npos) line = r;
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.find("|0.00|"), std::string::npos) << "no discount: " << line << "\n" << window;

    // The invoice of the customer's open lines, with every counter it moves.
    const double last = std::stod(root.rows("xq_cnf", {"LASTRECHNG"}).front());
    const double saldo = root.number("kunden", "KDNR", customer, "SALDO");
    const double revenue = root.number("kunden", "KDNR", customer, "UMSATZLFDJ");
    const std::vector<std::string> counters = {"ANZ_BO_GER", "ANZ_VK_GER", "AKTBESTAND"};
    std::map<std::string, double> art;
    for (const auto& c : counters) art[c] = root.number("artikel", "ARTCODE", article, c);
    const std::vector<std::string> regFields = {"BELEGNUM", "BELEGART", "KDNR", "CURRENCY", "DEPOTINV", "RDY2PRINT", "WARENWERT"};
    const std::vector<std::string> register0 = root.rows("faktsys", regFields);
    ASSERT_TRUE(w.step("invoicing item", "f", {"fakturieren"}));
    ASSERT_TRUE(w.step("invoicing run", "Enter", {"zu fakturierender Warenwert :"}));
    for (int i = 0; i < openBefore + 1; ++i) {
        ASSERT_TRUE(w.markLine("mark", i + 1, "trotzdem markieren ?"));
        if (i < openBefore) {
            ASSERT_TRUE(w.step("next line", "Down", {"zu fakturierender Warenwert :"}));
        }
    }
    // "r" only selects the invoice item (it writes nothing); End takes it
    ASSERT_TRUE(w.step("letter r", "r", {"Rechnung aus markierten Zeilen erstellen", "zu fakturierender Warenwert"}));
    ASSERT_TRUE(w.step("invoice", "End", {"Gutschrift"}));
    ASSERT_TRUE(w.answerUntil("document questions", "Brutto-Endbetrag",
                              {{"Gutschrift", "Enter"}, {"Beleg mit MwSt ?", "Enter"}, {"Beleg-Währung ?", "Enter"}}));
    ASSERT_TRUE(w.step("totals as computed", "PgDn", {"Eingaben OK ?"}));
    ASSERT_TRUE(w.step("booked", "Enter", {"fakturieren"}, {"Eingaben OK ?"}));
    // The booking is written after the last answer: the register record is its last write.
    std::vector<std::string> docs;
    ASSERT_TRUE(eventually([&] {
        docs = root.added("faktsys", regFields, register0);
        return !docs.empty() && docs.front().find("|T|") != std::string::npos;
    })) << "no invoice in the register\n" << w.screen();
    ASSERT_EQ(docs.size(), 1u);
    const std::string number = docs.front().substr(0, 6);
    EXPECT_EQ(std::stod(number), last + 1);
    EXPECT_EQ(std::stod(root.rows("xq_cnf", {"LASTRECHNG"}).front()), last + 1);
    EXPECT_EQ(docs.front().rfind(number + "|R|" + customer + "|EUR|0.00|T|", 0), 0u) << docs.front();
    const double value = std::stod(docs.front().substr(docs.front().rfind('|') + 1));
    int invoiced = 0, open = 0;
    double anz = 0;   // the invoiced pieces of the new line's article
    for (const auto& r : root.rows("auftrag", {"KDNR", "FAKT_NR", "ARTNR", "ANZ"})) {
        if (r.rfind(customer + "|" + number + "|", 0) == 0) ++invoiced;
        if (r.rfind(customer + "|" + number + "|" + article + "|", 0) == 0) anz += std::stod(r.substr(r.rfind('|') + 1));
        if (r.rfind(customer + "||", 0) == 0) ++open;
    }
    EXPECT_EQ(invoiced, openBefore + 1);
    EXPECT_EQ(open, 0);
    EXPECT_NEAR(root.number("kunden", "KDNR", customer, "SALDO"), saldo + value, 0.005);
    EXPECT_NEAR(root.number("kunden", "KDNR", customer, "UMSATZLFDJ"), revenue + value, 0.005);
    // The new line's article: backorders down, sales up, stock down by the pieces invoiced.
    EXPECT_GT(anz, 0);
    EXPECT_EQ(root.number("artikel", "ARTCODE", article, "ANZ_BO_GER"), art["ANZ_BO_GER"] - anz);
    EXPECT_EQ(root.number("artikel", "ARTCODE", article, "ANZ_VK_GER"), art["ANZ_VK_GER"] + anz);
    EXPECT_EQ(root.number("artikel", "ARTCODE", article, "AKTBESTAND"), art["AKTBESTAND"] - anz);
    EXPECT_EQ(root.row("inv_pool", "DOCNO", number, {"NATION", "CUST_ID", "DOCTYPE"}), "1|" + customer + "|R");
}

// Goods issue of an invoice with two shipping labels, then a confirmation of two order lines by
// mail: the issue booked in the register, one SSCC per label on the label printer, the mail job in
// the pick-up folder, the confirmation archived; the demo has no archiver, the desk says so, and
// the marks are gone when its box is answered.
TEST(DeskhomeWalks, GoodsIssueWithLabelsThenAConfirmationByMail) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("issue");
    const std::string number = "023999";
    ASSERT_EQ(root.row("faktsys", "BELEGNUM", number, {"BELEGART", "DFUE"}), "R|");
    {
        DeskWalk w(root, "deskhome");
        ASSERT_TRUE(w.started());
        ASSERT_TRUE(w.step("start", "", {"Your XQ_NAME is DEM"}));
        ASSERT_TRUE(w.step("goods issue", "Right Right Right Enter", {"Warenausgangs-Übersicht"}));
        ASSERT_TRUE(w.step("search", "s", {"Bitte Beleg-Nr. eingeben"}));
        ASSERT_TRUE(w.step("the invoice's lines", "'" + number + "' Enter", {"F3=Ausgang"}));
        ASSERT_TRUE(w.step("issue data", "F3", {"Warenausgangs-Daten", "Aufkleber", "02-Spedition"}));
        ASSERT_TRUE(w.step("way as planned", "Enter", {"Bearbeiter   DEM"}, {"02-Spedition"}));
        ASSERT_TRUE(w.pressMoving("clerk as proposed", "Enter", 1));
        ASSERT_TRUE(w.step("two labels", "'2' Enter", {"Warenausgangs-Übersicht"}, {"Warenausgangs-Daten"}));
        ASSERT_TRUE(eventually([&] {
            return root.row("faktsys", "BELEGNUM", number, {"DFUE", "RAUS_VON", "RAUS_PER"}) == "T|DEM|01-Paketdienst";
        })) << w.screen();
        EXPECT_EQ(root.row("faktsys", "BELEGNUM", number, {"RAUS_AM"}), xq::dtos(xq::Date::today()));
    }
    std::ifstream in(root.path() / "labels.prn", std::ios::binary);
    std::string labels((std::istreambuf_iterator<char>(in)), {});
    // "00" + "3" + the company's location number + "000" or "001" (the label) + the number + check digit
    EXPECT_NE(labels.find("00340123450000239998"), std::string::npos);
    EXPECT_NE(labels.find("00340123450010239995"), std::string::npos);

    const std::string customer = "190004";   // "DEMO KNAPP" gets its confirmations by mail
    const size_t archived = root.rows("pr_conf", {"CONF_NO"}).size();
    auto jobs = [&] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(root.path() / "fax")) {
            std::ifstream f(e.path(), std::ios::binary);
            out.push_back(std::string((std::istreambuf_iterator<char>(f)), {}));
        }
        return out;
    };
    const size_t jobs0 = jobs().size();
    DeskWalk w(root, "deskhome");
    ASSERT_TRUE(w.started());
    ASSERT_TRUE(homeOrders(w, customer));
    ASSERT_TRUE(w.step("print item", "d", {"Ausdruck der Auftragspositionen"}));
    ASSERT_TRUE(w.step("which lines", "Enter", {"Welche Aufträge sollen gedruckt werden ?"}));
    ASSERT_TRUE(w.step("mark first", "Right Right Enter", {"markieren mit Leertaste"}));
    ASSERT_TRUE(w.step("last line marked", "Space", {"│#"}));
    ASSERT_TRUE(w.step("the line above", "Up Space", {"markieren mit Leertaste"}));
    ASSERT_TRUE(w.answerUntil("two marked", "2 marks", [](const std::string& s) { return DeskWalk::occurrences(s, "│#") == 2; }, {}));
    ASSERT_TRUE(w.step("run ended", "End", {"Bestätigung", "ausgeben auf", "Email/Fax"}));
    ASSERT_TRUE(w.step("by mail", "Right Enter", {"Die Auftragsbestätigung wurde an den Kunden gemailt."}));
    ASSERT_TRUE(w.step("no archiver", "Enter", {"confarchiver.exe", "Kein Programm eingetragen"}));
    ASSERT_TRUE(w.step("marks gone", "Enter", {"fakturieren"}, {"│#", "markieren mit Leertaste", "confarchiver"}));
    std::vector<std::string> all = jobs();
    ASSERT_EQ(all.size(), jobs0 + 1);
    std::string job;
    for (const auto& j : all)
        if (j.find("@@AN einkauf@demo-knapp.example") != std::string::npos) job = j;
    ASSERT_FALSE(job.empty());
    EXPECT_EQ(job.rfind("@@EMAIL", 0), 0u) << job.substr(0, 200);
    EXPECT_NE(job.find("@@BETREFF Auftragsbest"), std::string::npos) << job.substr(0, 200);
    EXPECT_GT(root.rows("pr_conf", {"CONF_NO"}).size(), archived);
}

// An administrator copies a data root with its installation file to try something out and books an
// invoice there: the copy's installation file names its folders relative to itself, so the booking
// (register, order lines, mail jobs, logs) lands in the copy and the original stays byte for byte.
TEST(DeskhomeWalks, AnInvoiceBookedInACopiedRootLeavesTheOriginalAsItWas) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot original("copysite");
    DeskRoot copy("copied");
    std::filesystem::remove_all(copy.path());
    std::filesystem::copy(original.path(), copy.path(), std::filesystem::copy_options::recursive);   // as cp -a
    auto snapshot = [](const std::filesystem::path& root) {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            files[std::filesystem::relative(e.path(), root).string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    };
    const auto before = snapshot(original.path());
    const std::string customer = "100001";
    int open = 0;
    for (const auto& r : copy.rows("auftrag", {"KDNR", "FAKT_NR"}))
        if (r == customer + "|") ++open;
    ASSERT_GT(open, 0);
    {
        DeskWalk w(copy, "deskhome");
        ASSERT_TRUE(w.started());
        ASSERT_TRUE(toOrders(w, customer));
        ASSERT_TRUE(w.step("order screen", "Enter", {"fakturieren", "Rückstände"}));
        ASSERT_TRUE(w.step("invoicing item", "f", {"fakturieren"}));
        ASSERT_TRUE(w.step("invoicing run", "Enter", {"zu fakturierender Warenwert :"}));
        for (int i = 0; i < open; ++i) {
            ASSERT_TRUE(w.markLine("mark", i + 1, "trotzdem markieren ?"));
            if (i + 1 < open) {
                ASSERT_TRUE(w.step("next line", "Down", {"zu fakturierender Warenwert :"}));
            }
        }
        ASSERT_TRUE(w.step("invoice", "End", {"Gutschrift"}));
        ASSERT_TRUE(w.answerUntil("document questions", "Brutto-Endbetrag",
                                  {{"Gutschrift", "Enter"}, {"Beleg mit MwSt ?", "Enter"}, {"Beleg-Währung ?", "Enter"}}));
        ASSERT_TRUE(w.step("totals as computed", "PgDn", {"Eingaben OK ?"}));
        ASSERT_TRUE(w.step("booked", "Enter", {"fakturieren"}, {"Eingaben OK ?"}));
        // The booking is written after the last answer: wait until the lines carry their invoice.
        int stillOpen = open;
        for (int i = 0; i < 100 && stillOpen > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stillOpen = 0;
            for (const auto& r : copy.rows("auftrag", {"KDNR", "FAKT_NR"}))
                if (r == customer + "|") ++stillOpen;
        }
        EXPECT_EQ(stillOpen, 0) << "the customer's open lines were not invoiced in the copy\n" << w.screen();
    }
    const auto after = snapshot(original.path());
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end()) {
            ADD_FAILURE() << "the booking in the copy wrote " << name << " into the original";
        } else {
            EXPECT_TRUE(it->second == bytes) << "the booking in the copy changed " << name << " in the original";
        }
    }
    EXPECT_EQ(after.size(), before.size());
}

// Two desks on one customer: the first holds the order mark, the second is told who works on the
// customer's orders and stays out; the mark goes when the first leaves.
TEST(DeskhomeWalks, TwoDesksOnOneCustomerTheOrderMarkKeepsTheSecondOut) {
    if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
    DeskRoot root("twodesks");
    const std::string customer = "100002";
    DeskWalk first(root, "deskhome", "DEM");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(toOrders(first, customer));
    ASSERT_TRUE(first.step("order screen", "Enter", {"fakturieren"}));
    auto mark = [&] {
        for (const auto& r : root.rows("kunden", {"KDNR", "AUFAKTVON"}))
            if (r.rfind(customer + "|", 0) == 0) return r.substr(customer.size() + 1);
        return std::string("?");
    };
    EXPECT_EQ(mark(), "DEM");
    DeskWalk second(root, "deskhome", "BOS");
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(toOrders(second, customer, "BOS"));
    ASSERT_TRUE(second.step("refused", "Enter", {"Die Aufträge dieses Kunden werden gerade von"}));
    ASSERT_TRUE(second.step("back to the customers", "Enter", {"Daten von"}, {"werden gerade von"}));
    EXPECT_EQ(mark(), "DEM");
    ASSERT_TRUE(first.step("leaves the orders", "Escape", {"Daten von"}, {"fakturieren"}));
    EXPECT_EQ(mark(), "");
    ASSERT_TRUE(second.step("orders item again", "A", {"Anzeigen / Bearbeiten  der offenen Aufträge dieses Kunden"}));
    ASSERT_TRUE(second.step("now let in", "Enter", {"fakturieren"}));
    EXPECT_EQ(mark(), "BOS");
}

}  // namespace
}  // namespace xq::e2e
