// The invoice register: deleting documents of every kind reverses exactly what their booking did,
// an invoice and a credit note of one number stay apart, a deletion killed at any marker is
// finished by the next start, and the search finds numbers by their beginning.
#include "console/orders/invoice_register.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoicing_testsupport.h"
#include "console/orders/order_entry.h"
#include "console/orders/order_lines.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

namespace fs = std::filesystem;
using namespace invoicetest;
using xbase::Table;

// One customer, two articles, revenue per group, and an invoice and a credit note 003001 of one
// day with their lines, pool entries and the invoice's parcel record.
void seed(InvoiceDesk& x) {
    addRecord(x.t("KD"), {{"KDNR", "100001"}, {"NAME1", "Musikhaus Demo"}, {"ORT", "Köln"}, {"PLZ", "50667"},
                          {"UMSATZLFDJ", "1000"}, {"SALDO", "500"}});
    addRecord(x.t("ART"), {{"ARTCODE", "EG 100"}, {"ARTGRP", "001"}, {"AKTBESTAND", "10"}, {"ANZ_VK_GER", "5"}});
    addRecord(x.t("ART"), {{"ARTCODE", "STR 1"}, {"ARTGRP", "050"}, {"AKTBESTAND", "50"}, {"ANZ_VK_GER", "20"}});
    addRecord(x.t("KDU"), {{"KDNR", "100001"}, {"ARTGRP", "001"}, {"UMS_LFDJ", "400"}});
    addRecord(x.t("KDU"), {{"KDNR", "100001"}, {"ARTGRP", "050"}, {"UMS_LFDJ", "100"}, {"UMS_VORJ", "50"}});
    auto line = [&](Table& t, const char* nr, const char* art, const char* grp, const char* anz, const char* ges,
                    const char* fakt) {
        addRecord(t, {{"KDNR", "100001"}, {"AUF_NR", nr}, {"ARTNR", art}, {"ARTGRP", grp}, {"ANZ", anz},
                      {"GESAMT", ges}, {"CURR", "EUR"}, {"FAKT_NR", fakt}, {"FAKT_DATUM", "20261210"},
                      {"AUF_VOM", "20261201"}, {"AUF_ART", "TEL"}});
    };
    line(x.t("AUF"), "00101", "EG 100", "001", "1", "400", "003001");
    line(x.t("AUF"), "00102", "STR 1", "050", "10", "30", "003001");
    line(x.t("AUF"), "00103", "STR 1", "050", "-2", "-6", "003001");
    line(x.t("AUF"), "00104", "STR 1", "050", "3", "9", "");   // open
    auto doc = [&](const char* nr, const char* art, const char* ww, const char* dep, const char* way) {
        addRecord(x.t("FAKT"), {{"BELEGNUM", nr}, {"BELEGART", art}, {"KDNR", "100001"}, {"DATUM", "20261210"},
                                {"CURRENCY", "EUR"}, {"WARENWERT", ww}, {"TOTAL", ww}, {"DEPOTINV", dep},
                                {"VERSANDART", way}, {"RDY2PRINT", "J"}});
    };
    doc("003001", "R", "430", "0", "01 Paketdienst");
    doc("003001", "G", "6", "0", "");
    auto pool = Table::open(x.d().dataDir / "inv_pool");
    pool->attachIndex(pool->indexPath("prnatdoc"));
    addRecord(*pool, {{"NATION", "1"}, {"CUST_ID", "100001"}, {"DOCTYPE", "R"}, {"DOCNO", "003001"}});
    addRecord(*pool, {{"NATION", "1"}, {"CUST_ID", "100001"}, {"DOCTYPE", "G"}, {"DOCNO", "003001"}});
    addRecord(x.t("GLS"), {{"FAKT_NR", "003001"}, {"KDNR", "100001"}, {"TIMEST_ANG", "10.12.26 10:00:00 DEM"}});
}

// Adds document 003002 (kind `art`, depot state `dep`) with one line of 2 x EG 100, in the depot
// table when `depotTable`.
std::function<void(InvoiceDesk&)> addDocument(const char* dep, const char* way, const char* art, bool depotTable) {
    return [=](InvoiceDesk& x) {
        bool credit = std::string(art) == "G";
        Table* lines = &x.t("AUF");
        std::unique_ptr<Table> depot;
        if (depotTable) {
            depot = Table::open(x.d().dataDir / "au_depot");
            lines = depot.get();
        }
        addRecord(*lines, {{"KDNR", "100001"}, {"AUF_NR", "00201"}, {"ARTNR", "EG 100"}, {"ARTGRP", "001"},
                           {"ANZ", credit ? "-2" : "2"}, {"GESAMT", credit ? "-200" : "200"}, {"CURR", "EUR"},
                           {"FAKT_NR", "003002"}, {"FAKT_DATUM", "20261211"}});
        addRecord(x.t("FAKT"), {{"BELEGNUM", "003002"}, {"BELEGART", art}, {"KDNR", "100001"},
                                {"DATUM", "20261211"}, {"CURRENCY", "EUR"},
                                {"WARENWERT", std::string(dep) == "1" ? "1" : "200"}, {"DEPOTINV", dep},
                                {"VERSANDART", way}});
    };
}

bool positionOn(InvoiceDesk& x, const char* nr, char art) {
    Table& f = x.t("FAKT");
    f.setOrder(common::orders::FAKT_NUMBER);
    return f.seek(Value(std::string(nr) + art));
}

void deleteDocument(InvoiceDesk& x, const char* nr, char art) {
    ASSERT_TRUE(positionOn(x, nr, art));
    RegisterDoc doc = readRegisterDoc(x.t("FAKT"));
    PlanRun r = runDocumentPlan(x.d(), documentJournalName(x.d(), art, nr), deletionPlan(x.d(), doc));
    ASSERT_EQ(r.outcome, PlanOutcome::Done) << r.message;
}

struct State {
    std::vector<std::string> art, kd, kdu, auf, depot, fakt, pool, gls, logNrs;
    bool operator==(const State&) const = default;
};

State state(const fs::path& dir) {
    State s;
    s.art = rows(dir / "artikel", {"ARTCODE", "AKTBESTAND", "ANZ_VK_GER"});
    s.kd = rows(dir / "kunden", {"KDNR", "UMSATZLFDJ", "SALDO"});
    s.kdu = rows(dir / "kdumsgrp", {"ARTGRP", "UMS_LFDJ"});
    s.auf = rows(dir / "auftrag", {"AUF_NR"});
    s.depot = rows(dir / "au_depot", {"AUF_NR", "FAKT_NR"});
    s.fakt = rows(dir / "faktsys", {"BELEGNUM", "BELEGART"});
    s.pool = rows(dir / "inv_pool", {"DOCTYPE", "DOCNO"});
    s.gls = rows(dir / "fakt2gls", {"FAKT_NR"});
    s.logNrs = rows(dir / "logaudel", {"AUF_NR"});
    return s;
}

class Register : public ::testing::Test {
protected:
    testkit::TempFolder dir{"register"};
};

TEST_F(Register, DeletingTheCreditNoteLeavesTheInvoiceOfTheSameNumber) {
    InvoiceDesk x(dir.path());
    seed(x);
    deleteDocument(x, "003001", 'G');
    State s = state(dir.path());
    EXPECT_EQ(s.auf, (std::vector<std::string>{"00101", "00102", "00104"}));
    EXPECT_EQ(s.fakt, (std::vector<std::string>{"003001|R"}));
    EXPECT_EQ(s.pool, (std::vector<std::string>{"R|003001"}));
    EXPECT_EQ(s.gls, (std::vector<std::string>{"003001"}));
    EXPECT_EQ(s.logNrs, (std::vector<std::string>{"00103"}));
    // The credited pieces leave the stock again and count as sold again; revenue rises.
    EXPECT_EQ(s.art, (std::vector<std::string>{"EG 100|10|5", "STR 1|48|22"}));
    EXPECT_EQ(s.kd, (std::vector<std::string>{"100001|1006.00|500.00"}));
    EXPECT_EQ(s.kdu, (std::vector<std::string>{"001|400.00", "050|106.00"}));
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
}

// A credit note over an ordinary line (entered with a positive quantity): the line is stored
// negative with the credit note's number, the credited pieces come back to stock and leave the
// sales counter, the customer's revenue and the revenue per group fall, and the backorder counter
// takes back what the entry added. Deleting the credit note in the register restores every counter.
TEST_F(Register, ACreditNoteOverAnOrdinaryLineAndItsDeletion) {
    InvoiceDesk x(dir.path());
    addRecord(x.t("KD"), {{"KDNR", "100001"}, {"NAME1", "Musikhaus Demo"}, {"ORT", "Köln"}, {"UMSATZLFDJ", "1000"},
                          {"SALDO", "500"}});
    addRecord(x.t("ART"), {{"ARTCODE", "EG 100"}, {"ARTGRP", "001"}, {"AKTBESTAND", "10"}, {"ANZ_VK_GER", "5"}});
    addRecord(x.t("KDU"), {{"KDNR", "100001"}, {"ARTGRP", "001"}, {"UMS_LFDJ", "400"}});
    const std::vector<std::string> nrs = enterLine(x, "EG 100", "001", 4, 12.5);
    ASSERT_EQ(nrs.size(), 1u);
    auto counters = [&] {
        return std::vector<std::vector<std::string>>{
            rows(dir.path() / "artikel", {"ARTCODE", "AKTBESTAND", "ANZ_BO_GER", "ANZ_VK_GER"}),
            rows(dir.path() / "kunden", {"KDNR", "UMSATZLFDJ", "SALDO"}), rows(dir.path() / "kdumsgrp", {"ARTGRP", "UMS_LFDJ"})};
    };
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(counters(), (Rows{{"EG 100|10|4|5"}, {"100001|1000.00|500.00"}, {"001|400.00"}}));

    InvoiceDraft dr = draftOfLines(x, DocKind::CreditNote, nrs);
    CommitResult r = commitInvoice(x.d(), dr);
    ASSERT_TRUE(r.booked) << r.message;
    EXPECT_EQ(rows(dir.path() / "auftrag", {"AUF_NR", "ANZ", "GESAMT", "FAKT_NR"}),
              (std::vector<std::string>{nrs.front() + "|-4|-50.00|003001"}));
    EXPECT_EQ(rows(dir.path() / "faktsys", {"BELEGNUM", "BELEGART", "WARENWERT"}), (std::vector<std::string>{"003001|G|50.00"}));
    EXPECT_EQ(counters(), (Rows{{"EG 100|14|0|1"}, {"100001|950.00|450.00"}, {"001|350.00"}}));

    deleteDocument(x, "003001", 'G');
    EXPECT_TRUE(rows(dir.path() / "auftrag", {"AUF_NR"}).empty());
    EXPECT_EQ(rows(dir.path() / "logaudel", {"AUF_NR", "ANZ"}), (std::vector<std::string>{nrs.front() + "|-4"}));
    // SALDO is accounting's: the deletion leaves it.
    EXPECT_EQ(counters(), (Rows{{"EG 100|10|0|5"}, {"100001|1000.00|450.00"}, {"001|400.00"}}));
    EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
}

// Each kind of document, deleted: what changes on the articles, the customer and the revenue per
// group. SALDO never changes (accounting books the reversal).
TEST_F(Register, DeletionTable) {
    struct Case {
        const char* name;
        std::function<void(InvoiceDesk&)> add;   // adds document 003002 with one line of 2 x EG 100
        std::vector<std::string> art, kd, kdu;
    };
    auto doc = addDocument;
    const Case cases[] = {
        {"invoice", doc("0", "01 Paket", "R", false), {"EG 100|12|3", "STR 1|50|20"}, {"100001|800.00|500.00"},
         {"001|200.00", "050|100.00"}},
        {"credit note", doc("0", "", "G", false), {"EG 100|8|7", "STR 1|50|20"}, {"100001|1200.00|500.00"},
         {"001|600.00", "050|100.00"}},
        {"depot invoice", doc("1", "01 Paket", "R", true), {"EG 100|12|3", "STR 1|50|20"}, {"100001|999.00|500.00"},
         {"001|400.00", "050|100.00"}},
        {"depot sale", doc("2", "01 Paket", "R", false), {"EG 100|10|5", "STR 1|50|20"}, {"100001|800.00|500.00"},
         {"001|200.00", "050|100.00"}},
        {"invoice booked at once (07)", doc("0", "07 Abholung", "R", false), {"EG 100|10|3", "STR 1|50|20"},
         {"100001|800.00|500.00"}, {"001|200.00", "050|100.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempFolder folder{"deltable"};
        InvoiceDesk x(folder.path());
        seed(x);
        c.add(x);
        char art = c.name == std::string("credit note") ? 'G' : 'R';
        deleteDocument(x, "003002", art);
        State s = state(folder.path());
        EXPECT_EQ(s.art, c.art);
        EXPECT_EQ(s.kd, c.kd);
        EXPECT_EQ(s.kdu, c.kdu);
        EXPECT_EQ(s.fakt, (std::vector<std::string>{"003001|R", "003001|G"}));
        EXPECT_EQ(rows(folder.path() / "au_depot", {"AUF_NR"}).size(), 0u);
        EXPECT_EQ(std::count(s.auf.begin(), s.auf.end(), "00201"), 0);
    }
}

// A deleted document's lines are logged as the order screen's delete logs a line: with the build's
// production-nation code (the branch and US desks their own, the export desk "XP", or "BG" for
// salesperson 11, the home desk the customer's country) and, for a line never handed to
// production, the deletion date as hand-over date.
TEST_F(Register, TheDeletionLogCarriesTheBuildsNationCode) {
    struct Case {
        const char* program;
        const char* nation;   // the customer's NATION
        const char* vknr;     // the line's salesperson
        const char* nat;      // the log's NAT
    };
    const Case cases[] = {{"deskhome", "AT", "12", "AU"}, {"deskhome", "D", "12", "DE"},
                          {"deskusa", "US", "12", "US"},  {"deskexport", "FR", "10", "XP"},
                          {"deskexport", "FR", "11", "BG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.nation + " " + c.vknr);
        testkit::TempFolder folder{"deletionlog"};
        InvoiceDesk x(folder.path(), c.program);
        addRecord(x.t("KD"), {{"KDNR", "100001"}, {"NAME1", "Music"}, {"NATION", c.nation}});
        addRecord(x.t("ART"), {{"ARTCODE", "EG 100"}, {"ARTGRP", "001"}, {"AKTBESTAND", "10"}});
        const std::vector<std::string> nrs = enterLine(x, "EG 100", "001", 2, 100, false, 0, false, c.vknr);
        ASSERT_EQ(nrs.size(), 1u);
        InvoiceDraft dr = draftOfLines(x, DocKind::Invoice, nrs);
        CommitResult r = commitInvoice(x.d(), dr);
        ASSERT_TRUE(r.booked) << r.message;
        Table& fakt = x.t("FAKT");
        fakt.goTop();
        ASSERT_FALSE(fakt.eof());
        const std::string number = xq::trim(fakt.str(fakt.field("BELEGNUM")));
        deleteDocument(x, number.c_str(), 'R');
        const common::TableDef* def = x.d().profile.catalogue.find("logaudel");
        ASSERT_NE(def, nullptr);
        const auto logged = rows(common::tableFile({x.d().dataDir, &x.d().paths}, *def),
                                 {"AUF_NR", "NAT", "FAKT_NR", "ANPROD", "DELDATE"});
        ASSERT_EQ(logged.size(), 1u);
        const std::string deleted = logged.front().substr(logged.front().rfind('|') + 1);
        EXPECT_EQ(logged.front(), nrs.front() + "|" + c.nat + "|" + number + "|" + deleted + "|" + deleted);
        EXPECT_EQ(deleted.size(), 8u);
    }
}

TEST_F(Register, ARevenueRecordAtZeroIsRemoved) {
    InvoiceDesk x(dir.path());
    seed(x);
    deleteDocument(x, "003001", 'R');
    State s = state(dir.path());
    EXPECT_EQ(s.kdu, (std::vector<std::string>{"050|70.00"}));   // 001 reached 0 in all three years
    EXPECT_EQ(s.art, (std::vector<std::string>{"EG 100|11|4", "STR 1|60|10"}));
    EXPECT_EQ(s.kd, (std::vector<std::string>{"100001|570.00|500.00"}));
    EXPECT_EQ(s.pool, (std::vector<std::string>{"G|003001"}));
    EXPECT_TRUE(s.gls.empty());   // not transferred yet: it goes with the invoice
    EXPECT_EQ(s.fakt, (std::vector<std::string>{"003001|G"}));
    EXPECT_EQ(rows(dir / "sk_lager", {"ARTNR", "STOCK_OLD", "UPD_QTY", "STOCK_NEW"}),
              (std::vector<std::string>{"EG 100|10|1|11", "STR 1|50|10|60"}));
}

// A table lacking a field the register's functions read or write stops them before anything is
// read or written, naming the table and the field: the deletion of the invoice (which touches
// every table), the register screen, the search and a customer's invoiced lines.
TEST_F(Register, ATableLackingAFieldStopsTheFunctionNamingTableAndField) {
    auto deletion = [](InvoiceDesk& x) {
        ASSERT_TRUE(positionOn(x, "003001", 'R'));
        RegisterDoc doc = readRegisterDoc(x.t("FAKT"));
        runDocumentPlan(x.d(), documentJournalName(x.d(), 'R', "003001"), deletionPlan(x.d(), doc));
    };
    auto screen = [](InvoiceDesk& x) { FAKTLISTE(x.d()); };
    auto search = [](InvoiceDesk& x) { FAKTSUCH(x.d()); };
    auto invoiced = [](InvoiceDesk& x) {
        x.t("KD").goTop();
        KDAUFAKTBROW(x.d());
    };
    struct Case {
        const char* alias;
        const char* field;
        std::function<void(InvoiceDesk&)> take;
    };
    const Case cases[] = {
        {"FAKT", "WARENWERT", deletion}, {"FAKT", "DEPOTINV", deletion}, {"AUF", "FAKT_DATUM", deletion},
        {"AUF", "GESAMT", deletion},     {"KD", "UMSATZLFDJ", deletion}, {"KD", "NATION", deletion},
        {"ART", "AKTBESTAND", deletion}, {"ART", "ART_ID", deletion},    {"KDU", "UMS_VVJ", deletion},
        {"GLS", "TIMEST_GLS", deletion}, {"SKP", "STOCK_NEW", deletion}, {"AUDEL", "DEL_BY", deletion},
        {"FAKT", "PRINTED", screen},     {"FAKT", "TOTAL", screen},      {"KD", "PLZ", screen},
        {"FAKT", "BELEGNUM", search},    {"FAKT", "RAUS_PER", invoiced}, {"AUF", "EKNAME", invoiced},
        {"KD", "ORT", invoiced},
    };
    // Nothing is written: one data folder serves every case, the stand-in gone after each.
    InvoiceDesk x(dir.path());
    seed(x);
    const State before = state(dir.path());
    // The stand-in's records, as "record number|deleted" of each.
    auto records = [](Table& t) {
        std::vector<std::string> out;
        for (uint32_t r = 1; r <= t.lastRec(); ++r) {
            t.goTo(r);
            out.push_back(std::to_string(r) + (t.deleted() ? "|*" : "|"));
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " without " + c.field);
        {
            common::testing::TableWithout without(x.d().session, c.alias, c.field);
            const std::vector<std::string> standIn = records(without.table());
            without.table().goTop();
            x.backend.feed({tui::key::kEsc, tui::key::kEsc});   // a screen that opened after all ends
            common::testing::expectUnknownField([&] { c.take(x); }, c.alias, c.field);
            EXPECT_EQ(records(without.table()), standIn);
        }
        EXPECT_EQ(state(dir.path()), before);
        EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(x.d())).empty());
    }
}

// Deleted from the screen, the document is gone and the register stands on the next one, so that
// the screen neither shows it again nor offers it for a second deletion.
TEST_F(Register, DeletedFromTheScreenTheRegisterStandsOnTheNextDocument) {
    struct Case {
        const char* nr;
        char art;
        const char* next;   // BELEGNUM + BELEGART where the register stands afterwards
    };
    const Case cases[] = {{"003001", 'R', "003001G"}, {"003001", 'G', "003001R"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nr) + c.art);
        testkit::TempFolder folder{"delscreen"};
        InvoiceDesk x(folder.path());
        seed(x);
        ASSERT_TRUE(positionOn(x, c.nr, c.art));
        x.backend.feed(tui::key::kRight);   // " ja " is the second button
        x.backend.feed(tui::key::kEnter);
        DELBELEG(x.d());
        Table& f = x.t("FAKT");
        EXPECT_EQ(rows(folder.path() / "faktsys", {"BELEGNUM", "BELEGART"}).size(), 1u);
        ASSERT_FALSE(f.eof());
        EXPECT_FALSE(f.deleted());
        EXPECT_EQ(xq::alltrim(f.str(f.field("BELEGNUM"))) + xq::alltrim(f.str(f.field("BELEGART"))), c.next);
        // The stock journal's quantities stand right-aligned in its own field, as every number.
        auto skp = Table::open(folder.path() / "sk_lager");
        skp->goTop();
        ASSERT_FALSE(skp->eof());
        const std::string qty(skp->raw(skp->field("UPD_QTY")));
        EXPECT_EQ(qty, xq::padl(xq::alltrim(qty), 10)) << qty;
    }
}

TEST_F(Register, ADocumentWithAnOpenJournalIsNotDeleted) {
    InvoiceDesk x(dir.path());
    seed(x);
    fs::create_directories(invoiceJournalFolder(x.d()));
    std::ofstream(invoiceJournalFolder(x.d()) / "GER-R-003001.jrn") << "";
    ASSERT_TRUE(positionOn(x, "003001", 'R'));
    x.backend.feed({'j', tui::key::kEnter});   // " ja " is the second button
    x.backend.feed(tui::key::kRight);
    x.backend.feed(tui::key::kEnter);
    State before = state(dir.path());
    try {
        DELBELEG(x.d());
    } catch (const tui::ScriptExhausted&) {
    }
    EXPECT_EQ(state(dir.path()), before);
}

// The documents the crash tests delete: the invoice and the credit note of the seed, and a depot
// invoice whose line lives in the depot table.
struct CrashDoc {
    const char* name;
    const char* nr;
    char art;
    std::function<void(InvoiceDesk&)> add;   // empty: the seed holds it
};
const CrashDoc kCrashDocs[] = {
    {"invoice", "003001", 'R', {}},
    {"credit note", "003001", 'G', {}},
    {"depot invoice", "003002", 'R', addDocument("1", "01 Paket", "R", true)},
};

void seedFor(InvoiceDesk& x, const CrashDoc& c) {
    seed(x);
    if (c.add) c.add(x);
}

// A child deletes the document and dies after marker dieAfter, or (killAfterUs >= 0) is killed
// after that many microseconds.
void deleteInChild(const fs::path& folder, const CrashDoc& c, int dieAfter, int killAfterUs) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        common::setJournalSeam([dieAfter, killAfterUs](int step) {
            if (step == dieAfter) ::_exit(0);
            if (killAfterUs >= 0) ::usleep(200);
        });
        InvoiceDesk x(folder);
        positionOn(x, c.nr, c.art);
        RegisterDoc doc = readRegisterDoc(x.t("FAKT"));
        runDocumentPlan(x.d(), documentJournalName(x.d(), c.art, c.nr), deletionPlan(x.d(), doc));
        ::_exit(0);
    }
    if (killAfterUs >= 0) {
        ::usleep(useconds_t(killAfterUs));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (killAfterUs >= 0)
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    else
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The folder seeded for a document, made once (making the tables syncs every file) and copied into
// a fresh folder for each run of a crash test.
class SeededFolder {
public:
    explicit SeededFolder(const CrashDoc& c) {
        InvoiceDesk x(folder_.path());
        seedFor(x, c);
        untouched = state(folder_.path());
    }
    void copyTo(const fs::path& dir) const {
        fs::copy(folder_.path(), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    State untouched;

private:
    testkit::TempFolder folder_{"delseed"};
};

// The state of a whole deletion of the document, made in a folder of its own.
State deletedState(const CrashDoc& c, int* steps = nullptr) {
    testkit::TempFolder ref{"delref"};
    InvoiceDesk x(ref.path());
    seedFor(x, c);
    positionOn(x, c.nr, c.art);
    if (steps) *steps = int(deletionPlan(x.d(), readRegisterDoc(x.t("FAKT"))).steps.size());
    deleteDocument(x, c.nr, c.art);
    return state(ref.path());
}

// The deletion dies after every marker in turn; the next start finishes it (or, when nothing was
// written yet, drops it).
TEST_F(Register, DeletionKilledAfterEveryMarkerIsFinishedAtTheNextStart) {
    for (const CrashDoc& c : kCrashDocs) {
        SCOPED_TRACE(c.name);
        int steps = 0;
        State whole = deletedState(c, &steps);
        const SeededFolder seeded(c);
        const State& untouched = seeded.untouched;
        for (int k = -1; k < steps; ++k) {
            SCOPED_TRACE("dies after marker " + std::to_string(k));
            testkit::TempFolder folder{"delcrash"};
            seeded.copyTo(folder.path());
            ASSERT_NO_FATAL_FAILURE(deleteInChild(folder.path(), c, k, -1));
            InvoiceDesk y(folder.path());
            recoverInvoiceJournals(y.d());
            State s = state(folder.path());
            // Before the first write the deletion is void (the document stays whole); from the
            // first write on it is finished. The deletion log keeps its time of day: compared by
            // the lines.
            EXPECT_EQ(s, k < 0 ? untouched : whole);
            EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(y.d())).empty());
        }
    }
}

// The deletion is killed at random moments: after the next start the document is either still
// whole (nothing was written) or deleted completely.
TEST_F(Register, DeletionKilledAtRandomMomentsIsVoidOrFinished) {
    std::mt19937 rng(1924);
    for (const CrashDoc& c : kCrashDocs) {
        SCOPED_TRACE(c.name);
        State whole = deletedState(c);
        const SeededFolder seeded(c);
        const State& untouched = seeded.untouched;
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            testkit::TempFolder folder{"delkill"};
            seeded.copyTo(folder.path());
            ASSERT_NO_FATAL_FAILURE(deleteInChild(folder.path(), c, 999, int(rng() % 40000)));
            InvoiceDesk y(folder.path());
            recoverInvoiceJournals(y.d());
            State s = state(folder.path());
            if (s == untouched) continue;   // killed before the first write
            EXPECT_EQ(s, whole);
            EXPECT_TRUE(common::journalFiles(invoiceJournalFolder(y.d())).empty());
        }
    }
}

TEST_F(Register, SearchFindsTheFirstNumberBeginningWithTheEntry) {
    InvoiceDesk x(dir.path());
    for (const char* nr : {"001199", "001234", "001299", "003001"})
        addRecord(x.t("FAKT"), {{"BELEGNUM", nr}, {"BELEGART", "R"}, {"KDNR", "100001"}, {"DATUM", "20261210"}});
    x.t("FAKT").setOrder(common::orders::FAKT_NUMBER);
    x.t("FAKT").goTop();
    x.backend.type("0012");
    x.backend.feed(tui::key::kEnter);
    EXPECT_TRUE(FAKTSUCH(x.d()));
    EXPECT_EQ(xq::alltrim(x.t("FAKT").str(x.t("FAKT").field("BELEGNUM"))), "001234");

    x.backend.type("9999");
    x.backend.feed({tui::key::kEnter, tui::key::kEnter});
    EXPECT_FALSE(FAKTSUCH(x.d()));
    EXPECT_EQ(xq::alltrim(x.t("FAKT").str(x.t("FAKT").field("BELEGNUM"))), "001234");   // back where it was
}

// The header of an invoiced line shows the line's remark and its delivery address as the order
// screen showed them while the line was open (not the bare address number).
TEST_F(Register, AnInvoicedLineShowsItsRemarkAndDeliveryAddress) {
    for (const char* program : {"deskhome", "deskusa"}) {
        SCOPED_TRACE(program);
        testkit::TempFolder folder{"invoicedline"};
        InvoiceDesk x(folder.path(), program);
        addRecord(x.t("KD"), {{"KDNR", "100001"}, {"NAME1", "Musikhaus Demo"}, {"ORT", "Köln"}});
        addRecord(x.t("ART"), {{"ARTCODE", "EG 100"}, {"ARTGRP", "001"}, {"AKTBESTAND", "10"}});
        const std::vector<std::string> nrs = enterLine(x, "EG 100", "001", 1, 100);
        ASSERT_EQ(nrs.size(), 1u);
        Table& auf = x.t("AUF");
        auf.setOrder(common::orders::AUF_ORDER_NO);
        ASSERT_TRUE(auf.seek(Value(nrs.front())));
        ASSERT_TRUE(PUTAUFTXT(x.d(), "Bitte an die Rampe"));
        InvoiceDraft dr = draftOfLines(x, DocKind::Invoice, nrs);
        CommitResult r = commitInvoice(x.d(), dr);
        ASSERT_TRUE(r.booked) << r.message;
        x.t("KD").setOrder(common::orders::KD_NUMBER);
        ASSERT_TRUE(x.t("KD").seek(Value(std::string("100001"))));
        try {
            KDAUFAKTBROW(x.d());
        } catch (const tui::ScriptExhausted&) {
        }
        const std::string screen = x.text();
        const bool en = std::string(program) != "deskhome";
        EXPECT_NE(screen.find(std::string(en ? "Remarks" : "Bemerkung") + " Bitte an die Rampe"), std::string::npos)
            << screen;
        const std::string address = deliveryAddressText(x.d(), "100001", "");
        ASSERT_FALSE(xq::trim(address).empty());
        EXPECT_NE(screen.find(std::string(en ? "Ship To   " : "LfAdresse ") + address), std::string::npos) << screen;
    }
}

TEST_F(Register, RegisterScreenListsDocumentsAndTheCustomer) {
    InvoiceDesk x(dir.path());
    seed(x);
    x.backend.feed(tui::key::kDown);   // the credit note of the same number is the second record
    try {
        FAKTLISTE(x.d());
    } catch (const tui::ScriptExhausted&) {
    }
    std::string screen = x.text();
    EXPECT_NE(screen.find("Musikhaus Demo"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Beleg-Nr."), std::string::npos) << screen;
    EXPECT_NE(screen.find("003001"), std::string::npos) << screen;
    EXPECT_NE(screen.find("430,00"), std::string::npos) << screen;
    EXPECT_NE(screen.find("G  "), std::string::npos) << screen;
    EXPECT_NE(screen.find("uchen"), std::string::npos) << screen;
}

}  // namespace
}  // namespace xq::orders
