// The invoicing run on the in-memory screen: the browse of the customer's open lines with its
// colours and the sum of the marked lines, a whole run from marking to the booked invoice, and the
// refusals before a document is made.
#include "console/orders/invoicing.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoicing_testsupport.h"
#include "platform/textui/colour.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

using namespace invoicetest;
using xbase::Table;
namespace key = tui::key;

void seed(InvoiceDesk& x, const char* zahlart = "Rechnung", const char* curr = "EUR") {
    addRecord(x.t("KD"), {{"KDNR", "100001"}, {"NAME1", "Musikhaus Demo"}, {"ORT", "Köln"}, {"PLZ", "50667"},
                          {"NATION", "D"}, {"SALDO", "500"}, {"LIMIT", "20000"}, {"ZAHLART", zahlart},
                          {"VERSANDPER", "01"}});
    addRecord(x.t("ART"), {{"ARTCODE", "EG 100"}, {"ARTGRP", "001"}, {"AKTBESTAND", "10"}, {"ANZ_BO_GER", "7"},
                           {"MWST_SATZ", "19"}});
    addRecord(x.t("ART"), {{"ARTCODE", "STR 1"}, {"ARTGRP", "050"}, {"AKTBESTAND", "1"}, {"ANZ_BO_GER", "2"},
                           {"MWST_SATZ", "19"}});
    auto line = [&](const char* nr, const char* art, const char* grp, const char* anz, const char* ges) {
        addRecord(x.t("AUF"), {{"KDNR", "100001"}, {"AUF_NR", nr}, {"ARTNR", art}, {"ARTGRP", grp}, {"ANZ", anz},
                               {"GESAMT", ges}, {"CURR", curr}, {"AUF_VOM", "20261201"}, {"AUF_ART", "TEL"},
                               {"ZZ1", "30"}, {"VKNR", "11"}, {"BEARB", "DEM"}, {"MARKIERT", "J"}});
    };
    line("00101", "EG 100", "001", "5", "50");
    line("00102", "STR 1", "050", "2", "8");
    Table& kd = x.t("KD");
    kd.setOrder(common::orders::KD_NUMBER);
    kd.seek(Value(std::string("100001")));
}

class Invoicing : public ::testing::Test {
protected:
    testkit::TempFolder dir{"invoicing"};
};

TEST_F(Invoicing, RunShowsTheOpenLinesUnmarkedWithTheirColoursAndTheMarkedSum) {
    InvoiceDesk x(dir.path());
    seed(x);
    x.backend.feed(' ');   // marks the first line (stock covers it)
    try {
        FAKTFUNCS(x.d(), false);
    } catch (const tui::ScriptExhausted&) {
    }
    std::string screen = x.text();
    // A mark on disk is no selection: only the line marked now carries "*".
    EXPECT_NE(screen.find("* EG 100"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("* STR 1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("zu fakturierender Warenwert :      50,00"), std::string::npos) << screen;
    EXPECT_NE(screen.find("arkieren"), std::string::npos) << screen;
    int markedRow = -1, openRow = -1;
    for (int r = 0; r < 43; ++r) {
        std::string row = x.screen.rowText(r);
        if (row.find("EG 100") != std::string::npos) markedRow = r;
        if (row.find("STR 1") != std::string::npos) openRow = r;
    }
    ASSERT_GE(markedRow, 0);
    ASSERT_GE(openRow, 0);
    // The stock of STR 1 (1) does not cover its 2 pieces: black on white, not green.
    EXPECT_NE(x.screen.cell(openRow, 10).attr, tui::attr("N/G"));
    Table& art = x.t("ART");
    art.setOrder(common::orders::ART_CODE);
    ASSERT_TRUE(art.seek(Value(std::string("EG 100"))));
    art.skip(0);
    EXPECT_EQ(art.num(art.field("TMP_STOCK")), 0);   // the run ended with the script: its reservation went back
}

TEST_F(Invoicing, MarkedLinesBecomeOneInvoice) {
    InvoiceDesk x(dir.path());
    seed(x);
    x.backend.feed({' ', key::kDown, ' '});
    x.backend.feed(tui::key::kEnter);   // "Der Artikel ... nur 1 Stück": Teilfakturierung
    x.backend.feed({key::kEnter});      // to invoice: 1
    x.backend.feed({key::kEnter});      // in backorder: 1
    x.backend.feed(key::kEnd);
    x.backend.feed(key::kEnter);        // "Rechnung schreiben ?" ja
    x.backend.feed(key::kEnter);        // "Beleg mit MwSt ?" ja
    x.backend.feed(key::kEnter);        // "EUR"
    x.backend.feed(key::kPgDn);         // the totals window as computed
    x.backend.feed(key::kEnter);        // "Eingaben OK ?" ja
    try {
        FAKTFUNCS(x.d(), false);
    } catch (const tui::ScriptExhausted&) {
        FAIL() << "waiting for a key:\n" << x.text();
    }
    EXPECT_EQ(rows(dir.path() / "faktsys", {"BELEGNUM", "BELEGART", "WARENWERT", "RDY2PRINT"}),
              (std::vector<std::string>{"003001|R|54.00|T"}));
    auto lines = rows(dir.path() / "auftrag", {"AUF_NR", "ANZ", "GESAMT", "FAKT_NR"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "00101|5|50.00|003001");
    EXPECT_EQ(lines[1], "00102|1|4.00|003001");
    EXPECT_EQ(lines[2].substr(5), "|1|4.00|");   // the rest of the split line, open
    EXPECT_EQ(rows(dir.path() / "artikel", {"ARTCODE", "AKTBESTAND", "TMP_STOCK"}),
              (std::vector<std::string>{"EG 100|5|0", "STR 1|0|0"}));
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
}

// The payment terms are entered in the totals window: the edited terms go to the register, the
// print pool and (term 1) the rest line of a split line. A first term of 0 leaves the others
// closed and at 0.
TEST_F(Invoicing, PaymentTermsAreEditedInTheTotalsWindow) {
    struct Case {
        const char* name;
        std::vector<int> typed;   // keys typed in the window after its date
        const char* register_;
        const char* pool;
        const char* restZz1;
    } cases[] = {
        {"three terms", {'1', '4', key::kEnter, '2', '1', key::kEnter, '2', '8', key::kEnter}, "14|21|28|T", "14", "14"},
        {"no first term", {'0', key::kEnter}, "0|0|0|F", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempFolder here{"invoicingterms"};
        InvoiceDesk x(here.path());
        seed(x);
        Table& auf = x.t("AUF");
        auf.setOrder(common::orders::AUF_ORDER_NO);
        ASSERT_TRUE(auf.seek(Value(std::string("00102"))));
        setFields(auf, {{"ZZ2", "45"}});   // the second line's terms: 30, 45
        x.backend.feed({key::kDown, ' '});  // the second line: 2 ordered, 1 in stock
        x.backend.feed(key::kEnter);        // "Teilfakturierung"
        x.backend.feed({key::kEnter, key::kEnter});
        x.backend.feed({key::kEnd, key::kEnter, key::kEnter, key::kEnter});   // invoice, with VAT, EUR
        x.backend.feed(key::kEnter);        // the date
        for (int k : c.typed) x.backend.feed(k);
        x.backend.feed({key::kPgDn, key::kEnter});
        try {
            FAKTFUNCS(x.d(), false);
        } catch (const tui::ScriptExhausted&) {
            FAIL() << "waiting for a key:\n" << x.text();
        }
        EXPECT_EQ(rows(here.path() / "faktsys", {"ZZ1", "ZZ2", "ZZ3", "TEILZAHLG"}), (std::vector<std::string>{c.register_}));
        EXPECT_EQ(rows(here.path() / "inv_pool", {"ZZ1"}), (std::vector<std::string>{c.pool}));
        auto lines = rows(here.path() / "auftrag", {"AUF_NR", "ZZ1", "FAKT_NR"});
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2].substr(5), std::string("|") + c.restZz1 + "|");   // the rest of the split line
    }
}

// A data set whose order lines lack the fields beyond the order line's layout (the unit prices
// PREIS and NETTO): lines are invoiced, a split line leaves its rest, as anywhere else.
TEST_F(Invoicing, LinesWithoutTheUnitPriceFieldsAreInvoiced) {
    common::TableLayout layout = *common::tableLayout("auftrag");
    std::erase_if(layout.fields, [](const xbase::FieldDef& f) { return f.name == "PREIS" || f.name == "NETTO"; });
    for (auto& f : layout.fields) f.offset = 0;
    common::createTable(dir.path() / "auftrag.dbf", layout);
    InvoiceDesk x(dir.path());
    ASSERT_LT(x.t("AUF").fieldIndex("PREIS"), 0);
    seed(x);
    x.backend.feed({' ', key::kDown, ' '});
    x.backend.feed({key::kEnter, key::kEnter, key::kEnter});   // 1 of the 2 pieces of STR 1 now
    x.backend.feed({key::kEnd, key::kEnter, key::kEnter, key::kEnter, key::kPgDn, key::kEnter});
    try {
        FAKTFUNCS(x.d(), false);
    } catch (const tui::ScriptExhausted&) {
        FAIL() << "waiting for a key:\n" << x.text();
    }
    EXPECT_EQ(rows(dir.path() / "faktsys", {"BELEGNUM", "WARENWERT", "RDY2PRINT"}), (std::vector<std::string>{"003001|54.00|T"}));
    auto lines = rows(dir.path() / "auftrag", {"AUF_NR", "ANZ", "GESAMT", "FAKT_NR"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "00102|1|4.00|003001");
    EXPECT_EQ(lines[2].substr(5), "|1|4.00|");
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
}

// The menu's letters only move the highlight: a typed "r" (or "m") writes no invoice and marks
// nothing; Enter takes the highlighted item.
TEST_F(Invoicing, AMenuLetterSelectsAndEnterTakes) {
    InvoiceDesk x(dir.path());
    seed(x);
    x.backend.feed({'r', 'R', 'm'});
    try {
        FAKTFUNCS(x.d(), false);
    } catch (const tui::ScriptExhausted&) {
    }
    std::string screen = x.text();
    EXPECT_EQ(screen.find("Rechnung schreiben"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("* EG 100"), std::string::npos) << screen;
    EXPECT_TRUE(rows(dir.path() / "faktsys", {"BELEGNUM"}).empty());
    // "m" then Enter: the first line is marked
    testkit::TempFolder other{"invoicing_letters"};
    InvoiceDesk y(other.path());
    seed(y);
    y.backend.feed({'r', 'm', key::kEnter});
    try {
        FAKTFUNCS(y.d(), false);
    } catch (const tui::ScriptExhausted&) {
    }
    EXPECT_NE(y.text().find("* EG 100"), std::string::npos) << y.text();
}

// Every record of a table, field by field as stored (the table's order and record kept).
std::string contents(Table& t) {
    common::KeepPosition keep(t);
    std::string out;
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        for (int i = 0; i < t.fieldCount(); ++i) out += std::string(t.raw(i)) + "|";
        out += "\n";
    }
    return out;
}

// A table lacking a field the invoicing run (or the reversal of an invoiced line) reads or writes
// stops it before anything is shown, reserved, numbered or written, naming table and field.
TEST_F(Invoicing, ATableLackingAFieldOfTheRunStopsItBeforeAnythingIsWritten) {
    struct Case {
        const char* alias;
        const char* field;
        bool reversal;   // the reversal of the first line's invoiced bookings, else the run
    } cases[] = {{"KD", "VERSANDPER", false}, {"AUF", "LFTERMIN", false}, {"ART", "MWST_SATZ", false},
                 {"AV", "LAND", false},         {"FAKT", "GP_BEM2", false}, {"KDU", "UMS_VVJ", true},
                 {"KDU", "ZULETZT", false},     {"KD", "UMSATZLFDJ", true}};
    const char* watched[] = {"KD", "AUF", "ART", "FAKT", "CNF", "AV", "KDU"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        InvoiceDesk x(dir.path() / (std::string(c.alias) + "_" + c.field));
        seed(x);
        addRecord(x.t("KDU"), {{"KDNR", "100001"}, {"ARTGRP", "001"}, {"UMS_LFDJ", "400"}});
        addRecord(x.t("AV"), {{"AUFNR", "00101"}, {"KDNR", "100001"}, {"NAME", "Bühne Süd"}, {"ORT", "Bonn"}});
        common::testing::TableWithout without(x.d().session, c.alias, c.field);
        Table& kd = x.t("KD");
        kd.setOrder(common::orders::KD_NUMBER);
        ASSERT_TRUE(kd.seek(Value(std::string("100001"))));
        Table& auf = x.t("AUF");
        auf.setOrder(common::orders::AUF_ORDER_NO);
        ASSERT_TRUE(auf.seek(Value(std::string("00101"))));
        std::vector<std::string> before;
        for (const char* a : watched) before.push_back(contents(x.t(a)));
        const std::string screen = x.text();
        x.backend.feed({' ', key::kEnd, key::kEnter, key::kEnter, key::kEnter, key::kPgDn, key::kEnter, key::kEsc});
        common::testing::expectUnknownField(
            [&] {
                if (c.reversal)
                    invoicedStatistics(x.d(), false, "Test");
                else
                    tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); });
            },
            c.alias, c.field);
        for (size_t i = 0; i < std::size(watched); ++i) EXPECT_EQ(contents(x.t(watched[i])), before[i]) << watched[i];
        EXPECT_EQ(x.text(), screen);
        EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
    }
}

TEST_F(Invoicing, RefusalsBeforeTheDocument) {
    InvoiceDesk x(dir.path());
    seed(x, "Nachnahme");
    EXPECT_FALSE(invoiceRefusal(x.d(), 2100.84, false));
    auto cod = invoiceRefusal(x.d(), 2100.85, false);
    ASSERT_TRUE(cod);
    EXPECT_NE(cod->find("Nachnahme"), std::string::npos);

    Table& kd = x.t("KD");
    setFields(kd, {{"ZAHLART", "Rechnung"}, {"LIMIT", "0"}, {"SALDO", "0"}});
    auto limit = invoiceRefusal(x.d(), 10, false);   // a limit of 0 admits nothing
    ASSERT_TRUE(limit);
    EXPECT_NE(limit->find("Limit"), std::string::npos);

    DraftLine plus, minus;
    plus.line.aufNr = "00101";
    plus.line.artnr = "EG 100";
    plus.line.anz = 2;
    minus = plus;
    minus.line.anz = -2;
    struct Case {
        DocKind kind;
        std::vector<DraftLine> lines;
        bool refused;
    };
    const Case cases[] = {{DocKind::Invoice, {plus}, false},     {DocKind::Invoice, {plus, minus}, true},
                          {DocKind::CreditNote, {minus}, false}, {DocKind::CreditNote, {plus}, false},
                          {DocKind::CreditNote, {plus, minus}, false},
                          {DocKind::DepotCredit, {minus}, false}, {DocKind::DepotSale, {minus}, true}};
    for (const auto& c : cases) {
        auto why = kindRefusal(c.lines, c.kind, false);
        EXPECT_EQ(bool(why), c.refused);
        if (why) {
            EXPECT_NE(why->find("00101"), std::string::npos) << *why;
        }
    }
}

TEST_F(Invoicing, ThePrintedInvoiceFeeOfSwissCustomersIsOneEuroInFrancs) {
    struct Case {
        const char* nation;
        const char* fee;
    } cases[] = {{"CH", "1,50"}, {"LI", "1,50"}, {"D", "1,00"}};
    for (const Case& c : cases) {
        InvoiceDesk x(dir.path() / c.nation);
        seed(x, "Rechnung", "SFR");
        setFields(x.t("KD"), {{"NATION", c.nation}, {"PRINT_INV", "J"}});
        setFields(x.t("CNF"), {{"CONST_SFR", "1.5"}});
        x.backend.feed({' ', key::kEnd, key::kEnter, key::kEnter});   // Rechnung, with VAT
        // the currency: francs (first for Swiss customers, second for the others, Liechtenstein too)
        if (std::string(c.nation) != "CH") x.backend.feed(key::kRight);
        x.backend.feed(key::kEnter);
        ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); }));
        std::string row12 = x.screen.rowText(16);   // the window's row 12
        EXPECT_NE(row12.find("Zusätzlicher Rechnungsausdruck"), std::string::npos) << x.text();
        EXPECT_NE(row12.find(c.fee), std::string::npos) << c.nation << "\n" << x.text();
    }
}

// The totals window per build and document kind: its title is the word of the kind chosen, a
// build without carbon-neutral shipping and printed-invoice charges has no rows for them, and the
// three instrument amounts stand in one column whatever the length of their origin.
TEST_F(Invoicing, TheTotalsWindowShowsTheKindsWordTheBuildsRowsAndAlignedInstrumentAmounts) {
    struct Case {
        const char* name;
        const char* program;
        std::vector<int> keys;   // from the document-kind box to the totals window
        const char* title;
        bool chargeRows;         // carbon-neutral shipping and the printed invoice have rows
    } cases[] = {
        {"home", "deskhome", {key::kEnter, key::kEnter, key::kEnter}, "Rechnung  Musikhaus", true},
        {"export", "deskexport", {key::kEnter, key::kEnter, key::kEnter}, "Rechnung  Musikhaus", false},
        {"trans", "deskexport", {key::kRight, key::kEnter, key::kEnter, key::kEnter},
         "Trans. Invoice  Musikhaus", false},
        {"usa", "deskusa", {key::kEnter}, "Invoice  Musikhaus", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceDesk x(dir.path() / c.name, c.program);
        std::string program = c.program;
        seed(x, program == "deskhome" || program == "deskexport" ? "Rechnung" : "Invoice",
             program == "deskusa" ? "USD" : "EUR");
        setFields(x.t("KD"), {{"NAME1", "Musikhaus Demonstration"}});   // 18 characters of it in the title
        x.backend.feed({' ', key::kEnd});
        for (int k : c.keys) x.backend.feed(k);
        ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); })) << x.text();
        std::string screen = x.text();
        EXPECT_NE(x.screen.rowText(4).find(c.title), std::string::npos) << screen;
        // the title ends before the date field, however long the document's word
        std::string titleRow = x.screen.rowText(4);
        size_t user = titleRow.find(" DEM ");
        ASSERT_NE(user, std::string::npos) << titleRow;
        EXPECT_EQ(titleRow.find(" 16", user), titleRow.find_first_not_of(' ', user + 4) - 1) << titleRow;
        bool german = program == "deskhome" || program == "deskexport";
        const char* shipping = german ? "Klimaneutraler Versand" : "Climate neutral shipping";
        const char* printed = german ? "Zusätzlicher Rechnungsausdruck" : "Additional printed invoice";
        EXPECT_EQ(screen.find(shipping) != std::string::npos, c.chargeRows) << screen;
        EXPECT_EQ(screen.find(printed) != std::string::npos, c.chargeRows) << screen;
        // No field of 0,00 is left where a row was left out.
        if (!c.chargeRows) {
            EXPECT_EQ(x.screen.rowText(8).find("0,00"), std::string::npos) << screen;
            EXPECT_EQ(x.screen.rowText(16).find("0,00"), std::string::npos) << screen;
        }
        // The window's rows 9 to 11: the instrument charges end in one column (the three rows have
        // the same border before them, so byte positions compare).
        std::string de = x.screen.rowText(13), ps = x.screen.rowText(14), cn = x.screen.rowText(15);
        ASSERT_NE(cn.find("CN/KR"), std::string::npos) << screen;
        ASSERT_NE(de.rfind(','), std::string::npos) << screen;
        EXPECT_EQ(de.rfind(','), cn.rfind(',')) << de << "\n" << cn;
        EXPECT_EQ(ps.rfind(','), cn.rfind(',')) << ps << "\n" << cn;
    }
}

// The German windows show each instrument charge's rate per piece in the document currency: the
// export rates 3.50 EUR, 1.90 EUR and 0.90 USD converted (a dollar is 0.90 EUR, a yuan 0.125 EUR),
// a rate of ten or more with one decimal.
TEST_F(Invoicing, TheInstrumentRowsShowTheRatePerPieceInTheDocumentCurrency) {
    struct Case {
        const char* name;
        const char* program;
        const char* currency;
        int currencyRights;     // moves in the currency box
        const char* de;
        const char* ps;
        const char* cn;
    } cases[] = {
        {"home", "deskhome", "EUR", 0, "( a 5,50 ) Made in DE", "( a 4,00 ) DE / Pro S", "( a 2,50 ) Made in CN/KR"},
        {"eur", "deskexport", "EUR", 0, "( a 3,50 ) Made in DE", "( a 1,90 ) DE / Pro S", "( a 0,81 ) Made in CN/KR"},
        {"usd", "deskexport", "USD", 1, "( a 3,89 ) Made in DE", "( a 2,11 ) DE / Pro S", "( a 0,90 ) Made in CN/KR"},
        {"rmb", "deskexport", "RMB", 3, "( a 28,0 ) Made in DE", "( a 15,2 ) DE / Pro S", "( a 6,48 ) Made in CN/KR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceDesk x(dir.path() / c.name, c.program);
        seed(x, "Rechnung", c.currency);
        setFields(x.t("CNF"), {{"RMB_KURS", "0.125"}});
        x.backend.feed({' ', key::kEnd, key::kEnter, key::kEnter});   // Rechnung, VAT
        for (int i = 0; i < c.currencyRights; ++i) x.backend.feed(key::kRight);
        x.backend.feed(key::kEnter);
        ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); }));
        std::string screen = x.text();
        EXPECT_NE(x.screen.rowText(13).find(c.de), std::string::npos) << screen;
        EXPECT_NE(x.screen.rowText(14).find(c.ps), std::string::npos) << screen;
        EXPECT_NE(x.screen.rowText(15).find(c.cn), std::string::npos) << screen;
    }
}

// Export insurance: max(1.00, 0.5 % of the goods) for insured customers, whatever the goods value,
// none for the others.
TEST_F(Invoicing, ExportInsuranceIsAtLeastOneForInsuredCustomers) {
    struct Case {
        const char* name;
        const char* versich;
        const char* gesamt;     // of both lines; the first is marked
        const char* insurance;  // as the window's row 5 shows it
    } cases[] = {{"zero", "J", "0", "1,00"}, {"small", "J", "50", "1,00"},
                 {"large", "J", "1000", "5,00"}, {"uninsured", "N", "1000", "0,00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceDesk x(dir.path() / c.name, "deskexport");
        seed(x);
        Table& auf = x.t("AUF");
        for (auf.goTop(); !auf.eof(); auf.skip()) setFields(auf, {{"GESAMT", c.gesamt}});
        setFields(x.t("KD"), {{"VERSICH", c.versich}});
        x.backend.feed({' ', key::kEnd, key::kEnter, key::kEnter, key::kEnter});   // Rechnung, VAT, EUR
        ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); }));
        std::string row5 = x.screen.rowText(9);
        size_t from = row5.find("Versicherung"), to = row5.find("Direktversand");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << x.text();
        EXPECT_EQ(xq::alltrim(row5.substr(from + 12, to - from - 12)), c.insurance) << row5;
        // the amount, a blank, the question, a blank and its answer in the window's last column
        EXPECT_NE(row5.find(std::string(c.insurance) + " Direktversand N"), std::string::npos) << row5;
    }
}

TEST_F(Invoicing, TheUsTotalsWindowTakesATaxPercentageAndSpeaksEnglish) {
    // marks the first line, "Create Invoice?" yes; no VAT and no currency question: the totals
    // window, Enter through to the tax field (past the date, the two payment terms open for the
    // line's terms 30 / 0 and the charges), 8.25 %
    auto toTheTax = [](InvoiceDesk& x) {
        seed(x, "Invoice", "USD");
        x.backend.feed({' ', key::kEnd, key::kEnter});
        for (int i = 0; i < 12; ++i) x.backend.feed(key::kEnter);
        x.backend.feed({'8', '.', '2', '5', key::kEnter});
    };
    {
        InvoiceDesk x(dir.path() / "window", "deskusa");
        toTheTax(x);
        ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); }));
        std::string screen = x.text();
        EXPECT_NE(screen.find("USD Value Goods      50,00"), std::string::npos) << screen;
        EXPECT_NE(screen.find("USD Climate neutral shipping"), std::string::npos) << screen;   // no field over it
        EXPECT_NE(screen.find("DirectShipment"), std::string::npos) << screen;
        EXPECT_NE(screen.find("  8.250% VAT"), std::string::npos) << screen;
        EXPECT_NE(screen.find(" Brutto-Total"), std::string::npos) << screen;
        EXPECT_NE(screen.find(" Climate-neutral instruments ( "), std::string::npos) << screen;
        EXPECT_EQ(screen.find("MwSt"), std::string::npos) << screen;
        // the tax: 8.25 % of the net total (goods 50.00 and the small-order charge 450.00), to cents
        EXPECT_NE(screen.find("8.250% VAT                          41,25"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Brutto-Total           541,25"), std::string::npos) << screen;
    }
    InvoiceDesk x(dir.path() / "booked", "deskusa");
    toTheTax(x);
    x.backend.feed({key::kPgDn, key::kEnter});   // "OK to proceed ?" yes
    tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); });
    EXPECT_EQ(rows(dir.path() / "booked" / "faktsys", {"BELEGART", "CURRENCY", "MWST_SATZ", "MWST", "TOTAL"}),
              (std::vector<std::string>{"R|USD|8.25|41.25|541.25"}))
        << x.text();
}

// The branch and US customers with a warehouse are asked whether the goods go there; the answer
// is recorded in the register.
TEST_F(Invoicing, WarehouseCustomersAreAskedWhereTheGoodsGo) {
    struct Case {
        const char* name;
        bool hasWarehouse;
        std::vector<int> answer;   // keys in the box; none: no box
        const char* whShip;
    } cases[] = {{"yes", true, {key::kEnter}, "T"},
                 {"no", true, {key::kRight, key::kEnter}, "F"},
                 {"none", false, {}, "F"}};
    for (const Case& c : cases) {
        InvoiceDesk x(dir.path() / c.name, "deskusa");
        seed(x, "Invoice", "USD");
        if (c.hasWarehouse)
            addRecord(x.t("WH"), {{"KDNR", "100001"}, {"NAME1", "Demo Depot"}, {"ADR1", "Dock Road 7"},
                                  {"NATION", "US"}, {"PLZ", "10001"}, {"ORT", "New York"}});
        addRecord(x.t("WH"), {{"KDNR", "100002"}, {"NAME1", "Other Depot"}, {"ADR1", "Pier 1"}});
        x.backend.feed({' ', key::kEnd, key::kEnter});
        if (c.hasWarehouse) {
            ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); }));
            std::string screen = x.text();
            for (const char* t : {"Shipment to Warehouse Address", "Demo Depot", "Dock Road 7", "US-10001 New York",
                                  "Yes", "No"})
                EXPECT_NE(screen.find(t), std::string::npos) << t << "\n" << screen;
            x.screen.closeAll();
            x.backend.feed({' ', key::kEnd, key::kEnter});
            for (int k : c.answer) x.backend.feed(k);
        }
        for (int i = 0; i < 10; ++i) x.backend.feed(key::kEnter);
        x.backend.feed({key::kPgDn, key::kEnter});   // "OK to proceed ?" yes
        tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); });
        EXPECT_EQ(rows(dir.path() / c.name / "faktsys", {"BELEGART", "WH_SHIP"}),
                  (std::vector<std::string>{std::string("R|") + c.whShip}))
            << c.name << "\n" << x.text();
    }
}

// A branch document has the currency of the customer's price list, confirmed first; lines of
// another currency are refused (amounts are not converted) and Cancel writes nothing.
TEST_F(Invoicing, BranchDocumentsTakeThePriceListCurrency) {
    struct Case {
        const char* name;
        const char* priceList;
        const char* lineCurr;
        std::vector<int> answer;
        std::vector<std::string> booked;
    } cases[] = {{"gbp", "1", "GBP", {key::kEnter}, {"R|GBP"}},
                 {"euro", "2", "EUR", {key::kEnter}, {"R|EUR"}},
                 {"cancel", "1", "GBP", {key::kRight, key::kEnter}, {}},
                 {"other", "1", "EUR", {key::kEnter}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // the branch desk works in its folder below the data root, which holds the shared tables
        const std::filesystem::path data = dir.path() / c.name / "xq_eng";
        { InvoiceDesk root(dir.path() / c.name); }
        InvoiceDesk x(data, "deskbritain");
        seed(x, "Invoice", c.lineCurr);
        Table& kd = x.t("KD");
        setFields(kd, {{"PREISLISTE", c.priceList}});
        x.backend.feed({' ', key::kEnd, key::kEnter});
        ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); }));
        std::string expected = std::string("Document Currency is '") + (*c.priceList == '1' ? "GBP" : "EUR") + "'.";
        EXPECT_NE(x.text().find(expected), std::string::npos) << x.text();
        x.screen.closeAll();
        x.backend.feed({' ', key::kEnd, key::kEnter});
        for (int k : c.answer) x.backend.feed(k);
        if (std::string(c.name) == "other") {
            ASSERT_TRUE(tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); }));
            EXPECT_NE(x.text().find("is in EUR"), std::string::npos) << x.text();
        } else {
            for (int i = 0; i < 10; ++i) x.backend.feed(key::kEnter);
            x.backend.feed({key::kPgDn, key::kEnter});   // "OK to proceed ?" yes
            tui::runUntilWaiting([&] { FAKTFUNCS(x.d(), false); });
        }
        EXPECT_EQ(rows(data / "faktsys", {"BELEGART", "CURRENCY"}), c.booked) << x.text();
    }
}

}  // namespace
}  // namespace xq::orders
