/*
 * Lets the user pick open or invoiced chain-sale positions from a menu and browse them for the
 * customer on whom KD stands. KDAUCHNBROW opens the tables, runs the menu loop and, for each
 * choice, narrows the position table by scope and filter before it builds the browse. The filter
 * and the sum share chainPositionShown, so the total in the header covers the same records as the
 * rows. Head and text are looked up per row in their own tables, which may be absent. Guard
 * objects undo the changes to the position table when a browse ends.
 */
#include "console/orders/chain_positions.h"

#include "common/catalogue.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "console/core/buildprofile.h"
#include "common/keepposition.h"
#include "common/tableopen.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/orders/screen_helpers.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace key = tui::key;
using xbase::Table;

namespace {

// The @E picture swaps point and comma and the result is 12 wide: 1500.75 becomes "    1.500,75".
std::string money(double v) { return xq::transform(Value(v, 12, 2), "@E 9,999,999.99"); }

// The chain-sale tables, opened for the view and closed at its end.
class ChainTables {
public:
    explicit ChainTables(Desk& d) : d_(d) {}
    ~ChainTables() {
        for (const auto& a : opened_) d_.session.close(a);
    }
    Table* open(std::string_view table) {
        const common::TableDef* def = d_.profile.catalogue.find(table);
        if (!def) return nullptr;
        // A table that was open already is handed out without being noted in opened_, so the
        // destructor leaves it open for whoever opened it.
        if (Table* t = d_.session.find(def->alias)) return t;
        try {
            Table& t = common::openTable(d_.session, {d_.dataDir, &d_.paths}, *def);
            opened_.push_back(def->alias);
            return &t;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

private:
    Desk& d_;
    std::vector<std::string> opened_;
};

// The fields of a position's head (fx_head) and text (fx_postx) the browse shows; all in the
// catalogue's layouts (required).
struct HeadFields {
    explicit HeadFields(const common::FieldResolver& f) : DELIV_DATE(f("DELIV_DATE")), EMPL_XQ(f("EMPL_XQ")) {}
    int DELIV_DATE, EMPL_XQ;
};
struct TextFields {
    explicit TextFields(const common::FieldResolver& f) : TEXT(f("TEXT")) {}
    int TEXT;
};

}  // namespace

ChainPositionFields::ChainPositionFields(const common::FieldResolver& f)
    : CUST_ID(f("CUST_ID")), PO_NO(f("PO_NO")), REC_ID(f("REC_ID")), ARTNR(f("ARTNR")), ORDER_QTY(f("ORDER_QTY")),
      DISCNT(f("DISCNT")), VAL_EURO(f("VAL_EURO")), INV_DATE(f("INV_DATE")) {}

// Both numbers are trimmed and compared whole, so field padding does not matter and 60000 does not
// match 600001.
bool chainPositionShown(const Table& pos, const ChainPositionFields& f, std::string_view kdnr, ChainPositions which) {
    if (xq::alltrim(pos.str(f.CUST_ID)) != xq::alltrim(kdnr)) return false;
    bool open = pos.date(f.INV_DATE).empty();
    return which == ChainPositions::Open ? open : !open;
}

double chainPositionsTotal(Table& pos, std::string_view kdnr, ChainPositions which) {
    const ChainPositionFields f(pos);
    common::KeepPosition keep(pos);
    double sum = 0;
    // Walks whatever the table's current order, scope and filter let through, and still tests each
    // record, so the sum is the same with or without the browse's filter. An empty list gives 0.
    for (pos.goTop(); !pos.eof(); pos.skip())
        if (chainPositionShown(pos, f, kdnr, which)) sum += pos.num(f.VAL_EURO);
    return xq::round(sum, 2);
}

// Leaves the table on order aufno and moves its record; a caller that needs the old record has to
// keep it, as headField does.
bool SYNC2DREIECK(Table& head, std::string_view orderNo) {
    head.setOrder(std::string_view("aufno"));
    return head.seek(Value(std::string(orderNo)), false);
}

void DISPLCHNAU(Desk& d, double total, bool open) {
    tui::Screen& s = d.screen();
    Table& kd = d.session.area("KD");
    const common::CustomerFields kf(kd);
    auto trimmed = [&kd](int f) { return kd.eof() ? std::string() : xq::alltrim(kd.str(f)); };
    s.say(1, 1, xq::padr(trimmed(kf.NAME1) + " " + trimmed(kf.ORT), 78));
    // Padding to 78 overwrites what a longer earlier text left in the row.
    s.say(2, 1, xq::padr(std::string(open ? "offene" : "fakturierte") + " Dreiecks-Aufträge   Summe Euro : " + money(total), 78));
}

void KDAUCHNBROW(Desk& d) {
    tui::Screen& s = d.screen();
    Table& kd = d.session.area("KD");
    const std::string kdnr = kd.eof() ? std::string() : kd.str(common::CustomerFields(kd).KDNR);
    ChainTables tables(d);
    Table* pos = tables.open("fx_pos");
    if (!pos) {
        desk::NMYALERT(d.kit, "Dreiecks-Positionsdatei nicht zugänglich !", {"OK ┘"});
        return;
    }
    const ChainPositionFields pf(*pos);
    // The head and the text are shown where this build's catalogue has them (the export build).
    Table* head = tables.open("fx_head");
    Table* text = tables.open("fx_postx");
    // Filled exactly when the matching table is open, so the lambdas below test the table pointer
    // before they use the fields.
    std::optional<HeadFields> hf;
    std::optional<TextFields> tf;
    if (head) hf.emplace(common::FieldResolver(*head));
    if (text) tf.emplace(common::FieldResolver(*text));
    const int previous = s.selected();
    std::vector<desk::MenItem> items = {{0, 3, "ffene"}, {0, 13, "rledigte"}, {0, 26, "urück"}};
    std::vector<std::string> helps = {"offenen Dreicks-Aufträege anzeigen", "fakturierte Dreicks-Aufträge anzeigen",
                                      "zurück zum Auftrags-Hauptbildschirm"};
    // The labels in items lack their first letter, which stands here: O, E and Z. The place of a
    // letter plus one is the item number, so items, helps and this string must keep the same
    // order.
    const std::string hot = "OEZ";
    int selected = 1;
    desk::MWIN(d.kit, {0, 0, s.rows() - 1, s.cols(), std::string(" "), std::string("w+/b"), false, std::string("N/W")});
    const int outer = s.selected();

    auto browsePositions = [&](ChainPositions which) {
        common::KeepPosition keep(*pos);
        // The order comes first because the scope's bounds are keys of the active order. The scope
        // limits the walk to the customer's records; the filter then separates open from invoiced
        // ones.
        pos->setOrder(std::string_view("cust_id"));
        pos->setScope(Value(kdnr), Value(kdnr));
        pos->setFilter([pf, kdnr, which](const Table& t) { return chainPositionShown(t, pf, kdnr, which); });
        // Declared after keep and therefore destroyed before it: filter and scope are gone by the
        // time the old record is restored, which may lie outside them. It also covers the early
        // return for an empty list.
        struct Clear {
            Table& t;
            ~Clear() {
                t.clearFilter();
                t.setScope(std::optional<std::string>(), std::optional<std::string>());
            }
        } clear{*pos};
        pos->goTop();
        const bool open = which == ChainPositions::Open;
        if (pos->eof()) {
            desk::NMYALERT(d.kit, std::string("Es gibt keine ") + (open ? "offenen" : "fakturierten") +
                                      " Dreiecks-Aufträge für diesen Kunden !; ",
                           {"OK ┘"});
            return;
        }
        double total = chainPositionsTotal(*pos, kdnr, which);
        s.select(outer);
        desk::MWIN(d.kit, {5, 0, s.rows() - 6, 80, std::string(" "), std::string("w+/b,n/w*"), false, std::string("n/w*")});
        const int win = s.selected();
        Table& p = *pos;
        // The head of the position (by order number) and its text (by position id).
        auto headField = [&](int HeadFields::*field) -> std::string {
            if (!head) return {};
            common::KeepPosition k(*head);
            if (!SYNC2DREIECK(*head, p.str(pf.PO_NO))) return {};
            int f = (*hf).*field;
            return head->fieldDef(f).type == 'D' ? xq::dtoc(head->date(f), d.kit.entry.dateFormat) : head->str(f);
        };
        auto positionText = [&]() -> std::string {
            if (!text) return {};
            common::KeepPosition k(*text);
            text->setOrder(std::string_view("ponr"));
            if (!text->seek(Value(p.str(pf.REC_ID)), false)) return {};
            return xq::alltrim(text->str(tf->TEXT));
        };
        tui::Browse browse(s, 1, 0, s.maxRow(), s.maxCol(), tui::tableSource(p, [&p](long n) { return common::SKIPPER(p, n); }));
        browse.setColours("N/W,W+/B");
        browse.setHeadSep("─┬─");
        browse.setColSep(" │ ");
        auto column = [&](const char* heading, int width, std::function<std::string()> block) {
            tui::BrowseColumn c;
            c.heading = heading;
            c.width = width;
            // Captures block by value, because the column is still drawn after column() has
            // returned. Cutting first and padding second gives each cell exactly its width.
            c.block = [&p, width, block] {
                return p.eof() ? std::string(size_t(width), ' ') : xq::padr(xq::utf8Left(block(), size_t(width)), size_t(width));
            };
            browse.addColumn(c);
        };
        column("Artikel", 20, [&] { return p.str(pf.ARTNR); });
        column("Anz.", 6, [&] { return xq::str(p.num(pf.ORDER_QTY), 6); });
        column("Rab.", 4, [&] { return xq::transform(Value(p.num(pf.DISCNT), 6, 2), "@E 99.9"); });
        column("Euro gesamt", 12, [&] { return money(p.num(pf.VAL_EURO)); });
        column("Termin", 8, [&] { return headField(&HeadFields::DELIV_DATE); });
        column("VK", 10, [&] { return headField(&HeadFields::EMPL_XQ); });
        rec::endTones(browse, s);
        // Each pass writes the header and the current row's text into the outer window, then
        // selects the inner one again before the browse draws. A key that neither moves nor leaves
        // just causes a redraw.
        for (;;) {
            s.select(outer);
            DISPLCHNAU(d, total, open);
            s.say(3, 1, xq::padr(xq::utf8Left(p.eof() ? std::string() : positionText(), 78), 78));
            s.select(win);
            desk::FORCESTABLE(browse);
            int k = s.inkey(0);
            if (desk::LVERTICALKEY(k)) {
                browse.applyKey(k);
                continue;
            }
            if (k == key::kEsc || k == key::kEnter) break;
        }
        s.select(win);
        s.close();
        s.select(outer);
        for (int r = 1; r <= 3; ++r) s.say(r, 1, std::string(78, ' '));
    };

    for (;;) {
        s.select(outer);
        desk::SHOWMEN(d.kit, "oez", items, helps, selected);
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        if (desk::stepMenuSelection(k, selected, 3)) continue;
        int item = 0;
        if (k == key::kEnter) item = selected;
        else if (k > 0 && k < 256) {
            // The range test keeps special key codes away from toupper, which accepts only
            // unsigned char values and EOF. For 'e' the letter E is found at 1, so item and
            // highlight both become 2; an unknown letter leaves item at 0 and the menu is shown
            // again.
            size_t at = hot.find(char(std::toupper(k)));
            if (at != std::string::npos) item = selected = int(at) + 1;
        }
        if (item == 3) break;
        if (item == 1) browsePositions(ChainPositions::Open);
        if (item == 2) browsePositions(ChainPositions::Invoiced);
    }
    while (s.selected() != previous && s.selected() != 0) s.close();
    // The closing loop also stops at window 0, so the caller's window is selected explicitly here.
    s.select(previous);
}

}  // namespace xq::orders
