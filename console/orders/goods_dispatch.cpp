/*
 * Lets the user choose a dispatch way, name another invoice to ship with, and enter an address for
 * direct shipping; two further functions tell whether a dispatch or warehouse record exists.
 * wayPicker ties PICKVERSART to an entry field, and the last entry of its list leads on to
 * askOtherInvoice. Results come back through the reference parameters, while the return values
 * only steer the entry field or report a find. Each input window is closed and the earlier one
 * selected again before its input is evaluated.
 */
#include "console/orders/goods_dispatch.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "console/core/entry_kit.h"
#include "console/core/kit_box.h"
#include "console/core/kit_menu.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/orders/dispatch_ways.h"
#include "console/orders/goods_booking.h"
#include "console/orders/goods_texts.h"
#include "console/orders/invoice_register.h"
#include "console/orders/order_lines.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/values/text.h"

namespace xq::orders {

using desk::Desk;
using goods::english;
using goods::register_;
using goods::texts;
using goods::Texts;
using common::textAt;
using common::trimmedAt;

namespace {

// Asks the invoice a "99" way names; empty: keep the old way.
std::string askOtherInvoice(Desk& d, std::string_view document) {
    const Texts& t = texts(d);
    tui::Screen& s = d.screen();
    xbase::Table& fakt = register_(d);
    for (;;) {
        // Window and field are made anew in each round, so a rejected number leads back to an
        // empty field.
        int previous = s.selected();
        desk::MWIN(d.kit, {std::nullopt, std::nullopt, 4, 30, std::string(t.withInvoice[0]),
                           std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
        s.say(1, 2, t.withInvoice[1]);
        tui::Read read(s, d.kit.entry);
        tui::Get& g = read.add(1, 16, Value(std::string(6, ' ')), "999999");
        read.run();
        bool escaped = read.escaped();
        s.close();
        s.select(previous);
        // The field belongs to `read` and not to the window, so its value can still be fetched
        // after the window is closed.
        std::string number = xq::alltrim(g.value().str());
        if (escaped || number.empty()) return {};
        // Filled with zeros before the comparison, so the document's own number is recognised when
        // typed short: "1234" becomes "001234".
        number = xq::padl(number, 6, '0');
        // An invoice cannot be shipped with itself; a tone is given and the question repeated.
        if (number == xq::alltrim(document)) {
            s.tone(880, 2);
            continue;
        }
        if (english(d)) {
            // seekInvoice leaves the register on its hit, but the document being edited must stay
            // the current record.
            common::KeepPosition keep(fakt);
            if (!seekInvoice(fakt, number)) {
                desk::ABFRBOX(d.kit, {t.noSuchInvoice}, {desk::OKWORDS(d.kit, true)});
                continue;
            }
        } else if (!LCHKBELNUM(d, number)) {
            continue;
        }
        return shippedWithInvoice(number);
    }
}

}  // namespace

namespace goods {

// A get's entry condition that opens the way pick list under the field.
tui::GetCheck wayPicker(Desk& d, std::string document) {
    // The condition runs later, during the read, so it keeps its own copy of `document`; the desk
    // is held by reference and must outlive the field.
    return [&d, document](tui::Read& r, tui::Get& g) {
        std::string v = g.current().str();
        tui::Rect u = r.screen().usable();
        // PICKVERSART expects row and column relative to the usable area and adds its origin
        // again, so the origin is subtracted here.
        PICKVERSART(d, v, true, g.screenRow() - u.top, g.screenCol() - u.left, document);
        g.setValue(Value(customers::padChars(v, int(kWayWidth))), true);
        // Refuses entry to the field, so its value is set by the list and not by typing.
        return false;
    };
}

}  // namespace goods

// Returns false on every path; the choice is seen only in `way`, which stays unchanged when the
// table is missing, has no ways, or the list is left without a choice.
bool PICKVERSART(Desk& d, std::string& way, bool pseudo, int row, int col, std::string_view document) {
    xbase::Table* va = d.session.find("VA");
    if (!va) return false;
    auto ways = dispatchWays(*va, pseudo, english(d));
    if (ways.empty()) return false;
    std::vector<std::string> items;
    for (const auto& w : ways) items.push_back(w.text);
    // The list opens below the field's window (beneath its lower border), else above it, so that it
    // covers neither the border nor the window's other captions and fields; under the field only
    // when the screen has room on neither side.
    tui::Screen& s = d.screen();
    tui::Rect u = s.usable();
    const int height = int(items.size());
    int listTop = u.top + row + 1;
    // The border lies on u.bottom + 1, hence the 2. With u.bottom 14, six ways and 25 rows, 14 + 2
    // + 6 = 22 fits and the list takes rows 16 to 21. Above a window with u.top 12 it would start
    // at 12 - 1 - 6 = 5 and end at row 10, just over the border.
    if (u.bottom + 2 + height <= s.rows()) listTop = u.bottom + 2;
    else if (u.top - 1 - height >= 0) listTop = u.top - 1 - height;
    int chosen = desk::pickListAt(d.kit, listTop - 1, u.left + col, items, way);
    if (chosen == 0) return false;
    // Choices count from 1, so the last entry equals the number of items; with `pseudo` it stands
    // for shipping with another invoice. Leaving that question empty keeps the old way.
    if (pseudo && chosen == int(items.size())) {
        std::string other = askOtherInvoice(d, document);
        if (!other.empty()) way = xq::padr(other, kWayWidth);
        return false;
    }
    way = items[size_t(chosen - 1)];
    return false;
}

bool LDVERSAND(Desk& d, bool known, std::string& answer, DirectAddress& address) {
    bool eng = english(d);
    std::string a = xq::upper(xq::alltrim(answer));
    std::string yes = eng ? "Y" : "J";
    // False rejects the answer; J or Y, depending on the language, and N are accepted in either
    // case of letter.
    if (a != yes && a != "N") return false;
    // N without a known address leaves nothing to enter, so the answer stands and no window opens.
    if (a != yes && !known) return true;
    tui::Screen& s = d.screen();
    int previous = s.selected();
    bool branch = d.profile.customers.twoAddressLines;
    // One row for each field below, the second address line included on branch desks; the window
    // gets two more for its border.
    int rows = branch ? 7 : 6;
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, rows + 2, 60,
                       std::string(eng ? "Please, enter Direct Shipping Address" : "Bitte Adresse für Direktversand eintragen"),
                       std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    auto notEmpty = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
    int row = 1;
    auto field = [&](const char* label, const std::string& value, int width, const char* picture, bool required) -> tui::Get& {
        s.say(row, 2, label);
        // The value is padded to the full width because a field can be edited only within the
        // length of its value. `row` moves on with each call, so the order of the calls is the
        // order on the screen.
        tui::Get& g = read.add(row++, 13, Value(xq::padr(value, size_t(width))), picture);
        if (required) g.valid = notEmpty;
        return g;
    };
    tui::Get& anrede = field(eng ? "Ms./Mr.   " : "Anrede    ", address.anrede, 20, "", false);
    tui::Get& name = field("Name      ", address.name, 40, "", true);
    tui::Get& street = field(eng ? "Address 1 " : "Strasse   ", address.street, 40, "", true);
    // These references and this pointer are used after further fields are added, so `read` must
    // keep its fields in place.
    tui::Get* street2 = branch ? &field("Address 2 ", address.street2, 40, "", false) : nullptr;
    tui::Get& plz = field(eng ? "NAT / ZIP " : "LKZ / PLZ ", address.plz, 10, "@!", true);
    tui::Get& ort = field(eng ? "City      " : "Ort       ", address.ort, 35, "", true);
    tui::Get& land = field(eng ? "Country   " : "Land      ", address.land, 30, "", false);
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    if (escaped) {
        // Escape leaves `address` untouched. When none was known the answer turns to N, as a
        // direct shipment would otherwise stand without an address.
        if (!known) answer = "N";
        return true;
    }
    // The values follow the member order of DirectAddress; the second street line stays empty on
    // desks that do not ask for it.
    address = {xq::trim(anrede.value().str()), xq::trim(name.value().str()), xq::trim(street.value().str()),
               street2 ? xq::trim(street2->value().str()) : std::string(), xq::upper(xq::alltrim(plz.value().str())),
               xq::trim(ort.value().str()), xq::trim(land.value().str())};
    answer = yes;
    return true;
}

bool LFINDDVDATA(Desk& d, std::string_view invoice) {
    xbase::Table* dv = d.session.find("DV");
    if (!dv) return false;
    // Resolved before the number is looked at, so a table lacking a field is noticed even when the
    // number is empty.
    const DispatchFields f(*dv, "BELEGNUM");
    common::KeepPosition keep(*dv);
    std::string n = xq::alltrim(invoice);
    dv->setOrder(std::min(1, dv->orderCount()));
    // An empty number is never sought, and a hit counts only if the whole trimmed number agrees.
    return !n.empty() && dv->seek(Value(n), false) && trimmedAt(*dv, f.NUMBER) == n;
}

bool LFINDWHOUSE(Desk& d, std::string_view kdnr) {
    xbase::Table* wh = d.session.find("WH");
    if (!wh) return false;
    const common::WarehouseFields f(*wh);
    // Only the yes or no leaves this function; a caller that needs the address has to seek the
    // record itself.
    common::KeepPosition keep(*wh);
    std::string n = xq::alltrim(kdnr);
    wh->setOrder(std::min(1, wh->orderCount()));
    return !n.empty() && wh->seek(Value(n), false) && trimmedAt(*wh, f.KDNR) == n;
}

}  // namespace xq::orders
