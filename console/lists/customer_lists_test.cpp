/*
 * Runs the label, customer, backorder and turnover lists on a handful of made-up customers and
 * checks the text they print. A test creates its own desk, fills the tables with addCustomers and,
 * where orders or turnover matter, addOrders, then calls a list and reads its output with
 * printed(). Keys that answer a question are queued before the call, because the list consumes
 * them while it runs. Printed umlauts are compared as CP850 bytes, and golden files pin down the
 * complete layouts.
 */
#include "console/lists/customer_lists.h"

#include <gtest/gtest.h>

#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/lists/lists_testsupport.h"
#include "platform/settings/inifile.h"
#include "platform/textui/keys.h"

namespace xq::lists {
namespace {

namespace key = tui::key;
using testing::addRecord;
using testing::expectGolden;
using testing::ListsDesk;

// Position 0 stands for the field EINZELHDL, so this choice takes in every customer of
// addCustomers except 100004, which carries only WERKSTATT.
const std::vector<bool> kRetailers = {true, false, false, false, false, false};

// Five customers by postcode: two retailers, a retailer without mail, a workshop, a retailer
// beyond 50000.
void addCustomers(ListsDesk& t) {
    xbase::Table& kd = t.kd();
    addRecord(kd, {{"KDNR", "100001"}, {"SUCHWORT", "ALPHA"}, {"NAME1", "Musikhaus Alpha"}, {"NAME2", "Inh. A. Alpha"},
                   {"STRASSE", "Hauptstr. 1"}, {"PLZ", "10115"}, {"ORT", "Berlin"}, {"LAND", "Deutschland"},
                   {"VORWAHL", "030"}, {"TELEFON", "123456"}, {"TELEFAX", "1234567"}, {"INHABER", "Anna Alpha"},
                   {"EINZELHDL", "J"}});
    // Two kinds on one customer: one chosen kind must be enough for the customer to be listed.
    addRecord(kd, {{"KDNR", "100002"}, {"SUCHWORT", "BOEHM"}, {"NAME1", "Gitarren Böhm"}, {"STRASSE", "Große Allee 5"},
                   {"PLZ", "20095"}, {"ORT", "Hamburg"}, {"LAND", "Deutschland"}, {"EINZELHDL", "J"}, {"SCHULE", "J"}});
    // The kind matches kRetailers, so when this name is absent from the labels the reason can only
    // be MAILSPERRE.
    addRecord(kd, {{"KDNR", "100003"}, {"SUCHWORT", "STILL"}, {"NAME1", "Ohne Post"}, {"STRASSE", "Weg 3"},
                   {"PLZ", "30159"}, {"ORT", "Hannover"}, {"EINZELHDL", "J"}, {"MAILSPERRE", "J"}});
    addRecord(kd, {{"KDNR", "100004"}, {"SUCHWORT", "WERK"}, {"NAME1", "Werkstatt Only"}, {"PLZ", "40210"},
                   {"ORT", "Düsseldorf"}, {"WERKSTATT", "J"}});
    addRecord(kd, {{"KDNR", "100005"}, {"SUCHWORT", "SUED"}, {"NAME1", "Süd Musik"}, {"STRASSE", "Isarweg 9"},
                   {"PLZ", "80331"}, {"ORT", "München"}, {"EINZELHDL", "J"}});
    // Leaves the table on the lowest postcode, 10115. CustomerKinds relies on this, since it
    // checks the current record and expects customer 100001 there.
    kd.setOrder(common::orders::KD_POSTCODE);
    kd.goTop();
}

void addOrders(ListsDesk& t) {
    // Only EG-0100-SB gets an article record. KB-2000 and SA-1 in the order lines below have none,
    // so the backorder list also meets articles it cannot look up.
    addRecord(t.t("ART"), {{"ARTCODE", "EG-0100-SB"}, {"ARTGRP", "001"}, {"AKTBESTAND", "12"}});
    addRecord(t.t("AG"), {{"ARTGRP", "001"}, {"NAME", "Gitarren"}});
    xbase::Table& auf = t.t("AUF");
    // The open amounts are chosen to add up to the total checked later: 198 here, 1234.50 in the
    // next order and 40 lines of 10 for customer 100005 make 1832.50.
    addRecord(auf, {{"KDNR", "100001"}, {"AUF_NR", "00A01"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "2"}, {"GESAMT", "198"},
                    {"AUF_VOM", "20261201"}, {"LFTERMIN", "29991231"}});
    addRecord(auf, {{"KDNR", "100001"}, {"AUF_NR", "00A02"}, {"ARTNR", "KB-2000"}, {"ANZ", "1"}, {"GESAMT", "1234.5"},
                    {"AUF_VOM", "20261202"}, {"LFTERMIN", "20270115"}});
    // Belongs to order 00A02 through customer and order number; 00A01 has no text.
    addRecord(t.t("AUTXT"), {{"KDNR", "100001"}, {"AUF_NR", "00A02"}, {"TEXT", "bitte vor Weihnachten liefern"}});
    // Every line of 100002 is invoiced.
    addRecord(auf, {{"KDNR", "100002"}, {"AUF_NR", "00A03"}, {"ARTNR", "EG-0100-SB"}, {"ANZ", "5"}, {"GESAMT", "495"},
                    {"FAKT_NR", "R00001"}, {"AUF_VOM", "20261101"}});
    // Enough lines for 100005 to run past row 59.
    for (int i = 0; i < 40; ++i)
        addRecord(auf, {{"KDNR", "100005"}, {"AUF_NR", "00B01"}, {"ARTNR", "SA-1"}, {"ANZ", "1"}, {"GESAMT", "10"},
                        {"AUF_VOM", "20261203"}});
    xbase::Table& kdu = t.t("KDU");
    // Last year is 0 on purpose: the percentage cannot be a plain division here, and the list is
    // expected to print 100,00.
    addRecord(kdu, {{"KDNR", "100001"}, {"ARTGRP", "001"}, {"UMS_VORJ", "0"}, {"UMS_LFDJ", "500"}, {"ZULETZT", "20261210"}});
    // Group 777 has no record in AG, which brings up the text for an unknown group.
    addRecord(kdu, {{"KDNR", "100001"}, {"ARTGRP", "777"}, {"UMS_VORJ", "2000"}, {"UMS_LFDJ", "1500"}});
    // Customer 100004 has turnover but is no retailer, so only the check of the kinds can keep it
    // off the list.
    addRecord(kdu, {{"KDNR", "100004"}, {"ARTGRP", "001"}, {"UMS_VORJ", "100"}, {"UMS_LFDJ", "100"}});
}

TEST(CustomerKinds, KindCheckAndNames) {
    ListsDesk t;
    addCustomers(t);
    xbase::Table& kd = t.kd();
    EXPECT_TRUE(LKDART(t.d(), kd, kRetailers));
    EXPECT_FALSE(LKDART(t.d(), kd, {false, false, false, true, false, false}));
    // The current customer is only EINZELHDL, yet three names come back: the text is made from the
    // chosen flags, not from the record. Positions 0, 2 and 5 give the three names, each followed
    // by two blanks.
    EXPECT_EQ(CKDARTEN(t.d(), kd, {true, false, true, false, false, true}), "EINZELHDL  SCHULE  ENDORS  ");
}

TEST(CustomerLists, LabelsAskAfterTheSamplesAndSkipBlockedCustomers) {
    ListsDesk t;
    // The first Enter takes the preselected "nein"; Right and Enter then choose "ja", which lets
    // the customers' labels follow.
    addCustomers(t);
    // "nein": the samples again; then "ja".
    t.backend.feed({key::kEnter, key::kRight, key::kEnter});
    std::string afterFirstSamples;
    // The bound is a postcode: 10115 and 20095 lie within it, 80331 does not.
    KDETIPR(t.d(), std::string("50000"), kRetailers);
    std::string out = t.printed();
    // Three samples per round, each behind the 10-cpi setup.
    EXPECT_EQ(out.find("\x1bP\x1bO"), 0u);
    // The search starts at offset 10 to get past the setup found at offset 0, so a match means
    // that a second round was printed.
    EXPECT_NE(out.find("\x1bP\x1bO", 10), std::string::npos);
    EXPECT_EQ(out.find("Ohne Post"), std::string::npos);        // MAILSPERRE
    EXPECT_EQ(out.find("Werkstatt Only"), std::string::npos);   // kind not chosen
    EXPECT_EQ(out.find("M\x81nchen"), std::string::npos);       // beyond the bound
    expectGolden("labels.prn", out);
}

TEST(CustomerLists, LabelsEndOnEscapeWithOnlyTheSamples) {
    ListsDesk t;
    addCustomers(t);
    // Escape at the first question, after one round of samples.
    t.backend.feed({key::kEsc});
    KDETIPR(t.d(), std::nullopt, kRetailers);
    // The first customer in the table would be the first label, so a missing "Musikhaus" shows
    // that no customer was reached, while "Anrede" comes from the sample.
    EXPECT_EQ(t.printed().find("Musikhaus"), std::string::npos);
    EXPECT_NE(t.printed().find("Anrede"), std::string::npos);
    // The question's window must be closed on the way out by Escape too.
    EXPECT_TRUE(t.screen.windows().empty());
}

TEST(CustomerLists, CustomerListNumbersThePrintedCustomers) {
    ListsDesk t;
    addCustomers(t);
    // The bound lies above every postcode in the data, so the kinds alone decide who is listed.
    KDLISTPR(t.d(), "Kunden-Liste nach PLZ geordnet", std::string("999999999"), kRetailers);
    std::string out = t.printed();
    EXPECT_NE(out.find("  1.) Musikhaus Alpha"), std::string::npos);
    EXPECT_NE(out.find("  2.) Gitarren B\x94hm"), std::string::npos);   // CP850
    // Number 4, not 5: the workshop is passed over without using up a number, while the customer
    // with MAILSPERRE, who gets no label, does count here. The literal is split because the "d"
    // would otherwise be read as a further hex digit of the escape.
    EXPECT_NE(out.find("  4.) S\x81" "d Musik"), std::string::npos);
    expectGolden("customer_list.prn", out);
}

TEST(CustomerLists, BackorderListPrintsOpenLinesWithPagesAndTotals) {
    ListsDesk t;
    addCustomers(t);
    addOrders(t);
    KDBOLISTPR(t.d(), "Rückstands-Liste gesamt", kRetailers);
    std::string out = t.printed();
    // The line of 100002 carries an invoice number, so its 495 must not turn up in the total below
    // either.
    EXPECT_EQ(out.find("Gitarren B\x94hm"), std::string::npos);   // invoiced only: no head, no total
    EXPECT_NE(out.find("bitte vor Weihnachten liefern"), std::string::npos);
    EXPECT_NE(out.find("\f"), std::string::npos);                 // past row 59: a new sheet
    EXPECT_NE(out.find("Blatt   2"), std::string::npos);
    // 198 + 1234.50 + 40 x 10 = 1832.50, printed with a point for thousands and a decimal comma.
    // The literal is split after the escape because "c" is a hex digit.
    EXPECT_NE(out.find("R\x81" "ckst\x84nde total            1.832,50"), std::string::npos);
    expectGolden("backorders.prn", out);
    // The list has to leave the order table on order 1, whatever order it reads the lines in.
    EXPECT_EQ(t.t("AUF").order(), 1);
}

TEST(CustomerLists, TurnoverListPerGroup) {
    ListsDesk t;
    addCustomers(t);
    addOrders(t);
    KDUMLISTPR(t.d(), "Umsatz-Liste gesamt", kRetailers);
    std::string out = t.printed();
    // The row of 100001 and group 001: last year, this year, change in percent and the date from
    // ZULETZT.
    EXPECT_NE(out.find("0,00       500,00   100,00   10.12.26"), std::string::npos);   // 0 -> 500: 100 %
    EXPECT_NE(out.find("unbekannte Artikel-Gruppe"), std::string::npos);
    EXPECT_EQ(out.find("Werkstatt Only"), std::string::npos);
    expectGolden("turnover.prn", out);
}

TEST(CustomerLists, ExportFormListsEveryCustomerWithoutKinds) {
    // The export program's profile: the same list function has to use other texts and leave out
    // the kinds.
    ListsDesk t("deskexport");
    xbase::Table& kd = t.kd();
    addRecord(kd, {{"KDNR", "300001"}, {"NAME1", "Export One"}, {"STRASSE", "Rue 1"}, {"PLZ", "75001"}, {"ORT", "Paris"}});
    addRecord(kd, {{"KDNR", "300002"}, {"NAME1", "Export Two"}, {"PLZ", "1010"}, {"ORT", "Wien"}, {"GROSSHDL", "J"}});
    addRecord(t.t("KDU"), {{"KDNR", "300002"}, {"ARTGRP", "001"}, {"UMS_VORJ", "100"}, {"UMS_LFDJ", "150"}});
    addRecord(t.t("KDU"), {{"KDNR", "300001"}, {"ARTGRP", "001"}, {"UMS_VORJ", "80"}, {"UMS_LFDJ", "40"}});
    addRecord(t.t("AG"), {{"ARTGRP", "001"}, {"NAME", "Gitarren"}});
    // Neither customer has EINZELHDL set, so Export One can only appear if the export form ignores
    // the chosen kinds.
    KDUMLISTPR(t.d(), "Umsatz-Liste gesamt", kRetailers);
    std::string out = t.printed();
    EXPECT_NE(out.find("Export One"), std::string::npos);
    EXPECT_EQ(out.find("GROSSHDL"), std::string::npos);   // no kinds line
    // The trailing blanks are part of the texts and are compared too.
    EXPECT_EQ(customerListTexts(t.d()).customerTotal, "Value of backorders total ");
    EXPECT_EQ(customerListTexts(t.d()).grandTotal, "Total backorder-value   ");
    expectGolden("export_turnover.prn", out);
}

// A customer, order-line, order-text or turnover table without a field a list prints stops the list
// with table and field named, before anything is printed.
TEST(CustomerLists, ATableWithoutAPrintedFieldIsNamed) {
    enum List { Labels, Customers, Backorders, Turnover };
    struct Case {
        const char* alias;
        const char* field;
        List list;
    };
    // One row per table and list; the list named in the row is the one that prints the field.
    const Case cases[] = {{"KD", "MAILSPERRE", Labels},  {"KD", "TELEFAX", Customers}, {"KD", "STRASSE", Backorders},
                          {"AUF", "LFTERMIN", Backorders}, {"AUTXT", "TEXT", Backorders}, {"KDU", "ZULETZT", Turnover}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        ListsDesk t;
        addCustomers(t);
        addOrders(t);
        // Kept in a variable so that it lives until the list has run.
        common::testing::TableWithout lacking(t.d().session, c.alias, c.field);
        common::testing::expectUnknownField(
            [&] {
                switch (c.list) {
                    case Labels: KDETIPR(t.d(), std::string("999999999"), kRetailers); break;
                    case Customers: KDLISTPR(t.d(), "Kunden-Liste", std::string("999999999"), kRetailers); break;
                    case Backorders: KDBOLISTPR(t.d(), "Rückstands-Liste", kRetailers); break;
                    case Turnover: KDUMLISTPR(t.d(), "Umsatz-Liste", kRetailers); break;
                }
            },
            c.alias, c.field);
        EXPECT_EQ(t.printed(), "");
    }
}

TEST(CustomerLists, AFailingPrinterIsNamed) {
    ListsDesk t;
    addCustomers(t);
    // Replaces the desk's settings before the call, with a device path that does not exist as the
    // printer.
    t.d().settings = settings::Settings(settings::IniFile::parse("[lists]\nprinter = device:/nonexistent/lp9\n"));
    // No key is queued, so the list stops at its message and the screen can be read while the
    // message is still up.
    bool waited = t.runUntilWaiting([&] { KDLISTPR(t.d(), "Kunden-Liste", std::nullopt, kRetailers); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t.text().find("/nonexistent/lp9"), std::string::npos) << t.text();
}

TEST(CustomerLists, MenuRequestReachesTheList) {
    ListsDesk t;
    addCustomers(t);
    // Fills the hooks through which the menu reaches the lists; the call below goes through the
    // hook and not directly to KDLISTPR.
    installCustomerLists(t.d());
    desk::ListRequest r{201, "Kunden-Liste nach PLZ geordnet", std::string("999999999"), kRetailers};
    desk::customerHooks().printList(t.d(), r);
    EXPECT_TRUE(bool(desk::customerHooks().PRARTUMS));
    // The hooks are shared by the whole process, so they are emptied again before the next test.
    desk::customerHooks() = {};
    EXPECT_NE(t.printed().find("Kunden-Liste nach PLZ geordnet"), std::string::npos);
}

}  // namespace
}  // namespace xq::lists
