/*
 * Prints address labels, the customer list, backorders and turnover per article group.
 * printCustomerList picks the list by the hundreds of the request code and is reached through the
 * hook that installCustomerLists sets. The lists walk the customer table and pass over customers
 * LKDART turns down, except turnover in the export form. Labels and the customer list are written
 * line by line with lineStart and out; backorders and turnover place text by row and column
 * through PageState, whose row has to move with the printed lines for the page breaks to work.
 * finish ends the job.
 */
#include "console/lists/customer_lists.h"

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/orders.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/lists/printhub_lists.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::lists {

using desk::Desk;
using xbase::Table;

namespace {

constexpr int kFirstKindField = 18;   // field 19, 0-based

// ---- field access in the printer's code page -------------------------------------------------------

std::string raw(const Table& t, int f) { return std::string(t.raw(f)); }
std::string rawTrim(const Table& t, int f) { return xq::alltrim(raw(t, f)); }

// The customer fields the lists print. The lists run in the home and export builds, whose
// customers keep the street in STRASSE.
struct ListCustomer {
    common::CustomerFields f;
    int STRASSE;
    explicit ListCustomer(const Table& kd) : f(kd), STRASSE(common::FieldResolver(kd)("STRASSE")) {}
};

std::string pic(double v, const char* picture) { return transform(xq::Value(v, 12, 2), picture); }
std::string pageNo(int n) { return xq::str(n, 3); }
std::string dateText(const Desk& d, Date v) { return dtoc(v, d.profile.dateFormat); }

// A postal code equal to the bound still belongs to the list, and without a bound nothing is
// beyond it. The comparison is numeric: with the bound 50000, 50000 prints and 50001 ends the
// list. Callers stop at the first such customer, so the table has to stand in postal code order.
bool beyond(const Table& kd, int plz, const std::optional<std::string>& bound) {
    return bound && xq::val(rawTrim(kd, plz)) > xq::val(xq::alltrim(*bound));
}

// The wait box of the lists, left open while the list prints.
struct WaitBox {
    tui::Screen& s;
    int previous;
    // The selected window is noted before the box opens, because the destructor has to select it
    // again, also when an exception ends the list.
    explicit WaitBox(Desk& d) : s(d.screen()), previous(s.selected()) {
        s.open(8, 28, 12, 48);
        s.setColour("w+/w");
        s.clear();
        s.frame(tui::FrameStyle::Single);
        s.say(1, 1, " Bitte warten ...");
    }
    ~WaitBox() {
        s.close();
        s.select(previous);
    }
};

// The common end of a list: a form feed, print position (0, 0), the job to the printer.
void finish(Desk& d, ListPrinter& p) {
    p.formFeed();
    CLOSEPRINTER(d, p);
}

// Keeps a table's order, filter and record and puts them back.
struct KeepTable {
    Table& t;
    int order;
    uint32_t rec;
    bool eof;
    explicit KeepTable(Table& table) : t(table), order(table.order()), rec(table.recno()), eof(table.eof()) {}
    // Sets the order first and then the position. A table that was at its end has no record to go
    // to, so it is moved past the last one again. Errors are swallowed, since an exception leaving
    // a destructor would end the program.
    ~KeepTable() {
        try {
            t.setOrder(order);
            if (eof) {
                t.goBottom();
                t.skip(1);
            } else {
                t.goTo(rec);
            }
        } catch (...) {
        }
    }
};

// ---- page state of the backorder and turnover lists -------------------------------------------------

struct PageState {
    Desk& d;
    Table& kd;
    const ListCustomer& c;
    ListPrinter& p;
    std::string title;
    std::string kindsLine;   // empty: no kinds line
    int row = 0;             // the next row to print
    int page = 0;

    void put(int col, std::string_view text) { p.at(row++, col, text); }

    // The page head of the backorder and turnover lists (the turnover list's KDUMKOPF is this head).
    void KDBOKOPF() {
        // The head restarts the row count: title in row 2, kinds in row 3, and row 5 as the first
        // one for the body, whatever row was before.
        ++page;
        p.at(2, 10, std::string(kBoldOn) + oem(title) + oem(" vom ") + dateText(d, d.today) + "  Blatt " +
                        pageNo(page) + std::string(kBoldOff));
        if (!kindsLine.empty()) p.at(3, 10, kindsLine);
        row = 5;
    }
    // The address block of a customer head.
    void address() {
        // Both customer heads take six rows, address included. From row 51 the sum is 59 and the
        // head fills rows 51 to 56; from row 52 it is 60 and a new page starts, so a head is not
        // cut off from its first line.
        if (row + 8 > 59) KDBOKOPF();
        put(10, std::string(kBoldOn) + raw(kd, c.f.NAME1));
        put(10, raw(kd, c.STRASSE));
        put(10, rawTrim(kd, c.f.PLZ) + " " + raw(kd, c.f.ORT) + std::string(kBoldOff));
    }
};

const std::string kHyphens59(59, '-');
const std::string kRule76(76, '-');

// The customer head of the backorder list: the address block and the column heads.
void KDBOLINE(PageState& ps, const CustomerListTexts& tx) {
    ps.address();
    ps.put(10, oem(tx.boHead1));
    ps.put(10, oem(tx.boHead2));
    ps.put(10, kHyphens59);
}

// The customer head of the turnover list: the address block, an empty row and the column heads.
void KDUMLINE(PageState& ps) {
    ps.address();
    ++ps.row;
    ps.put(10, oem("Warengruppe                         Vorjahr     lfd.Jahr    Diff%   zuletzt "));
    ps.put(10, kRule76);
}

}  // namespace

// ---- texts -------------------------------------------------------------------------------------------------

const CustomerListTexts& customerListTexts(const Desk& d) {
    static const CustomerListTexts home{
        "Kunden-DB hat falschen Aufbau;( Kunden-Arten-Felder ) !!;", "Rückstandswert gesamt     ",
        "Rückstände total        ", "                         auf    Anz.    Bestell    Liefer-",
        "Artikel                  Lager  offen   Datum      Termin", true};
    static const CustomerListTexts exportForm{
        "Kunden-DB hat falschen Aufbau;( Kunden-Arten-Felder ) !!;", "Value of backorders total ",
        "Total backorder-value   ", "                         Qty.   Qty.to  Order      Delivery",
        "Item                     Stock    ship  Date       Date   ", false};
    // Copies from home, so home has to be declared first. The forms are static, so callers may
    // keep the returned reference.
    static const CustomerListTexts branch{
        "Customer-DBF with wrong Structure;( Cust-Type-Fields ) !!;", home.customerTotal, home.grandTotal,
        home.boHead1, home.boHead2, true};
    switch (d.profile.modules.customerListTexts) {
        case desk::DeskTexts::Export: return exportForm;
        case desk::DeskTexts::English: return branch;
        default: return home;
    }
}

// ---- kind check --------------------------------------------------------------------------------------------

namespace {
bool kindFieldsFit(Desk& d, const Table& kd) {
    // Index 23 has to exist, hence at least 24 fields, and the first kind has to be in its place;
    // otherwise LKDART would read unrelated fields as kinds.
    if (kd.fieldCount() > kFirstKindField + 5 && xq::upper(kd.fieldDef(kFirstKindField).name) == "EINZELHDL")
        return true;
    desk::NMYALERT(d.kit, customerListTexts(d).wrongStructure, {"OK"});
    return false;
}
}  // namespace

bool LKDART(Desk& d, const Table& kd, const std::vector<bool>& kinds) {
    if (!kindFieldsFit(d, kd)) return false;
    // One matching kind is enough. A vector shorter than six counts the missing kinds as not
    // chosen, and with none chosen the customer is refused.
    for (size_t i = 0; i < 6 && i < kinds.size(); ++i)
        if (kinds[i] && kd.logical(int(kFirstKindField + i))) return true;
    return false;
}

std::string CKDARTEN(Desk& d, const Table& kd, const std::vector<bool>& kinds) {
    if (!kindFieldsFit(d, kd)) return {};
    std::string out;
    for (size_t i = 0; i < 6 && i < kinds.size(); ++i)
        if (kinds[i]) out += kd.fieldDef(int(kFirstKindField + i)).name + "  ";
    return out;
}

// ---- address labels ----------------------------------------------------------------------------------------

namespace {

void printLabel(ListPrinter& p, const std::vector<std::string>& lines) {
    // 12 lines: a line start, an empty line, the six address lines (indented by four blanks), four
    // empty lines.
    p.lineStart();
    p.lineStart();
    // An empty entry still gets its line start, which keeps the label at 12 lines: 2 before, 6 for
    // the address, 4 after. Callers must pass six entries, or the following labels shift on the
    // form.
    for (const std::string& l : lines) {
        p.lineStart();
        if (!l.empty()) p.out("    " + l);
    }
    for (int i = 0; i < 4; ++i) p.lineStart();
}

void printSamples(ListPrinter& p) {
    const std::vector<std::string> sample = {"Anrede", "Name", oem("Straße"), "", "PLZ  Ort", "Land"};
    p.out(kLabelSetup);
    for (int i = 0; i < 3; ++i) printLabel(p, sample);
}

}  // namespace

void KDETIPR(Desk& d, const std::optional<std::string>& bound, const std::vector<bool>& kinds) {
    Table& kd = desk::customerTable(d);
    const ListCustomer c(kd);
    ListPrinter p = PREPPRINTER(d, kAddressLabelPrinter);
    while (true) {
        printSamples(p);
        // The samples go out before the question, so the user can look at them.
        if (!CLOSEPRINTER(d, p)) return;
        // Answer 2 (ja) goes on to the customers' labels, 1 (nein) prints the samples again, and
        // any other value returns with no customer label printed.
        int answer = desk::ABFRBOX(d.kit, {"Werden die Etiketten", "korrekt gedruckt ?"}, {"nein", "ja", "Abbruch"});
        if (answer == 2) break;
        if (answer != 1) return;
    }
    WaitBox wait(d);
    for (; !kd.eof(); kd.skip(1)) {
        if (beyond(kd, c.f.PLZ, bound)) break;
        if (kd.logical(c.f.KDSPERRE) || kd.logical(c.f.MAILSPERRE) || !LKDART(d, kd, kinds)) continue;
        bool hasName2 = !rawTrim(kd, c.f.NAME2).empty();
        // Without NAME2 the first line is 30 blanks and NAME1 moves down to the second, so no gap
        // opens between the name and the street.
        printLabel(p, {hasName2 ? raw(kd, c.f.NAME1) : std::string(30, ' '),
                       hasName2 ? raw(kd, c.f.NAME2) : raw(kd, c.f.NAME1), raw(kd, c.STRASSE), "",
                       rawTrim(kd, c.f.PLZ) + " " + rawTrim(kd, c.f.ORT), raw(kd, c.f.LAND)});
    }
    finish(d, p);
}

// ---- customer list -----------------------------------------------------------------------------------------

namespace {
void KDLISTKOPF(Desk& d, ListPrinter& p, const std::string& title, int page, const std::string& kindsLine) {
    // The first page gets this line start from KDLISTPR before the call, so first and later pages
    // both begin with two.
    if (page > 1) p.lineStart();
    p.lineStart();
    p.out(std::string(15, ' ') + oem(title) + std::string(62, ' ') + dateText(d, d.today) + " - Blatt " + pageNo(page));
    p.lineStart();
    p.out(std::string(15, ' ') + kindsLine);
    p.lineStart();
    p.lineStart();
    p.out(std::string(21, ' ') +
          oem("Firma / KdNr                Adresse                          Tel./Fax        Inh./Einkäufer"));
    p.lineStart();
    p.out(std::string(21, ' ') + std::string(107, '-'));
}
}  // namespace

void KDLISTPR(Desk& d, const std::string& title, const std::optional<std::string>& bound,
              const std::vector<bool>& kinds) {
    Table& kd = desk::customerTable(d);
    const ListCustomer c(kd);
    WaitBox wait(d);
    ListPrinter p = PREPPRINTER(d);
    std::string kindsLine = CKDARTEN(d, kd, kinds);
    int page = 1, lines = 0, number = 0;
    p.lineStart();
    KDLISTKOPF(d, p, title, page, kindsLine);
    for (; !kd.eof() && !beyond(kd, c.f.PLZ, bound); kd.skip(1)) {
        if (!LKDART(d, kd, kinds)) continue;
        ++number;
        p.lineStart();
        // 15 blanks, the three-digit number and ".) " make 21 characters, which puts the name
        // under its column head and above the customer number of the second line.
        p.out(std::string(15, ' ') + xq::str(number, 3) + ".) " + xq::padr(xq::left(raw(kd, c.f.NAME1), 27), 27) + " " +
              raw(kd, c.STRASSE) + "  " + xq::padr(rawTrim(kd, c.f.VORWAHL) + "-" + rawTrim(kd, c.f.TELEFON), 14) +
              "  " + raw(kd, c.f.INHABER));
        p.lineStart();
        p.out(std::string(21, ' ') + raw(kd, c.f.KDNR) + std::string(22, ' ') + xq::padr(rawTrim(kd, c.f.PLZ), 6) +
              "  " + raw(kd, c.f.ORT) + " " + xq::padr(raw(kd, c.f.TELEFAX), 14) + "  " + raw(kd, c.f.INHABER));
        lines += 2;
        // Two lines per customer: after 25 customers the count is 50 and the page goes on, after
        // the 26th it is 52 and the next head is printed.
        if (lines > 50) {
            KDLISTKOPF(d, p, title, ++page, kindsLine);
            lines = 0;
        }
    }
    finish(d, p);
}

// ---- customer backorder list -------------------------------------------------------------------------------

void KDBOLISTPR(Desk& d, const std::string& title, const std::vector<bool>& kinds) {
    Table& kd = desk::customerTable(d);
    Table& auf = d.session.area("AUF");
    Table* art = d.session.find("ART");
    Table* txt = d.session.find("AUTXT");
    const ListCustomer c(kd);
    const common::FieldResolver lf(auf);
    const int aKdnr = lf("KDNR"), aNr = lf("AUF_NR"), aArtnr = lf("ARTNR"), aAnz = lf("ANZ"), aSum = lf("GESAMT"),
              aDay = lf("AUF_VOM"), aDue = lf("LFTERMIN"), aInvoice = lf("FAKT_NR");
    const int artStock = art ? common::FieldResolver(*art)("AKTBESTAND") : -1;
    const int txtText = txt ? common::FieldResolver(*txt)("TEXT") : -1;
    const CustomerListTexts& tx = customerListTexts(d);
    WaitBox wait(d);
    ListPrinter p = PREPPRINTER(d);
    KeepTable keepAuf(auf);
    // Order lines with a blank FAKT_NR are the ones that stay visible, so a customer without any
    // fails the seek below and gets no head.
    auf.setFilter([aInvoice](const Table& t) { return xq::alltrim(t.raw(aInvoice)).empty(); });
    auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    PageState ps{d, kd, c, p, title, CKDARTEN(d, kd, kinds)};
    ps.KDBOKOPF();
    auto customerHead = [&] { KDBOLINE(ps, tx); };
    double grand = 0;
    for (; !kd.eof(); kd.skip(1)) {
        if (!LKDART(d, kd, kinds)) continue;
        std::string kdnr = raw(kd, c.f.KDNR);
        if (!auf.seekRaw(kdnr, false)) continue;
        customerHead();
        double total = 0;
        // Row 59 is the last one for an order line. At row 60 the page head sets row to 5, the
        // customer head fills 5 to 10, row 11 stays empty and the line goes to row 12.
        auto nextRow = [&] {
            if (ps.row > 59) {
                ps.KDBOKOPF();
                customerHead();
                ++ps.row;
            }
        };
        // Relies on the order by customer: a customer's lines stand together, and the first other
        // KDNR ends the group.
        for (; !auf.eof() && raw(auf, aKdnr) == kdnr; auf.skip(1)) {
            nextRow();
            total += auf.num(aSum);
            int r = ps.row++;
            std::string artnr = raw(auf, aArtnr);
            double stock = 0;
            // An article that is not found, or a closed article table, prints a stock of 0.
            if (art && art->seekRaw(xq::trim(artnr), false)) stock = art->num(artStock);
            p.at(r, 10, artnr);
            p.at(r, 31, pic(stock, "9999"));
            p.at(r, 42, pic(auf.num(aAnz), "9999"));
            p.at(r, 50, dateText(d, auf.date(aDay)));
            Date due = auf.date(aDue);
            p.at(r, 61, due.year() == 2999 ? dateText(d, Date()) : dateText(d, due));
            // The key joins KDNR and AUF_NR untrimmed, so the field widths keep both parts in
            // place. The text takes a row of its own and needs the page test again: after an order
            // line in row 59 it goes to row 12 of a new page.
            if (txt && txt->seekRaw(kdnr + raw(auf, aNr), false)) {
                std::string text = xq::trim(raw(*txt, txtText));
                if (!text.empty()) {
                    nextRow();
                    ps.put(10, text);
                }
            }
        }
        ps.put(10, kHyphens59);
        ps.put(10, oem(tx.customerTotal) + pic(total, "@E 999,999.99"));
        ps.put(10, kHyphens59);
        ++ps.row;
        grand += total;
    }
    const std::string equals(59, '=');
    ps.put(10, equals);
    ps.put(10, oem(tx.grandTotal) + pic(grand, "@E 9,999,999.99"));
    ps.put(10, equals);
    // KeepTable puts back order and record but not the filter, so the filter is dropped here,
    // before the destructor returns to the old record.
    auf.clearFilter();
    finish(d, p);
}

// ---- customer turnover list --------------------------------------------------------------------------------

void KDUMLISTPR(Desk& d, const std::string& title, const std::vector<bool>& kinds) {
    Table& kd = desk::customerTable(d);
    Table& kdu = d.session.area("KDU");
    Table* ag = d.session.find("AG");
    const ListCustomer c(kd);
    const common::FieldResolver uf(kdu);
    const int uKdnr = uf("KDNR"), uGroup = uf("ARTGRP"), uBefore = uf("UMS_VORJ"), uNow = uf("UMS_LFDJ"),
              uLast = uf("ZULETZT");
    const int agName = ag ? common::FieldResolver(*ag)("NAME") : -1;
    const CustomerListTexts& tx = customerListTexts(d);
    WaitBox wait(d);
    ListPrinter p = PREPPRINTER(d);
    // Unlike the other lists this one starts at the top of the customer table, so the customer's
    // position is kept too.
    KeepTable keepKd(kd), keepKdu(kdu);
    std::optional<KeepTable> keepAg;
    if (ag) {
        keepAg.emplace(*ag);
        ag->setOrder(common::orders::AG_GROUP);
    }
    kdu.setOrder(common::orders::KDU_CUSTOMER_GROUP);
    // The export form ignores the kinds and runs through the customers in the KD_SEARCH order; its
    // empty kinds line leaves row 3 of the head blank.
    if (!tx.turnoverByKinds) kd.setOrder(common::orders::KD_SEARCH);
    PageState ps{d, kd, c, p, title, tx.turnoverByKinds ? CKDARTEN(d, kd, kinds) : std::string()};
    ps.KDBOKOPF();
    auto customerHead = [&] { KDUMLINE(ps); };
    for (kd.goTop(); !kd.eof(); kd.skip(1)) {
        if (tx.turnoverByKinds && !LKDART(d, kd, kinds)) continue;
        std::string kdnr = raw(kd, c.f.KDNR);
        // With true the seek may stop at a following key when the customer has no turnover, so the
        // KDNR is compared before anything is printed.
        kdu.seekRaw(kdnr, true);
        if (kdu.eof() || raw(kdu, uKdnr) != kdnr) continue;
        std::vector<std::string> lines;
        double before = 0, now = 0;
        for (; !kdu.eof() && raw(kdu, uKdnr) == kdnr; kdu.skip(1)) {
            std::string group = oem("unbekannte Artikel-Gruppe");
            if (ag && ag->seekRaw(raw(kdu, uGroup), false)) group = raw(*ag, agName);
            double v = kdu.num(uBefore), cur = kdu.num(uNow);
            lines.push_back(xq::padr(group, 30) + "   " + pic(v, "@E 999,999.99") + "   " + pic(cur, "@E 999,999.99") +
                            "  " + pic(common::DIFFPROZ(cur, v), "@E 9999.99") + "   " + dateText(d, kdu.date(uLast)));
            before += v;
            now += cur;
        }
        customerHead();
        for (const std::string& l : lines) {
            // Row 57 is the last one for a group, because the rule and the totals still take rows
            // 58 and 59. On a new page the customer head fills rows 5 to 10 and the line goes to
            // row 11.
            if (ps.row > 57) {
                ps.KDBOKOPF();
                customerHead();
            }
            ps.put(10, l);
        }
        ps.put(10, kRule76);
        // 33 blanks match the 30 characters of the group and the three after it, so the sums stand
        // under their columns. The percentage comes from the two sums and is no average of the
        // rows.
        ps.put(10, std::string(33, ' ') + pic(before, "@E 999,999.99") + "   " + pic(now, "@E 999,999.99") + "  " +
                       pic(common::DIFFPROZ(now, before), "@E 9999.99"));
        ++ps.row;
    }
    finish(d, p);
}

// ---- the lists menu's call point ---------------------------------------------------------------------------

void printCustomerList(Desk& d, const desk::ListRequest& r) {
    // Integer division drops the variant: 301 and 302 both give 3. The bound goes to the labels
    // and the customer list; the other two take none.
    switch (r.code / 100) {
        case 1: KDETIPR(d, r.upperBound, r.kinds); break;
        case 2: KDLISTPR(d, r.title, r.upperBound, r.kinds); break;
        case 3: KDBOLISTPR(d, r.title, r.kinds); break;
        case 4: KDUMLISTPR(d, r.title, r.kinds); break;
        default: desk::notAvailable(d); break;
    }
}

void installCustomerLists(Desk& d) {
    // Without the flag printList keeps the value it had, while the PRARTUMS hook is set in either
    // case.
    if (d.profile.modules.customerListPrinting)
        desk::customerHooks().printList = printCustomerList;
    desk::customerHooks().PRARTUMS = PRARTUMS;
}

}  // namespace xq::lists
