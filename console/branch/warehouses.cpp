#include "console/branch/warehouses.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/get.h"
#include "platform/values/text.h"

namespace xq::desk::branch {
using common::fieldText;
using common::fieldTrim;
using customers::padChars;

namespace {

// One field of the page: the label where it stands, and where its value stands.
struct WhField {
    const char* field;
    int row, col;
    const char* picture;
    bool required;
};

constexpr int kValueCol = 12;
constexpr int kFaxCol = 23;

const WhField kFields[] = {
    {"NAME1", 1, kValueCol, "", true},         {"NAME2", 2, kValueCol, "", false},
    {"ADR1", 3, kValueCol, "", true},          {"ADR2", 4, kValueCol, "", false},
    {"NATION", 5, kValueCol, "@!K", false},    {"PLZ", 5, kValueCol + 5, "@!K", true},
    {"ORT", 6, kValueCol, "", true},           {"LAND", 7, kValueCol, "", false},
    {"AP_NAME", 8, kValueCol, "", false},      {"VORWAHL", 10, kValueCol, "9999999999", false},
    {"TELEFON", 12, 1, "9999999999", false},   {"TELEFAX", 12, kFaxCol, "9999999999", false},
};

struct WhLabel {
    int row, col;
    const char* text;
    const char* field;   // the field a refused entry names
};
const WhLabel kLabels[] = {
    {1, 1, "Name 1", "NAME1"},    {2, 1, "Name 2", "NAME2"},      {3, 1, "Adr. 1", "ADR1"},
    {4, 1, "Adr. 2", "ADR2"},     {5, 1, "NAT / ZIP", "PLZ"},     {6, 1, "City", "ORT"},
    {7, 1, "Country", "LAND"},    {8, 1, "Contact-", "AP_NAME"},  {9, 1, "Person", "AP_NAME"},
    {10, 1, "Areacode", "VORWAHL"}, {11, 1, "Phone                 Fax-No.", "TELEFON"},
};

xbase::Table* warehouses(Desk& d) { return d.session.find("WH"); }

int widthOf(xbase::Table& wh, const char* field) { return std::max(1, common::fieldWidth(wh, field)); }

// WH stands on the current customer's record.
bool onCustomer(Desk& d, xbase::Table& wh) {
    if (wh.eof()) return false;
    xbase::Table& kd = customerTable(d);
    std::string kdnr = common::textAt(kd, common::CustomerFields(kd).KDNR);
    return !kdnr.empty() && common::textAt(wh, common::WarehouseFields(wh).KDNR) == kdnr;
}

std::string labelOf(const char* field) {
    for (const WhLabel& l : kLabels)
        if (std::string_view(l.field) == field) return l.text;
    return field;
}

void addFields(xbase::Table& wh, tui::Read& read, bool blank) {
    for (const WhField& f : kFields) {
        int w = widthOf(wh, f.field);
        std::string v = blank ? std::string() : fieldText(wh, f.field);
        tui::Get g(f.row, f.col, xq::Value(padChars(v, w)), f.picture);
        g.name = f.field;
        if (f.required)
            g.valid = [](tui::Read&, tui::Get& x) { return !xq::alltrim(x.current().str()).empty(); };
        read.add(std::move(g));
    }
}

}  // namespace

bool LSYNC2WH(Desk& d, std::string_view kdnr) {
    xbase::Table* wh = warehouses(d);
    std::string n = xq::alltrim(kdnr);
    if (!wh || n.empty()) return false;
    wh->setOrder(std::min(1, wh->orderCount()));
    if (wh->orderCount() > 0) {
        std::string key = padChars(n, widthOf(*wh, "KDNR"));
        return wh->seek(xq::Value(key), false) && fieldTrim(*wh, "KDNR") == n;
    }
    // Without its index the table is searched from the top.
    for (wh->goTop(); !wh->eof(); wh->skip())
        if (fieldTrim(*wh, "KDNR") == n) return true;
    return false;
}

void KDWHMASK(Desk& d) {
    tui::Screen& s = d.screen();
    s.scroll(1, 0, s.maxRow(), s.maxCol(), 0);
    for (const WhLabel& l : kLabels) s.say(l.row, l.col, l.text);
}

void KDWHDISP(Desk& d) {
    xbase::Table* wh = warehouses(d);
    if (!wh) return;
    tui::Read read(d.screen(), d.kit.entry);
    addFields(*wh, read, !onCustomer(d, *wh));
    read.display();
}

bool KDEDWHOUSE(Desk& d, bool isNew) {
    xbase::Table* wh = warehouses(d);
    xbase::Table& kd = customerTable(d);
    if (!wh || kd.eof()) {
        notAvailable(d);
        return true;
    }
    std::string kdnr = common::textAt(kd, common::CustomerFields(kd).KDNR);
    // An existing page shows the customer's record; a customer without one starts empty.
    bool fresh = isNew || !LSYNC2WH(d, kdnr);
    uint32_t rec = fresh ? 0 : wh->recno();
    KDWHMASK(d);
    tui::Read read(d.screen(), d.kit.entry);
    addFields(*wh, read, fresh);
    std::vector<xq::Value> before;
    for (size_t i = 0; i < read.size(); ++i) before.push_back(read[i].value());
    tui::ReadOptions opt;
    opt.confirm = true;
    for (;;) {
        read.run(opt);
        bool changed = false;
        for (size_t i = 0; i < read.size(); ++i) changed = changed || !xq::sameValue(before[i], read[i].value());
        if (read.escaped() && !changed) return true;
        if (!LEDITOK(d.kit, fresh)) return true;
        // Esc skips the checks: a required field left empty takes the user back into it.
        int bad = read.firstInvalid();
        if (bad < 0) break;
        NMYALERT(d.kit, "Invalid entry in;" + labelOf(kFields[bad].field) + ";Please correct it.", {"OK"});
        opt.start = bad;
    }
    int order = wh->order();
    wh->setOrder(common::orders::NATURAL);
    // Appended anew (nothing written when the append is given up) or the existing record locked.
    if (!fresh) wh->goTo(rec);
    common::TableLock lock = fresh ? common::heldAppend(*wh) : common::heldWaitingLock(*wh);
    if (!lock) {
        wh->setOrder(order);
        return true;
    }
    for (size_t i = 0; i < read.size(); ++i) common::putText(*wh, kFields[i].field, read[i].value().str());
    common::putText(*wh, "KDNR", kdnr);
    rec = wh->recno();
    lock.release();
    wh->setOrder(order);
    wh->goTo(rec);
    return true;
}

void installWarehouses(Desk& d) {
    if (!d.profile.modules.warehouses) return;
    auto& h = customerHooks();
    h.KDEDWHOUSE = [](Desk& desk, bool isNew) { KDEDWHOUSE(desk, isNew); };
    h.LSYNC2WH = [](Desk& desk) {
        xbase::Table& kd = customerTable(desk);
        return !kd.eof() && LSYNC2WH(desk, common::textAt(kd, common::CustomerFields(kd).KDNR));
    };
    h.warehousePage = [](Desk& desk) {
        xbase::Table& kd = customerTable(desk);
        if (!kd.eof()) LSYNC2WH(desk, common::textAt(kd, common::CustomerFields(kd).KDNR));
        KDWHMASK(desk);
        KDWHDISP(desk);
    };
}

}  // namespace xq::desk::branch
