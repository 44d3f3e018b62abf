/*
 * Runs the goods-issue desk on top of the invoice register FAKT: a browse with a menu whose items
 * act on the record the table stands on. That record is the shared state: the search moves it, the
 * line lists read it, and booking, label printing and way change work on it, so an invoice has to
 * be current before they are called. A line list closes its window before the booking or way
 * window opens. Register changes go through bookIssue and storeWay, both given a journal check,
 * and a refusal ends the action. The installer at the end hands these functions to the menu,
 * customer, order and invoice screens.
 */
#include "console/orders/goods_issue.h"

#include <algorithm>

#include "common/config.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/core/entry_kit.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/core/startup.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/lists/shipping_label.h"
#include "console/orders/backorders.h"
#include "console/orders/dispatch_ways.h"
#include "console/orders/goods_texts.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/invoice_register.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders.h"
#include "console/orders/production.h"
#include "console/orders/register_fields.h"
#include "console/orders/screen_helpers.h"
#include "console/orders/sscc.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/colour.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

namespace key = tui::key;
using desk::Desk;
using goods::alreadyBooked;
using goods::carrierAfterWayChange;
using goods::depotDocument;
using goods::documentNumber;
using goods::english;
using goods::isInvoice;
using goods::journalCheck;
using goods::register_;
using goods::reportBooking;
using goods::say;
using goods::texts;
using goods::Texts;
using goods::wayPicker;

namespace {

using common::dateAt;
using common::flagAt;
using common::numberAt;
using common::textAt;
using common::trimmedAt;

// The customer line of a document: name and town.
std::string customerOf(Desk& d, std::string_view kdnr) {
    // With no KD table open the customer line is blank, so the browse and the list titles are
    // still drawn.
    xbase::Table* kd = d.session.find("KD");
    if (!kd) return {};
    return customers::CGETKDDATEN(*kd, xq::alltrim(kdnr), true, false);
}

// ---- the lines of a document ---------------------------------------------------------------------------

struct DocLine {
    // A row is copied out of the table because it has to outlive it: the depot table is closed
    // again before the rows are shown.
    std::string artnr;
    double anz = 0;
    Date lftermin;
};

// Collects the lines of one invoice from the open AUF table or, for a depot invoice, from a table
// opened for this one read. The trimmed field is compared with `invoice` as it is, so the number
// has to be passed without padding.
std::vector<DocLine> linesOf(Desk& d, std::string_view invoice, bool depot) {
    std::vector<DocLine> out;
    auto collect = [&](xbase::Table& auf) {
        const LineFields f(auf);
        common::KeepPosition keep(auf);
        // The order alias by its invoice-number order; a table opened with that order alone has it first.
        auf.setOrder(auf.orderCount() >= common::orders::AUF_INVOICE_NO ? int(common::orders::AUF_INVOICE_NO) : 1);
        // The lines of an invoice lie together in this order, so reading starts at the first match
        // and ends at the first line with another number. An invoice without lines yields nothing.
        auf.seek(Value(std::string(invoice)), false);
        for (; !auf.eof() && xq::alltrim(auf.str(f.FAKT_NR)) == invoice; auf.skip(1))
            out.push_back({auf.str(f.ARTNR), auf.num(f.ANZ), auf.date(f.LFTERMIN)});
    };
    // An ordinary invoice is finished here; with AUF not open its list is empty and no error is
    // raised.
    if (!depot) {
        if (xbase::Table* auf = d.session.find("AUF")) collect(*auf);
        return out;
    }
    // The depot lines of a depot invoice: the depot table, read through its invoice-number order.
    try {
        // The depot table gets an alias of its own and is closed again on success and in both
        // handlers, so the next call can use the alias anew. A catalogue without au_depot simply
        // gives no lines.
        const common::Catalogue& cat = common::catalogueOf(d.profile.program);
        if (const common::TableDef* def = cat.find("au_depot")) {
            common::OpenOptions o;
            o.alias = "DPLINES";
            o.readOnly = true;
            o.attach = {"dpfaktnr"};
            xbase::Table& t = common::openTable(d.session, {d.dataDir, &d.paths}, *def, o);
            collect(t);
            d.session.close("DPLINES");
        }
    } catch (const common::UnknownFieldError&) {
        // A depot table lacking a field of the order lines is no table that cannot be read: it stops
        // goods issue, naming table and field.
        if (d.session.find("DPLINES")) d.session.close("DPLINES");
        // The alias is released before the error travels on. Handlers are tried in order, so this
        // one has to stay in front of the general one, which swallows what it catches.
        throw;
    } catch (const std::exception&) {
        // A depot table that cannot be read shows no lines; the booking works on the register.
        if (d.session.find("DPLINES")) d.session.close("DPLINES");
    }
    return out;
}

// A list of lines in a window under `title`; the arrow and page keys scroll, every other key goes
// to `onKey`. Returns true when a key chose the list's action, false when one closed it. With `pen`
// the list is only shown.
bool lineList(Desk& d, const std::string& title, const std::string& header, const std::vector<std::string>& rows,
              bool pen, ListKey (*onKey)(int)) {
    // The window selected on entry is remembered because MWIN makes its own window the current
    // one; it is selected again before returning.
    tui::Screen& s = d.screen();
    int previous = s.selected();
    // Three rows are added to the lines and the sum is capped at 20: 4 lines ask for a height of
    // 7, 40 lines for 20, and the remainder is reached by scrolling.
    int height = std::min<int>(int(rows.size()) + 3, 20);
    desk::MWIN(d.kit, {5, 2, height, 76, title, std::string("n/bg,w+/n,,,n/bg"), true, std::nullopt});
    s.say(1, 1, header, tui::attr("w+/bg"));
    // Taken from the window as it was really opened, and at least 1, so the page keys move the
    // list even in a tiny window.
    int visible = std::max(1, s.maxRow() - 1);
    int top = 0;
    bool chosen = false;
    for (;;) {
        for (int r = 0; r < visible; ++r) {
            size_t i = size_t(top + r);
            // Rows beyond the last line are painted as 74 blanks; otherwise text from the previous
            // position would stay on the screen after scrolling.
            s.say(2 + r, 1, customers::padChars(i < rows.size() ? rows[i] : std::string(), 74));
        }
        // The pen run paints once and leaves without reading a key, so the result is false
        // although booking is to follow; AURAUS therefore tests `pen` itself.
        if (pen) break;
        int k = s.inkey(0);
        // The highest first row: 30 lines with 17 visible give 13, so the last page stays full. A
        // list shorter than the window gives 0 and does not scroll.
        int last = std::max(0, int(rows.size()) - visible);
        if (k == key::kDown) top = std::min(top + 1, last);
        else if (k == key::kUp) top = std::max(top - 1, 0);
        else if (k == key::kPgDn) top = std::min(top + visible, last);
        else if (k == key::kPgUp) top = std::max(top - visible, 0);
        else if (ListKey what = onKey(k); what != ListKey::Continue) {
            chosen = what == ListKey::Act;
            break;
        }
    }
    // Closing comes before the return, so whatever the caller opens next does not lie on top of
    // this list.
    s.close();
    s.select(previous);
    return chosen;
}

// ---- the screen -----------------------------------------------------------------------------------------

void showMenu(Desk& d, int selected) {
    // Builds the hot-letter string, the items and the help texts in one pass over the menu, which
    // keeps the three in the same order: position i in one belongs to position i in the others.
    const Texts& t = texts(d);
    std::string hot;
    std::vector<desk::MenItem> items;
    std::vector<std::string> helps;
    int col = 2;
    for (const auto& m : t.menu) {
        hot += m.hot;
        items.push_back({0, col, m.rest});
        helps.push_back(m.help);
        // The next item starts three columns after the label: one of 8 characters at column 2 puts
        // its neighbour at 13. Characters are counted, not bytes, since an umlaut takes two bytes
        // in UTF-8.
        col += int(xq::utf8Length(m.rest)) + 3;
    }
    desk::SHOWMEN(d.kit, hot, items, helps, selected);
}

// Gives the menu number 1 to 8 for a hot letter and 0 for any other key, which the main loop
// ignores. Lower case is folded by subtracting 32, so 'e' (101) matches 'E' (69); letters outside
// a to z are compared as typed.
int menuItemOfKey(const Texts& t, int k) {
    char32_t c = key::toChar(k);
    if (c >= U'a' && c <= U'z') c -= 32;
    for (int i = 0; i < 8; ++i)
        if (char32_t(t.keys[i]) == c) return i + 1;
    return 0;
}

}  // namespace

// ---- hooks ---------------------------------------------------------------------------------------------

GoodsIssueHooks& goodsIssueHooks() {
    // One instance for the whole program, built on the first call. Both functions start unset,
    // which is why the menu tests them before calling.
    static GoodsIssueHooks hooks;
    return hooks;
}

// ---- the document search --------------------------------------------------------------------------------------

bool findDocument(Desk& d) {
    // Works in two steps: an entry of six characters is first tried as a whole number, and
    // whatever that does not settle is taken as the beginning of a number.
    const Texts& t = texts(d);
    tui::Screen& s = d.screen();
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    int previous = s.selected();
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, 3, 34, std::string(t.searchWindow), std::string("n/w,w+/n,,,n/w*"),
                       true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    tui::Get& g = read.add(1, 13, Value(std::string(6, ' ')), "@K!");
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    // The field hands back six characters with blanks. Trimmed, "0001" can serve as a prefix; with
    // its blanks it would match no number.
    std::string entry = xq::alltrim(g.value().str());
    if (escaped || entry.empty()) return false;
    if (entry.size() == 6 && seekInvoice(fakt, entry)) return true;
    // A part of a number: the first invoice whose number begins with it.
    uint32_t rec = fakt.recno();
    // Order and record are noted before the prefix search changes both, so a miss can put the user
    // back on the document shown before.
    int order = fakt.order();
    fakt.setOrder(common::orders::FAKT_NUMBER);
    // A soft seek stops at the first key not below the entry, so "0001" can land on 000123 but
    // also on 000200. `begins` decides whether the record reached really starts with the entry.
    fakt.seek(Value(entry), true);
    auto begins = [&] { return !fakt.eof() && xq::left(fakt.str(rf.BELEGNUM), entry.size()) == entry; };
    while (begins() && !isInvoice(fakt, rf)) fakt.skip(1);
    // Asked again after credit notes have been skipped: when the documents with this prefix are
    // all credit notes, the skip has run past them and the search counts as failed.
    bool found = begins();
    uint32_t hit = fakt.recno();
    fakt.setOrder(order);
    // The record is set after the order, so the register ends on the chosen record in the order
    // the caller was using.
    fakt.goTo(found ? hit : rec);
    if (!found) {
        if (english(d)) desk::ABFRBOX(d.kit, {t.notFound[0] + entry + t.notFound[2]}, {desk::OKWORDS(d.kit, true)});
        else desk::ABFRBOX(d.kit, {t.notFound[0], entry, t.notFound[2]}, {desk::OKWORDS(d.kit, true)});
    }
    return found;
}

// ---- booking and labels -----------------------------------------------------------------------------------------

void PUTRAUSDATE(Desk& d, bool booking) {
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    if (!isInvoice(fakt, rf)) return;
    const Texts& t = texts(d);
    std::string invoice = documentNumber(fakt, rf);
    // An early answer that spares the clerk the window. It does not replace the check inside
    // bookIssue, because another desk can book the invoice while this window is open.
    if (booking && flagAt(fakt, rf.DFUE)) {
        alreadyBooked(d, invoice);
        return;
    }
    tui::Screen& s = d.screen();
    int previous = s.selected();
    std::string title = booking ? std::string(t.bookingWindow) : t.labelWindow + invoice;
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, 5, 40, title, std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    s.say(1, 2, t.wayField);
    tui::Get& way = read.add(1, 15, Value(xq::padr(textAt(fakt, rf.VERSANDART), kWayWidth)));
    // The entry condition opens the pick list and then refuses entry, so the way comes from the
    // list and the cursor moves on to the clerk.
    way.when = wayPicker(d, invoice);
    s.say(2, 2, t.clerkField);
    tui::Get& clerk = read.add(2, 15, Value(xq::padr(d.userCode, 3)), "@!");
    // The user's own code is offered and may be overtyped, but the field cannot be left blank, so
    // a booking has a clerk.
    clerk.valid = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().str()).empty(); };
    s.say(3, 2, t.countField);
    // The count starts at 0, which means no labels: Enter alone books without printing. The
    // picture limits it to 999.
    tui::Get& count = read.add(3, 15, Value(0.0, 3, 0), "999");
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    std::string wayText = xq::trim(way.value().str());
    // Esc and a blank way both drop the whole entry, before the register or a label is touched.
    if (escaped || xq::alltrim(wayText).empty()) return;
    std::string clerkText = xq::upper(xq::alltrim(clerk.value().str()));
    int labels = int(count.value().dbl());

    // The labels' address is taken before the booking, so that a customer table lacking a field
    // of the label stops here, before anything is written.
    std::optional<lists::LabelAddress> to;
    if (labels > 0) {
        xbase::Table& kd = d.session.area("KD");
        // The search moves the customer table, which the browse behind this window reads for its
        // names; the guard is therefore taken first.
        common::KeepPosition keepKd(kd);
        if (auto rec = customers::findCustomerRecord(kd, trimmedAt(fakt, rf.KDNR))) {
            kd.goTo(*rec);
            to = lists::labelAddress(kd, d.profile.customers.twoAddressLines);
        }
    }
    if (booking) {
        // The result is tested before printing, so a refused booking, for instance because another
        // desk was faster, yields a message and no labels.
        Booking b = bookIssue(fakt, d.today, wayText, clerkText, journalCheck(d, invoice));
        if (b != Booking::Booked) {
            reportBooking(d, b, invoice);
            return;
        }
    }
    if (labels <= 0) return;
    // By now a requested booking is already stored. A customer not found in KD costs the labels,
    // not the booking.
    if (!to) {
        say(d, t.customerMissing[0] + invoice + t.customerMissing[1]);
        return;
    }
    std::string iln;
    if (xbase::Table* cnf = d.session.find("CNF"))
        if (auto c = common::readConfigRecord(*cnf)) iln = c->iln;
    CarrierStamp now = carrierStampNow();
    SsccRequest req;
    req.log = d.dataDir / "sscc.log";
    // A data set sharing the ILN with others has a digit of its own: "sscc_extension_<program>".
    req.extension = d.settings.str(kSsccExtension.section(), kSsccExtension.key() + "_" + d.profile.program,
                                   d.settings.str(kSsccExtension));
    req.iln = iln;
    req.invoice = invoice;
    req.count = labels;
    req.user = d.userCode;
    req.stamp = now.date + " " + now.time;
    req.english = english(d);
    // The callback gets the numbers for this print run and answers with an empty text when the
    // labels were printed, otherwise with the printer's message, which reaches the user through
    // the outcome.
    SsccOutcome out = printWithSsccs(req, [&](const std::vector<std::string>& ssccs) {
        lists::LabelJob job{labels, wayText, clerkText, invoice, ssccs};
        lists::LabelOutcome r = lists::DRUCKAUFKL(d.settings, d.dataDir, *to, job, english(d));
        return r.printed ? std::string() : r.message;
    });
    if (!out.message.empty()) say(d, out.message);
}

// ---- the issue list --------------------------------------------------------------------------------------------

ListKey AURAUSFKT(int k) { return k == key::kEsc ? ListKey::Close : k == key::kF3 ? ListKey::Act : ListKey::Continue; }

// Gives the same answers as AURAUSFKT. lineList takes a plain function pointer, so a key function
// cannot capture anything; what Act leads to is decided by the caller.
ListKey VERSEDFKT(int k) { return k == key::kEsc ? ListKey::Close : k == key::kF3 ? ListKey::Act : ListKey::Continue; }

// Shows the lines and then passes on to PUTRAUSDATE, which also tells the user when the invoice
// has been booked before. A credit note or a record without a number ends the call at once.
void AURAUS(Desk& d, bool pen) {
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    if (!isInvoice(fakt, rf) || documentNumber(fakt, rf).empty()) return;
    const Texts& t = texts(d);
    std::string invoice = documentNumber(fakt, rf);
    bool issued = flagAt(fakt, rf.DFUE);
    std::string rausAm = dtoc(dateAt(fakt, rf.RAUS_AM), d.profile.dateFormat);
    // Cut and padded to 13 so that the clerk column stays in line: "01-Paketdienst" has 14
    // characters and appears as "01-Paketdiens".
    std::string per = xq::padr(xq::left(fakt.str(rf.RAUS_PER), 13), 13);
    std::string von = issued ? fakt.str(rf.RAUS_VON) : std::string();
    std::vector<std::string> rows;
    for (const auto& l : linesOf(d, invoice, depotDocument(d, fakt, rf)))
        rows.push_back(xq::padr(l.artnr, 20) + " " + xq::str(l.anz, 5) + "  " + dtoc(l.lftermin, d.profile.dateFormat) +
                       "  " + rausAm + "  " + per + "   " + von);
    std::string title = customerOf(d, fakt.str(rf.KDNR)) + t.listTail;
    bool book = lineList(d, title, t.listHeader, rows, pen, AURAUSFKT);
    if (pen || book) PUTRAUSDATE(d, true);
}

// Booking in series. Whatever makes the search return false ends it: Esc, an empty entry, or a
// number without a match once its box has been answered.
void PENREAD(Desk& d) {
    while (findDocument(d)) AURAUS(d, true);
}

// The window has a single field whose entry condition refuses entry after the pick, so the read
// ends without a further key. Callers must treat a blank result as no choice.
std::string EDVERSART(Desk& d, std::string_view invoice, const std::string& old) {
    const Texts& t = texts(d);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    desk::MWIN(d.kit, {std::nullopt, std::nullopt, 3, 40, t.newWayWindow + std::string(invoice),
                       std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    tui::Read read(s, d.kit.entry);
    s.say(1, 2, t.wayField);
    tui::Get& way = read.add(1, 15, Value(old));
    way.when = wayPicker(d, std::string(invoice));
    read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    return escaped ? std::string() : xq::padr(way.value().str(), kWayWidth);
}

// Shows the lines, asks for the way on F3, stores it if it differs, and turns to the forwarding
// agent last. An invoice already issued is left alone without a message.
void VERSARTEDIT(Desk& d) {
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    if (!isInvoice(fakt, rf) || documentNumber(fakt, rf).empty() || flagAt(fakt, rf.DFUE)) return;
    const Texts& t = texts(d);
    std::string invoice = documentNumber(fakt, rf);
    std::vector<std::string> rows;
    for (const auto& l : linesOf(d, invoice, depotDocument(d, fakt, rf)))
        rows.push_back(xq::padr(l.artnr, 20) + " " + xq::str(l.anz, 5) + "  " + dtoc(l.lftermin, d.profile.dateFormat));
    if (!lineList(d, customerOf(d, fakt.str(rf.KDNR)) + t.editTail, t.editHeader, rows, false, VERSEDFKT)) return;
    std::string old = xq::padr(fakt.str(rf.VERSANDART), kWayWidth);
    std::string chosen = EDVERSART(d, invoice, old);
    if (xq::alltrim(chosen).empty()) return;
    // `old` is padded to the width of the way field, so both sides are trimmed; padding alone must
    // not count as a change.
    bool changed = xq::trim(chosen) != xq::trim(old);
    if (changed) {
        // A refused change returns here, so the agent is not sent an invoice whose new way was not
        // stored.
        Booking b = storeWay(fakt, xq::trim(chosen), journalCheck(d, invoice));
        if (b != Booking::Booked) {
            reportBooking(d, b, invoice);
            return;
        }
    }
    // Reached for an unchanged way too. Choosing "08" again is how a failed transfer is repeated
    // or a finished one sent a second time, and `changed` lets the called function tell the cases
    // apart.
    if (isCarrierWay(chosen)) carrierAfterWayChange(d, changed);
}

void WARENAUSGANG(Desk& d) {
    const Texts& t = texts(d);
    tui::Screen& s = d.screen();
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    xbase::Table* va = d.session.find("VA");
    // Read once for the whole screen, as the way column looks up a short name for each row drawn.
    // Without a VA table the list is empty.
    std::vector<DispatchWay> ways = va ? dispatchWays(*va, true, english(d), true) : std::vector<DispatchWay>{};
    fakt.setOrder(common::orders::FAKT_NUMBER);
    fakt.goBottom();
    int previous = s.selected();
    s.select(0);
    s.fill(1, 0, s.rows() - 2, s.cols() - 1, U' ', tui::attr("w/n"));
    int win = desk::MWIN(d.kit, {2, 0, s.rows() - 3, 80, std::string(t.title), std::string("n/W, w+/n,,,n/W"), false,
                                 std::string("n/gr*")});
    tui::Browse browse(s, 1, 0, s.maxRow(), s.maxCol(),
                       tui::tableSource(fakt, [&fakt](long n) { return common::SKIPPER(fakt, n); }));
    browse.setColours("n/w,w+/n");
    browse.setHeadSep("─┬─");
    browse.setColSep("│");
    auto col = [&](const char* heading, int width, std::function<std::string()> block) {
        tui::BrowseColumn c;
        c.heading = heading;
        c.width = width;
        // `block` is copied into the closure because the browse calls it long after `col` has
        // returned. The text is cut by characters, so an umlaut at the edge is not split.
        c.block = [width, block, &fakt] {
            return fakt.eof() ? std::string(size_t(width), ' ') : xq::padr(xq::utf8Left(block(), size_t(width)), size_t(width));
        };
        browse.addColumn(c);
    };
    const DateFormat& df = d.profile.dateFormat;
    // The columns are drawn only on a record (the column block gives blanks at the end).
    col(t.colDoc, 6, [&] { return fakt.str(rf.BELEGNUM); });
    col(t.colType, 3, [&] {
        // The second mark comes from DEPOTINV: an invoice shows "R D" for 1, "R A" for 2 and "R"
        // with blanks for other values.
        double depot = fakt.num(rf.DEPOTINV);
        return fakt.str(rf.BELEGART) + " " + (depot == 1 ? "D" : depot == 2 ? "A" : " ");
    });
    col(t.colCustomer, 40, [&] { return customerOf(d, fakt.str(rf.KDNR)); });
    col(t.colDate, 8, [&] { return dtoc(fakt.date(rf.DATUM), df); });
    col(t.colShipped, 8, [&] { return dtoc(fakt.date(rf.RAUS_AM), df); });
    col(t.colWay, 7, [&] { return CGETVBEZ(ways, fakt.str(rf.RAUS_PER)); });
    rec::endTones(browse, s);
    // Starting at the last document, with the ones before it above.
    browse.goBottom();
    int selected = 1;
    // Carries out one menu item. Afterwards the browse window is selected and all rows are
    // redrawn, because the action may have moved the register or changed the record shown.
    auto run = [&](int item) {
        switch (item) {
            case 1:
                if (findDocument(d)) AURAUS(d, false);
                break;
            case 2: VERSARTEDIT(d); break;
            case 3: AURAUS(d, false); break;
            case 4:
                if (goodsIssueHooks().PRWARAUSLIST) goodsIssueHooks().PRWARAUSLIST(d);
                else desk::notAvailable(d);
                break;
            case 5:
                if (goodsIssueHooks().PRAUSCHECK) goodsIssueHooks().PRAUSCHECK(d);
                else desk::notAvailable(d);
                break;
            case 6: PUTRAUSDATE(d, false); break;
            case 7: PENREAD(d); break;
            default: break;
        }
        s.select(win);
        browse.refreshAll();
    };
    for (;;) {
        showMenu(d, selected);
        s.select(win);
        // The browse has to come to rest before a key is read, since the item chosen next works on
        // the register's current record.
        desk::FORCESTABLE(browse);
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        // Keys are offered in turn to the browse, to the menu selection and to the hot letters, so
        // a key taken by an earlier one does not reach the next.
        if (desk::LVERTICALKEY(k)) {
            browse.applyKey(k);
            continue;
        }
        if (desk::stepMenuSelection(k, selected, 8)) continue;
        int item = k == key::kEnter ? selected : menuItemOfKey(t, k);
        if (item == 0) continue;
        selected = item;
        if (item == 8) break;
        showMenu(d, selected);
        run(item);
    }
    // Closing acts on the selected window, so the browse window is selected first.
    s.select(win);
    s.close();
    s.select(previous);
}

// Stores functions and runs none of them. The lambdas capture nothing and receive the desk as an
// argument, so they do not depend on the lifetime of `d`.
void installGoodsIssue(Desk& d) {
    d.targets[4] = [](Desk& desk) { WARENAUSGANG(desk); };
    desk::customerHooks().PICKVERSART = [](Desk& desk, std::string& field, int row, int col) {
        PICKVERSART(desk, field, false, row, col);
    };
    InvoiceHooks& ih = invoiceHooks();
    // The totals window's way: true when a choice changed it.
    ih.PICKVERSART = [](Desk& desk, std::string& way) {
        tui::Screen& s = desk.screen();
        // PICKVERSART's own result is false whatever happens, so a change is found by comparing
        // the way before and after, without trailing blanks.
        std::string before = way;
        PICKVERSART(desk, way, true, s.row(), s.col());
        return xq::trim(way) != xq::trim(before);
    };
    ih.LDVERSAND = [](Desk& desk, std::string& answer, std::optional<DocumentAddress>& address) {
        DirectAddress a;
        if (address) a = {address->anrede, address->name, address->strasse, "", address->plz, address->ort, address->land};
        bool ok = LDVERSAND(desk, address.has_value(), answer, a);
        // The document's address is replaced only after an accepted answer with an address in it;
        // a plain no leaves an unset address unset.
        if (ok && !a.empty()) address = DocumentAddress{a.anrede, a.name, a.street, a.plz, a.ort, a.land};
        return ok;
    };
    ih.LISDEPOT = [](Desk& desk, std::string_view faktNr) { return LISDEPOT(desk, faktNr); };
    OrderHooks& oh = orderHooks();
    oh.LISDVERSAND = [](Desk& desk, std::string_view faktNr) { return LISDVERSAND(desk, faktNr); };
    oh.DISPATSTATUS = [](Desk& desk) { DISPATSTATUS(desk); };
    oh.KDAUPRODBROW = [](Desk& desk) { KDAUPRODBROW(desk); };
    oh.AGETREKLAMAT = [](Desk& desk) { return AGETREKLAMAT(desk); };
    oh.PUTREKL2DBF = [](Desk& desk) { PUTREKL2DBF(desk); };
    // The US build has no production status: deleting and cancelling do not consult the plan.
    if (originCodes(d.profile.program)) {
        oh.LISINPROD = [](Desk& desk, std::string_view aufNr, bool depot) { return LISINPROD(desk, aufNr, depot); };
        oh.LOOKATPROD = [](Desk& desk, std::string_view aufNr, bool depot) { LOOKATPROD(desk, aufNr, depot); };
    } else {
        // Cleared explicitly because the hooks are shared: functions from an earlier installation
        // would otherwise stay in place.
        oh.LISINPROD = nullptr;
        oh.LOOKATPROD = nullptr;
    }
}

}  // namespace xq::orders
