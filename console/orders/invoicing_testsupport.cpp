/*
 * Builds a working order desk on a directory of tables, then offers short ways to enter order
 * lines, assemble invoice drafts from them and read tables back as text. The InvoiceDesk
 * constructor creates the table files first and then opens them in the desk's session under fixed
 * aliases. The entry and draft helpers work through that one session, so they move the record
 * position and active order of KD or AUF. The row reader stands apart: it opens its table by path
 * and needs no desk.
 */
#include "console/orders/invoicing_testsupport.h"

#include <stdexcept>

#include "common/catalogue.h"
#include "common/orders.h"
#include "console/orders/invoicing.h"
#include "console/orders/order_save.h"
#include "console/orders/order_screen.h"
#include "console/core/buildprofile.h"
#include "common/tableopen.h"
#include "console/orders/invoice_profile.h"
#include "platform/values/date.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders::invoicetest {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// The tables, in the aliases the home build opens them under (the pool and the depot lines are
// opened by the code that needs them).
const std::vector<std::pair<const char*, const char*>> kTables = {
    {"secfor", "SEC"},     {"xq_cnf", "CNF"},   {"kunden", "KD"},      {"artikel", "ART"},
    {"auftrag", "AUF"},    {"faktsys", "FAKT"}, {"fakt_dv", "DV"},     {"fakt2gls", "GLS"},
    {"kdumsgrp", "KDU"},   {"sk_lager", "SKP"}, {"logaudel", "AUDEL"}, {"auftxt", "AUTXT"},
    {"lf_adr", "ADR"},     {"auf_dv", "AV"},    {"au_depot", ""},      {"inv_pool", ""},
    {"w_houses", "WH"},    {"updprot", "PROT"},
};

}  // namespace

std::vector<std::string> rows(const fs::path& table, const std::vector<std::string>& fields) {
    auto t = Table::open(table);
    std::vector<std::string> out;
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string row;
        for (const auto& f : fields) {
            if (!row.empty()) row += "|";
            int i = t->field(f);
            // The column's type decides the text form: numbers keep the decimals of their field
            // definition, so 12.5 in a two-decimal field reads 12.50, and logicals become T or F.
            // Trimming removes the padding of fixed-width fields, so expected values can be
            // written without it.
            char type = t->fieldDef(i).type;
            if (type == 'N')
                row += xq::alltrim(xq::str(t->num(i), 12, t->fieldDef(i).decimals));
            else if (type == 'D')
                row += xq::alltrim(xq::dtos(t->date(i)));
            else if (type == 'L')
                row += t->logical(i) ? "T" : "F";
            else
                row += xq::alltrim(t->str(i));
        }
        out.push_back(row);
    }
    return out;
}

// Without a build, the table names come from the deskhome profile and each layout is looked up by
// table name alone. Files already present are kept, so a second call on the same directory does
// not wipe their data.
void createInvoiceTables(const fs::path& dir, const desk::BuildProfile* build) {
    fs::create_directories(dir);
    const InvoiceProfile& ip = invoiceProfile(build ? *build : *desk::buildProfile("deskhome"));
    for (const auto& [home, alias] : kTables) {
        // The build's own file of the table (the export twins); one it does not have is left out.
        const std::string name = ip.tableName(home);
        fs::path p = dir / (name + ".dbf");
        if (fs::exists(p)) continue;
        const common::TableDef* def = build ? build->catalogue.find(name) : nullptr;
        const common::TableLayout* l = common::tableLayout(def ? def->layoutName() : std::string(name));
        // A renamed table without a layout is passed over, but a missing layout under the home
        // name stops the setup with an exception.
        if (!l && name != home) continue;
        if (!l) throw std::runtime_error(std::string("no layout for ") + name);
        common::createTable(p, *l);
    }
    // The pool's owner keeps both its index files.
    auto pool = Table::open(dir / "inv_pool");
    // This runs even when the pool file already existed, and takes the index definitions from
    // deskhome whichever build was passed.
    for (const auto& i : common::catalogueOf("deskhome").table("inv_pool").indexes)
        pool->ensureIndex({i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
}

// Throws for an unknown program before touching the directory.
InvoiceDesk::InvoiceDesk(const fs::path& dir, std::string_view program) {
    const desk::BuildProfile* p = desk::buildProfile(program);
    if (!p) throw std::runtime_error("unknown build");
    createInvoiceTables(dir, p);
    desk = std::make_unique<desk::Desk>(*p, screen);
    desk->userCode = "DEM";
    desk->xqName = "DEM";
    desk->branchCode = p->branchCode;
    desk->dataDir = dir;
    desk->today = Date::fromYmd(2026, 12, 16);
    desk->kit.entry.dateFormat = p->dateFormat;
    desk->session.setDateFormat(p->dateFormat);
    fs::create_directories(dir / "pickup");
    // The same drive path is seeded into FAX_PFAD below. The two strings must stay equal for that
    // setting to map to the pickup directory under the test directory.
    desk->paths.add("g:\\david\\fax\\", dir / "pickup");
    const InvoiceProfile& ip = invoiceProfile(*p);
    for (const auto& [home, alias] : kTables) {
        // A blank alias marks a table that is created but not opened here, as with au_depot and
        // inv_pool.
        if (!*alias) continue;
        const std::string name = ip.tableName(home);
        // a build without the table (deskusa has no parcel service) does not open it
        if (const common::TableDef* def = p->catalogue.find(name))
            common::openTable(desk->session, {dir, &desk->paths}, *def);
    }
    Table& sec = desk->session.area("SEC");
    // Seeding happens only while the table is empty, so a directory prepared beforehand keeps its
    // own records. The goTop that follows leaves the session on the first record either way.
    if (sec.lastRec() == 0) addRecord(sec, {{"USR_NAME", "DEM"}, {"FK_DELETE", "J"}, {"AU_DELETE", "J"}});
    sec.goTop();
    Table& cnf = desk->session.area("CNF");
    if (cnf.lastRec() == 0) addRecord(cnf, {{"FAX_PFAD", "g:\\david\\fax\\"}, {"LASTRECHNG", "3000"}, {"LASTGUTSCH", "3000"},
                            {"LASTWBGRG", "5000"}, {"LASTWBGGS", "5000"}, {"USD_KURS", "0.9"}});
    cnf.goTop();
}

InvoiceDesk::~InvoiceDesk() {
    // The tables are closed while the Desk that holds the session still exists; members are
    // destroyed only after this body.
    if (desk) desk->session.closeAll();
}

std::string InvoiceDesk::text() const {
    std::string out;
    for (int r = 0; r < screen.rows(); ++r) out += screen.rowText(r) + "\n";
    return out;
}

// Customer 100001 must already be in KD, since the constructor does not add it. A missing customer
// or a stopped save throws, so a returned list always comes from a save that was not stopped.
std::vector<std::string> enterLine(InvoiceDesk& x, std::string_view artnr, std::string_view artgrp, double quantity,
                                   double net, bool creditNote, int reason, bool rebook, std::string_view vknr) {
    Table& kd = x.t("KD");
    kd.setOrder(common::orders::KD_NUMBER);
    if (!kd.seek(Value(std::string("100001")))) throw std::runtime_error("customer 100001 missing");
    OrderVisit v;
    resetVisit(x.d(), v);
    v.kdnr = "100001";
    EntryPass p;
    p.creditNote = creditNote;
    p.reason = reason;
    p.aufVom = x.d().today;
    p.lfTermin = x.d().today;
    p.artnr = std::string(artnr);
    p.artgrp = std::string(artgrp);
    p.buyer = "Frau Demo";
    p.vknr = std::string(vknr);
    p.zz1 = 30;
    p.price.quantity = quantity;
    p.price.net = net;
    // The total is not rounded here: quantity 3 at net 19.90 gives 59.70.
    p.price.total = quantity * net;
    p.price.currency = "EUR";
    // The answer is captured by value, so the callback does not depend on this function's
    // parameter.
    p.askRebook = [rebook] { return rebook; };
    SaveResult r = saveLines(x.d(), p, v);
    if (r.stopped) throw std::runtime_error("entry stopped");
    return r.lines;
}

InvoiceDraft draftHead(InvoiceDesk& x, DocKind kind) {
    InvoiceDraft dr;
    dr.kind = kind;
    dr.date = x.d().today;
    dr.kdnr = "100001";
    dr.customerName = "Musikhaus Demo";
    dr.customerTown = "Köln";
    dr.zahlart = "Rechnung";
    return dr;
}

// Lines are added in the order of the given numbers, and a number given twice is added twice. An
// unknown number throws.
InvoiceDraft draftOfLines(InvoiceDesk& x, DocKind kind, const std::vector<std::string>& numbers) {
    InvoiceDraft dr = draftHead(x, kind);
    Table& auf = x.t("AUF");
    std::vector<MarkedLine> ml;
    for (const std::string& nr : numbers) {
        // Set again on each pass, so the seek uses the order number whatever order the previous
        // pass left active.
        auf.setOrder(common::orders::AUF_ORDER_NO);
        if (!auf.seek(Value(nr))) throw std::runtime_error("no order line " + nr);
        // AUF2TMP receives only the desk and not the number, so the seek has to come first to put
        // AUF on the wanted line.
        dr.lines.push_back(AUF2TMP(x.d()).draft);
        ml.push_back(dr.lines.back().line);
    }
    for (const auto& l : ml) dr.goodsValue += lineAmount(l);
    // The sum is rounded once, after all lines are added and before COMPTOTAL uses it. With no
    // numbers given, nothing is added to the draft's initial goods value.
    dr.goodsValue = xq::round(dr.goodsValue, 2);
    TotalsInput in;
    in.kind = kind;
    dr.totals = COMPTOTAL(dr.goodsValue, dr.charges, in);
    dr.terms = PUTZAHLZIEL(isCredit(kind), ml);
    return dr;
}

}  // namespace xq::orders::invoicetest
