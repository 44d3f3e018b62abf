/*
 * Takes one position from article search to saved order line through a screen mask. AUFNEU() fills
 * defaults from the customer in KD, has the article chosen in ART, reads its price, runs the
 * fields, checks the outcome and calls saveLines(). The data of the pass sits in the mask's
 * EntryPass, which the field callbacks change while the read runs, so later callbacks see what
 * earlier ones stored and the order of the fields matters. OrderVisit hands delivery text, buyer,
 * customer's order number and line text on to the next pass. The early returns all lie before
 * saveLines().
 */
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
#include "console/orders/order_entry_fields.h"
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

namespace {

bool english(const Desk& d) { return desk::englishTexts(d); }

}  // namespace

// A hook, when set, answers alone. Otherwise ADR is searched by the customer number followed by
// the address number padded to two characters: customer 100001 with address "3" seeks "1000013 ".
// A blank or zero number, a missing ADR table and a failed seek all end in desk::CGETLFADR().
std::string deliveryAddressText(Desk& d, std::string_view kdnr, std::string_view adrNo) {
    if (orderHooks().CGETLFADR) return orderHooks().CGETLFADR(d, kdnr, adrNo);
    std::string no = xq::alltrim(adrNo);
    // The delivery addresses own the texts of the main address and of a number not found, in the
    // build's language ("Main shipping Address").
    if (no.empty() || xq::val(no) == 0) return desk::CGETLFADR(d, kdnr, adrNo);
    if (xbase::Table* adr = d.session.find("ADR")) {
        const common::AddressFields f(*adr);
        // Taken before the order is changed and the seek moves ADR. The returned text is built
        // before keep is destroyed, so it still comes from the record that was found.
        common::KeepPosition keep(*adr);
        adr->setOrder(common::orders::ADR_CUSTOMER);
        if (adr->seek(xq::Value(std::string(kdnr) + xq::padr(adrNo, 2)), false))
            return xq::trim(adr->str(f.ADR1)) + " " + xq::trim(adr->str(f.ZIP)) + " " + xq::trim(adr->str(f.CITY));
    }
    return desk::CGETLFADR(d, kdnr, adrNo);
}

// ---- the mask ------------------------------------------------------------------------------------------------

namespace {

// The Swiss customers' article filter: the article's group exists and may be sold in Switzerland.
bool LDISTRIBAREA(xbase::Table& ag, int noChSale, const xbase::Table& art, int grp) {
    // The filter on ART calls this for the records it tests, so AG's order and position are put
    // under KeepPosition before the seek. An article whose group is missing from AG is hidden,
    // just like one whose group has NO_CH_SALE set.
    common::KeepPosition keep(ag);
    ag.setOrder(common::orders::AG_GROUP);
    if (!ag.seek(xq::Value(std::string(art.raw(grp))), false)) return false;
    return !ag.logical(noChSale);
}

}  // namespace

namespace {



// Step 12: the partial deliveries of a scheduled order; false when left with Esc.
bool askSchedule(EntryMask& m) {
    // The results go into m.p after the Esc test at the end, so a cancelled window leaves number
    // of deliveries, first date and interval as they were, and AUFNEU() gives up the save.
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
    // There can't be more deliveries than pieces: with a quantity of 5 the field takes 1 to 5 and
    // refuses 6.
    n.valid = [quantity](tui::Read&, tui::Get& g) {
        double v = g.current().isNum() ? g.current().dbl() : 0;
        return v >= 1 && v <= quantity;
    };
    auto& start = read.add(2, 26, xq::Value(d.today));
    Date today = d.today;
    start.valid = [today](tui::Read&, tui::Get& g) { return !g.current().isDate() || g.current().date() >= today; };
    auto& interval = read.add(4, 13, xq::Value(1.0, 1, 0), "9");
    // An interval of 0 months is accepted on a German desk from the users in kIntervalZeroUsers;
    // with English texts it is refused for everybody.
    bool zeroAllowed = !m.en && desk::userInList(d, kIntervalZeroUsers);
    interval.valid = [zeroAllowed](tui::Read&, tui::Get& g) {
        double v = g.current().isNum() ? g.current().dbl() : 0;
        return v > 0 || (zeroAllowed && v == 0);
    };
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    // Closed before the Esc test, so the window goes away on both paths.
    s.close();
    if (read.escaped()) return false;
    m.p.deliveries = int(n.num());
    // A start date left blank means today.
    m.p.firstDelivery = start.date().empty() ? d.today : start.date();
    m.p.interval = int(interval.num());
    return true;
}


// The export build's fields: endorsement ("J" picks the endorser, whose name and band become the
// line text) and, for instruments, F9 for the production-date monitoring.
void addExportFields(EntryMask& m, tui::Read& read, tui::ReadOptions& o, tui::Get& termin) {
    // The callbacks set up here run after this function has returned. They hold references to the
    // mask, the pass, the desk and the delivery-date field, so these must live until the read is
    // over, as they do in AUFNEU().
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
            // The prefix "ED:" tells an endorser's text from a remark: the first goes away with
            // the endorsement, the second stays.
            if (m.v.lineText.rfind("ED:", 0) == 0) m.v.lineText.clear();
        } else {
            std::string id;
            // An endorser's text already in the line is not handed on, so a second choice starts
            // from an empty text; a remark is passed along.
            std::string chosen = CPICKENDORSER(d, m.v.lineText.rfind("ED:", 0) == 0 ? std::string() : m.v.lineText, id);
            if (id.empty()) {
                g.setValue(xq::Value(std::string("N")));
                return true;
            }
            p.endoId = id;
            m.v.lineText = xq::trim(chosen);
        }
        // The text field is added to the read after this one, so it is looked up by name when the
        // callback runs instead of being captured here.
        if (tui::Get* text = r.find("text")) text->setValue(xq::Value(xq::padr(m.v.lineText, 62)));
        return true;
    };
    if (!instrumentGroup(p.artgrp)) return;
    s.say(15, 1, kProductionWatchHint);
    o.keys[tui::key::kF9] = [&p, &d, &termin](tui::Read&, tui::Get&) {
        // If LSETPRODTERMIN() returns false, the watch flag and the delivery date stay as they
        // are.
        if (!LSETPRODTERMIN(d, p.artnr)) return;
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
// Filled by position in the order of declaration, so a member added or moved in MaskColumns shifts
// the meaning of both rows. The fifth to ninth values are row 12: net and total stand at 40 and 51
// here, at 49 and 62 in the export row.
constexpr MaskColumns kHomeColumns{71, 42, 53, 67, 13, 25, 33, 40, 51, 33, 38, 43, 59};
constexpr MaskColumns kExportColumns{76, 44, 57, 73, 13, 29, 40, 49, 62, 34, 39, 44, 66};

}  // namespace

void AUFNEU(Desk& d, OrderVisit& v) { AUFNEU(d, v, false); }

void AUFNEU_ISN(Desk& d, OrderVisit& v) { AUFNEU(d, v, true); }

// KD must stand on the customer, because nation and payment terms are read from its current
// record. `isn` changes the article search and the German title; the rest is common to both. On
// return the guards work in reverse order of declaration: first the mask closes, then the filter
// on ART is cleared.
void AUFNEU(Desk& d, OrderVisit& v, bool isn) {
    xbase::Table& kd = d.session.area("KD");
    xbase::Table& art = d.session.area("ART");
    EntryMask m(d, v);
    m.depot = v.depot;
    m.en = english(d);
    m.rights = desk::currentRights(d);
    // The customer's and the article's fields, resolved before the mask opens: a table lacking one
    // stops the pass with table and field named, before anything is asked or written.
    const common::CustomerFields c(kd);
    const common::ArticleFields af(art);
    m.swiss = d.profile.orders.swissCustomers && xq::alltrim(kd.str(c.NATION)) == "CH";
    tui::Screen& s = d.screen();
    // Noted before the mask opens, so that closing it can give the screen back to the window the
    // caller had selected.
    int callerWindow = s.selected();

    // Swiss customers see only the groups that may be sold in Switzerland, for this pass.
    struct Filter {
        // Clears the filter on every way out, early returns and exceptions included, so the Swiss
        // restriction can't reach the next customer. `on` stays false when AG is missing and no
        // filter was set.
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
            art.setFilter([ag, grp, noChSale](const xbase::Table& t) { return LDISTRIBAREA(*ag, noChSale, t, grp); });
            filter.on = true;
        }
    }

    // step 2: defaults
    EntryPass& p = m.p;
    p.aufVom = d.today;
    // Outside the depot the first entry of orderKinds() is the default, so that list must not be
    // empty.
    p.kind = m.depot ? depotKind(d) : orderKinds(d).front().code;
    p.price.kind = p.kind;
    p.price.depot = m.depot;
    p.price.swiss = m.swiss;
    p.vknr = d.profile.orders.defaultSeller;
    std::string kdnr = v.kdnr;
    p.provision = !d.profile.orders.isInternal(kdnr);
    double zz1 = kd.num(c.ZZ1);
    // The default for the first term is held between 0 and 7: a customer with 30 starts at 7, one
    // with a negative value at 0. The user can still type a longer term, as the field sets no
    // upper limit beyond its three digits.
    p.zz1 = zz1 > 0 ? int(std::min(zz1, 7.0)) : 0;
    p.zz2 = int(kd.num(c.ZZ2));
    p.zz3 = int(kd.num(c.ZZ3));
    p.skonto = int(kd.num(c.SKONTO));
    p.lfTermin = d.today;
    // A text kept from an earlier pass of the visit stays; the main address fills in when there is
    // none.
    if (v.deliveryText.empty()) v.deliveryText = mainAddressText(d);

    // step 3: the mask
    desk::MWinArgs a;
    a.top = 6;
    a.left = 1;
    const bool exportMask = d.profile.orders.endorsements;
    const MaskColumns& col = exportMask ? kExportColumns : kHomeColumns;
    a.height = 18;
    a.width = col.width;
    a.title = m.en ? "please enter order data" : isn ? "bitte Auftrag ausfüllen  ( ISN )" : "bitte Auftrag ausfüllen";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    int win = desk::MWIN(d.kit, a);
    m.win = win;
    struct CloseWindow {
        tui::Screen& s;
        int win, caller;
        ~CloseWindow() {
            if (std::uncaught_exceptions() > 0) return;   // the screen stays as it was for the end
            // The mask is selected first because a dialog may have left another window current,
            // and close() would then act on the wrong one.
            s.select(win);
            s.close();
            s.select(caller);
        }
    } closeWindow{s, win, callerWindow};
    // Paints the whole mask, and does so a second time when a credit note is chosen. Since it
    // clears the window, article number, stock and fields have to be written after the last call.
    // The title is centred by characters: 23 of them in a window 71 columns wide start at column
    // 24.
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
        // 49 characters from column 13 end at column 61, which keeps the text clear of the "j/n"
        // at 63. The same limit is used wherever this row is written.
        s.say(5, 13, customers::cutChars(v.deliveryText, 49));
    };
    caption(false);

    // step 4: the article
    if (!(isn ? SUCHGET_ISN(d, 6, 6, 20) : SUCHGET(d, 6, 6, 20, m.swiss))) return;
    // step 5: run out without stock and supplier order, or the internal group
    std::string artnr = art.str(af.ARTCODE);
    // From here on ART has to stay on the chosen article: group, stock, minimum quantity and the
    // run-out check of step 9 are read from its current record.
    m.runOut = art.logical(af.AUSLAUF);
    auto& hooks = orderHooks();
    // Without the hook no supplier order is assumed, so a run-out article with a stock below 1
    // ends the pass.
    bool openSupplier = hooks.LOPENSUPPO && hooks.LOPENSUPPO(d, artnr);
    std::string group = art.str(af.ARTGRP);
    if ((m.runOut && art.num(af.AKTBESTAND) < 1 && !openSupplier) ||
        (d.profile.orders.internalGroupRefused && group == "888"))
        return;
    // step 6: invoice or credit note
    if (desk::userInList(d, kCreditNoteUsers)) {
        // The box answers with the number of the button, counted from 1. Here 1 is the invoice and
        // 2 the credit note; every other answer leaves the pass.
        int c = m.en ? desk::ABFRBOX(d.kit, {"Save order for later ..."}, {"Invoice", "Creditnote", "Cancel"})
                     : desk::ABFRBOX(d.kit, {"Position übernehmen für ?"}, {"Rechnung", "Gutschrift", "Abbruch"});
        if (c != 1 && c != 2) return;
        p.creditNote = c == 2;
    } else {
        int c = desk::ABFRBOX(d.kit, {m.en ? "Take this position ?" : "Position übernehmen ?"},
                              {m.en ? " yes " : " ja ", m.en ? "Cancel" : "Abbruch"});
        if (c != 1) return;
    }
    // Skonto starts at 0 on a credit note, and the mask is repainted in red before anything else
    // is written into it.
    if (p.creditNote) {
        p.skonto = 0;
        caption(true);
    }
    // step 7: price and stock
    p.artnr = artnr;
    p.artgrp = group;
    p.parcel = !art.logical(af.NOSPEDGOOD);
    m.rabattAllowed = art.logical(af.RABATT);
    // The opening quantity is the article's minimum but at least 1: a minimum of 10 gives 10, one
    // of 0 gives 1. It is set before the price is read, because the price readers are given
    // p.price.
    p.price.quantity = std::max(1.0, art.num(af.MINVKANZ));
    if (d.profile.orders.pricesFromConditions) {
        if (askPricesIn(d).empty() || !CKDLESEPREIS(d, p.price)) return;
    } else if (!KDLESEPREIS(d, p.price)) {
        return;
    }
    // Kept from before the user can change the gross price. Step 10 needs it to tell an article
    // that has no price anyway from one whose value was taken away in the mask.
    m.listPrice = p.price.gross;
    // If the price reading left another window selected, the lines below would be written there.
    s.select(win);
    s.say(6, 6, customers::cutChars(artnr, 20));
    s.say(7, 63, xq::str(art.num(af.AKTBESTAND), 6));
    if (m.rights.lgFmShow) s.say(8, 63, xq::str(art.num(af.EXPSTOCK), 6));
    if (m.depot) v.lineText = p.price.depotText;

    // step 8: the fields
    tui::Read read(s, d.kit.entry);
    auto num = [](tui::Get& g) { return g.current().isNum() ? g.current().dbl() : 0.0; };
    // Stays null for an invoice, so a reason is read back for credit notes alone.
    tui::Get* reasonField = nullptr;
    if (p.creditNote) {
        s.say(7, 35, m.en ? "Reason" : "GS-Grund");
        auto& g = read.add(7, 44, xq::Value(0.0, 1, 0), "9");
        // PICKGSART(), PICKAUFART() and PICKAUFRAB() do their work inside `when` and return false.
        // Their fields are therefore filled from a list or a window and not edited in place.
        g.when = [&m](tui::Read& r, tui::Get& get) { return PICKGSART(m, r, get); };
        reasonField = &g;
    }
    auto& date = read.add(2, 24, xq::Value(p.aufVom));
    auto& kind = read.add(2, col.kind, xq::Value(p.kind), "@!");
    kind.when = [&m](tui::Read& r, tui::Get& get) { return PICKAUFART(m, r, get); };
    auto& seller = read.add(2, col.seller, xq::Value(p.vknr), "@K 99");
    seller.valid = [&d](tui::Read&, tui::Get& g) { return CHKVKNR(d, g); };
    auto& provision = read.add(2, col.provision, xq::Value(std::string(p.provision ? (m.en ? "Y" : "J") : "N")), "@!");
    provision.valid = [en = m.en](tui::Read&, tui::Get& g) {
        std::string t = g.current().str();
        return !t.empty() && std::string(en ? "yYnN" : "jJnN").find(t[0]) != std::string::npos;
    };
    auto& buyer = read.add(4, 13, xq::Value(xq::padr(v.buyer, 35)), "@k");
    buyer.valid = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
    auto& mainAddr = read.add(5, 67, xq::Value(std::string(m.en ? "Y" : "J")), "@!");
    // J and Y both mean the main address, whatever the language of the mask. Another entry opens
    // the choice of addresses; if nothing is chosen, the field goes back to its default, the main
    // address is shown again and the false result keeps the user on the field.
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
            // Padded to the full 49 characters, so a short address wipes out what a longer one
            // left in the row.
            v.deliveryText = xq::padr(customers::cutChars(deliveryAddressText(d, kdnr, chosen), 49), 49);
        }
        r.screen().say(5, 13, customers::cutChars(v.deliveryText, 49));
        return true;
    };
    // Shared by quantity, gross price and second discount. It works from p.price, so a callback
    // has to store its new value there before calling it.
    auto recompute = [&](tui::Read& r, tui::Get&) {
        COMPRABATT(d, p.price);
        showPrices(m, r);
        return true;
    };
    auto& quantity = read.add(12, 1, xq::Value(p.price.quantity, 5, 0), "99999");
    quantity.name = "quantity";
    quantity.valid = [&](tui::Read& r, tui::Get& g) {
        double q = num(g);
        if (q <= 0) return false;
        // Kind and salesperson are taken as they stand at this moment, so a kind picked earlier in
        // the same mask counts. The quantity enters p.price after the check has passed; a refused
        // one leaves the prices untouched.
        QuantityCheck c{q, p.kind, xq::alltrim(seller.value().str()), kdnr, p.creditNote, m.runOut};
        if (!LNOCHAUFLAGER(d, c)) return false;
        p.price.quantity = q;
        return recompute(r, g);
    };
    bool priceRight = m.rights.auPreis;
    auto& gross = read.add(12, col.gross, xq::Value(p.price.gross, 9, 2), "@E 999999.99");
    // Without the price right the field still opens for the ERS and promotion kinds, for article
    // numbers beginning with "0000" and for credit notes. p.kind is looked at when the field is
    // reached, not when the mask is built.
    gross.when = [&](tui::Read&, tui::Get&) {
        return priceRight || p.kind == "ERS" || p.kind == promotionKind(d) || artnr.rfind("0000", 0) == 0 || p.creditNote;
    };
    gross.valid = [&](tui::Read& r, tui::Get& g) {
        p.price.gross = num(g);
        return recompute(r, g);
    };
    auto& r1 = read.add(12, col.r1, xq::Value(p.price.r1, 6, 2), "@E 999.99");
    r1.when = [&m](tui::Read& r, tui::Get& g) { return PICKAUFRAB(m, r, g); };
    auto& r2 = read.add(12, col.r2, xq::Value(p.price.r2, 5, 2), "@E 99.99");
    r2.when = [&](tui::Read&, tui::Get&) { return m.rabattAllowed; };
    r2.valid = [&](tui::Read& r, tui::Get& g) {
        double v2 = num(g);
        if (v2 < 0 || v2 >= 100) return false;
        p.price.r2 = v2;
        return recompute(r, g);
    };
    // Narrower than the rule for the gross price: the promotion kind and the "0000" articles do
    // not open net and total.
    auto netWhen = [&](tui::Read&, tui::Get&) { return priceRight || p.kind == "ERS" || p.creditNote; };
    auto& net = read.add(12, col.net, xq::Value(p.price.net, 10, 2), "@E 999999.99");
    net.name = "net";
    net.when = netWhen;
    // Net and total are stored as typed, without recompute(), so entering one does not recalculate
    // the other.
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
    // 0 stands for no further term; otherwise the terms must rise. 7, 30, 60 pass, while 30
    // followed by 14 is refused. The third field opens once the second is above 0.
    z2.valid = [&](tui::Read&, tui::Get& g) { return num(g) == 0 || num(g) > z1.num(); };
    auto& z3 = read.add(14, col.z3, xq::Value(double(p.zz3), 3, 0), "999");
    z3.when = [&](tui::Read&, tui::Get&) { return z2.num() > 0; };
    z3.valid = [&](tui::Read&, tui::Get& g) { return num(g) == 0 || num(g) > z2.num(); };
    auto& skonto = read.add(14, col.skonto, xq::Value(double(p.skonto), 1, 0), "9");
    // The question is the validation itself: answering no keeps the user on the field. With a
    // single digit in the picture, 9 is the highest rate.
    skonto.valid = [&](tui::Read&, tui::Get& g) {
        std::string n = xq::alltrim(xq::str(num(g), 1));
        return m.en ? desk::LJANEINBOX(d.kit, {"Skonto " + n + "% is OK ?"}, true)
                    : desk::LJANEINBOX(d.kit, {"Skonto von", n + "% übernehmen ?"}, true);
    };
    auto& custNo = read.add(16, 26, xq::Value(xq::padr(v.customerOrderNo, 20)));
    tui::ReadOptions o;
    // Added ahead of the text field, because LTEXTJN() skips the text once the endorsement field
    // has set p.endoId.
    if (d.profile.orders.endorsements) addExportFields(m, read, o, termin);
    auto& text = read.add(17, 6, xq::Value(xq::padr(v.lineText, 62)), "@k");
    text.name = "text";
    text.when = [&m](tui::Read& r, tui::Get& g) { return LTEXTJN(m, r, g); };
    (void)reasonField;
    o.confirm = true;
    read.run(o);
    // Esc leaves before buyer, customer's order number and typed text reach the visit. What
    // callbacks have already written into v, such as a new delivery text, remains.
    if (read.escaped()) return;
    // the values of the mask
    p.aufVom = date.date().empty() ? d.today : date.date();
    p.kind = xq::trim(kind.value().str());
    p.price.kind = p.kind;
    // Brought to the two digits that CHKVKNR() seeks: "7" becomes "07".
    p.vknr = xq::strZero(xq::val(seller.value().str()), 2);
    p.provision = xq::upper(provision.value().str()) != "N";
    p.buyer = xq::trim(buyer.value().str());
    // A blank delivery date becomes today, as a blank order date does.
    p.lfTermin = termin.date().empty() ? d.today : termin.date();
    p.zz1 = int(z1.num());
    p.zz2 = int(z2.num());
    p.zz3 = int(z3.num());
    p.skonto = int(skonto.num());
    p.customerOrderNo = xq::trim(custNo.value().str());
    p.text = text.value().str();
    if (reasonField) p.reason = int(reasonField->num());
    // Taken over ahead of the checks, so a line refused in step 9 or 10 still offers these entries
    // in the next pass.
    v.buyer = p.buyer;
    v.customerOrderNo = p.customerOrderNo;
    v.lineText = xq::trim(p.text);

    const bool checks = d.profile.orders.saveChecks;
    // step 9: run-out and limited articles
    double free = articles::freeQuantity(art);
    // The whole quantity has to be free: with 3 free, an order for 5 is refused and one for 3
    // passes. Credit notes are exempt.
    if (checks && !p.creditNote && (art.logical(af.AUSLAUF) || art.logical(af.LTD)) &&
        free < p.price.quantity) {
        desk::NMYALERT(d.kit, m.en ? "Order is not saved !" : "Auftrag wird nicht gespeichert !", {"OK"});
        return;
    }
    // step 10: a line without value
    if (checks && !priceRight && p.kind != "ERS" && p.kind != promotionKind(d) && !p.creditNote &&
        std::fabs(p.price.total) < 0.01 && m.listPrice >= 0.01) {
        // Reached, for example, with a list price of 12.50 and a total of 0.00. The totals are
        // doubles, so anything under one cent counts as nothing.
        desk::NMYALERT(d.kit,
                       m.en ? "No permission ! Order is not saved !" : "Keine Berechtigung ! Auftrag wird nicht gespeichert !",
                       {"OK"});
        return;
    }
    // step 11
    if (!desk::LJANEINBOX(d.kit, {m.en ? "Save Order ?" : "Auftrag speichern ?"}, true)) return;
    // step 12
    if (p.kind == "DIS" && !p.creditNote && !askSchedule(m)) return;
    // Asked after the user has agreed to save. Unlike the schedule window, Esc here does not stop
    // the save; the address just stays as it was.
    if (p.direct) GETDVADRESS(m);
    // Nothing is asked yet: the question is stored for saveLines() to call. It refers to this
    // function's local mask, so it must not be kept beyond the pass.
    if (p.creditNote && p.reason >= 5 && p.reason <= 7)
        p.askRebook = [&] {
            return m.en ? desk::ABFRBOX(d.kit, {"Take this Position in Backorder again ?"}, {"yes", "no"}) == 1
                        : desk::ABFRBOX(d.kit, {"Position wieder in Rückstand nehmen ?"}, {"ja", "nein"}) == 1;
        };
    // Runs with the mask still open and the Swiss filter still set, since both guards act when the
    // function returns.
    saveLines(d, p, v);
}

}  // namespace xq::orders
