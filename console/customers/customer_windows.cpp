// The windows the customer screen opens over itself: the search window, the key help and the lists
// menu.
#include "console/customers/customer_screen.h"

#include <algorithm>
#include <iterator>

#include "common/desk_fields.h"
#include "console/core/kit_box.h"
#include "console/core/kit_menu.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/utf.h"
#include "platform/values/text.h"

namespace xq::desk {
using namespace xq::customers;

namespace {

tui::Attr A(std::string_view c) { return tui::attr(c); }

}  // namespace

// ---- search window ---------------------------------------------------------------------------------------

void KDSUCH(Desk& d) {
    // The three fields share one numbering, 0 to 2, which selects the label, the index order and
    // the field compared after the seek. A hit leaves the table on the customer found, with that
    // order still active.
    xbase::Table& kd = customerTable(d);
    bool en = englishTexts(d);
    tui::Screen& s = d.screen();
    MWinArgs a;
    a.height = 5;
    a.width = 40;
    a.title = en ? "Please enter Searchkey" : "Bitte Suchbegriff eingeben";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    MWIN(d.kit, a);
    const char* labels[3] = {"Suchwort", "Kunden-Nr.", "PLZ"};
    const char* enLabels[3] = {"Searchkey", "Customer#", "ZIP Code"};
    int widths[3] = {15, 6, 10};
    tui::Read read(s, d.kit.entry);
    for (int i = 0; i < 3; ++i) {
        s.say(1 + i, 1, en ? enLabels[i] : labels[i]);
        read.add(1 + i, 13, xq::Value(std::string(size_t(widths[i]), ' ')), "@!K");
    }
    bool changed = read.run();
    s.close();
    if (read.escaped()) return;
    // Leaving the English form unchanged keeps the record where it was. The home form carries on,
    // finds all fields blank and jumps to the first customer.
    if (en && !changed) return;
    int pick = -1;
    for (int i = 0; i < 3; ++i) {
        if (xq::alltrim(read[size_t(i)].value().str()).empty()) continue;
        if (en) {
            // With both the search word and the postcode filled in, pick stays 0 here, while the
            // home form ends with 2.
            if (pick < 0) pick = i;   // the first non-empty field decides in the English form
        } else {
            pick = i;                 // the last one in the home form
        }
    }
    if (pick < 0) {
        kd.goTop();
        return;
    }
    std::string value = xq::alltrim(read[size_t(pick)].value().str());
    // Orders count from 1, so pick 0, 1 and 2 become orders 1, 2 and 3. This must agree with the
    // sequence in which the search word, number and postcode indexes are attached, and with
    // keyField below.
    kd.setOrder(pick + 1);
    kd.seek(xq::Value(fromUtf8(value, kd.codePage())), true);
    const char* keyField = pick == 0 ? "SUCHWORT" : pick == 1 ? "KDNR" : "PLZ";
    // The seek can stop on a record that does not match, so the key of the record reached is
    // compared with the input too. At end of file there is no record to read, hence the empty
    // string.
    if (searchMissed(kd.eof(), kd.eof() ? std::string() : fieldText(kd, keyField), value)) {
        OKWORDS(d.kit, true);
        if (en) ABFRBOX(d.kit, {"Customer not found with", value}, {"OK"});
        else ABFRBOX(d.kit, {"Kunde mit", value + " nicht gefunden"}, {"OK"});
        // Only a seek that ran off the end is moved, to the last customer, so that a record is
        // current again. Otherwise the record where the seek stopped stays selected.
        if (kd.eof()) kd.goBottom();
    }
}

// ---- help window ------------------------------------------------------------------------------------------

void KDF1SCREEN(Desk& d) {
    // Each pair is a key and its text, and an empty pair leaves a blank row. The window height
    // follows the array, so 18 entries give a height of 20, but the width is fixed at 76 and a
    // longer text needs it raised.
    static const std::pair<const char*, const char*> kLines[] = {
        {"i", "Direkteingabe Emailadresse"},
        {"t", "Direkteingabe Telefon-Nummer"},
        {"f", "Direkteingabe Fax-Nummer"},
        {"", ""},
        {"F1", "Anzeige dieses Hilfsfensters"},
        {"F2", "Anzeige der EK-Konditionen des ausgewählten Kunden"},
        {"F3", "Änderung oder Neuanlage eines Kunden-Memos"},
        {"F4", "Es werden nur Kunden mit der Zahlungsart 'Nachnahme' angezeigt"},
        {"F5", "Es werden nur Brelton A - Händler gelistet"},
        {"F6", "Es werden nur Brelton B - Händler gelistet"},
        {"F7", "Es werden nur Händler mit Kommilager gelistet"},
        {"F8", "Anzeige aller Ansprechpartner des ausgewählten Händlers"},
        {"F9", "Listet, falls vorhanden, offene Produktionsaufträge"},
        {"", ""},
        {"Strg B", "Kunden-Nummer als Boss-Nummer kopieren"},
        {"Strg V", "kopierte Boss-Nummer dem ausgewählten Händler zuordnen"},
        {"Strg N", "Entfernen der Boss-Nummer des ausgewählten Händlers"},
        {"Strg F", "Unter-/übergeordnete Filialen dieses Händlers anzeigen"},
    };
    MWinArgs a;
    a.height = int(std::size(kLines)) + 2;
    a.width = 76;
    a.title = "Tasten für dieses Fenster";
    a.colour = "N/W";
    a.frame = true;
    MWIN(d.kit, a);
    tui::Screen& s = d.screen();
    int row = 1;
    for (auto [k, text] : kLines) {
        s.say(row, 2, k, A("R/W"));
        s.say(row, 10, text);
        ++row;
    }
    s.inkey(0);
    s.close();
}

// ---- lists menu -------------------------------------------------------------------------------------------

namespace {
// Shows the items in a window fitted to the widest item or the title and returns the choice
// counted from 1; callers take 0 as cancelled. Widths are counted in characters, because an umlaut
// takes two bytes in UTF-8: "3 Rückstandslisten" has 18 characters in 19 bytes and gives a width
// of 20.
int pickList(Desk& d, const std::vector<std::string>& items, const std::string& title = {}) {
    tui::Screen& s = d.screen();
    int width = 0;
    for (const auto& i : items) width = std::max(width, charCount(i));
    width = std::max(width, charCount(title));
    MWinArgs a;
    a.height = int(items.size()) + 1;
    a.width = width + 2;
    a.title = title.empty() ? " " : title;
    a.colour = "N/W,W+/N";
    a.frame = true;
    MWIN(d.kit, a);
    int chosen = tui::chooseFromList(s, 1, 0, s.maxRow(), s.maxCol(), items);
    s.close();
    return chosen;
}
}  // namespace

// Collects a ListRequest step by step and passes it to the printList hook. The table itself
// carries part of the request: its order, filter and current record are set here and still hold
// when the hook runs. Cancelling a step returns without printing.
void KDOUT(Desk& d) {
    xbase::Table& kd = customerTable(d);
    tui::Screen& s = d.screen();
    // 1. the kinds
    const char* kinds[6] = {"Einzelhändler", "Hersteller", "Musikschule", "Werkstatt", "Endkunden", "Endorser"};
    MWinArgs a;
    a.height = 7;
    a.width = 24;
    a.title = "Bitte markieren";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    MWIN(d.kit, a);
    tui::Read read(s, d.kit.entry);
    for (int i = 0; i < 6; ++i) {
        s.say(1 + i, 1, kinds[i]);
        // Only the first kind starts as J, so confirming the untouched form selects that kind
        // alone.
        auto& g = read.add(1 + i, 18, xq::Value(std::string(i == 0 ? "J" : "N")), "!");
        g.valid = [](tui::Read&, tui::Get& get) {
            std::string v = xq::upper(get.current().str());
            return v == "J" || v == "N";
        };
    }
    tui::ReadOptions ro;
    ro.confirm = false;
    read.run(ro);
    s.close();
    if (read.escaped()) return;
    ListRequest req;
    for (int i = 0; i < 6; ++i) req.kinds.push_back(xq::upper(read[size_t(i)].value().str()) == "J");

    // 2. the list and its sort
    KeepPosition keep(kd);
    // Clears the filter on each way out from here on, including a cancelled menu. It is declared
    // after keep and is therefore destroyed before it, so keep ends with the table unfiltered.
    // Exceptions are swallowed because one leaving a destructor would terminate the program.
    struct Cleanup {
        xbase::Table& kd;
        ~Cleanup() {
            try {
                kd.clearFilter();
            } catch (...) {
            }
        }
    } cleanup{kd};
    int main = pickList(d, {"1 Kunden-Etiketten", "2 Kunden-Listen", "3 Rückstandslisten", "4 Umsatzlisten"});
    if (main == 0) return;
    // The same sub number means different things: 1 is by postcode for lists 1 and 2, but by
    // representative for lists 3 and 4. The combined code keeps them apart, for example 201
    // against 301.
    int sub = pickList(d, main <= 2 ? std::vector<std::string>{"1 nach PLZ", "2 nach Vertreter"}
                                    : std::vector<std::string>{"1 nach Vertreter", "2 gesamt"});
    if (sub == 0) return;
    req.code = 100 * main + sub;
    std::string title;
    kd.clearFilter();
    if (req.code == 101 || req.code == 201) {
        MWinArgs w;
        w.height = 4;
        w.width = 34;
        w.title = "Bitte PLZ-Gebiet definieren";
        w.colour = "W+/B,N/W,,,W+/B";
        w.frame = true;
        MWIN(d.kit, w);
        tui::Read plz(s, d.kit.entry);
        s.say(1, 1, "von PLZ");
        s.say(2, 1, "bis PLZ");
        s.say(3, 1, " ┘ = alle PLZ ");
        plz.add(1, 10, xq::Value(std::string(10, ' ')), "@!");
        auto& to = plz.add(2, 10, xq::Value(std::string(10, ' ')), "@!");
        // The upper postcode can be entered only once the lower one has text, so Enter on an empty
        // first field selects all postcodes.
        to.when = [](tui::Read& r, tui::Get&) { return !xq::alltrim(r[0].current().str()).empty(); };
        plz.run();
        s.close();
        if (plz.escaped()) return;
        std::string from = xq::alltrim(plz[0].value().str()), upto = xq::alltrim(plz[1].value().str());
        kd.setOrder(kOrderPostcode);
        // The lower bound is passed on only as the record position, the upper one in the request.
        // Entering 40000 and 49999 seeks 40000 and sets upperBound to "49999"; no filter is set
        // for the range.
        if (from.empty()) kd.goTop();
        else kd.seek(xq::Value(fromUtf8(from, kd.codePage())), true);
        title = from.empty() ? "nach PLZ geordnet" : "von PLZ " + from + " bis PLZ " + upto;
        req.upperBound = from.empty() ? std::string("999999999") : upto;
    } else if (req.code == 102 || req.code == 202 || req.code == 301 || req.code == 401) {
        int area = pickList(d, {"Gebiet 1", "Gebiet 2", "Gebiet 3", "Gebiet 4", "Gebiet 5", "Gebiet 6", "alle"},
                            "Gebiete");
        if (area == 0) return;
        kd.setOrder(kOrderPostcode);
        if (area <= 6) {
            // The field position is looked up once, not for each record tested. It and area are
            // captured by value because the filter outlives this block.
            const int vertr = common::CustomerFields(kd).VERTR;
            kd.setFilter([area, vertr](const xbase::Table& t) { return int(common::numberAt(t, vertr)) == area; });
            title = "für Vertreter-Gebiet " + std::to_string(area);
        } else {
            title = "nach Vertretergebieten geordnet";
        }
        // Must follow the order and the filter, so that the list starts at the first matching
        // customer in postcode order.
        kd.goTop();
    } else {
        title = "gesamt";
    }
    static const char* kNames[] = {"Kunden-Etiketten ", "Kunden-Liste ", "Rückstands-Liste ", "Umsatz-Liste "};
    // main is 1 to 4 here, hence the minus one. List 1 for area 3 gives "Kunden-Etiketten für
    // Vertreter-Gebiet 3".
    req.title = kNames[main - 1] + title;
    int previous = s.selected();
    // The title goes on the bottom line of window 0, and the window selected before is then
    // restored. Centring is done on UTF-32 text so that an umlaut counts as one character.
    s.select(0);
    s.say(s.rows() - 1, 0, std::string(tui::toUtf8(tui::padCentre(tui::toU32(req.title), s.cols()))), A("N/W"));
    s.select(previous);
    if (customerHooks().printList) customerHooks().printList(d, req);
    else notAvailable(d);
}

}  // namespace xq::desk
