#include "console/customers/memo.h"

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/core/entry_kit.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/memoedit.h"
#include "platform/values/text.h"

namespace xq::desk {
namespace {

xbase::Table* memoTable(Desk& d) { return d.session.find("KM"); }

bool seekMemo(xbase::Table& km, std::string_view kdnr) {
    km.setOrder(common::orders::KM_CUSTOMER);
    return km.seek(xq::Value(std::string(xq::alltrim(kdnr))));
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The memo window: rows 3-16, columns 34-77, with its head line; returns the handle.
int memoWindow(Desk& d, std::string_view head) {
    tui::Screen& s = d.screen();
    int h = s.open(3, 34, 16, 77);
    s.setColour("W+/B,N/W");
    s.clear();
    s.say(0, 0, customers::padChars(head, 44), tui::attr("GR+/N"));
    return h;
}

}  // namespace

std::string memoTextOf(Desk& d, std::string_view kdnr) {
    xbase::Table* km = memoTable(d);
    if (!km) return {};
    common::KeepPosition keep(*km);
    if (!seekMemo(*km, kdnr)) return {};
    return km->memo(km->field("TEXT"));
}

bool storeMemo(Desk& d, std::string_view kdnr, std::string_view text) {
    xbase::Table* kmp = memoTable(d);
    if (!kmp) return false;
    xbase::Table& km = *kmp;
    bool empty = blank(text);
    if (!seekMemo(km, kdnr)) {
        if (empty) return true;
        if (!common::NETADDREC(km)) return false;
        common::putText(km, "KDNR", xq::alltrim(kdnr));
    } else if (!common::waitRecordLock(km)) {
        return false;
    }
    if (empty) km.deleteRecord();
    else km.putMemo(km.field("TEXT"), text);
    km.commit();
    km.unlock();
    return true;
}

void KDMEMO(Desk& d) {
    if (!memoTable(d)) return notAvailable(d);
    std::string kdnr = common::fieldTrim(customerTable(d), "KDNR");
    std::string text = memoTextOf(d, kdnr);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    // Both save keys are named: many desktops take Alt+F4 before a terminal sees it.
    memoWindow(d, englishTexts(d) ? kMemoHeadLineEnglish : kMemoHeadLine);
    bool insert = d.kit.entry.insert;
    tui::MemoOptions o;
    o.handler = EDMEMO(d.kit);
    tui::MemoResult r = tui::memoEdit(s, d.kit.entry, text, 1, 0, s.maxRow(), s.maxCol(), o);
    d.kit.entry.insert = insert;
    s.close();
    s.select(previous);
    if (r.saved) storeMemo(d, kdnr, r.text);
}

void CHECKKDMEMO(Desk& d) {
    std::string kdnr = common::fieldTrim(customerTable(d), "KDNR");
    xbase::Table* km = memoTable(d);
    if (!km) return;
    {
        common::KeepPosition keep(*km);
        if (!seekMemo(*km, kdnr)) return;
    }
    std::string text = memoTextOf(d, kdnr);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    memoWindow(d, "!!! ACHTUNG MEMO !!! beenden mit ESC");
    tui::MemoOptions o;
    o.editable = false;
    tui::memoEdit(s, d.kit.entry, text, 1, 0, s.maxRow(), s.maxCol(), o);
    s.close();
    s.select(previous);
}

}  // namespace xq::desk
