/*
 * Supplies the pick lists, checks and small windows behind the fields of the order mask. The
 * pickers run as a field is reached, put the choice into the field and return false so that it is
 * not typed over. Where the choice affects the price, they also update the EntryPass and call
 * COMPRABATT(). showPrices() then carries the figures back into the mask's fields, which are found
 * by name.
 */
#include "console/orders/order_entry_fields.h"

#include <algorithm>

#include "common/keepposition.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/entry_kit.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders.h"
#include "console/orders/pricing.h"
#include "platform/textui/dialogs.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace {

// The complaint data of a replacement delivery or of a credit note for defective goods; the
// number of defective parts becomes the line's quantity.
void askComplaint(EntryMask& m, tui::Read& r) {
    // Without the hook, or when it returns nothing, the quantity stays. Otherwise both the pass
    // and the field must change together, because the quantity field would bring back its old
    // value when it is next validated.
    auto& hooks = orderHooks();
    if (!hooks.AGETREKLAMAT) return;
    if (auto parts = hooks.AGETREKLAMAT(m.d)) {
        m.p.price.quantity = *parts;
        if (tui::Get* q = r.find("quantity")) q->setValue(xq::Value(double(*parts), 5, 0));
    }
}

}  // namespace

// Returns a position counted from 1 and does not return without one: leaving the list brings it up
// again. Callers therefore use the result as an index unchecked, and at least one item must be
// selectable. An initial position of 0 is raised to 1, and a title pushes the list down one row.
int pickList(Desk& d, int top, int left, int bottom, int right, const std::string& title,
             const std::vector<std::string>& items, const std::vector<bool>& selectable, int initial) {
    tui::Screen& s = d.screen();
    int prev = s.selected();
    int w = s.open(top, left, bottom, right);
    s.setColour("N/W,W+/B,,,N/W");
    s.clear();
    s.frame(tui::FrameStyle::Single);
    if (!title.empty()) s.say(0, 0, customers::cutChars(title, s.maxCol() + 1));
    int choice = 0;
    for (;;) {
        tui::ChooserOptions o;
        o.selectable = selectable;
        o.handler = desk::ACHFKT(d.kit);
        o.initial = std::max(1, initial);
        choice = tui::chooseFromList(s, title.empty() ? 0 : 1, 0, s.maxRow(), s.maxCol(), items, o);
        if (choice > 0) break;
    }
    s.select(w);
    s.close();
    s.select(prev);
    return choice;
}

// Fields not found in the read are skipped. In the depot the price text replaces the line text, so
// it has to be copied before the text field is refreshed.
void showPrices(EntryMask& m, tui::Read& r) {
    EntryPass& p = m.p;
    if (tui::Get* g = r.find("net")) g->setValue(xq::Value(p.price.net, 10, 2));
    if (tui::Get* g = r.find("total")) g->setValue(xq::Value(p.price.total, 10, 2));
    if (m.depot) m.v.lineText = p.price.depotText;
    if (tui::Get* g = r.find("text")) g->setValue(xq::Value(xq::padr(m.v.lineText, 62)));
}

// The entry is brought to two digits before the seek, so "7" is found and stored as "07". A blank
// entry or a missing SEC table is refused silently, an unknown number with a tone.
bool CHKVKNR(Desk& d, tui::Get& g) {
    std::string t = xq::alltrim(g.current().str());
    if (t.empty()) return false;
    std::string two = xq::strZero(xq::val(t), 2);
    xbase::Table* sec = d.session.find("SEC");
    if (!sec) return false;
    common::KeepPosition keep(*sec);
    sec->setOrder(common::orders::SEC_SELLER);
    bool found = sec->seek(xq::Value(two), false);
    if (found) g.setValue(xq::Value(two));
    else d.screen().tone(880, 1);
    return found;
}

// The depot has one fixed kind, so no list is shown there. Elsewhere labels, ok and kinds run in
// parallel, and the picked position less 1 leads back to the code.
bool PICKAUFART(EntryMask& m, tui::Read& r, tui::Get& get) {
    Desk& d = m.d;
    EntryPass& p = m.p;
    if (m.depot) {
        get.setValue(xq::Value(depotKind(d)));
        return false;
    }
    auto kinds = orderKinds(d);
    std::vector<std::string> labels;
    std::vector<bool> ok;
    int initial = 1;
    bool discountArticle = p.artnr.rfind("B DISC ", 0) == 0;
    for (size_t i = 0; i < kinds.size(); ++i) {
        labels.push_back(kinds[i].label);
        // The depot's kind is shown but can't be picked here; RAB opens for article numbers that
        // begin with "B DISC ".
        ok.push_back(kinds[i].code != depotKind(d) && (kinds[i].code != "RAB" || discountArticle));
        if (kinds[i].code == xq::trim(get.value().str())) initial = int(i) + 1;
    }
    int c = pickList(d, 9 + 6, 44, 18 + 6, 62 + 1, "", labels, ok, initial);
    std::string code = kinds[size_t(c - 1)].code;
    get.setValue(xq::Value(code), true);
    p.kind = p.price.kind = code;
    // Comes before COMPRABATT(), because the number of defective parts may replace the quantity
    // the price is worked out from.
    if (code == "ERS") askComplaint(m, r);
    COMPRABATT(d, p.price);
    r.refresh();
    return false;
}

bool PICKGSART(EntryMask& m, tui::Read& r, tui::Get& get) {
    static const std::vector<std::string> kReasons = {
        "Falschbestellung von Kunden", "Falsch-Lieferung von uns", "Zahlungsunfähigkeit Kunde",
        "kein Auftrag vorhanden",      "VK-fördernde Rücknahme",   "defekte Ware",
        "Lagerfehler",                 "Bonus-Gutschrift"};
    // The position in kReasons is the value stored as the reason. AUFNEU() tests for 5 to 7 and
    // the line below for 6, so the texts must keep their order.
    int c = pickList(m.d, 7 + 6, 35, 15 + 6, 63 + 1, "Grund für Gutschrift ?", kReasons, {}, std::max(1, int(get.num())));
    get.setValue(xq::Value(double(c), 1, 0), true);
    if (c == 6) askComplaint(m, r);
    return false;
}

bool PICKAUFRAB(EntryMask& m, tui::Read& r, tui::Get& g) {
    Desk& d = m.d;
    EntryPass& p = m.p;
    if (!m.rabattAllowed) {
        // Without a discount right on the article the net price stands and the total follows from
        // it: 3 pieces at 12.50 make 37.50.
        p.price.total = p.price.quantity * p.price.net;
        showPrices(m, r);
        return false;
    }
    desk::MWinArgs wa;
    wa.height = 3;
    wa.width = 30;
    wa.title = m.en ? "Please enter Discounts" : "Bitte Rabatte eingeben";
    wa.colour = "W+/B,N/W,,,W+/B";
    wa.frame = true;
    desk::MWIN(d.kit, wa);
    tui::Screen& ws = d.screen();
    ws.say(1, 1, m.en ? "Disc1  Disc2  Disc3" : "Rab.1  Rab.2  Rab.3");
    // A full 100 percent can be entered for the kind END on a German desk; elsewhere 99.99 is the
    // highest.
    double maximum = (!m.en && p.kind == "END") ? 100 : 99.99;
    tui::Read rr(ws, d.kit.entry);
    // The window opens on the line's discount 1 (a table discount read with the price), so a
    // pass with Enter keeps the price; the further discounts fold into it, discount 2 stays its
    // own field.
    auto& a1 = rr.add(2, 1, xq::Value(p.price.r1, 6, 2), maximum >= 100 ? "@E 999.99" : "@E 99.99");
    auto& a2 = rr.add(2, 8, xq::Value(0.0, 5, 2), "@E 99.99");
    auto& a3 = rr.add(2, 15, xq::Value(0.0, 5, 2), "@E 99.99");
    auto limit = [maximum](tui::Read&, tui::Get& x) {
        double v2 = x.current().isNum() ? x.current().dbl() : 0;
        return v2 >= 0 && v2 < maximum + 0.01;
    };
    a1.valid = a2.valid = a3.valid = limit;
    // The discounts open one after the other: the second needs a first other than 0, the third a
    // second.
    a2.when = [&a1](tui::Read&, tui::Get&) { return a1.num() != 0; };
    a3.when = [&a2](tui::Read&, tui::Get&) { return a2.num() != 0; };
    tui::ReadOptions o;
    o.confirm = true;
    rr.run(o);
    ws.close();
    // The mask has to be current again before its fields are written below.
    ws.select(m.win);
    if (!rr.escaped()) {
        p.price.r1 = cascadeDiscounts(a1.num(), a2.num(), a3.num());
        g.setValue(xq::Value(p.price.r1, 6, 2), true);
    }
    // Runs after Esc as well, then with the first discount unchanged.
    COMPRABATT(d, p.price);
    showPrices(m, r);
    return false;
}

// True lets the user type the text. False skips the field, and r.leave() then ends the mask as a
// normal finish rather than an Esc, so AUFNEU() goes on to its checks.
bool LTEXTJN(EntryMask& m, tui::Read& r, tui::Get& g) {
    Desk& d = m.d;
    if (m.depot) return true;
    if (!m.p.endoId.empty()) {
        r.leave(tui::ExitState::Write);   // an endorsed line's text names the endorser
        return false;
    }
    int c = m.en ? desk::ABFRBOX(d.kit, {"Write a remark for", "this position ?"}, {"no", "yes", "direct shipment"})
                 : desk::ABFRBOX(d.kit, {"Bemerkung zu dieser ", "Position schreiben ?"}, {"nein", "ja", "DirektVersand"});
    if (c == 2) return true;
    if (c == 3) {
        g.setValue(xq::Value(xq::padr("Direktversand an Endkunden", 62)));
        // Makes AUFNEU() ask for the address through GETDVADRESS() once the save is confirmed.
        m.p.direct = true;
        return true;
    }
    g.setValue(xq::Value(std::string(62, ' ')));
    r.leave(tui::ExitState::Write);   // the last field: skipping it ends the mask
    return false;
}

// The address is kept in the visit, so a later pass starts from the last one entered. It is edited
// in the fields and copied back at the end, which leaves it unchanged after Esc.
void GETDVADRESS(EntryMask& m) {
    Desk& d = m.d;
    tui::Screen& s = d.screen();
    desk::MWinArgs a;
    a.height = 8;
    a.width = 56;
    a.title = m.en ? "Please enter address for direct shipment" : "Bitte Adresse für Direktversand eintragen";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    desk::MWIN(d.kit, a);
    DispatchAddress& ad = m.v.dispatch;
    // Decides between two address lines and a single street line; name, first address or street
    // line, postcode and town must not be blank.
    bool two = d.profile.customers.twoAddressLines;
    struct Line {
        const char* label;
        std::string* value;
        size_t width;
        bool required;
        bool upper;
    };
    std::vector<Line> lines = {{"Anrede    ", &ad.anrede, 20, false, false}, {"Name      ", &ad.name, 40, true, false}};
    if (two) {
        lines.push_back({"Adresse 1 ", &ad.adr1, 40, true, false});
        lines.push_back({"Adresse 2 ", &ad.adr2, 40, false, false});
    } else {
        lines.push_back({"Strasse   ", &ad.strasse, 40, true, false});
    }
    lines.push_back({"LKZ / PLZ ", &ad.plz, 10, true, true});
    lines.push_back({"Ort       ", &ad.ort, 35, true, false});
    lines.push_back({"Land      ", &ad.land, 30, false, false});
    tui::Read read(s, d.kit.entry);
    for (size_t i = 0; i < lines.size(); ++i) {
        s.say(int(i) + 1, 1, lines[i].label);
        auto& g = read.add(int(i) + 1, 12, xq::Value(xq::padr(*lines[i].value, lines[i].width)), lines[i].upper ? "@!" : "");
        if (lines[i].required)
            g.valid = [](tui::Read&, tui::Get& get) { return !xq::alltrim(get.current().str()).empty(); };
    }
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    s.close();
    if (read.escaped()) return;
    // Relies on the fields having been added in the order of `lines`, so that read[i] belongs to
    // lines[i].
    for (size_t i = 0; i < lines.size(); ++i) *lines[i].value = xq::trim(read[i].value().str());
}

}  // namespace xq::orders
