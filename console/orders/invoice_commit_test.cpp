// Booking a document: the records of a reference invoice (split line, direct dispatch, parcel
// record, pool), and the same invoice, a credit note and a depot sale booked by a second process
// that dies after every marker or is killed at random moments: after the next start there is either
// no document (a gap) or one whole one, never a part and never anything twice, and no depot line
// is lost.
#include "console/orders/invoice_commit.h"

#include <gtest/gtest.h>

#include "platform/values/golden_testsupport.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>

#include "common/catalogue.h"
#include "common/intentjournal.h"
#include "common/orders.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/invoice_register.h"
#include "console/orders/invoice_rules.h"
#include "console/orders/invoicing_testsupport.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

namespace fs = std::filesystem;
using namespace invoicetest;
using xbase::Table;

void seed(InvoiceDesk& x) {
    addRecord(x.t("KD"), {{"KDNR", "100001"}, {"NAME1", "Musikhaus Demo"}, {"ORT", "Köln"}, {"PLZ", "50667"},
                          {"NATION", "D"}, {"UMSATZLFDJ", "1000"}, {"SALDO", "500"}, {"ZAHLART", "Rechnung"}});
    addRecord(x.t("ART"), {{"ARTCODE", "EG 100"}, {"ARTGRP", "001"}, {"AKTBESTAND", "10"}, {"ANZ_BO_GER", "7"},
                           {"ART_ID", "00000000001"}});
    addRecord(x.t("ART"), {{"ARTCODE", "STR 1"}, {"ARTGRP", "050"}, {"AKTBESTAND", "50"}, {"ANZ_BO_GER", "2"},
                           {"ART_ID", "00000000002"}});
    // The export build keeps no revenue per group.
    if (x.d().session.find("KDU")) addRecord(x.t("KDU"), {{"KDNR", "100001"}, {"ARTGRP", "050"}, {"UMS_LFDJ", "100"}});
    auto line = [&](const char* nr, const char* art, const char* grp, const char* anz, const char* ges) {
        addRecord(x.t("AUF"), {{"KDNR", "100001"}, {"AUF_NR", nr}, {"ARTNR", art}, {"ARTGRP", grp}, {"ANZ", anz},
                               {"GESAMT", ges}, {"CURR", "EUR"}, {"AUF_VOM", "20261201"}, {"AUF_ART", "TEL"},
                               {"ZZ1", "30"}, {"VKNR", "11"}, {"BEARB", "DEM"}});
    };
    line("00101", "EG 100", "001", "5", "50");
    line("00102", "STR 1", "050", "2", "8");
    if (x.d().session.find("AV")) addRecord(x.t("AV"), {{"AUFNR", "00101"}, {"KDNR", "100001"}, {"NAME", "Endkunde Meier"}, {"STRASSE", "Weg 1"},
                          {"PLZ", "D-10115"}, {"ORT", "Berlin"}, {"LAND", "Deutschland"}});
}

// A draft of the given lines of one line table (auftrag, or au_depot for depot documents), the
// first one split to 3 pieces when asked, with its totals for the kind.
InvoiceDraft draftOf(InvoiceDesk& x, DocKind kind, const char* table, std::vector<std::string> nrs, bool splitFirst) {
    InvoiceDraft dr = draftHead(x, kind);
    auto opened = Table::open(x.d().dataDir / invoiceProfile(x.d().profile).tableName(table));
    Table& auf = *opened;
    for (const std::string& nr : nrs) {
        bool found = false;
        for (auf.goTop(); !auf.eof() && !found; auf.skip())
            if (xq::alltrim(auf.str(auf.field("AUF_NR"))) == nr) {
                found = true;
                break;
            }
        EXPECT_TRUE(found) << nr;
        DraftLine dl;
        dl.image = common::recordImage(auf);
        MarkedLine& l = dl.line;
        l.aufNr = nr;
        l.artnr = auf.str(auf.field("ARTNR"));
        l.artgrp = xq::alltrim(auf.str(auf.field("ARTGRP")));
        l.aufArt = "TEL";
        l.curr = "EUR";
        l.aufVom = auf.date(auf.field("AUF_VOM"));
        l.anz = auf.num(auf.field("ANZ"));
        l.gesamt = auf.num(auf.field("GESAMT"));
        l.zz1 = 30;
        if (splitFirst && nr == nrs.front()) l.toInvoice = 3.0;
        dr.lines.push_back(dl);
    }
    std::vector<MarkedLine> ml;
    for (const auto& dl : dr.lines) ml.push_back(dl.line);
    for (const auto& l : ml) dr.goodsValue += lineAmount(l);
    TotalsInput in;
    in.kind = dr.kind;
    in.charges = invoiceProfile(x.d().profile).chargesFor("EUR", false);
    applyChargeRules(in, invoiceProfile(x.d().profile), "EUR", false, {});
    in.vatRate = 19;
    dr.vatRate = 19;
    dr.charges = initialCharges(dr.goodsValue, countInstruments(ml), in);
    dr.totals = COMPTOTAL(dr.goodsValue, dr.charges, in);
    dr.terms = PUTZAHLZIEL(false, ml);
    dr.versandart = "01 Paketdienst";
    return dr;
}

// 3 of the 5 pieces of 00101 (split) and all of 00102, to the direct-dispatch address by parcel.
InvoiceDraft referenceDraft(InvoiceDesk& x) {
    InvoiceDraft dr = draftOf(x, DocKind::Invoice, "auftrag", {"00101", "00102"}, true);
    dr.directDispatch = true;
    dr.dispatch = DocumentAddress{"", "Endkunde Meier", "Weg 1", "D-10115", "Berlin", "Deutschland"};
    return dr;
}

// A credit note of two returned lines (negative quantities), booked at once, without a parcel.
void seedCreditLines(InvoiceDesk& x) {
    auto line = [&](const char* nr, const char* art, const char* grp, const char* anz, const char* ges) {
        addRecord(x.t("AUF"), {{"KDNR", "100001"}, {"AUF_NR", nr}, {"ARTNR", art}, {"ARTGRP", grp}, {"ANZ", anz},
                               {"GESAMT", ges}, {"CURR", "EUR"}, {"AUF_VOM", "20261201"}, {"AUF_ART", "TEL"},
                               {"ZZ1", "30"}, {"VKNR", "11"}, {"BEARB", "DEM"}});
    };
    line("00201", "EG 100", "001", "-1", "-10");
    line("00202", "STR 1", "050", "-3", "-12");
}

InvoiceDraft creditDraft(InvoiceDesk& x) {
    InvoiceDraft dr = draftOf(x, DocKind::CreditNote, "auftrag", {"00201", "00202"}, false);
    dr.versandart = "";
    return dr;
}

// Two open lines of the customer's depot (entered in depot mode).
void seedOpenDepotLines(InvoiceDesk& x) {
    auto depot = Table::open(x.d().dataDir / "au_depot");
    auto line = [&](const char* nr, const char* art, const char* grp, const char* anz, const char* ges) {
        addRecord(*depot, {{"KDNR", "100001"}, {"AUF_NR", nr}, {"ARTNR", art}, {"ARTGRP", grp}, {"ANZ", anz},
                           {"GESAMT", ges}, {"CURR", "EUR"}, {"AUF_VOM", "20261101"}, {"AUF_ART", "DEP"},
                           {"ZZ1", "30"}, {"VKNR", "11"}, {"BEARB", "DEM"}});
    };
    line("00301", "EG 100", "001", "2", "20");
    line("00302", "STR 1", "050", "1", "4");
}

// The two depot lines placed at the customer by a depot invoice, as the booking leaves them: in
// the depot, carrying the depot invoice's number (003001).
void seedDepotLines(InvoiceDesk& x) {
    seedOpenDepotLines(x);
    InvoiceDraft placed = draftOf(x, DocKind::DepotInvoice, "au_depot", {"00301", "00302"}, false);
    CommitResult r = commitInvoice(x.d(), placed);
    ASSERT_TRUE(r.booked) << r.message;
    ASSERT_EQ(placed.number, "003001");
}

InvoiceDraft depotSaleDraft(InvoiceDesk& x) {
    return draftOf(x, DocKind::DepotSale, "au_depot", {"00301", "00302"}, false);
}

// Every record of a table as its stored bytes, one line each; the named fields' bytes become "#".
std::string recordBytes(const fs::path& table, const std::vector<std::string>& masked) {
    auto t = Table::open(table);
    std::string out;
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string rec(1, t->recordData()[0]);   // the deletion flag
        for (int f = 0; f < t->fieldCount(); ++f) {
            bool mask = std::find(masked.begin(), masked.end(), t->fieldDef(f).name) != masked.end();
            rec += mask ? std::string(t->fieldDef(f).length, '#') : std::string(t->raw(f));
        }
        out += rec + "\n";
    }
    return out;
}

struct Books {
    std::vector<std::string> auf, txt, art, kd, kdu, fakt, dv, gls, pool, skp;
    bool operator==(const Books&) const = default;
};

void PrintTo(const Books& b, std::ostream* os) {
    for (const auto* part : {&b.auf, &b.txt, &b.art, &b.kd, &b.kdu, &b.fakt, &b.dv, &b.gls, &b.pool, &b.skp}) {
        *os << "\n  {";
        for (const auto& r : *part) *os << "\"" << r << "\", ";
        *os << "}";
    }
}

// The tables of the build (the export twins under their names); a table the build lacks reads empty.
Books books(const fs::path& dir, std::string_view program = "deskhome") {
    const InvoiceProfile& ip = invoiceProfile(*desk::buildProfile(program));
    auto rows = [&](const fs::path& table, const std::vector<std::string>& fields) {
        fs::path file = table.parent_path() / ip.tableName(table.filename().string());
        if (!fs::exists(file.string() + ".dbf")) return std::vector<std::string>{};
        return invoicetest::rows(file, fields);
    };
    Books b;
    b.auf = rows(dir / "auftrag", {"AUF_NR", "ARTNR", "ANZ", "GESAMT", "FAKT_NR", "FAKT_DATUM", "GSART"});
    b.txt = rows(dir / "auftxt", {"TEXT"});
    b.art = rows(dir / "artikel", {"ARTCODE", "AKTBESTAND", ip.boCounter, ip.vkCounter, "LETZT_VK"});
    b.kd = rows(dir / "kunden", {"KDNR", "UMSATZLFDJ", "SALDO", "LETZTVK", "LETZTARTNR"});
    b.kdu = rows(dir / "kdumsgrp", {"ARTGRP", "UMS_LFDJ"});
    b.fakt = rows(dir / "faktsys", {"BELEGNUM", "BELEGART", "KDNR", "CURRENCY", "WARENWERT", "VERPACK", "MINDZUSCHL",
                                    "KLNEU_VERS", "KLNEU_INDE", "KLNEU_PRDE", "GESBETRAG", "MWST_SATZ", "MWST", "TOTAL",
                                    "DVERSAND", "DEPOTINV", "ZZ1", "DFUE", "RDY2PRINT"});
    b.dv = rows(dir / "fakt_dv", {"BELEGNUM", "KDNR", "NAME", "STRASSE", "PLZ", "ORT", "LAND"});
    b.gls = rows(dir / "fakt2gls", {"FAKT_NR", "KDNR", "NAME2", "STRASSE", "PLZ", "ORT", "LKZ", "DISTRIB", "SONDADR",
                                    "TIMEST_GLS", "GEWAEHLT", "ANFORDERN", "ANZ2GLS"});
    b.pool = rows(dir / "inv_pool", {"NATION", "CUST_ID", "DOCTYPE", "DOCNO", "BEARB", "KUNDE", "PRINTED", "ZZ1"});
    b.skp = rows(dir / "sk_lager", {"ARTNR", "STOCK_OLD", "UPD_QTY", "STOCK_NEW", "PROGRAM", "TEXT"});
    return b;
}

const Books kWhole = {
    {"00101|EG 100|3|30.00|003001|20261216|0", "00102|STR 1|2|8.00|003001|20261216|0", "00001|EG 100|2|20.00|||0"},
    {"Rest aus Auftrag 00101 vom 01.12.26"},
    {"EG 100|7|4|3|20261216", "STR 1|48|0|2|20261216"},
    {"100001|1038.00|538.00|20261216|EG 100"},
    {"050|108.00", "001|30.00"},
    {"003001|R|100001|EUR|38.00|9.50|15.00|0.40|3|5.50|79.40|19.00|15.09|94.49|T|0|30|F|T"},
    {"003001|100001|Endkunde Meier|Weg 1|D-10115|Berlin|Deutschland"},
    {"003001|100001|Endkunde Meier|Weg 1|10115|Berlin|Deu|GER|DVersand||F|F|0"},
    {"1|100001|R|003001|DEM|Musikhaus Demo Köln|F|30"},
    {"EG 100|10|-3|7|XQ-GER|XQ-Ger Fakturierung Rg.-Nr. 003001 ( Proc: MachStatistik )",
     "STR 1|50|-2|48|XQ-GER|XQ-Ger Fakturierung Rg.-Nr. 003001 ( Proc: MachStatistik )"},
};

// The counter records the document and order numbers are drawn from.
std::string counters(InvoiceDesk& x) {
    Table& cnf = x.t("CNF");
    std::string out;
    for (cnf.goTop(); !cnf.eof(); cnf.skip()) {
        for (const auto& f : common::recordImage(cnf)) out += f.field + "=" + f.raw + "|";
        out += "\n";
    }
    return out;
}

class Commit : public ::testing::Test {
protected:
    testkit::TempFolder dir{"commit"};
};

TEST_F(Commit, ReferenceInvoiceBooksEveryRecordOnce) {
    InvoiceDesk x(dir.path());
    seed(x);
    InvoiceDraft dr = referenceDraft(x);
    CommitResult r = commitInvoice(x.d(), dr);
    ASSERT_TRUE(r.booked) << r.message;
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(dr.number, "003001");
    EXPECT_EQ(books(dir.path()), kWhole);
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
    // The rest line keeps its line's direct-dispatch address.
    EXPECT_EQ(rows(dir / "auf_dv", {"AUFNR", "NAME"}), (std::vector<std::string>{"00101|Endkunde Meier", "00001|Endkunde Meier"}));
    // The records the outside programs read (print pool, parcel service, accounting), byte for
    // byte; the time of day in the stamps is masked.
    for (const char* table : {"faktsys", "fakt_dv", "fakt2gls", "inv_pool"})
        testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "console/orders/testdata" / (std::string(table) + ".rec"),
                                  recordBytes(dir.path() / table, {"TIMESTAMP", "TIMEST_ANG", "ZEIT"}));
}

// A table lacking a field the booking writes stops it before anything is written, naming the
// table and the field.
TEST(CommitFields, ATableLackingAFieldOfTheBookingStopsItNamingTableAndField) {
    const std::pair<const char*, const char*> cases[] = {
        {"faktsys", "GP_BEM2"},     {"kunden", "NAME2"},   {"auftrag", "LFTERMIN"}, {"artikel", "MWST_SATZ"},
        {"fakt2gls", "NAME1"}, {"fakt_dv", "ANREDE"}, {"sk_lager", "BEARB"}, {"kdumsgrp", "ZULETZT"},
        {"auftxt", "TEXT"},    {"inv_pool", "ZZ1"}};
    for (auto [table, field] : cases) {
        SCOPED_TRACE(std::string(table) + " " + field);
        testkit::TempFolder dir{"commitfields"};
        common::TableLayout layout = *common::tableLayout(table);
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return f.name == field; });
        for (auto& f : layout.fields) f.offset = 0;
        common::createTable(dir.path() / (std::string(table) + ".dbf"), layout);
        InvoiceDesk x(dir.path());
        seed(x);
        InvoiceDraft dr = referenceDraft(x);
        Books before = books(dir.path());
        const std::string numbers = counters(x);
        CommitResult r = commitInvoice(x.d(), dr);
        EXPECT_FALSE(r.booked);
        EXPECT_NE(r.message.find(std::string(table) + ".dbf"), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(std::string("no field ") + field), std::string::npos) << r.message;
        EXPECT_EQ(books(dir.path()), before);
        EXPECT_EQ(counters(x), numbers) << "a number was drawn for a booking that was refused";
    }
}

TEST_F(Commit, ALineInvoicedMeanwhileRefusesTheWholeDocument) {
    InvoiceDesk x(dir.path());
    seed(x);
    InvoiceDraft dr = referenceDraft(x);
    Table& auf = x.t("AUF");
    auf.setOrder(common::orders::AUF_ORDER_NO);
    ASSERT_TRUE(auf.seek(Value(std::string("00102"))));
    setFields(auf, {{"FAKT_NR", "002999"}});
    Books before = books(dir.path());
    CommitResult r = commitInvoice(x.d(), dr);
    EXPECT_FALSE(r.booked);
    EXPECT_NE(r.message.find("00102"), std::string::npos) << r.message;
    EXPECT_EQ(books(dir.path()), before);
}

// Goods placed at the customer by a depot invoice are sold from the depot later: the sale takes
// the lines that carry the depot invoice's number and moves them, invoiced, to the order lines;
// stock and counters stay as the depot invoice left them. A line sold meanwhile by another sale is
// gone from the depot and refuses the whole document.
TEST_F(Commit, ADepotInvoiceThenASaleFromTheDepot) {
    InvoiceDesk x(dir.path());
    seed(x);
    seedDepotLines(x);
    EXPECT_EQ(rows(dir / "au_depot", {"AUF_NR", "ANZ", "FAKT_NR"}),
              (std::vector<std::string>{"00301|2|003001", "00302|1|003001"}));
    const std::vector<std::string> placed = {"EG 100|8|5|2|20261216", "STR 1|49|1|1|20261216"};
    EXPECT_EQ(books(dir.path()).art, placed);

    InvoiceDraft both = draftOf(x, DocKind::DepotSale, "au_depot", {"00301", "00302"}, false);
    InvoiceDraft one = draftOf(x, DocKind::DepotSale, "au_depot", {"00302"}, false);
    CommitResult r = commitInvoice(x.d(), one);
    ASSERT_TRUE(r.booked) << r.message;
    EXPECT_EQ(one.number, "003002");
    // 00302 is sold: the sale of both is refused as a whole.
    Books before = books(dir.path());
    r = commitInvoice(x.d(), both);
    EXPECT_FALSE(r.booked);
    EXPECT_NE(r.message.find("00302"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("gibt es nicht mehr"), std::string::npos) << r.message;
    EXPECT_EQ(books(dir.path()), before);

    InvoiceDraft rest = draftOf(x, DocKind::DepotSale, "au_depot", {"00301"}, false);
    r = commitInvoice(x.d(), rest);
    ASSERT_TRUE(r.booked) << r.message;
    EXPECT_EQ(rest.number, "003003");
    EXPECT_TRUE(rows(dir / "au_depot", {"AUF_NR"}).empty());
    std::vector<std::string> sold;
    for (const auto& row : rows(dir / "auftrag", {"AUF_NR", "ANZ", "GESAMT", "FAKT_NR"}))
        if (row.rfind("003", 0) == 0) sold.push_back(row);
    EXPECT_EQ(sold, (std::vector<std::string>{"00302|1|4.00|003002", "00301|2|20.00|003003"}));
    EXPECT_EQ(books(dir.path()).art, placed);   // the depot invoice moved the stock already
    EXPECT_EQ(rows(dir / "faktsys", {"BELEGNUM", "BELEGART", "DEPOTINV", "RDY2PRINT"}),
              (std::vector<std::string>{"003001|R|1|T", "003002|R|2|T", "003003|R|2|T"}));
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
}

// A depot credit note takes back goods of a depot invoice: the lines keep their place in the depot
// with the credit note's number and negative quantity and total; stock and sales counter return
// to where they were before the depot invoice, and the backorder counter, which the depot invoice
// took the lines off, is not lowered a second time.
TEST_F(Commit, ADepotCreditNoteOverLinesOfADepotInvoice) {
    InvoiceDesk x(dir.path());
    seed(x);
    const std::vector<std::string> start = books(dir.path()).art;
    seedDepotLines(x);
    InvoiceDraft back = draftOf(x, DocKind::DepotCredit, "au_depot", {"00301"}, false);
    back.versandart = "";
    CommitResult r = commitInvoice(x.d(), back);
    ASSERT_TRUE(r.booked) << r.message;
    EXPECT_EQ(rows(dir / "au_depot", {"AUF_NR", "ANZ", "GESAMT", "FAKT_NR"}),
              (std::vector<std::string>{"00301|-2|-20.00|003001", "00302|1|4.00|003001"}));
    EXPECT_EQ(rows(dir / "faktsys", {"BELEGNUM", "BELEGART", "DEPOTINV"}),
              (std::vector<std::string>{"003001|R|1", "003001|G|1"}));
    EXPECT_EQ(books(dir.path()).art, (std::vector<std::string>{"EG 100|10|5|0|20261216", "STR 1|49|1|1|20261216"}));
    EXPECT_EQ(start.front(), "EG 100|10|7|0|");
}

// A desk killed after it drew the number and before the booking's journal existed: the next start
// writes the gap with its number into the journal log; nothing is booked and no note stays.
TEST_F(Commit, ANumberDrawnBeforeTheJournalExistedIsLoggedAsAGapAfterAKill) {
    Books untouched;
    {
        InvoiceDesk x(dir.path());
        seed(x);
        untouched = books(dir.path());
    }
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        common::setJournalSeam([](int point) {
            if (point == common::kSeamNumberDrawn) ::_exit(7);
        });
        InvoiceDesk x(dir.path());
        InvoiceDraft dr = referenceDraft(x);
        commitInvoice(x.d(), dr);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    InvoiceDesk y(dir.path());
    EXPECT_EQ(rows(dir.path() / "xq_cnf", {"LASTRECHNG"}), std::vector<std::string>{"3001"});
    recoverInvoiceJournals(y.d());
    EXPECT_EQ(books(dir.path()), untouched);
    std::ifstream in(invoiceJournalFolder(y.d()) / "journal.log");
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("Rechnung 003001 nicht gebucht (Lücke)"), std::string::npos) << log;
    for (const auto& e : fs::directory_iterator(invoiceJournalFolder(y.d())))
        EXPECT_EQ(e.path().filename().string(), "journal.log");
    // The next invoice takes the next number; the gap stays one.
    InvoiceDraft dr = referenceDraft(y);
    ASSERT_TRUE(commitInvoice(y.d(), dr).booked);
    EXPECT_EQ(dr.number, "003002");
}

// A booking refused after its number was drawn gives the number back while it is the last one
// drawn, so the next invoice takes it; when another desk drew after it, it stays a gap in the log.
TEST_F(Commit, ANumberDrawnForARefusedBookingIsGivenBackOrLoggedAsAGap) {
    for (bool otherDraws : {false, true}) {
        SCOPED_TRACE(otherDraws ? "another desk drew meanwhile" : "the last number drawn");
        const fs::path root = dir.path() / (otherDraws ? "drawn" : "last");
        InvoiceDesk x(root);
        seed(x);
        const Books untouched = books(root);
        common::setJournalSeam([&](int point) {
            if (point != common::kSeamNumberDrawn) return;
            if (otherDraws) {
                auto other = Table::open(root / "xq_cnf.dbf");
                (void)common::advanceCounter(*other, common::counter::LASTRECHNG);
            }
            throw std::runtime_error("Plan abgelehnt");
        });
        InvoiceDraft dr = referenceDraft(x);
        CommitResult r = commitInvoice(x.d(), dr);
        common::setJournalSeam({});
        EXPECT_FALSE(r.booked);
        EXPECT_NE(r.message.find("Es wurde nichts gebucht."), std::string::npos) << r.message;
        EXPECT_EQ(rows(root / "xq_cnf", {"LASTRECHNG"}), std::vector<std::string>{otherDraws ? "3002" : "3000"});
        std::ifstream in(invoiceJournalFolder(x.d()) / "journal.log");
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find(otherDraws ? "Rechnung 003001 nicht gebucht (Lücke): Plan abgelehnt"
                                      : "Rechnung 003001 nicht gebucht, Nummer zurückgegeben: Plan abgelehnt"),
                  std::string::npos)
            << log;
        for (const auto& e : fs::directory_iterator(invoiceJournalFolder(x.d())))
            EXPECT_EQ(e.path().filename().string(), "journal.log");
        EXPECT_EQ(books(root), untouched);
        InvoiceDraft next = referenceDraft(x);
        ASSERT_TRUE(commitInvoice(x.d(), next).booked);
        EXPECT_EQ(next.number, otherDraws ? "003003" : "003001");
    }
}

// Six digits are the register's: past 999999 an invoice or credit note is refused with a message
// and the counter stays.
TEST_F(Commit, DocumentNumbersPast999999AreRefused) {
    InvoiceDesk x(dir.path());
    seed(x);
    seedCreditLines(x);
    x.t("CNF").goTop();
    setFields(x.t("CNF"), {{"LASTRECHNG", "999999"}, {"LASTGUTSCH", "999999"}});
    for (bool credit : {false, true}) {
        InvoiceDraft dr = credit ? creditDraft(x) : referenceDraft(x);
        CommitResult r = commitInvoice(x.d(), dr);
        EXPECT_FALSE(r.booked);
        EXPECT_NE(r.message.find(credit ? "Gutschriftsnummern bis 999999" : "Rechnungsnummern bis 999999"), std::string::npos)
            << r.message;
    }
    EXPECT_EQ(rows(dir.path() / "xq_cnf", {"LASTRECHNG", "LASTGUTSCH"}), std::vector<std::string>{"999999|999999"});
    EXPECT_TRUE(rows(dir.path() / "faktsys", {"BELEGNUM"}).empty());
}

// A delivery address that is gone does not hold the invoice up: it is booked, the parcel record
// carries an address of "X" and "9" that the parcel program cannot take for a real one, and the
// register's remark names the missing address.
TEST_F(Commit, AGoneDeliveryAddressIsBookedWithAnAddressNobodyTakesForReal) {
    InvoiceDesk x(dir.path());
    seed(x);
    InvoiceDraft dr = referenceDraft(x);
    dr.directDispatch = false;
    dr.dispatch.reset();
    dr.lfAdr = "03";
    CommitResult r = commitInvoice(x.d(), dr);
    ASSERT_TRUE(r.booked) << r.message;
    EXPECT_EQ(r.message, "");
    const std::string x30(30, 'X');
    EXPECT_EQ(rows(dir / "fakt2gls", {"FAKT_NR", "KDNR", "NAME1", "NAME2", "NAME3", "STRASSE", "PLZ", "ORT", "LKZ", "SONDADR"}),
              (std::vector<std::string>{"003001|100001|" + x30 + "|" + x30 + "|" + x30 + "|" + x30 + "|9999999999||XXX|LF_Adr"}));
    EXPECT_EQ(rows(dir / "faktsys", {"BELEGNUM", "LF_ADR", "GP_BEM1", "GP_BEM2", "RDY2PRINT"}),
              (std::vector<std::string>{"003001|03|ADR   '100001' / '03' nicht gefunden !!!|" + std::string(128, 'X') + "|T"}));
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
}

// A line without a group (or with a group that is the start of another) gets a revenue record of
// its own; the customer's record of the other group is left alone, and the booking completes.
TEST_F(Commit, AShortOrEmptyGroupNeverBooksOnAnotherGroupsRevenue) {
    // (the rows read back leave out an empty first field)
    for (auto [grp, row] : {std::pair{"", "50.00"}, std::pair{"05", "05|50.00"}}) {
        SCOPED_TRACE(std::string("group '") + grp + "'");
        testkit::TempFolder here{"commitgrp"};
        InvoiceDesk x(here.path());
        seed(x);
        Table& auf = x.t("AUF");
        auf.setOrder(common::orders::AUF_ORDER_NO);
        ASSERT_TRUE(auf.seek(Value(std::string("00101"))));
        setFields(auf, {{"ARTGRP", grp}});
        InvoiceDraft dr = draftOf(x, DocKind::Invoice, "auftrag", {"00101"}, false);
        CommitResult r = commitInvoice(x.d(), dr);
        ASSERT_TRUE(r.booked) << r.message;
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(books(here.path()).kdu, (std::vector<std::string>{"050|100.00", row}));
        EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
    }
}

// A branch desk's view hides the articles it does not sell: the booking still moves their stock
// and counters, and the view is back afterwards.
TEST_F(Commit, ArticlesHiddenByTheViewAreBookedAllTheSame) {
    InvoiceDesk x(dir.path());
    seed(x);
    Table& art = x.t("ART");
    art.setFilter([](const Table& t) { return xq::alltrim(t.str(t.field("ARTCODE"))) != "EG 100"; });
    InvoiceDraft dr = referenceDraft(x);
    CommitResult r = commitInvoice(x.d(), dr);
    ASSERT_TRUE(r.booked) << r.message;
    EXPECT_EQ(books(dir.path()).art, kWhole.art);
    EXPECT_EQ(books(dir.path()).skp, kWhole.skp);
    art.setOrder(common::orders::ART_CODE);
    EXPECT_FALSE(art.seek(Value(std::string("EG 100"))));
}

// Selling the last pieces of a phase-out article writes the sold-out mail job to the pick-up
// folder (its file name is taken from the time: compared by content).
TEST_F(Commit, SellingOutAPhaseOutArticleWritesTheSoldOutMailJob) {
    InvoiceDesk x(dir.path());
    seed(x);
    std::ofstream(dir.path() / "auslauf_mails.ini", std::ios::binary) << "[Email-Adressen]\r\n1=x@a.example\r\n";
    Table& art = x.t("ART");
    art.goTop();
    ASSERT_EQ(xq::alltrim(art.str(art.field("ARTCODE"))), "EG 100");
    setFields(art, {{"AUSLAUF", "T"}, {"AKTBESTAND", "3"}});
    InvoiceDraft dr = referenceDraft(x);
    CommitResult r = commitInvoice(x.d(), dr);
    ASSERT_TRUE(r.booked) << r.message;
    std::vector<fs::path> jobs;
    for (const auto& e : fs::directory_iterator(dir.path() / "pickup")) jobs.push_back(e.path());
    ASSERT_EQ(jobs.size(), 1u);
    std::ifstream in(jobs.front(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text,
              "@@EMAIL\r\n@@NRL x@a.example\r\n@@BETREFF Nachricht \x81" "ber Auslaufartikel\r\n"
              "Der ( Auslauf- ) Artikel EG 100\r\nwurde heute ausverkauft. ( Bestand ist Null. )\r\n\r\n"
              "Auto-Nachricht vom Programm XQ-GER.\r\n");
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
}

// A child books a document and dies; the next start recovers. One table of documents: the
// reference invoice (whole state as recorded above), a credit note and a depot sale (whole state
// as a clean booking leaves it).
struct CrashCase {
    const char* name;
    void (*seedMore)(InvoiceDesk&);
    InvoiceDraft (*draft)(InvoiceDesk&);
    const Books* golden;   // the whole state when recorded, else taken from a clean booking
    const char* program = "deskhome";
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

void noMore(InvoiceDesk&) {}

// The export build: an invoice numbered from the counter shared with chain sales, by parcel, with
// a split line (crashed below); a trans invoice that moves no stock (booked and deleted below).
InvoiceDraft exportDraft(InvoiceDesk& x) { return draftOf(x, DocKind::Invoice, "auftrag", {"00101", "00102"}, true); }

InvoiceDraft transDraft(InvoiceDesk& x) {
    InvoiceDraft dr = draftOf(x, DocKind::TransInvoice, "auftrag", {"00101", "00102"}, false);
    dr.versandart = "Proforma";
    return dr;
}

const Books kExportWhole = {
    {"00101|EG 100|3|30.00|005001|20261216|0", "00102|STR 1|2|8.00|005001|20261216|0", "00001|EG 100|2|20.00|||0"},
    {"Rest of Order # 00101 as at 01.12.26"},
    {"EG 100|7|-3|3|20261216", "STR 1|48|-2|2|20261216"},
    {"100001|1038.00|538.00|20261216|EG 100"},
    {},
    // No flat fee without VERPACK, the small-order surcharge, 3 x 3.50 EUR for instruments and
    // the bank fee of 10.00 EUR: 73.50 net.
    {"005001|R|100001|EUR|38.00|0.00|15.00|0.00|3|3.50|73.50|19.00|13.97|87.47|F|1|30|F|T"},
    {},
    {"005001|100001|||50667|Köln|D|EXP|||F|F|0"},
    {},
    {"EG 100|10|-3|7|XQ-EXP|XQ-Exp Fakturierung Rg.-Nr. 005001 ( Proc: MachStatistik )",
     "STR 1|50|-2|48|XQ-EXP|XQ-Exp Fakturierung Rg.-Nr. 005001 ( Proc: MachStatistik )"},
};

const CrashCase kCrashCases[] = {
    {"invoice", noMore, referenceDraft, &kWhole},
    {"credit note", seedCreditLines, creditDraft, nullptr},
    {"depot sale", seedDepotLines, depotSaleDraft, nullptr},
    {"export invoice", noMore, exportDraft, &kExportWhole, "deskexport"},
};

// The depot lines by number and, for those copied to the order lines, their document number.
// (The export build has no depot.)
std::vector<std::string> depotRows(const fs::path& dir) {
    if (!fs::exists(dir / "au_depot.dbf")) return {};
    return rows(dir / "au_depot", {"AUF_NR", "FAKT_NR"});
}

class CommitCrash : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override {
        testkit::TempFolder ref{"commitref"};
        InvoiceDesk x(ref.path(), GetParam().program);
        seed(x);
        GetParam().seedMore(x);
        InvoiceDraft dr = GetParam().draft(x);
        CommitResult r = commitInvoice(x.d(), dr);
        ASSERT_TRUE(r.booked) << r.message;
        whole = books(ref.path(), GetParam().program);
        wholeDepot = depotRows(ref.path());
        if (GetParam().golden) {
            EXPECT_EQ(whole, *GetParam().golden);
        }
        ASSERT_FALSE(whole.fakt.empty());
    }

    // The child dies after marker `dieAfter`, in the middle of the write of step `dieInWrite`, or is
    // killed after `killAfterUs` microseconds.
    void run(int dieAfter, int killAfterUs, int dieInWrite = -1) {
        const CrashCase& c = GetParam();
        testkit::TempFolder folder{"commitcrash"};
        Books untouched;
        std::vector<std::string> untouchedDepot;
        {
            InvoiceDesk x(folder.path(), c.program);
            seed(x);
            c.seedMore(x);
            untouched = books(folder.path(), c.program);
            untouchedDepot = depotRows(folder.path());
        }
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            common::setJournalSeam([dieAfter, killAfterUs](int step) {
                if (step == dieAfter) ::_exit(0);
                if (killAfterUs >= 0) ::usleep(200);
            });
            common::setJournalWriteSeam([dieInWrite](int step) {
                if (step == dieInWrite) ::_exit(0);
            });
            InvoiceDesk x(folder.path(), c.program);
            InvoiceDraft dr = c.draft(x);
            commitInvoice(x.d(), dr);
            ::_exit(0);
        }
        if (killAfterUs >= 0) {
            ::usleep(useconds_t(killAfterUs));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        InvoiceDesk y(folder.path(), c.program);
        recoverInvoiceJournals(y.d());
        Books b = books(folder.path(), c.program);
        std::vector<std::string> depot = depotRows(folder.path());
        if (b.fakt.size() == untouched.fakt.size()) {
            EXPECT_EQ(b, untouched);   // no document: a gap
            EXPECT_EQ(depot, untouchedDepot);
        } else {
            EXPECT_EQ(b, whole);
            EXPECT_EQ(depot, wholeDepot);
            wholeSeen = true;
        }
        // No depot line is ever lost: each is still in the depot or in the order lines with the number.
        for (const std::string& d : untouchedDepot) {
            std::string nr = d.substr(0, d.find('|'));
            bool inDepot = std::any_of(depot.begin(), depot.end(), [&](const std::string& r) { return r.rfind(nr + "|", 0) == 0; });
            bool invoiced = std::any_of(b.auf.begin(), b.auf.end(), [&](const std::string& r) {
                return r.rfind(nr + "|", 0) == 0 && b.fakt.size() > untouched.fakt.size() &&
                       r.find("|" + b.fakt.back().substr(0, 6) + "|") != std::string::npos;
            });
            EXPECT_TRUE(inDepot != invoiced) << nr;
        }
        EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(y.d())).empty());
    }
    Books whole;
    std::vector<std::string> wholeDepot;
    bool wholeSeen = false;
};

TEST_P(CommitCrash, DiesAfterEveryMarker) {
    int steps = 0;
    {
        testkit::TempFolder folder{"commitsteps"};
        InvoiceDesk x(folder.path(), GetParam().program);
        seed(x);
        GetParam().seedMore(x);
        InvoiceDraft dr = GetParam().draft(x);
        dr.number = "003001";
        for (const auto& l : dr.lines) {
            if (l.line.toInvoice) dr.restNumbers.push_back("00001");
        }
        steps = int(invoicePlan(x.d(), dr).steps.size());
    }
    ASSERT_GT(steps, 5);
    for (int k = -1; k < steps; ++k) {
        SCOPED_TRACE("dies after marker " + std::to_string(k));
        run(k, -1);
    }
    EXPECT_TRUE(wholeSeen);
}

// Killed while a record is written (an appended record still blank, an update half way): the
// next start finishes the document, and no blank record stays behind.
TEST_P(CommitCrash, DiesInTheMiddleOfEveryWrite) {
    int steps = 0;
    {
        testkit::TempFolder folder{"commitsteps"};
        InvoiceDesk x(folder.path(), GetParam().program);
        seed(x);
        GetParam().seedMore(x);
        InvoiceDraft dr = GetParam().draft(x);
        dr.number = "003001";
        for (const auto& l : dr.lines) {
            if (l.line.toInvoice) dr.restNumbers.push_back("00001");
        }
        steps = int(invoicePlan(x.d(), dr).steps.size());
    }
    ASSERT_GT(steps, 5);
    for (int k = 0; k < steps; ++k) {
        SCOPED_TRACE("dies in the write of step " + std::to_string(k));
        wholeSeen = false;
        run(999, -1, k);
        EXPECT_TRUE(wholeSeen);   // the anchor's write began: the document is there, whole
    }
}

TEST_P(CommitCrash, KilledAtRandomMoments) {
    std::mt19937 rng(1924);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        run(999, int(rng() % 60000));
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, CommitCrash, ::testing::ValuesIn(kCrashCases),
                         [](const ::testing::TestParamInfo<CrashCase>& i) {
                             std::string n;
                             for (char ch : std::string(i.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) n += ch;
                             return n;
                         });

}  // namespace
}  // namespace xq::orders

namespace xq::orders {
namespace {

// Two desks book invoices of the same customer's lines at the same moment: each gets its own
// number, each line carries one number, and a line booked by one is refused to the other.
TEST(CommitTwoDesks, DistinctNumbersAndALineBookedOnce) {
    testkit::TempFolder folder{"twodesks"};
    {
        InvoiceDesk x(folder.path());
        seed(x);
    }
    auto child = [&](const char* nr) {
        pid_t pid = ::fork();
        if (pid == 0) {
            InvoiceDesk x(folder.path());
            InvoiceDraft dr = referenceDraft(x);
            dr.directDispatch = false;
            dr.dispatch.reset();
            std::vector<DraftLine> keep;
            for (auto& l : dr.lines)
                if (l.line.aufNr == nr) {
                    l.line.toInvoice.reset();
                    keep.push_back(l);
                }
            dr.lines = keep;
            dr.goodsValue = lineAmount(keep.front().line);
            CommitResult r = commitInvoice(x.d(), dr);
            ::_exit(r.booked ? 0 : 1);
        }
        return pid;
    };
    pid_t a = child("00101"), b = child("00102");
    testkit::expectChildrenSucceed({a, b});
    auto docs = rows(folder.path() / "faktsys", {"BELEGNUM"});
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_NE(docs[0], docs[1]);
    auto lines = rows(folder.path() / "auftrag", {"AUF_NR", "FAKT_NR"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].substr(6), lines[1].substr(6));
    EXPECT_EQ(rows(folder.path() / "artikel", {"ARTCODE", "AKTBESTAND"}), (std::vector<std::string>{"EG 100|5", "STR 1|48"}));

    // A third desk still holding the first line as open is refused.
    pid_t c = child("00101");
    int status = 0;
    ::waitpid(c, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(rows(folder.path() / "faktsys", {"BELEGNUM"}).size(), 2u);
}

}  // namespace
}  // namespace xq::orders

namespace xq::orders {
namespace {

// The export build's register: DEPOTINV 1 for an ordinary document, 2 for a trans document; the
// numbers come from the counter shared with chain sales; deleting either takes back what its
// booking did (the revenue by its amount, never 1; stock only where it moved) without the
// depot table.
TEST(ExportCommit, OrdinaryAndTransDocumentsBookAndDeleteByTheirKind) {
    struct Case {
        const char* name;
        InvoiceDraft (*draft)(InvoiceDesk&);
        const char* number;
        const char* depotinv;
        std::vector<std::string> stockAfter;
        std::string word;   // of the booking's and the deletion's journal titles
    };
    const Case cases[] = {
        {"invoice", exportDraft, "005001", "1", {"EG 100|7", "STR 1|48"}, "Rechnung"},
        {"trans invoice", transDraft, "005001", "2", {"EG 100|10", "STR 1|50"}, "Trans. Invoice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempFolder folder{"exportdoc"};
        InvoiceDesk x(folder.path(), "deskexport");
        seed(x);
        Books before = books(folder.path(), "deskexport");
        InvoiceDraft dr = c.draft(x);
        CommitResult r = commitInvoice(x.d(), dr);
        ASSERT_TRUE(r.booked) << r.message;
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(dr.number, c.number);
        EXPECT_EQ(invoicePlan(x.d(), dr).title, c.word + " " + c.number);
        EXPECT_EQ(rows(folder.path() / "xfaktsys", {"BELEGNUM", "DEPOTINV", "KLNEU_PRDE", "KLNEU_CUDE", "KLNEU_PRCN",
                                                     "KLNEU_CUCN"}),
                  (std::vector<std::string>{std::string(c.number) + "|" + c.depotinv + "|3.50|EUR|0.90|USD"}));
        EXPECT_EQ(rows(folder.path() / "artikel", {"ARTCODE", "AKTBESTAND"}), c.stockAfter);
        EXPECT_EQ(rows(folder.path() / "xq_cnf", {"LASTWBGRG", "LASTRECHNG"}), (std::vector<std::string>{"5001|3000"}));

        Table& fakt = x.t("FAKT");
        fakt.goTop();
        RegisterDoc doc = readRegisterDoc(fakt);
        common::JournalPlan deletion = deletionPlan(x.d(), doc);
        EXPECT_EQ(deletion.title, c.word + " " + c.number + " löschen");
        PlanRun run = runDocumentPlan(x.d(), documentJournalName(x.d(), 'R', doc.belegnum), deletion);
        ASSERT_EQ(run.outcome, PlanOutcome::Done) << run.message;
        Books after = books(folder.path(), "deskexport");
        EXPECT_EQ(after.art.size(), before.art.size());
        EXPECT_EQ(rows(folder.path() / "artikel", {"ARTCODE", "AKTBESTAND"}),
                  (std::vector<std::string>{"EG 100|10", "STR 1|50"}));
        EXPECT_EQ(rows(folder.path() / "xkd", {"UMSATZLFDJ"}), (std::vector<std::string>{"1000.00"}));
        EXPECT_TRUE(after.fakt.empty());
        EXPECT_FALSE(fs::exists(folder.path() / "xau_depot.dbf"));
    }
}

}  // namespace
}  // namespace xq::orders

namespace xq::orders {
namespace {

// The export build's parcel record: a postcode loses only the prefix of its own country, from the
// customer's main address and from a direct-dispatch address alike.
TEST(ExportCommit, TheParcelPostcodeLosesOnlyItsOwnCountrysPrefix) {
    struct Case {
        const char* name;
        const char* plz;
        const char* country;
        bool dispatch;
        const char* want;
    } cases[] = {
        {"main, own prefix", "F-75001", "FR", false, "75001"},
        {"main, another country's prefix", "A-1010", "DE", false, "A-1010"},
        {"main, a dot", ".", "US", false, ""},
        {"dispatch, own prefix", "NL-1011", "NL", true, "1011"},
        {"dispatch, no country", "D-10115", "", true, "D-10115"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempFolder folder{"exportplz"};
        InvoiceDesk x(folder.path(), "deskexport");
        seed(x);
        Table& kd = x.t("KD");
        kd.goTop();
        setFields(kd, {{"PLZ", c.plz}, {"NATION", c.country}});
        InvoiceDraft dr = exportDraft(x);
        if (c.dispatch) {
            dr.directDispatch = true;
            dr.dispatch = DocumentAddress{"", "Endkunde Meier", "Weg 1", c.plz, "Berlin", c.country};
        }
        CommitResult r = commitInvoice(x.d(), dr);
        ASSERT_TRUE(r.booked) << r.message;
        EXPECT_EQ(rows(folder.path() / "fakt2gls", {"DISTRIB", "PLZ"}),
                  (std::vector<std::string>{"EXP|" + std::string(c.want)}));
    }
}

}  // namespace
}  // namespace xq::orders
