/*
 * Keeps one free text per customer in the table with alias KM, and edits or shows it in a window.
 * memoTextOf reads and storeMemo writes, both finding the record through seekMemo. KDMEMO loads
 * the text, runs the editor and stores only when the editor reports a save, while CHECKKDMEMO
 * opens the same window read-only. The table may be absent, so each public function tests for it
 * before use.
 */
#include "console/customers/memo.h"

#include "common/desk_fields.h"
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

// The customer memos (kd_memo and the export customers' xkd_memo, alias KM).
struct MemoFields {
    int KDNR, TEXT;
    explicit MemoFields(const xbase::Table& km) : MemoFields(common::FieldResolver(km)) {}
    explicit MemoFields(const common::FieldResolver& f) : KDNR(f("KDNR")), TEXT(f("TEXT")) {}
};

// The customer number of the customer on screen.
std::string currentKdnr(Desk& d) {
    xbase::Table& kd = customerTable(d);
    return common::textAt(kd, common::CustomerFields(kd).KDNR);
}

// Changes the table's order and position, so callers that only read hold a KeepPosition around it.
bool seekMemo(xbase::Table& km, std::string_view kdnr) {
    km.setOrder(common::orders::KM_CUSTOMER);
    return km.seek(xq::Value(std::string(xq::alltrim(kdnr))));
}

// An empty text counts as blank too, since the search then finds nothing either.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The memo window: rows 3-16, columns 34-77, with its head line; returns the handle.
int memoWindow(Desk& d, std::string_view head) {
    tui::Screen& s = d.screen();
    // The new window stays selected. The caller has to remember the earlier selection, close this
    // window and select the old one again.
    int h = s.open(3, 34, 16, 77);
    s.setColour("W+/B,N/W");
    s.clear();
    // Columns 34 to 77 make 44, so the padded head fills the whole line.
    s.say(0, 0, customers::padChars(head, 44), tui::attr("GR+/N"));
    return h;
}

}  // namespace

std::string memoTextOf(Desk& d, std::string_view kdnr) {
    xbase::Table* km = memoTable(d);
    if (!km) return {};
    const MemoFields f(*km);
    common::KeepPosition keep(*km);
    if (!seekMemo(*km, kdnr)) return {};
    return km->memo(f.TEXT);
}

bool storeMemo(Desk& d, std::string_view kdnr, std::string_view text) {
    xbase::Table* kmp = memoTable(d);
    if (!kmp) return false;
    xbase::Table& km = *kmp;
    const MemoFields f(km);
    bool empty = blank(text);
    if (!seekMemo(km, kdnr)) {
        // Nothing stored and nothing to store is a success; appending here would leave a record
        // without text.
        if (empty) return true;
        if (!common::NETADDREC(km)) return false;
        km.putStr(f.KDNR, xq::alltrim(kdnr));
    } else if (!common::waitRecordLock(km)) {
        return false;
    }
    // An emptied memo removes its record, which keeps the rule that a record exists only for a
    // text that is not blank.
    if (empty) km.deleteRecord();
    else km.putMemo(f.TEXT, text);
    // Committed before the unlock, so that another desk getting the lock next finds the finished
    // change.
    km.commit();
    km.unlock();
    return true;
}

void KDMEMO(Desk& d) {
    if (!memoTable(d)) return notAvailable(d);
    // Taken before the editor opens and used again for saving, so the text goes back to the
    // customer it was read from.
    std::string kdnr = currentKdnr(d);
    std::string text = memoTextOf(d, kdnr);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    // Both save keys are named: many desktops take Alt+F4 before a terminal sees it.
    memoWindow(d, englishTexts(d) ? kMemoHeadLineEnglish : kMemoHeadLine);
    // The editor works on the desk's shared entry state; the insert mode is put back so that
    // toggling it in the memo does not carry over to other entries.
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
    std::string kdnr = currentKdnr(d);
    xbase::Table* km = memoTable(d);
    if (!km) return;
    {
        // Only the existence of a record decides whether the window opens. The block ends before
        // memoTextOf, so the table's position is already restored when that does its own seek.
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
