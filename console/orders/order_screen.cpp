/*
 * Shows one customer's order lines in a full-screen browse and runs the menu actions on them.
 * KDAUFUNCS builds the screen object, whose loop draws, waits for a key and handles it until the
 * user leaves. Printing a selection and cancelling are marking runs: the menu only starts them,
 * Space marks lines, and End prints the confirmation, deletes if asked and clears the marks. The
 * visit record carries marks, run, total and confirmation numbers between these steps. The order
 * table's current record, index order and customer scope are shared by browse and helpers alike,
 * so code that walks the table has to put them back or reposition.
 */
#include "console/orders/order_screen.h"

#include "common/orders.h"
#include "console/orders/production_release.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/valuehelpers.h"
#include "console/core/buildprofile.h"
#include "common/tableopen.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/core/startup.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "console/orders/deletion.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/chain_positions.h"
#include "console/orders/order_entry.h"
#include "console/orders/order_lines.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace key = tui::key;

namespace {

tui::Attr A(std::string_view c) { return tui::attr(c); }
bool english(const Desk& d) { return desk::englishTexts(d); }

// An export customer in the USA or Canada, who orders by US article code as well.
bool usCanadaCustomer(Desk& d) {
    xbase::Table& kd = d.session.area("KD");
    // Only the export customers have the mark; the other builds' customers never order by US code.
    int f = common::CustomerFields(kd).IS4USCA;
    // A table without the column (negative position) and a missing current customer both count as
    // no.
    return f >= 0 && !kd.eof() && kd.logical(f);
}

// ---- the menu of the builds -----------------------------------------------------------------------------
enum class Act { New, Print, Delete, Invoiced, Invoice, Storno, Overview, Prod, China, UnProd, Back };
// One menu entry; hot and rest join to the word shown, "n" and "eu" to "neu". A hot letter such as
// "Ü" takes two bytes, so it must be compared as a code point and not as a char.
struct Item {
    std::string hot;   // one letter (UTF-8)
    std::string rest;
    std::string help;
    Act act;
};

// Built anew for each draw and each key. menuPos is a 1-based place in this list, so the same desk
// must get the same items in the same order each time, or Enter would start another action than
// the one highlighted. English texts take precedence over the chain-sale menu.
std::vector<Item> menuOf(const Desk& d) {
    const std::vector<Item> home = {
        {"n", "eu", "neuen Auftrag für diesen Kunden anlegen", Act::New},
        {"d", "rucken", "Ausdruck der Auftragspositionen", Act::Print},
        {"l", "öschen", "markierte Position löschen", Act::Delete},
        {"e", "rledigte", "fakturierte Aufträge des Kunden anzeigen", Act::Invoiced},
        {"f", "akturieren", "angezeigte Aufträge des aktuellen Kunden können fakturiert werden", Act::Invoice},
        {"S", "torno", "Auftragszeile(n) stornieren", Act::Storno},
        {"Ü", "bersicht", "Auftragsübersicht drucken, oder an Kunde mailen", Act::Overview},
        {"P", "rod", "Produktionsaufträge des Kunden zeigen", Act::Prod},
        {"z", "urück", "zurück zum Kunden-Hauptbildschirm", Act::Back}};
    if (english(d))
        return {{"N", "ew", "Create new Order for this Customer", Act::New},
                {"P", "rint", "Print Orderpositions", Act::Print},
                {"D", "elete", "Delete selected Orderline", Act::Delete},
                {"F", "inished", "Show Orders which have been Invoiced", Act::Invoiced},
                {"I", "nvoicing", "Create an Invoice from selected Orders", Act::Invoice},
                {"C", "ancel", "Cancel selected Order", Act::Storno},
                {"L", "ist", "Print or Email Listing of Customer Orders", Act::Overview},
                {"P", "rod.", "List Instruments in Production", Act::Prod},
                {"B", "ack", "Back to previous Screen", Act::Back}};
    if (!d.profile.orderScreen.chainSalesItems) return home;
    // the first six items, the chain-sale positions, production and its release, and back
    std::vector<Item> v(home.begin(), home.begin() + 6);
    v.push_back({"C", "hina", "Dreiecksgeschäfts-Aufträge", Act::China});
    v.push_back({"P", "rod.", "List Instruments in Production", Act::Prod});
    v.push_back({"U", "nProd", "Unlock Instruments from Production", Act::UnProd});
    v.push_back(home.back());
    return v;
}

// The "@E" in the pictures used here swaps point and comma, so 1234.5 appears as 1.234,50.
std::string money(double v, std::string_view picture) { return xq::transform(xq::Value(v, 12, 2), picture); }

// The numbers of the customer's lines in order `n` of AUF.
OrderNumbers collectNumbers(xbase::Table& auf, int n, std::string_view kdnr) {
    OrderNumbers out;
    // Callers may be in the middle of a browse, so the place in the table is kept while the loop
    // moves through it.
    common::KeepPosition keep(auf);
    LineFields f(auf);
    auf.setOrder(n);
    // The walk ends at the first other customer number, so order n must be one that keeps a
    // customer's lines together. A customer without lines fails the exact seek and gives an empty
    // list.
    for (auf.seek(xq::Value(std::string(kdnr)), false); !auf.eof() && auf.str(f.KDNR) == kdnr; auf.skip())
        out.push_back(auf.str(f.AUF_NR));
    return out;
}

}  // namespace

// ---- visit state --------------------------------------------------------------------------------------------

std::string mainAddressText(const Desk& d) {
    // Filled with dots to a fixed 49 characters.
    return xq::padr(d.profile.orders.mainAddressText, 49, '.');
}

// Customer number, depot flag, total and the memo flag are not touched. open sets the number
// before it calls this.
void resetVisit(const Desk& d, OrderVisit& v) {
    v.confirmation.clear();
    v.dispatch = {};
    v.deliveryText = mainAddressText(d);
    v.marks.clear();
    v.run = OrderVisit::Run::None;
}

// ---- tables ---------------------------------------------------------------------------------------------------

void SWITCHAUDBF(Desk& d, bool depot) {
    bool en = english(d);
    std::string fail = depot ? (en ? "Depot-Order Database not accessible !;Program can not continue !"
                                   : "Depotauftragsdatei nicht zugänglich !;Programmausführung wird abgebrochen !")
                             : (en ? "Order Database not accessible !;Program can not continue !"
                                   : "Auftragsdatei nicht zugänglich !;Programmausführung wird abgebrochen !");
    int selected = d.screen().selected();
    (void)selected;
    // Both order tables are opened under one alias, so the old one has to be closed first.
    // References and field positions taken from it must not be used after this point.
    if (d.session.find(kOrderAlias)) d.session.close(kOrderAlias);
    const common::TableDef* def = d.profile.catalogue.find(depot ? "au_depot" : "auftrag");
    try {
        // A table missing from the catalogue takes the same way out as a failed open: message,
        // then end of the program.
        if (!def) throw std::runtime_error("no order table in the catalogue");
        common::OpenOptions o;
        o.alias = kOrderAlias;
        // every listed index stays current (the branch data sets keep an eighth one by delivery date)
        xbase::Table& auf = common::openTable(d.session, {d.dataDir, &d.paths}, *def, o);
        auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    } catch (const desk::DeskEnded&) {
        // Passed on untouched, so that an ending desk is not reported by the handler below as an
        // unreachable table.
        throw;
    } catch (const std::exception&) {
        desk::NMYALERT(d.kit, fail, {"OK ┘"});
        // The former table is already closed, so there is no order table left to continue with.
        desk::ENDE(d);
    }
}

// Tells whether the customer has at least one line without an invoice number, stopping at the
// first. A table that is not open, or is open without an index, gives false instead of an error.
bool LOPENAUF(Desk& d, std::string_view kdnr) {
    xbase::Table* auf = d.session.find(kOrderAlias);
    if (!auf || auf->orderCount() == 0) return false;
    common::KeepPosition keep(*auf);
    LineFields f(*auf);
    auf->setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    // The key has to be as wide as the field: "1000" becomes "1000" and two blanks, and the
    // comparison in the loop needs the same form.
    std::string k = xq::padr(xq::alltrim(kdnr), 6);
    if (!auf->seek(xq::Value(k), false)) return false;
    // depot lines are all in the first order; only the open ones count
    for (; !auf->eof() && auf->str(f.KDNR) == k; auf->skip())
        if (xq::alltrim(auf->str(f.FAKT_NR)).empty()) return true;
    return false;
}

// Goes to the customer's first line in the current order. The soft seek may land on the next
// customer instead; the table is then put behind its last record, so eof tells callers that this
// customer has no lines.
void AUGOTOP(xbase::Table& auf, std::string_view kdnr) {
    LineFields f(auf);
    auf.seek(xq::Value(std::string(kdnr)), true);
    if (!auf.eof() && auf.str(f.KDNR) != kdnr) auf.goTo(auf.lastRec() + 1);
}

// Finds the last line from behind: for "100001" it seeks "100002" softly and steps one record
// back. If no higher number exists, the table's last record is the candidate. Whatever is found
// must still belong to the customer, otherwise the table goes to eof as in AUGOTOP.
void AUGOBOTTOM(xbase::Table& auf, std::string_view kdnr) {
    LineFields f(auf);
    std::string next = xq::strZero(xq::val(kdnr) + 1, 6);
    auf.seek(xq::Value(next), true);
    if (auf.eof()) auf.goBottom();
    else auf.skip(-1);
    if (auf.eof() || auf.bof() || auf.str(f.KDNR) != kdnr) auf.goTo(auf.lastRec() + 1);
}

// Moves by up to n lines within the customer, backwards for a negative n, and returns the signed
// number of steps made: with two lines above, -3 returns -2. At eof nothing moves and the result
// is 0.
long AUSKIPPER(xbase::Table& auf, long n, std::string_view kdnr) {
    LineFields f(auf);
    if (auf.eof()) return 0;
    long moved = 0;
    while (moved != n) {
        long step = n > moved ? 1 : -1;
        uint32_t here = auf.recno();
        auf.skip(step);
        if (auf.eof() || auf.bof() || auf.str(f.KDNR) != kdnr) {
            // The step has already left the customer's lines, so it is taken back and the last
            // valid line stays current.
            auf.goTo(here);
            break;
        }
        moved += step;
    }
    return moved;
}

// True when the stock covers the quantity, with equality enough: 10 in stock covers 10 ordered. An
// unknown article or a table that is not open counts as not covered. Negative quantities of credit
// lines pass whenever the stock is not below zero.
bool CHECKARTMENGE(Desk& d, std::string_view artnr, double quantity) {
    xbase::Table* art = d.session.find("ART");
    if (!art) return false;
    const common::ArticleFields f(*art);
    common::KeepPosition keep(*art);
    art->setOrder(common::orders::ART_CODE);
    if (!art->seek(xq::Value(std::string(artnr)), false)) return false;
    return art->num(f.AKTBESTAND) >= quantity;
}

// The second discount applies to what the first leaves, so they do not simply add up: 10 and 5
// percent leave 90 * 0.95 = 85.5, a combined 14.5 percent.
double ZGR1R2(double r1, double r2) { return 100 - (100 - r1) / 100 * (100 - r2) / 100 * 100; }

// Gives four characters with a decimal comma, 14.5 as "14,5"; cellWidth counts on that width.
std::string CZGR1R2(double r1, double r2) {
    return xq::transform(xq::Value(ZGR1R2(r1, r2), 5, 1), "@E 99.9");
}

namespace {

// A line's amount as the title's total counts it: in euros when the build converts, else as stored.
class TotalAmount {
public:
    // The rates are fetched once for a whole sum, and only by builds that convert; otherwise they
    // stay unused.
    explicit TotalAmount(Desk& d) : euro(d.profile.orderScreen.totalInEuro) {
        if (euro) rates = exportRates(d);
    }
    double operator()(double gesamt, std::string_view curr) const {
        return euro ? common::MACHEURO(gesamt, xq::alltrim(curr), rates) : gesamt;
    }

private:
    bool euro;
    common::EuroRates rates;
};

}  // namespace

// Sums the customer's lines anew from the table. The screen calls it after entry, deletion and
// invoicing, since v.total is a stored figure that does not follow the table by itself.
double lineTotal(Desk& d, std::string_view kdnr) {
    xbase::Table& auf = orderTable(d);
    common::KeepPosition keep(auf);
    LineFields f(auf);
    auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    const TotalAmount amount(d);
    double sum = 0;
    const xbase::Table::ReadRun run(auf);   // one lock for all the customer's lines
    for (auf.seek(xq::Value(std::string(kdnr)), false); !auf.eof() && auf.str(f.KDNR) == kdnr; auf.skip())
        sum += amount(auf.num(f.GESAMT), auf.str(f.CURR));
    return sum;
}

// Decides for the current line, with the order of the tests deciding who sees a message. A build
// where everyone may delete skips the remaining checks; a user without the right is refused
// silently; a user with the right gets the alert when the line is older than today and he is not
// on the list for old lines.
bool mayDeleteLine(Desk& d) {
    xbase::Table& auf = orderTable(d);
    if (auf.eof()) return false;
    auto rights = desk::currentRights(d);
    if (d.profile.orders.everyoneDeletesLines) return true;
    if (!rights.auDelete) return false;
    LineFields f(auf);
    bool branchLike = english(d);
    if (auf.date(f.AUF_VOM) == d.today || desk::userInList(d, branchLike ? kBranchOldLineDeleteUsers : kOldLineDeleteUsers))
        return true;
    desk::NMYALERT(d.kit,
                   branchLike ? "This order can't be deleted because it's not from today; ;"
                              : "Der Auftrag kann nicht gelöscht werden, weil er nicht von heute ist.; ;",
                   {"OK"});
    return false;
}

// ---- print and overview -------------------------------------------------------------------------------------

void PRAUFKD(Desk& d, OrderVisit& v) {
    xbase::Table& auf = orderTable(d);
    bool en = english(d);
    // The answer is the 1-based place of the button, so both language lists must keep the same
    // order.
    int choice = desk::ABFRBOX(d.kit, {en ? "What Orders should be printed ?" : "Welche Aufträge sollen gedruckt werden ?"},
                               en ? std::vector<std::string>{"Backorders", "invoiced Orders", "select before", "Cancel"}
                                  : std::vector<std::string>{"offene", "fakturierte", "erst markieren", "Abbruch"});
    if (choice == 1 || choice == 2) {
        // The chosen group decides the index order to walk, and the choice itself goes on to the
        // print hook as well.
        OrderNumbers n = collectNumbers(auf, choice == 1 ? common::orders::AUF_OPEN_BY_CUSTOMER : common::orders::AUF_INVOICED_BY_CUSTOMER, v.kdnr);
        if (n.empty()) return;
        auto& h = orderHooks();
        h.PRAUFTRAG ? h.PRAUFTRAG(d, n, choice, v.depot) : desk::notAvailable(d);
    } else if (choice == 3) {
        // Nothing is printed yet. This only starts a marking run with no marks left from before;
        // the printing happens in endRun once the user presses End.
        v.marks.clear();
        v.run = OrderVisit::Run::Print;
    }
}

void DOAUFLIST(Desk& d, OrderVisit& v) {
    bool en = english(d);
    int choice = desk::ABFRBOX(d.kit, {en ? "Where to send the order listing ?" : "Wohin mit der Auftragsübersicht ?"},
                               en ? std::vector<std::string>{"Print loacal", "Email to Customer", "both", "Cancel"}
                                  : std::vector<std::string>{"Lokal drucken", "an Kunden mailen", "beides", "Abbruch"});
    // Turns away Cancel, which is 4, and any answer that is not a button.
    if (choice < 1 || choice > 3) return;
    OrderNumbers n = collectNumbers(orderTable(d), common::orders::AUF_OPEN_BY_CUSTOMER, v.kdnr);
    if (n.empty()) return;
    auto& h = orderHooks();
    auto mail = [&] { h.MAILAUFLIST ? h.MAILAUFLIST(d, n, v.depot) : desk::notAvailable(d); };
    auto print = [&] { h.PRAUFLIST ? h.PRAUFLIST(d, n, v.depot) : desk::notAvailable(d); };
    // With "both" the mail goes out before the local print.
    if (choice == 2 || choice == 3) mail();
    if (choice == 1 || choice == 3) print();
}

// ---- end of a marking run ------------------------------------------------------------------------------------

double DELPRINTMARKS(Desk& d, OrderVisit& v, bool storno) {
    xbase::Table& auf = orderTable(d);
    LineFields f(auf);
    // Record numbers start at 1, so 0 can stand for no current line.
    uint32_t current = auf.eof() ? 0 : auf.recno();
    struct Line {
        uint32_t recno;
        std::string nr, grp;
        double total;
    };
    // The lines are listed before any is deleted, because deleting during the walk could change
    // the index under the loop and skip lines.
    std::vector<Line> lines;
    auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    const TotalAmount amount(d);
    for (auf.seek(xq::Value(v.kdnr), false); !auf.eof() && auf.str(f.KDNR) == v.kdnr; auf.skip())
        lines.push_back({auf.recno(), auf.str(f.AUF_NR), auf.str(f.ARTGRP), amount(auf.num(f.GESAMT), auf.str(f.CURR))});
    double total = 0;
    bool en = english(d);
    for (const Line& l : lines) {
        // Each line is counted first and taken off again only when its deletion succeeds: 100 and
        // 50 with the second cancelled give 150 - 50 = 100. A refused line therefore stays in the
        // total.
        total += l.total;
        if (!storno || !v.marks.count(l.nr)) continue;
        auto& h = orderHooks();
        // The check applies only in builds that track production, for instrument groups and with
        // the hook installed. The line is kept, and the loop goes on to the next marked one.
        if (d.profile.orders.productionStatus && isInstrumentGroup(l.grp) && h.LISINPROD && h.LISINPROD(d, l.nr, v.depot)) {
            desk::NMYALERT(d.kit,
                           en ? "This Instrument already appears; ;on the production plan; ;and can not be deleted!; ;"
                              : "Der Auftrag kann nicht gelöscht werden,; ;da das Instrument bereits auf dem; ;Produktionsplan ist!; ;",
                           {"OK"});
            continue;
        }
        // Other stations may have changed the table since the list was made. The record must still
        // exist, be undeleted and carry the same number, or a different order would be removed.
        if (!auf.goTo(l.recno) || auf.deleted() || auf.str(f.AUF_NR) != l.nr) continue;
        if (removeOrderLine(d, v.depot, "Auftrags-Storno")) total -= l.total;
    }
    v.marks.clear();
    v.run = OrderVisit::Run::None;
    // Returns to the line that was current before if it survived and belongs to this customer,
    // else to the customer's first line.
    if (current && auf.goTo(current) && !auf.deleted() && auf.str(f.KDNR) == v.kdnr) return total;
    AUGOTOP(auf, v.kdnr);
    return total;
}

// ---- the screen ------------------------------------------------------------------------------------------------

namespace {

// Lives for one visit to one customer. It binds the order table and its field positions at
// construction, so the table must not be switched while the object exists.
class OrderScreen {
public:
    OrderScreen(Desk& desk, bool depot)
        : d(desk), auf(orderTable(desk)), f(auf), kd(desk.session.area("KD")), kf(kd) {
        v.depot = depot;
    }
    void run();

private:
    void open();
    void close();
    void draw();
    void DISPLKDAU();        // the rows of the current line above the browse
    using OrderColumn = desk::OrderScreenProfile::Column;
    using Cell = desk::OrderScreenProfile::Cell;
    std::string row() const;
    int cellWidth(const OrderColumn& col) const;
    std::string cell(const OrderColumn& col, int width) const;
    void addRowColumn(const std::function<std::vector<int>(const std::string&)>& colours);
    bool handleKey(int k);
    void runItem(Act act);
    void GETALLSELECTED();   // the customer's marked lines into the confirmation list
    void endRun();
    void leave();
    void checkMemo();
    void toTop();
    void toBottom();

    Desk& d;
    xbase::Table& auf;
    LineFields f;
    xbase::Table& kd;
    common::CustomerFields kf;
    OrderVisit v;
    // Window handle; 0 is the full screen behind it, which carries the marking hint.
    int window = 0;
    // Counts from 1, so the item is found at menuPos - 1.
    int menuPos = 1;
    // Set once Space has changed a mark in the present run; without it endRun asks no cancel
    // question.
    bool toggled = false;
    std::unique_ptr<tui::Browse> browse;
};

// The hook runs at most once per visit. The flag is set before the call, so a hook that leads back
// here does not start a second time.
void OrderScreen::checkMemo() {
    if (v.memoChecked) return;
    v.memoChecked = true;
    if (orderHooks().CHECKKDMEMO) orderHooks().CHECKKDMEMO(d);
}

void OrderScreen::open() {
    // The stored field text is used as it is, since it serves as seek key and scope and is
    // compared directly with KDNR of the order lines.
    v.kdnr = std::string(kd.raw(kf.KDNR));
    resetVisit(d, v);
    auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    // With the same value at both ends the table shows this customer's lines alone, and goTop and
    // goBottom mean his first and last line.
    auf.setScope(std::optional<xq::Value>(xq::Value(v.kdnr)), std::optional<xq::Value>(xq::Value(v.kdnr)));
    v.total = lineTotal(d, v.kdnr);
    tui::Screen& s = d.screen();
    // The screen's top row and bottom row stay outside the window; the bottom row takes the hint
    // of a marking run.
    window = s.open(1, 0, s.rows() - 2, s.cols() - 1);
    s.setColour("W+/B,N/W,,,W+/B");
    s.clear();
    // Starts at row 7, below the rows 0 to 6 that DISPLKDAU fills.
    browse = std::make_unique<tui::Browse>(s, 7, 0, s.maxRow(), s.maxCol(), tui::tableSource(auf));
    browse->setColours("N/W,W+/BG,W+/R,GR+/R,N/G,W+/G");
    browse->setHeadSep("─");
    // The numbers are 1-based places in the colour list set above: 3 and 4 for marked lines, 5 and
    // 6 for lines covered by stock, 1 and 2 for the rest. The mark is tested first, so it shows on
    // covered lines too. Depot lines count as covered without a look at the stock.
    auto colours = [this](const std::string&) {
        if (v.marks.count(auf.str(f.AUF_NR))) return std::vector<int>{3, 4};
        if (v.depot || CHECKARTMENGE(d, auf.str(f.ARTNR), auf.num(f.ANZ))) return std::vector<int>{5, 6};
        return std::vector<int>{1, 2};
    };
    // The depot list uses the single text column even in builds that define columns of their own.
    if (!v.depot && !d.profile.orderScreen.columns.empty()) {
        // the build's own columns, side by side
        browse->setHeadSep("─┼─");
        browse->setColSep("│");
        browse->setRowLite(true);
        for (const auto& col : d.profile.orderScreen.columns) {
            tui::BrowseColumn c;
            c.heading = col.heading;
            int w = std::max(tui::textWidth(col.heading), cellWidth(col));
            c.width = w;
            // The column definition and width are copied into the callback, which the browse calls
            // long after this loop has ended.
            c.block = [this, col, w] { return cell(col, w); };
            c.colourBlock = colours;
            browse->addColumn(c);
        }
    } else {
        addRowColumn(colours);
    }
    browse->onHitTop = [this] { d.screen().tone(125, 1); };
    browse->onHitBottom = [this] { d.screen().tone(125, 1); };
    toBottom();
}

// The whole line is one text column. The heading is aligned by hand with the pieces that row
// joins, so changing a width in row means changing the matching heading too.
void OrderScreen::addRowColumn(const std::function<std::vector<int>(const std::string&)>& colours) {
    tui::Screen& s = d.screen();
    tui::BrowseColumn c;
    bool en = english(d);
    c.heading = v.depot ? (en ? "   Product                Qty.        total     in Depot   Deliv     SP"
                              : "   Artikel                Anz.        gesamt auf Depot   Termin     VK")
                        : (en ? "   Product              Qty. Dis.      total     Deliv    PD1 PD2 PD3 SP     SK"
                              : "Adr.  Artikel                Anz. Rab.       gesamt   Termin  Z1 VK      %");
    c.width = s.cols();
    c.block = [this] { return row(); };
    c.colourBlock = colours;
    browse->addColumn(c);
}

void OrderScreen::toTop() {
    auf.goTop();
    browse->goTop();
    browse->refreshAll();
}

void OrderScreen::toBottom() {
    auf.goBottom();
    browse->goBottom();
    browse->refreshAll();
}

void OrderScreen::close() {
    // The browse draws on this window, so it goes before the window is closed.
    browse.reset();
    tui::Screen& s = d.screen();
    s.select(window);
    s.close();
    window = 0;
    // The scope was set under this order, so the order is selected again before the scope is
    // cleared. Code that uses the table afterwards sees the other customers' lines again.
    auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
    auf.clearScope();
    auf.goTop();
}

// Builds the text for the current record and gives an empty one at eof, which is the state of a
// customer without lines. "#" stands for a marked line and "+" for one that the stock covers.
std::string OrderScreen::row() const {
    if (auf.eof()) return {};
    bool marked = v.marks.count(auf.str(f.AUF_NR)) > 0;
    std::string mark = marked ? "#" : " ";
    std::string stock = CHECKARTMENGE(d, auf.str(f.ARTNR), auf.num(f.ANZ)) ? "+" : " ";
    std::string art = xq::padr(auf.str(f.ARTNR), 20);
    std::string anz = xq::transform(xq::Value(auf.num(f.ANZ), 5, 0), "99999");
    std::string date = xq::dtoc(auf.date(f.LFTERMIN), d.kit.entry.dateFormat);
    std::string seller = auf.str(f.VKNR) + "/" + auf.str(f.BEARB);
    if (v.depot)
        return mark + stock + "│" + art + "│" + anz + "│" + money(auf.num(f.GESAMT), "@E 999,999.99") + " " +
               auf.str(f.CURR) + "│" + xq::dtoc(auf.date(f.FAKT_DATUM), d.kit.entry.dateFormat) + " │ " + date + " │" +
               seller;
    const std::string discount = CZGR1R2(auf.num(f.RABATT), auf.num(f.M_RABATT));
    if (english(d)) {
        // The branch and US desks: the three payment terms, no address column (the header names
        // the line's delivery address); their lines run into six figures (crowns, zlotys) and
        // credit lines are negative, so the total has a place more than the home desk's.
        return mark + stock + art + "│" + anz + "│" + discount + "│" + money(auf.num(f.GESAMT), "@E 999,999.99") + " " +
               auf.str(f.CURR) + "│" + date + "│" + xq::str(auf.num(f.ZZ1), 3) + "│" + xq::str(auf.num(f.ZZ2), 3) +
               "│" + xq::str(auf.num(f.ZZ3), 3) + "│" + seller + "│ " + xq::str(auf.num(f.SKONTO), 1);
    }
    return auf.str(f.LF_ADR) + " │" + mark + stock + art + "│" + anz + "│" + discount + "│" +
           money(auf.num(f.GESAMT), "@E 99,999.99") + " " + auf.str(f.CURR) + "│" + date + "│" +
           xq::str(auf.num(f.ZZ1), 3) + "│" + seller + "│ " + xq::str(auf.num(f.SKONTO), 1);
}

// Has to agree with what cell returns for the same kind, or columns are cut or shifted.
int OrderScreen::cellWidth(const OrderColumn& col) const {
    switch (col.cell) {
        case Cell::Address: return 2;
        case Cell::Article: return 22;   // mark, stock sign and the code
        case Cell::Quantity: return 5;
        case Cell::Discount: return 4;
        // Measured by formatting zero with the column's own picture, so a changed picture brings
        // its width along; the delivery column does the same with an empty date.
        case Cell::Total: return tui::textWidth(money(0, col.picture));
        case Cell::Currency: return 4;
        case Cell::Delivery: return tui::textWidth(xq::dtoc(Date{}, d.kit.entry.dateFormat));
        case Cell::Term1: return 3;
        case Cell::Seller: return 6;
    }
    return 1;
}

std::string OrderScreen::cell(const OrderColumn& col, int width) const {
    if (auf.eof()) return {};
    switch (col.cell) {
        case Cell::Address: return auf.str(f.LF_ADR);
        case Cell::Article:
            return std::string(v.marks.count(auf.str(f.AUF_NR)) ? "#" : " ") +
                   (CHECKARTMENGE(d, auf.str(f.ARTNR), auf.num(f.ANZ)) ? "+" : " ") + auf.str(f.ARTNR);
        // width may exceed cellWidth when the heading is wider, so numbers are padded on the left
        // to stay flush right.
        case Cell::Quantity: return xq::padl(xq::transform(xq::Value(auf.num(f.ANZ), 5, 0), "99999"), size_t(width));
        case Cell::Discount: return xq::padl(CZGR1R2(auf.num(f.RABATT), auf.num(f.M_RABATT)), size_t(width));
        case Cell::Total: return xq::padl(money(auf.num(f.GESAMT), col.picture), size_t(width));
        case Cell::Currency: return " " + auf.str(f.CURR);
        case Cell::Delivery: return xq::dtoc(auf.date(f.LFTERMIN), d.kit.entry.dateFormat);
        case Cell::Term1: return xq::str(auf.num(f.ZZ1), 3);
        case Cell::Seller: return auf.str(f.VKNR) + "/" + auf.str(f.BEARB);
    }
    return {};
}

void OrderScreen::DISPLKDAU() {
    tui::Screen& s = d.screen();
    s.select(window);
    bool en = english(d);
    tui::Attr base = A("W+/B");
    s.fill(0, 0, 6, s.maxCol(), U' ', base);
    // Name and town are cut to 25 characters each to leave room for the total behind them.
    std::string title =
        xq::trim(customers::cutChars(kd.str(kf.NAME1), 25)) + " " + xq::trim(customers::cutChars(kd.str(kf.ORT), 25));
    if (v.depot) title += en ? " F O C " : " DEPOT ";
    // A total of exactly zero is left out, whether there are no lines or they cancel out.
    if (v.total != 0) {
        bool swiss = xq::alltrim(kd.str(kf.NATION)) == "CH";
        // the branch builds name the currency of the customer's price list
        const desk::OrderScreenProfile& os = d.profile.orderScreen;
        // The first match wins: converted totals are in euros, then the price list's currency
        // where the build asks for it, then euros for the other English desks. Only after these
        // does a Swiss customer get SFR.
        std::string cur = os.totalInEuro           ? "EUR"
                          : os.totalInListCurrency ? d.profile.customers.listCurrencies.of(int(kd.num(kf.PREISLISTE)))
                          : en                     ? "EUR"
                          : swiss                  ? "SFR"
                                                   : "EUR";
        title += (en ? " Backorders " : " Rückstände ") + money(v.total, "@E 999,999.99") + " " + cur;
    }
    s.say(0, 0, customers::cutChars(title, s.cols()), base);
    s.say(6, 0, std::string(size_t(s.cols()), ' '), base);
    for (int c = 0; c < s.cols(); ++c) s.say(6, c, "─", base);
    // The title and the dividing line appear even for an empty list; the detail rows need a
    // current line.
    if (auf.eof()) return;
    std::string nr = auf.str(f.AUF_NR);
    s.say(2, 0, kindLabel(d, auf.str(f.AUF_ART)) + " " + xq::dtoc(auf.date(f.AUF_VOM), d.kit.entry.dateFormat) +
                    "  Nr. " + nr + "  " + (en ? "SP/Ed " : "VK/Bearb ") + auf.str(f.VKNR) + "/" + auf.str(f.BEARB) +
                    "  ZZ " + xq::alltrim(xq::str(auf.num(f.ZZ1), 3)) + "," + xq::alltrim(xq::str(auf.num(f.ZZ2), 3)) +
                    "," + xq::alltrim(xq::str(auf.num(f.ZZ3), 3)) + "  Sk" + xq::str(auf.num(f.SKONTO), 2),
          base);
    s.say(3, 0, (en ? "Order by   " : "Einkäufer  ") + xq::trim(auf.str(f.EKNAME)), base);
    s.say(3, 48, (en ? "OrdNo Cust " : "Auftr.NrKd ") + xq::trim(auf.str(f.AUFNRKD)), base);
    // Fills two rows, 4 and 5, just above the dividing line.
    showRemarkAndDelivery(d, 4, v.kdnr, base);
}

void OrderScreen::draw() {
    std::vector<desk::MenLineItem> line;
    for (const auto& it : menuOf(d)) line.push_back({it.hot, it.rest, it.help});
    desk::showMenuLine(d.kit, line, menuPos);
    tui::Screen& s = d.screen();
    if (v.run != OrderVisit::Run::None) {
        s.select(0);
        std::string hint = english(d) ? "Select with Spacebar, Finish with 'End'-Key"
                                      : "markieren mit Leertaste, Auswahl beenden mit Taste 'Ende'";
        s.say(s.rows() - 1, 0, xq::padr(hint, 80), A("GR+/R"));
    }
    s.select(window);
    // Comes before the detail rows because it settles the browse on its current record, which
    // DISPLKDAU then reads from the table.
    browse->stabilize();
    DISPLKDAU();
    s.select(window);
}

void OrderScreen::GETALLSELECTED() {
    // the marked lines in the order of the screen
    v.confirmation.clear();
    // Walking the index gives the screen's order, whatever the order of marking, and drops marks
    // whose lines are no longer there.
    for (const auto& nr : collectNumbers(auf, common::orders::AUF_OPEN_BY_CUSTOMER, v.kdnr))
        if (v.marks.count(nr)) v.confirmation.push_back(nr);
}

// Finishes a marking run in a fixed order: collect, ask, print, delete. The confirmation has to be
// printed before DELPRINTMARKS removes the lines it describes.
void OrderScreen::endRun() {
    bool storno = v.run == OrderVisit::Run::Storno;
    GETALLSELECTED();
    if (storno && toggled && !v.confirmation.empty()) {
        bool en = english(d);
        int answer = en ? desk::ABFRBOX(d.kit, {"Cancel selected Order Positions ?"}, {" no ", " yes "})
                        : desk::ABFRBOX(d.kit, {"Sollen die markierten Positionen", "storniert werden ?"}, {" nein ", " ja "});
        // Only the second button is a yes. Any other answer, including a closed box, turns the
        // cancellation off and empties the list, so nothing is printed or deleted.
        if (answer != 2) {
            storno = false;
            v.confirmation.clear();
        }
    }
    tui::Screen& s = d.screen();
    s.select(0);
    s.say(s.rows() - 1, 0, std::string(80, ' '), A("N/N"));
    s.select(window);
    if (!v.confirmation.empty()) {
        auto& h = orderHooks();
        h.PRAUFBEST ? h.PRAUFBEST(d, v.confirmation, storno, v.depot) : desk::notAvailable(d);
        v.confirmation.clear();
    }
    // Called for print runs as well: with storno false it deletes nothing, but clears the marks,
    // ends the run and returns the total.
    v.total = DELPRINTMARKS(d, v, storno);
    toggled = false;
    toTop();
    menuPos = 1;
}

void OrderScreen::runItem(Act act) {
    auto& h = orderHooks();
    switch (act) {
        case Act::New: {
            checkMemo();
            // The lines saved here leave their numbers in the visit's confirmation list, and leave
            // offers the printout for them together.
            AUFNEU(d, v);
            // US and Canadian customers get the entry by US article code in addition, after the
            // normal one.
            if (d.profile.orders.usArticleCodeEntry && usCanadaCustomer(d))
                AUFNEU_ISN(d, v);
            v.total = lineTotal(d, v.kdnr);
            toBottom();
            break;
        }
        case Act::Print:
            PRAUFKD(d, v);
            if (v.run == OrderVisit::Run::Print) toggled = false;
            browse->refreshAll();
            break;
        case Act::Delete:
            if (!auf.eof() && mayDeleteLine(d)) {
                AUPOSDEL(d, v);
                v.total = lineTotal(d, v.kdnr);
            }
            toTop();
            break;
        case Act::Invoiced:
            h.KDAUFAKTBROW ? h.KDAUFAKTBROW(d) : desk::notAvailable(d);
            browse->refreshAll();
            break;
        case Act::Invoice:
            h.FAKTFUNCS ? h.FAKTFUNCS(d, v.depot) : desk::notAvailable(d);
            v.confirmation.clear();
            // The invoicing hook may have worked in another index order, and the browse needs the
            // one its scope was set for.
            auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
            v.total = lineTotal(d, v.kdnr);
            toTop();
            break;
        case Act::Storno:
            // Starting a run needs the delete right or a build that lets everyone delete;
            // otherwise the key has no effect. The age of the lines is not tested here, unlike in
            // mayDeleteLine.
            if (!auf.eof() && (desk::currentRights(d).auDelete || d.profile.orders.everyoneDeletesLines)) {
                v.marks.clear();
                v.run = OrderVisit::Run::Storno;
                toggled = false;
            }
            break;
        case Act::Overview:
            DOAUFLIST(d, v);
            break;
        case Act::Prod:
            h.KDAUPRODBROW ? h.KDAUPRODBROW(d) : desk::notAvailable(d);
            break;
        case Act::China:
            // An installed hook takes the place of the built-in list; the release below follows
            // the same pattern.
            h.itemChina ? h.itemChina(d) : KDAUCHNBROW(d);
            break;
        case Act::UnProd:
            if (!auf.eof()) h.itemUnProd ? h.itemUnProd(d, auf.str(f.AUF_NR)) : KDAUFREEPROD(d, auf.str(f.AUF_NR));
            break;
        // handleKey already leaves the screen for this item, so it does not get here from the
        // keyboard.
        case Act::Back:
            break;
    }
}

// Returns false only to leave the screen, on Escape or on Enter at the Back item. The order of the
// tests matters: a marking run takes Space and End first, because End would otherwise just move
// the browse.
bool OrderScreen::handleKey(int k) {
    auto items = menuOf(d);
    int n = int(items.size());
    if (v.run != OrderVisit::Run::None) {
        if (k == key::kSpace) {
            if (!auf.eof()) {
                std::string nr = auf.str(f.AUF_NR);
                // erase reports whether the number was there, so a marked line loses its mark and
                // an unmarked one gets it. Marks are kept by order number and so survive
                // scrolling.
                if (!v.marks.erase(nr)) v.marks.insert(nr);
                toggled = true;
                browse->refreshCurrent();
            }
            return true;
        }
        if (k == key::kEnd) {
            endRun();
            return true;
        }
    }
    if (k == key::kEsc) return false;
    if (k == key::kLeft || k == key::kRight) {
        desk::stepMenuSelection(k, menuPos, n);
        return true;
    }
    if (k == key::kEnter) {
        Act act = items[size_t(menuPos - 1)].act;
        if (act == Act::Back) return false;
        runItem(act);
        return true;
    }
    if (k == key::kF9) {
        // Builds without production tracking ignore the key without a message.
        if (!auf.eof() && d.profile.orders.productionStatus) {
            auto& h = orderHooks();
            h.LOOKATPROD ? h.LOOKATPROD(d, auf.str(f.AUF_NR), v.depot) : desk::notAvailable(d);
        }
        return true;
    }
    if (desk::LVERTICALKEY(k)) {
        browse->applyKey(k);
        return true;
    }
    char32_t c = tui::key::toChar(k);
    // Letters move the highlight but start nothing; that takes Enter. During a marking run they
    // are ignored.
    if (c != 0 && v.run == OrderVisit::Run::None) {
        // hot letters select their item (the first one of a letter that occurs twice)
        for (int i = 0; i < n; ++i) {
            std::u32string hot = tui::toU32(items[size_t(i)].hot);
            // Both sides are raised to upper case, so "n" and "N" reach the same item.
            if (!hot.empty() && tui::upperChar(hot[0]) == tui::upperChar(c)) {
                menuPos = i + 1;
                break;
            }
        }
    }
    return true;
}

// Drops the texts of the visit and offers a confirmation for the numbers collected by order entry.
// A no discards them, so they are not offered again.
void OrderScreen::leave() {
    v.lineText.clear();
    v.buyer.clear();
    v.customerOrderNo.clear();
    if (!v.confirmation.empty()) {
        bool en = english(d);
        if (desk::LJANEINBOX(d.kit, {en ? "print order confirmation ?" : "Auftragsbestätigung drucken ?"}, true)) {
            auto& h = orderHooks();
            h.PRAUFBEST ? h.PRAUFBEST(d, v.confirmation, false, v.depot) : desk::notAvailable(d);
        }
        v.confirmation.clear();
    }
    // an unfinished run only loses its marks: leaving never cancels a line
    v.marks.clear();
    v.run = OrderVisit::Run::None;
    tui::Screen& s = d.screen();
    s.select(0);
    s.say(s.rows() - 1, 0, std::string(80, ' '), A("N/N"));
}

void OrderScreen::run() {
    open();
    checkMemo();
    try {
        for (;;) {
            draw();
            // Zero means waiting without a time limit.
            int k = d.screen().inkey(0);
            if (!handleKey(k)) break;
        }
        // Stands inside the try block because printing the confirmation can throw too, and the
        // scope must be cleared then as well.
        leave();
    } catch (...) {
        // the screen is left as it stands (the program ends or a test looks at it); the order
        // table must not keep the customer's scope
        auf.setOrder(common::orders::AUF_OPEN_BY_CUSTOMER);
        auf.clearScope();
        throw;
    }
    close();
}

}  // namespace

// Writes the remark at row and the delivery address at row + 1 for the current order line, so the
// caller makes sure that there is one.
void showRemarkAndDelivery(Desk& d, int row, std::string_view kdnr, tui::Attr base) {
    tui::Screen& s = d.screen();
    xbase::Table& auf = orderTable(d);
    const LineFields f(auf);
    bool en = english(d);
    // direct dispatch: by the invoice for an invoiced line, else by the line's own address record
    std::string fakt = xq::alltrim(auf.str(f.FAKT_NR));
    auto& h = orderHooks();
    // Without the invoice hook an invoiced line counts as not dispatched directly.
    bool direct = !fakt.empty() ? (h.LISDVERSAND && h.LISDVERSAND(d, fakt)) : LAUFISDV(d, auf.str(f.AUF_NR));
    std::string text = xq::trim(GETAUFTXT(d));
    std::string label = en ? "Remarks " : "Bemerkung ";
    if (direct) s.say(row, 0, label + (en ? "D-Shipment/" : "D-Versand/") + text, A("GR+/R"));
    else s.say(row, 0, label + text, base);
    s.say(row + 1, 0, (en ? "Ship To   " : "LfAdresse ") + deliveryAddressText(d, kdnr, auf.str(f.LF_ADR)), base);
}

// The depot flag does not open a table. The order table that fits it must already be open, as
// SWITCHAUDBF leaves it, and KD must stand on the customer to show.
void KDAUFUNCS(Desk& d, bool depot) {
    OrderScreen screen(d, depot);
    screen.run();
}

}  // namespace xq::orders
