#include "console/orders/order_entry.h"

#include "common/orders.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "common/config.h"
#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "console/articles/article_lookup.h"
#include "console/articles/article_startup.h"
#include "console/core/buildprofile.h"
#include "console/core/entry_kit.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "console/customers/delivery_addresses.h"
#include "console/orders/endorsers.h"
#include "console/orders/export_entry.h"
#include "console/orders/export_pricing.h"
#include "console/orders/order_lines.h"
#include "console/orders/stock.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace key = tui::key;
using desk::BuildKind;

namespace {

bool english(const Desk& d) { return desk::englishTexts(d); }

}  // namespace

std::string deliveryAddressText(Desk& d, std::string_view kdnr, std::string_view adrNo) {
    if (orderHooks().CGETLFADR) return orderHooks().CGETLFADR(d, kdnr, adrNo);
    std::string no = xq::alltrim(adrNo);
    // The delivery addresses own the texts of the main address and of a number not found, in the
    // build's language ("Main shipping Address").
    if (no.empty() || xq::val(no) == 0) return desk::CGETLFADR(d, kdnr, adrNo);
    if (xbase::Table* adr = d.session.find("ADR")) {
        const common::AddressFields f(*adr);
        common::KeepPosition keep(*adr);
        adr->setOrder(common::orders::ADR_CUSTOMER);
        if (adr->seek(xq::Value(std::string(kdnr) + xq::padr(adrNo, 2)), false))
            return xq::trim(adr->str(f.ADR1)) + " " + xq::trim(adr->str(f.ZIP)) + " " + xq::trim(adr->str(f.CITY));
    }
    return desk::CGETLFADR(d, kdnr, adrNo);
}

// ---- the mask ------------------------------------------------------------------------------------------------

namespace {

// A pick list in a window of the selected window's screen; shown again until an entry is taken
// when `mustChoose`; the number of the choice (1-based), 0 for Esc.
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

struct Mask {
    Mask(Desk& desk, OrderVisit& visit) : d(desk), v(visit) {}
    Desk& d;
    OrderVisit& v;
    EntryPass p;
    bool depot = false;
    bool swiss = false;
    bool en = false;
    bool rabattAllowed = false;   // the article allows discounts
    bool runOut = false;
    double listPrice = 0;
    common::UserRights rights;
};

bool chkvknr(Desk& d, tui::Get& g) {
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

// Step 12: the partial deliveries of a scheduled order; false when left with Esc.
bool askSchedule(Mask& m) {
    Desk& d = m.d;
    tui::Screen& s = d.screen();
    desk::MWinArgs a;
    a.height = 6;
    a.width = 36;
    a.title = m.en ? "please define" : "Bitte festlegen";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    desk::MWIN(d.kit, a);
    s.say(1, 1, m.en ? "Qty. of delieveries  .." : "Anz Teillieferungen  ..");
    s.say(2, 1, m.en ? "Delievery starting date" : "Lieferstart am ........");
    s.say(3, 1, m.en ? "remaining delievery in " : "weitere Lieferungen  im");
    s.say(4, 1, m.en ? "intervals of  . month  " : "Abstand von   . Monaten");
    tui::Read read(s, d.kit.entry);
    double quantity = m.p.price.quantity;
    auto& n = read.add(1, 26, xq::Value(1.0, 2, 0), "99");
    n.valid = [quantity](tui::Read&, tui::Get& g) {
        double v = g.current().isNum() ? g.current().dbl() : 0;
        return v >= 1 && v <= quantity;
    };
    auto& start = read.add(2, 26, xq::Value(d.today));
    Date today = d.today;
    start.valid = [today](tui::Read&, tui::Get& g) { return !g.current().isDate() || g.current().date() >= today; };
    auto& interval = read.add(4, 13, xq::Value(1.0, 1, 0), "9");
    bool zeroAllowed = !m.en && desk::userInList(d, kIntervalZeroUsers);
    interval.valid = [zeroAllowed](tui::Read&, tui::Get& g) {
        double v = g.current().isNum() ? g.current().dbl() : 0;
        return v > 0 || (zeroAllowed && v == 0);
    };
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    s.close();
    if (read.escaped()) return false;
    m.p.deliveries = int(n.num());
    m.p.firstDelivery = start.date().empty() ? d.today : start.date();
    m.p.interval = int(interval.num());
    return true;
}

// Step 16's address, asked before anything is written.
void askDispatchAddress(Mask& m) {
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
    bool two = d.profile.kind == BuildKind::Branch || d.profile.kind == BuildKind::Usa;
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
    for (size_t i = 0; i < lines.size(); ++i) *lines[i].value = xq::trim(read[i].value().str());
}

// The export build's fields: endorsement ("J" picks the endorser, whose name and band become the
// line text) and, for instruments, F9 for the production-date monitoring.
void addExportFields(Mask& m, tui::Read& read, tui::ReadOptions& o, tui::Get& termin) {
    Desk& d = m.d;
    EntryPass& p = m.p;
    tui::Screen& s = d.screen();
    s.say(16, 48, "Edorsement ( J/N )");
    auto& endorse = read.add(16, 67, xq::Value(std::string("N")), "@!");
    endorse.valid = [&m, &p, &d](tui::Read& r, tui::Get& g) {
        std::string t = xq::upper(xq::alltrim(g.current().str()));
        if (t != "J" && t != "N") return false;
        if (t == "N") {
            p.endoId.clear();
            if (m.v.lineText.rfind("ED:", 0) == 0) m.v.lineText.clear();
        } else {
            std::string id;
            std::string chosen = CPICKENDORSER(d, m.v.lineText.rfind("ED:", 0) == 0 ? std::string() : m.v.lineText, id);
            if (id.empty()) {
                g.setValue(xq::Value(std::string("N")));
                return true;
            }
            p.endoId = id;
            m.v.lineText = xq::trim(chosen);
        }
        if (tui::Get* text = r.find("text")) text->setValue(xq::Value(xq::padr(m.v.lineText, 62)));
        return true;
    };
    if (!instrumentGroup(p.artgrp)) return;
    s.say(15, 1, kProductionWatchHint);
    o.keys[tui::key::kF9] = [&p, &d, &termin](tui::Read&, tui::Get&) {
        if (!askProductionWatch(d, p.artnr)) return;
        p.productionWatch = true;
        termin.setValue(xq::Value(productionSetsDate()), true);
    };
}

// Where the mask's fields stand. The export build's captions are spaced wider than the home
// build's (its window is wider too), and its fields stand under their own captions.
struct MaskColumns {
    int width;
    int kind, seller, provision;                   // row 2
    int gross, r1, r2, net, total;                 // row 12 (the quantity at 1)
    int z1, z2, z3, skonto;                        // row 14 (the delivery date at 10)
};
constexpr MaskColumns kHomeColumns{71, 42, 53, 67, 13, 25, 33, 40, 51, 33, 38, 43, 59};
constexpr MaskColumns kExportColumns{76, 44, 57, 73, 13, 29, 40, 49, 62, 34, 39, 44, 66};

}  // namespace

void AUFNEU(Desk& d, OrderVisit& v) { AUFNEU(d, v, false); }

void AUFNEU_ISN(Desk& d, OrderVisit& v) { AUFNEU(d, v, true); }

void AUFNEU(Desk& d, OrderVisit& v, bool isn) {
    xbase::Table& kd = d.session.area("KD");
    xbase::Table& art = d.session.area("ART");
    Mask m(d, v);
    m.depot = v.depot;
    m.en = english(d);
    m.rights = desk::currentRights(d);
    // The customer's and the article's fields, resolved before the mask opens: a table lacking one
    // stops the pass with table and field named, before anything is asked or written.
    const common::CustomerFields c(kd);
    const common::ArticleFields af(art);
    m.swiss = d.profile.kind == BuildKind::Home && xq::alltrim(kd.str(c.NATION)) == "CH";
    tui::Screen& s = d.screen();
    int callerWindow = s.selected();

    // Swiss customers see only the groups that may be sold in Switzerland, for this pass.
    struct Filter {
        xbase::Table& art;
        bool on;
        ~Filter() {
            if (on) art.clearFilter();
        }
    } filter{art, false};
    if (m.swiss) {
        xbase::Table* ag = d.session.find("AG");
        if (ag) {
            int grp = af.ARTGRP;
            int noChSale = common::FieldResolver(*ag)("NO_CH_SALE");
            art.setFilter([ag, grp, noChSale](const xbase::Table& t) {
                common::KeepPosition keep(*ag);
                ag->setOrder(common::orders::AG_GROUP);
                if (!ag->seek(xq::Value(std::string(t.raw(grp))), false)) return false;
                return !ag->logical(noChSale);
            });
            filter.on = true;
        }
    }

    // step 2: defaults
    EntryPass& p = m.p;
    p.aufVom = d.today;
    p.kind = m.depot ? depotKind(d) : (d.profile.kind == BuildKind::Home ? "TEL" : orderKinds(d).front().code);
    p.price.kind = p.kind;
    p.price.depot = m.depot;
    p.price.swiss = m.swiss;
    // The export department books its lines on its own salesperson.
    p.vknr = d.profile.kind == BuildKind::Export ? "10" : "00";
    std::string kdnr = v.kdnr;
    bool internal = kdnr == "900001" || kdnr == "900002" || kdnr == "900004";
    p.provision = !internal;
    double zz1 = kd.num(c.ZZ1);
    p.zz1 = zz1 > 0 ? int(std::min(zz1, 7.0)) : 0;
    p.zz2 = int(kd.num(c.ZZ2));
    p.zz3 = int(kd.num(c.ZZ3));
    p.skonto = int(kd.num(c.SKONTO));
    p.lfTermin = d.today;
    if (v.deliveryText.empty()) v.deliveryText = mainAddressText(d);

    // step 3: the mask
    desk::MWinArgs a;
    a.top = 6;
    a.left = 1;
    const bool exportMask = d.profile.kind == BuildKind::Export;
    const MaskColumns& col = exportMask ? kExportColumns : kHomeColumns;
    a.height = 18;
    a.width = col.width;
    a.title = m.en ? "please enter order data" : isn ? "bitte Auftrag ausfüllen  ( ISN )" : "bitte Auftrag ausfüllen";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    int win = desk::MWIN(d.kit, a);
    struct CloseWindow {
        tui::Screen& s;
        int win, caller;
        ~CloseWindow() {
            if (std::uncaught_exceptions() > 0) return;   // the screen stays as it was for the end
            s.select(win);
            s.close();
            s.select(caller);
        }
    } closeWindow{s, win, callerWindow};
    auto caption = [&](bool credit) {
        s.setColour(credit ? "W+/R,N/W,,,W+/R" : "W+/B,N/W,,,W+/B");
        s.clear();
        std::string title = *a.title;
        s.say(0, std::max(0, (s.maxCol() + 1 - customers::charCount(title)) / 2), title);
        if (m.en) {
            s.say(2, 1, "Order-No.          the           O-Type     StaffNo.    Commiss.   ");
            s.say(4, 1, "Buyer     :");
            s.say(5, 1, "Deliver to:");
            s.say(5, 63, "y/n");
            s.say(6, 1, "Item                                                          Stock");
            s.say(11, 1, "Qty.      Trade Price    Dis.   M-Dis Net. Price       total       ");
            s.say(14, 1, "Delivery               Payment                  Settlem.%          ");
            s.say(16, 1, "Order # of Customer");
        } else if (exportMask) {
            s.say(2, 1, "Auftrag-Nr.        vom   .  .      Auf-Art        VkNr.       Provision ");
            s.say(4, 1, "Einkäufer :");
            s.say(5, 1, "shipment :");
            s.say(5, 63, "j/n");
            s.say(6, 1, "Art.");
            s.say(6, 57, "Lager");
            s.say(9, 1, "Einzel                Min-VK       MBox       VPE       =>         ");
            s.say(11, 1, "Menge  MBox    brutto GsA   Rabatt  Marg.Rab        netto        gesamt ");
            s.say(14, 1, "Termin     .  .         Z-Ziele                         Skonto %        ");
            s.say(16, 1, "Auftrags-Nr. des Kunden");
            s.say(17, 1, "Text ");
        } else {
            s.say(2, 1, "Auftrag-Nr.        vom   .  .    Auf-Art      VkNr.     Provision  ");
            s.say(4, 1, "Einkäufer :");
            s.say(5, 1, "Lieferung :");
            s.say(5, 63, "j/n");
            s.say(6, 1, "Art.");
            s.say(6, 57, "Lager");
            s.say(9, 1, "Einzel                Min-VK       MBox       VPE       =>         ");
            s.say(11, 1, "Menge    Einz.-Brutto    Rab.   M-Rab      netto   Ges-Netto       ");
            s.say(14, 1, "Termin                 Z-Ziele                     Skonto  %       ");
            s.say(16, 1, "Auftrags-Nr. des Kunden");
            s.say(17, 1, "Text ");
        }
        s.say(2, 13, "00000");
        s.say(5, 13, customers::cutChars(v.deliveryText, 49));
    };
    caption(false);

    // step 4: the article
    if (!(isn ? SUCHGET_ISN(d, 6, 6, 20) : SUCHGET(d, 6, 6, 20, m.swiss))) return;
    // step 5: run out without stock and supplier order, or the internal group
    std::string artnr = art.str(af.ARTCODE);
    m.runOut = art.logical(af.AUSLAUF);
    auto& hooks = orderHooks();
    bool openSupplier = hooks.LOPENSUPPO && hooks.LOPENSUPPO(d, artnr);
    std::string group = art.str(af.ARTGRP);
    if ((m.runOut && art.num(af.AKTBESTAND) < 1 && !openSupplier) ||
        (d.profile.kind != BuildKind::Usa && group == "888"))
        return;
    // step 6: invoice or credit note
    if (desk::userInList(d, kCreditNoteUsers)) {
        int c = m.en ? desk::ABFRBOX(d.kit, {"Save order for later ..."}, {"Invoice", "Creditnote", "Cancel"})
                     : desk::ABFRBOX(d.kit, {"Position übernehmen für ?"}, {"Rechnung", "Gutschrift", "Abbruch"});
        if (c != 1 && c != 2) return;
        p.creditNote = c == 2;
    } else {
        int c = desk::ABFRBOX(d.kit, {m.en ? "Take this position ?" : "Position übernehmen ?"},
                              {m.en ? " yes " : " ja ", m.en ? "Cancel" : "Abbruch"});
        if (c != 1) return;
    }
    if (p.creditNote) {
        p.skonto = 0;
        caption(true);
    }
    // step 7: price and stock
    p.artnr = artnr;
    p.artgrp = group;
    p.parcel = !art.logical(af.NOSPEDGOOD);
    m.rabattAllowed = art.logical(af.RABATT);
    p.price.quantity = std::max(1.0, art.num(af.MINVKANZ));
    if (d.profile.kind == BuildKind::Export) {
        if (askPricesIn(d).empty() || !CKDLESEPREIS(d, p.price)) return;
    } else if (!KDLESEPREIS(d, p.price)) {
        return;
    }
    m.listPrice = p.price.gross;
    s.select(win);
    s.say(6, 6, customers::cutChars(artnr, 20));
    s.say(7, 63, xq::str(art.num(af.AKTBESTAND), 6));
    if (m.rights.lgFmShow) s.say(8, 63, xq::str(art.num(af.EXPSTOCK), 6));
    if (m.depot) v.lineText = p.price.depotText;

    // step 8: the fields
    tui::Read read(s, d.kit.entry);
    auto num = [](tui::Get& g) { return g.current().isNum() ? g.current().dbl() : 0.0; };
    tui::Get* reasonField = nullptr;
    if (p.creditNote) {
        s.say(7, 35, m.en ? "Reason" : "GS-Grund");
        auto& g = read.add(7, 44, xq::Value(0.0, 1, 0), "9");
        g.when = [&](tui::Read&, tui::Get& get) {
            static const std::vector<std::string> kReasons = {
                "Falschbestellung von Kunden", "Falsch-Lieferung von uns", "Zahlungsunfähigkeit Kunde",
                "kein Auftrag vorhanden",      "VK-fördernde Rücknahme",   "defekte Ware",
                "Lagerfehler",                 "Bonus-Gutschrift"};
            int c = pickList(d, 7 + 6, 35, 15 + 6, 63 + 1, "Grund für Gutschrift ?", kReasons, {}, std::max(1, int(get.num())));
            get.setValue(xq::Value(double(c), 1, 0), true);
            if (c == 6 && hooks.AGETREKLAMAT) {
                if (auto parts = hooks.AGETREKLAMAT(d)) {
                    p.price.quantity = *parts;
                    if (tui::Get* q = read.find("quantity")) q->setValue(xq::Value(double(*parts), 5, 0));
                }
            }
            return false;
        };
        reasonField = &g;
    }
    auto& date = read.add(2, 24, xq::Value(p.aufVom));
    auto& kind = read.add(2, col.kind, xq::Value(p.kind), "@!");
    kind.when = [&](tui::Read&, tui::Get& get) {
        if (m.depot) {
            get.setValue(xq::Value(depotKind(d)));
            return false;
        }
        auto kinds = orderKinds(d);
        std::vector<std::string> labels;
        std::vector<bool> ok;
        int initial = 1;
        bool discountArticle = artnr.rfind("B DISC ", 0) == 0;
        for (size_t i = 0; i < kinds.size(); ++i) {
            labels.push_back(kinds[i].label);
            ok.push_back(kinds[i].code != depotKind(d) && (kinds[i].code != "RAB" || discountArticle));
            if (kinds[i].code == xq::trim(get.value().str())) initial = int(i) + 1;
        }
        int c = pickList(d, 9 + 6, 44, 18 + 6, 62 + 1, "", labels, ok, initial);
        std::string code = kinds[size_t(c - 1)].code;
        get.setValue(xq::Value(code), true);
        p.kind = p.price.kind = code;
        if (code == "ERS" && hooks.AGETREKLAMAT) {
            if (auto parts = hooks.AGETREKLAMAT(d)) {
                p.price.quantity = *parts;
                if (tui::Get* q = read.find("quantity")) q->setValue(xq::Value(double(*parts), 5, 0));
            }
        }
        COMPRABATT(d, p.price);
        read.refresh();
        return false;
    };
    auto& seller = read.add(2, col.seller, xq::Value(p.vknr), "@K 99");
    seller.valid = [&](tui::Read&, tui::Get& g) { return chkvknr(d, g); };
    auto& provision = read.add(2, col.provision, xq::Value(std::string(p.provision ? (m.en ? "Y" : "J") : "N")), "@!");
    provision.valid = [en = m.en](tui::Read&, tui::Get& g) {
        std::string t = g.current().str();
        return !t.empty() && std::string(en ? "yYnN" : "jJnN").find(t[0]) != std::string::npos;
    };
    auto& buyer = read.add(4, 13, xq::Value(xq::padr(v.buyer, 35)), "@k");
    buyer.valid = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
    auto& mainAddr = read.add(5, 67, xq::Value(std::string(m.en ? "Y" : "J")), "@!");
    mainAddr.valid = [&](tui::Read& r, tui::Get& g) {
        std::string t = xq::upper(g.current().str());
        if (t == "J" || t == "Y") {
            p.lfAdr.clear();
            v.deliveryText = mainAddressText(d);
        } else {
            std::string chosen = hooks.CSELLFADR ? xq::alltrim(hooks.CSELLFADR(d, kdnr, false)) : std::string();
            if (chosen.empty()) {
                g.setValue(xq::Value(std::string(m.en ? "Y" : "J")));
                p.lfAdr.clear();
                v.deliveryText = mainAddressText(d);
                r.screen().say(5, 13, customers::cutChars(v.deliveryText, 49));
                return false;
            }
            p.lfAdr = chosen;
            v.deliveryText = xq::padr(customers::cutChars(deliveryAddressText(d, kdnr, chosen), 49), 49);
        }
        r.screen().say(5, 13, customers::cutChars(v.deliveryText, 49));
        return true;
    };
    auto showPrices = [&](tui::Read& r) {
        if (tui::Get* g = r.find("net")) g->setValue(xq::Value(p.price.net, 10, 2));
        if (tui::Get* g = r.find("total")) g->setValue(xq::Value(p.price.total, 10, 2));
        if (m.depot) v.lineText = p.price.depotText;
        if (tui::Get* g = r.find("text")) g->setValue(xq::Value(xq::padr(v.lineText, 62)));
    };
    auto recompute = [&](tui::Read& r, tui::Get&) {
        COMPRABATT(d, p.price);
        showPrices(r);
        return true;
    };
    auto& quantity = read.add(12, 1, xq::Value(p.price.quantity, 5, 0), "99999");
    quantity.name = "quantity";
    quantity.valid = [&](tui::Read& r, tui::Get& g) {
        double q = num(g);
        if (q <= 0) return false;
        QuantityCheck c{q, p.kind, xq::alltrim(seller.value().str()), kdnr, p.creditNote, m.runOut};
        if (!LNOCHAUFLAGER(d, c)) return false;
        p.price.quantity = q;
        return recompute(r, g);
    };
    bool priceRight = m.rights.auPreis;
    auto& gross = read.add(12, col.gross, xq::Value(p.price.gross, 9, 2), "@E 999999.99");
    gross.when = [&](tui::Read&, tui::Get&) {
        return priceRight || p.kind == "ERS" || p.kind == promotionKind(d) || artnr.rfind("0000", 0) == 0 || p.creditNote;
    };
    gross.valid = [&](tui::Read& r, tui::Get& g) {
        p.price.gross = num(g);
        return recompute(r, g);
    };
    auto& r1 = read.add(12, col.r1, xq::Value(p.price.r1, 6, 2), "@E 999.99");
    r1.when = [&](tui::Read& r, tui::Get& g) {
        if (!m.rabattAllowed) {
            p.price.total = p.price.quantity * p.price.net;
            showPrices(r);
            return false;
        }
        // the discount window: up to three cascaded discounts become discount 1
        desk::MWinArgs wa;
        wa.height = 3;
        wa.width = 30;
        wa.title = m.en ? "Please enter Discounts" : "Bitte Rabatte eingeben";
        wa.colour = "W+/B,N/W,,,W+/B";
        wa.frame = true;
        desk::MWIN(d.kit, wa);
        tui::Screen& ws = d.screen();
        ws.say(1, 1, m.en ? "Disc1  Disc2  Disc3" : "Rab.1  Rab.2  Rab.3");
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
        a2.when = [&a1](tui::Read&, tui::Get&) { return a1.num() != 0; };
        a3.when = [&a2](tui::Read&, tui::Get&) { return a2.num() != 0; };
        tui::ReadOptions o;
        o.confirm = true;
        rr.run(o);
        ws.close();
        ws.select(win);
        if (!rr.escaped()) {
            p.price.r1 = cascadeDiscounts(a1.num(), a2.num(), a3.num());
            g.setValue(xq::Value(p.price.r1, 6, 2), true);
        }
        COMPRABATT(d, p.price);
        showPrices(r);
        return false;
    };
    auto& r2 = read.add(12, col.r2, xq::Value(p.price.r2, 5, 2), "@E 99.99");
    r2.when = [&](tui::Read&, tui::Get&) { return m.rabattAllowed; };
    r2.valid = [&](tui::Read& r, tui::Get& g) {
        double v2 = num(g);
        if (v2 < 0 || v2 >= 100) return false;
        p.price.r2 = v2;
        return recompute(r, g);
    };
    auto netWhen = [&](tui::Read&, tui::Get&) { return priceRight || p.kind == "ERS" || p.creditNote; };
    auto& net = read.add(12, col.net, xq::Value(p.price.net, 10, 2), "@E 999999.99");
    net.name = "net";
    net.when = netWhen;
    net.valid = [&](tui::Read&, tui::Get& g) {
        p.price.net = num(g);
        return true;
    };
    auto& total = read.add(12, col.total, xq::Value(p.price.total, 10, 2), "@E 9999999.99");
    total.name = "total";
    total.when = netWhen;
    total.valid = [&](tui::Read&, tui::Get& g) {
        p.price.total = num(g);
        return true;
    };
    auto& termin = read.add(14, 10, xq::Value(p.lfTermin));
    termin.when = [&](tui::Read&, tui::Get&) { return !p.creditNote; };
    termin.valid = [&](tui::Read&, tui::Get& g) { return !g.current().isDate() || g.current().date() >= d.today; };
    auto& z1 = read.add(14, col.z1, xq::Value(double(p.zz1), 3, 0), "999");
    z1.when = [&](tui::Read&, tui::Get&) { return !p.creditNote; };
    auto& z2 = read.add(14, col.z2, xq::Value(double(p.zz2), 3, 0), "999");
    z2.when = z1.when;
    z2.valid = [&](tui::Read&, tui::Get& g) { return num(g) == 0 || num(g) > z1.num(); };
    auto& z3 = read.add(14, col.z3, xq::Value(double(p.zz3), 3, 0), "999");
    z3.when = [&](tui::Read&, tui::Get&) { return z2.num() > 0; };
    z3.valid = [&](tui::Read&, tui::Get& g) { return num(g) == 0 || num(g) > z2.num(); };
    auto& skonto = read.add(14, col.skonto, xq::Value(double(p.skonto), 1, 0), "9");
    skonto.valid = [&](tui::Read&, tui::Get& g) {
        std::string n = xq::alltrim(xq::str(num(g), 1));
        return m.en ? desk::LJANEINBOX(d.kit, {"Skonto " + n + "% is OK ?"}, true)
                    : desk::LJANEINBOX(d.kit, {"Skonto von", n + "% übernehmen ?"}, true);
    };
    auto& custNo = read.add(16, 26, xq::Value(xq::padr(v.customerOrderNo, 20)));
    tui::ReadOptions o;
    if (d.profile.kind == BuildKind::Export) addExportFields(m, read, o, termin);
    auto& text = read.add(17, 6, xq::Value(xq::padr(v.lineText, 62)), "@k");
    text.name = "text";
    text.when = [&](tui::Read& r, tui::Get& g) {
        if (m.depot) return true;
        if (!p.endoId.empty()) {
            r.leave(tui::ExitState::Write);   // an endorsed line's text names the endorser
            return false;
        }
        int c = m.en ? desk::ABFRBOX(d.kit, {"Write a remark for", "this position ?"}, {"no", "yes", "direct shipment"})
                     : desk::ABFRBOX(d.kit, {"Bemerkung zu dieser ", "Position schreiben ?"}, {"nein", "ja", "DirektVersand"});
        if (c == 2) return true;
        if (c == 3) {
            g.setValue(xq::Value(xq::padr("Direktversand an Endkunden", 62)));
            p.direct = true;
            return true;
        }
        g.setValue(xq::Value(std::string(62, ' ')));
        r.leave(tui::ExitState::Write);   // the last field: skipping it ends the mask
        return false;
    };
    (void)reasonField;
    o.confirm = true;
    read.run(o);
    if (read.escaped()) return;
    // the values of the mask
    p.aufVom = date.date().empty() ? d.today : date.date();
    p.kind = xq::trim(kind.value().str());
    p.price.kind = p.kind;
    p.vknr = xq::strZero(xq::val(seller.value().str()), 2);
    p.provision = xq::upper(provision.value().str()) != "N";
    p.buyer = xq::trim(buyer.value().str());
    p.lfTermin = termin.date().empty() ? d.today : termin.date();
    p.zz1 = int(z1.num());
    p.zz2 = int(z2.num());
    p.zz3 = int(z3.num());
    p.skonto = int(skonto.num());
    p.customerOrderNo = xq::trim(custNo.value().str());
    p.text = text.value().str();
    if (reasonField) p.reason = int(reasonField->num());
    v.buyer = p.buyer;
    v.customerOrderNo = p.customerOrderNo;
    v.lineText = xq::trim(p.text);

    bool usa = d.profile.kind == BuildKind::Usa;
    // step 9: run-out and limited articles
    double free = articles::freeQuantity(art);
    if (!usa && !p.creditNote && (art.logical(af.AUSLAUF) || art.logical(af.LTD)) &&
        free < p.price.quantity) {
        desk::NMYALERT(d.kit, m.en ? "Order is not saved !" : "Auftrag wird nicht gespeichert !", {"OK"});
        return;
    }
    // step 10: a line without value
    if (!usa && !priceRight && p.kind != "ERS" && p.kind != promotionKind(d) && !p.creditNote &&
        std::fabs(p.price.total) < 0.01 && m.listPrice >= 0.01) {
        desk::NMYALERT(d.kit,
                       m.en ? "No permission ! Order is not saved !" : "Keine Berechtigung ! Auftrag wird nicht gespeichert !",
                       {"OK"});
        return;
    }
    // step 11
    if (!desk::LJANEINBOX(d.kit, {m.en ? "Save Order ?" : "Auftrag speichern ?"}, true)) return;
    // step 12
    if (p.kind == "DIS" && !p.creditNote && !askSchedule(m)) return;
    if (p.direct) askDispatchAddress(m);
    if (p.creditNote && p.reason >= 5 && p.reason <= 7)
        p.askRebook = [&] {
            return m.en ? desk::ABFRBOX(d.kit, {"Take this Position in Backorder again ?"}, {"yes", "no"}) == 1
                        : desk::ABFRBOX(d.kit, {"Position wieder in Rückstand nehmen ?"}, {"ja", "nein"}) == 1;
        };
    saveLines(d, p, v);
}

}  // namespace xq::orders
