/*
 * Collects the open supplier and customer order lines of one article as text rows and shows them
 * in a window. backorderRows goes through the supplier lines, the desk's own orders and then the
 * other data sets, which OtherSet opens one at a time; NGETATBOS reads the customer lines of a set
 * and gets the customer's name through a callback. Detail rows and totals are gathered separately
 * and joined at the end, so the totals stand below. DISPATSTATUS supplies the article from the
 * current ART record and displays the list.
 */
#include "console/orders/backorders.h"

#include <cmath>
#include <optional>

#include "common/catalogue.h"
#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customer_rules.h"
#include "console/orders/order_lines.h"
#include "platform/textui/dialogs.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

using desk::Desk;

namespace {


// The crossings stand under the bars of row() when dates have eight characters: a blank, the date
// and a blank fill ten dashes, the six-digit quantity with its blanks fills eight.
const std::string kSeparator = "───────────────────────────────┼──────────┼────────┼───────────";
const std::string kEndSeparator = "───────────────────────────────┴──────────┴────────┴───────────";


std::string row(std::string_view name, Date ordered, double quantity, Date delivery, const DateFormat& df) {
    return customers::padChars(name, 30) + " │ " + dtoc(ordered, df) + " │ " + xq::str(quantity, 6) + " │ " +
           dtoc(delivery, df);
}

// An empty sum means that the data could not be read and prints dashes, to tell it from a true 0.
// Both forms are six characters wide, so the column stays aligned.
std::string totalRow(const std::string& label, std::optional<double> sum) {
    return label + (sum ? xq::str(*sum, 6) : std::string("  ----")) + std::string(12, ' ');
}

// The first order of a catalogue entry on `key` without condition.
std::string orderOn(const common::TableDef& def, std::string_view key) {
    // An index with a condition is passed over because it would leave out records. The key must be
    // the bare field name; an expression containing it does not match.
    for (const auto& i : def.indexes)
        if (xq::lower(xq::alltrim(i.key)) == key && i.condition.empty()) return i.name;
    return {};
}

// The tables of another data set, opened shared for one pass and closed again.
class OtherSet {
public:
    // Does not throw when the tables cannot be opened: the caller asks open() and takes the reason
    // from problem(). The fixed aliases allow one OtherSet at a time in a session, so each must be
    // destroyed before the next is made.
    OtherSet(Desk& d, const desk::DataSetRef& set) : d_(d) {
        try {
            const common::Catalogue& cat = common::catalogueOf(set.program);
            common::Place place{desk::dataSetFolder(d, set), &d.paths};
            const common::TableDef& orders = cat.table(set.orders);
            const common::TableDef& customers = cat.table(set.customers);
            common::OpenOptions oo;
            oo.alias = "BO_AUF";
            oo.readOnly = true;
            oo.buildMissing = false;
            oo.attach = {orderOn(orders, "artnr")};
            auf_ = &common::openTable(d.session, place, orders, oo);
            // Takes over read-only access and the ban on building missing indexes from the order
            // table; another data set's files are not to be changed by a look at its backorders.
            common::OpenOptions ko = oo;
            ko.alias = "XKD";
            ko.attach = {orderOn(customers, "kdnr")};
            kd_ = &common::openTable(d.session, place, customers, ko);
        } catch (const common::OpenError& e) {
            // The order table may already be open when the customer table fails, so close() must
            // run here too. Errors other than a missing table are reported as locked, as are those
            // of the handler below.
            problem_ = e.kind == common::OpenError::Kind::Missing ? "missing" : "locked";
            close();
        } catch (const std::exception& e) {
            problem_ = "locked";
            close();
        }
    }
    ~OtherSet() { close(); }
    bool open() const { return auf_ && kd_; }
    const std::string& problem() const { return problem_; }
    xbase::Table& auf() { return *auf_; }
    xbase::Table& kd() { return *kd_; }

private:
    void close() {
        // Asks the session instead of the pointers, because after a half-finished opening a table
        // can be open without its pointer being set. This also makes a second call harmless, as
        // happens when the destructor follows a failed constructor.
        if (d_.session.find("BO_AUF")) d_.session.close("BO_AUF");
        if (d_.session.find("XKD")) d_.session.close("XKD");
        auf_ = kd_ = nullptr;
    }
    Desk& d_;
    xbase::Table* auf_ = nullptr;
    xbase::Table* kd_ = nullptr;
    std::string problem_;
};

struct Labels {
    std::string supplierRow, supplierTotal, stockTotal, ownTotal;
    // A data set without an entry here gets no total line of its own among the other sets.
    std::map<std::string, std::string> setTotal;   // by data-set label
    std::string missing, locked;
};

// The totals' labels are padded to 44 characters, where the quantity column of row() begins (30 +
// 3 + 8 + 3). A changed text has to keep that width.
Labels germanLabels() {
    Labels l;
    l.supplierRow = "offene LF-Bestellungen";
    l.supplierTotal = "Lieferanten-Rückstände total                ";
    l.stockTotal = "Qualitätskontrolle, Lager 2                 ";
    l.setTotal = {{"Ger", "Kunden-Rückstände Ger  total                "},
                  {"Exp", "Kunden-Rückstände Exp  total                "},
                  {"UK", "Kunden-Rückstände UK   total                "},
                  {"CZ", "Kunden-Rückstände CZ   total                "},
                  {"PL", "Kunden-Rückstände PL   total                "},
                  {"BN", "Kunden-Rückstände BN   total                "}};
    l.missing = "Daten nicht vorhanden";
    l.locked = "Daten gesperrt / nicht lesbar";
    return l;
}

Labels englishLabels() {
    Labels l;
    l.supplierRow = "Supplier Orders";
    l.supplierTotal = "Supplier Backorders total                   ";
    l.ownTotal = "Customer Backorders total                   ";
    l.setTotal = {{"Ger", "Customer Backorders Ger Total               "},
                  {"Exp", "Customer Backorders Int Total               "}};
    l.missing = "data not found";
    l.locked = "data locked / not readable";
    return l;
}

// NAME1 of a customer of `kd`; nothing when there is no customer of that number.
std::optional<std::string> customerName(xbase::Table& kd, std::string_view kdnr) {
    const common::CustomerFields kf(kd);
    // Order and record of the customer table are both changed below, and the caller's are put back
    // on return. The name is read before that happens.
    common::KeepPosition keep(kd);
    std::string nr = xq::alltrim(kdnr);
    // The customer-number order of a data set's customers (the export set's under its own name);
    // without one the records are read through.
    auto here = [&] { return !kd.eof() && xq::alltrim(kd.str(kf.KDNR)) == nr; };
    bool found = false;
    if (kd.setOrder(common::orders::KD_NUMBER.name) || kd.setOrder(common::orders::XKD_NUMBER.name)) {
        // The seek may stop at a longer number with the same beginning, for instance 123 when 12
        // does not exist, so here() compares the whole number. An empty number is not looked up.
        found = !nr.empty() && kd.seek(Value(nr), false) && here();
    } else {
        kd.setOrder(common::orders::NATURAL);
        // Without a number order the first record with the number wins, at the cost of reading the
        // table through.
        for (kd.goTop(); !nr.empty() && !kd.eof(); kd.skip())
            if (here()) {
                found = true;
                break;
            }
    }
    if (found) return kd.str(kf.NAME1);
    return std::nullopt;
}

}  // namespace

// The replacement text goes into the name column, so an order line of an unknown customer is still
// listed and its quantity still counted.
std::string CGETEXPKD(xbase::Table& kd, std::string_view kdnr) {
    return customerName(kd, kdnr).value_or("Kunde zur Kd-Nr. " + xq::alltrim(kdnr) + " nicht vorhanden !!!");
}

std::string CGETGERKD(xbase::Table& kd, std::string_view kdnr) {
    return customerName(kd, kdnr).value_or("Ger.Kunde zur Kd-Nr. " + xq::alltrim(kdnr) + " nicht vorhanden !!!");
}

std::string CGETEXTKDDATA(xbase::Table& kd, std::string_view kdnr) {
    return customerName(kd, kdnr).value_or("Customer No. " + xq::alltrim(kdnr) + " not found !!!    ");
}

// Appends one row per open order line of the article and adds up the quantities. `articleOrder`
// must sort by ARTNR, because the loop ends at the first other number. The position in `auf` is
// restored on return.
SetSum NGETATBOS(xbase::Table& auf, int articleOrder, const std::function<std::string(std::string_view)>& customerName,
                 std::string_view artnr, bool skipDispo, const DateFormat& df, std::vector<std::string>& rows) {
    SetSum s;
    const LineFields f(auf);
    common::KeepPosition keep(auf);
    auf.setOrder(articleOrder);
    int width = auf.fieldDef(f.ARTNR).length;
    // Padded to the full field width, so that seek and comparison take the number as a whole: AB1
    // does not also collect the lines of AB10.
    std::string key = xq::padr(xq::trim(artnr), size_t(width));
    auf.seek(Value(key), false);
    for (; !auf.eof() && auf.str(f.ARTNR) == key; auf.skip(1)) {
        // A line with an invoice number is no longer a backorder.
        if (!xq::alltrim(auf.str(f.FAKT_NR)).empty()) continue;
        if (skipDispo && xq::left(auf.str(f.AUF_ART), 2) == "DI") continue;
        std::string name = customerName(auf.str(f.KDNR));
        double q = auf.num(f.ANZ);
        rows.push_back(row(name, auf.date(f.AUF_VOM), q, auf.date(f.LFTERMIN), df));
        s.sum += q;
        // Kept apart from the sum, since lines with quantity 0 are listed as well and still need
        // their separator.
        s.listed = true;
    }
    return s;
}

std::vector<std::string> backorderRows(Desk& d, std::string_view artnr) {
    const DateFormat& df = d.profile.dateFormat;
    const desk::ModuleProfile& m = d.profile.modules;
    bool english = !d.profile.german;
    Labels l = english ? englishLabels() : germanLabels();
    std::vector<std::string> rows, totals;
    std::string code = xq::trim(artnr);

    // Open supplier orders not reserved for export, in units of the article.
    double supplier = 0;
    bool supplierRows = false;
    double unit = 1, qualityStock = 0;
    if (xbase::Table* art = d.session.find("ART")) {
        const common::ArticleFields af(*art);
        // Unit and stock come from the record ART stands on, not from a lookup of `artnr`, so the
        // caller must have ART on that article. The lower limit of 1 prevents a division by zero.
        unit = art->eof() ? 1 : std::max(1.0, art->num(af.LF_UNIT));
        qualityStock = art->eof() ? 0 : art->num(af.EXPSTOCK);
    }
    if (xbase::Table* bs = d.session.find("BS")) {
        const common::SupplierLineFields f(*bs);
        common::KeepPosition keep(*bs);
        // Without the article order the table is read in natural order. order() > 0 tells the two
        // apart below: an indexed run ends at the first other number, a natural one has to skip it
        // and go on.
        if (!bs->setOrder(std::string_view("bestart"))) bs->setOrder(common::orders::NATURAL);
        int width = bs->fieldDef(f.ARTNR).length;
        std::string key = xq::padr(code, size_t(width));
        if (bs->order() > 0) bs->seek(Value(key), false);
        else bs->goTop();
        for (; !bs->eof(); bs->skip(1)) {
            if (bs->str(f.ARTNR) != key) {
                if (bs->order() > 0) break;
                continue;
            }
            // Lines reserved for export or already completed are left out.
            if (bs->logical(f.FOR_EXP) || !bs->date(f.ERLEDIGTAM).empty()) continue;
            // Whole units only: 25 ordered with a unit of 10 count as 2.
            double q = std::floor(bs->num(f.BESTANZ) / unit);
            rows.push_back(row(l.supplierRow, bs->date(f.BESTAM), q, bs->date(f.CONF_DATE), df));
            supplier += q;
            supplierRows = true;
        }
    }
    if (supplierRows) rows.push_back(kSeparator);
    // This total is written even without supplier orders, so the finished list has at least one
    // entry.
    totals.push_back(totalRow(l.supplierTotal, supplier));
    if (!english) totals.push_back(totalRow(l.stockTotal, qualityStock));

    // The desk's own lines: the order alias and the customer table.
    SetSum own;
    if (xbase::Table* auf = d.session.find("AUF")) {
        xbase::Table& kd = d.session.area("KD");
        auto name = [&kd](std::string_view kdnr) { return customers::CGETKDDATEN(kd, xq::alltrim(kdnr), false, false); };
        own = NGETATBOS(*auf, common::orders::AUF_ARTICLE, name, code, true, df, rows);
    }
    if (own.listed) rows.push_back(kEndSeparator);
    // In German the own set's label selects the text, so it has to be one of the keys in
    // germanLabels().
    const std::string& ownLabel = m.backorderOwnSet;
    if (english) totals.push_back(totalRow(l.ownTotal, own.sum));
    else totals.push_back(totalRow(l.setTotal[ownLabel], own.sum));

    // The other data sets.
    const std::vector<std::string>& others = m.backorderOtherSets;
    // The desk's own lines leave out the order kinds beginning with DI in both languages, those of
    // the other sets just in English.
    bool skipDispo = english;
    // An empty value marks a group with a set that could not be read; its total is then shown as
    // dashes instead of a sum that is too low.
    std::map<std::string, std::optional<double>> sums;
    std::map<std::string, bool> listed;
    for (const auto& label : others) {
        const desk::DataSetRef& set = desk::dataSet(label);
        std::string group = label == "Depot" ? "Ger" : label;
        OtherSet o(d, set);
        if (!o.open()) {
            rows.push_back(xq::padr(label + ": " + (o.problem() == "missing" ? l.missing : l.locked), 63));
            sums[group] = std::nullopt;
            continue;
        }
        // Falls back to the table's first order when none is selected after opening.
        int order = o.auf().order() > 0 ? o.auf().order() : 1;
        // The home customers seen from the export desk say which data set lacks the number.
        auto name = [&o, english, home = label == "Ger"](std::string_view kdnr) {
            return english ? CGETEXTKDDATA(o.kd(), kdnr) : home ? CGETGERKD(o.kd(), kdnr) : CGETEXPKD(o.kd(), kdnr);
        };
        SetSum s = NGETATBOS(o.auf(), order, name, code, skipDispo, df, rows);
        // Ger 5 and Depot 3 give 8. Once a set of the group has failed, its empty value stays and
        // nothing is added. The right side has to be evaluated before sums[group] creates the
        // entry, which C++17 guarantees for an assignment.
        if (!sums.count(group) || sums[group]) sums[group] = sums.count(group) ? *sums[group] + s.sum : s.sum;
        listed[group] = listed[group] || s.listed;
        // In English the separator waits for the depot rows, so Depot has to follow Ger in the
        // list of sets. In German it depends on the sum, and a set whose lines add up to 0 gets
        // none.
        bool endOfGroup = !(english && label == "Ger");   // home and depot rows share one separator
        if (endOfGroup && (english ? listed[group] : s.sum > 0)) rows.push_back(kSeparator);
    }
    for (const auto& label : others) {
        // The depot's quantity is already contained in the Ger total.
        if (label == "Depot") continue;
        auto it = l.setTotal.find(label);
        if (it == l.setTotal.end()) continue;
        totals.push_back(totalRow(it->second, sums[label]));
    }
    // Counted before the totals are added. A single order row with its separator makes two, and
    // the list then gets a dashed line.
    if (rows.size() == 2) rows.push_back(std::string(63, '-'));
    rows.insert(rows.end(), totals.begin(), totals.end());
    return rows;
}

void DISPATSTATUS(Desk& d) {
    xbase::Table* art = d.session.find("ART");
    if (!art || art->eof()) return;
    std::string code = xq::trim(art->str(common::ArticleFields(*art).ARTCODE));
    std::vector<std::string> rows;
    {
        // The block ends before the window opens, so AUF is back on its record while the list is
        // on display.
        std::optional<common::KeepPosition> keep;
        if (xbase::Table* auf = d.session.find("AUF")) keep.emplace(*auf);
        rows = backorderRows(d, code);
    }
    bool english = desk::englishTexts(d);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int height = rows.size() > 16 ? 22 : 15;
    // At the top left below the menu line: a window on the menu's row would leave the menu's
    // last items beside its title.
    desk::MWIN(d.kit, {1, 0, height, 68,
                       std::string(english ? "Supplier and Customer Backorders ( without Dispo )"
                                           : "Rückstände von Lieferanten und Kunden (ohne Dispo)"),
                       std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    s.say(1, 0, xq::padc(code, 66));
    s.say(2, 1, english ? "PO / Order No.                   Date       Quant.   Delivery  "
                        : "Bestellung/Auftrag               Datum      Anzahl   Lieferung ");
    tui::ChooserOptions o;
    o.initial = std::max<int>(1, int(rows.size()));
    o.initialRow = std::min<int>(int(rows.size()), s.maxRow() - 3) - 1;
    // Any key closes: the chooser's handler ends the list on every key it is shown.
    o.handler = [](tui::ChooserMode mode, int, int) {
        return mode == tui::ChooserMode::Idle || mode == tui::ChooserMode::HitTop || mode == tui::ChooserMode::HitBottom
                   ? tui::ChooserAction::Continue
                   : tui::ChooserAction::Abort;
    };
    // The choice is not used, the list is for reading only.
    tui::chooseFromList(s, 3, 1, s.maxRow(), 65, rows, o);
    s.close();
    // The window selected before is made current again after closing, so the caller goes on
    // writing where it was.
    s.select(previous);
}

}  // namespace xq::orders
