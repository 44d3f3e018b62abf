/*
 * Runs the US article screen, from the key loop down to the writes into the article table.
 * ATFUNCSUS builds the context, the article browse and the data window, then sends Enter to the
 * selected menu entry and other keys to pop-ups and views. Edits keep the values shown at the
 * start beside those typed, so that a write can be limited to the differences. The functions share
 * the screen's selected window and the tables' order and current record, so those that change them
 * for a while put them back before the loop goes on.
 */
#include "console/branch/us_articles.h"

#include <algorithm>

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "console/articles/article_checks.h"
#include "console/articles/article_edit.h"
#include "console/articles/article_frame.h"
#include "console/articles/article_lookup.h"
#include "console/articles/article_screen.h"
#include "console/articles/stock_entry.h"
#include "console/branch/branch_articles.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/lists/printhub_lists.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::branch {

namespace key = tui::key;

// The fields are resolved before the table is moved, so a missing one stops the call with the
// position untouched. The walk then covers the table in natural order, and `keep` restores order
// and record on return. With 001 and 005 flagged the result is "001 005"; with none flagged it is
// empty.
std::string CCREATECHARARTGRP4USA(xbase::Table& ag) {
    const common::FieldResolver f(ag);
    const int flag = f("IS4USA"), grp = f("ARTGRP");
    common::KeepPosition keep(ag);
    ag.setOrder(common::orders::NATURAL);
    std::string groups;
    for (ag.goTop(); !ag.eof(); ag.skip())
        if (ag.logical(flag)) groups += (groups.empty() ? "" : " ") + xq::trim(ag.str(grp));
    return groups;
}

// Reads the current record, so the caller must have placed the table on the article.
bool lockedForUsa(const xbase::Table& art, std::string_view usGroups) {
    const common::FieldResolver f(art);
    const int fLocked = f("VKLOCKUSA"), fGroup = f("ARTGRP");
    if (art.logical(fLocked)) return true;
    std::string group = xq::alltrim(art.str(fGroup));
    // An empty group must be caught here: with an empty US list the search below would look for
    // two blanks in two blanks and report the article as free.
    if (group.empty()) return true;
    // The blanks around both sides make whole groups match: "01" is not found in " 001 005 ".
    std::string list = " " + std::string(usGroups) + " ";
    return list.find(" " + group + " ") == std::string::npos;
}

// The vector is built once and lives until the program ends, so the pointers usPopupForKey returns
// stay valid.
const std::vector<UsPopup>& usPopups() {
    static const std::vector<UsPopup> kPopups = {
        {'S', "ATGETSTOCK", 2, 7, 4}, {'M', "ATGETALARM", 3, 17, 1}, {'u', "ATGETSUPPL", 3, 11, 2}};
    return kPopups;
}

const UsPopup* usPopupForKey(int k) {
    // Both sides are compared in upper case, so "u" and "U" find the entry stored as 'u'. A key
    // without a character gives no pop-up.
    char32_t c = tui::upperChar(key::toChar(k));
    if (c == 0) return nullptr;
    for (const auto& p : usPopups())
        if (tui::upperChar(char32_t(p.key)) == c) return &p;
    return nullptr;
}

// Compares first, locks second and writes last, so an edit without changes returns false without
// touching the record lock.
bool applyUsEdit(xbase::Table& art, const UsArticleValues& shown, const UsArticleValues& typed, common::LockUi& ui,
                 common::ChangeProtocol* journal) {
    bool stock = typed.stock != shown.stock;
    // Texts are compared without outer blanks, because a value from the table or a read may be
    // padded: "AB" and "AB " count as equal.
    bool supplier = xq::alltrim(typed.supplier) != xq::alltrim(shown.supplier);
    bool origin = xq::alltrim(typed.origin) != xq::alltrim(shown.origin);
    bool minStock = typed.minStock != shown.minStock, alarm = typed.alarm != shown.alarm;
    if (!stock && !supplier && !origin && !minStock && !alarm) return false;
    // Resolved before the lock is taken: a table without one of these fields stops the call while
    // nothing is locked or written.
    const common::FieldResolver f(art);
    const int fStock = f("AKTBESTAND"), fSupplier = f("LIEFERANT"), fOrigin = f("BZL"), fMin = f("MIN_BEST"),
              fAlarm = f("MELD_BEST");
    common::TableLock lock = common::heldWaitingLock(art, ui);
    if (!lock) return false;
    // The lock read the record again: another desk's booking since the edit opened stays.
    double oldStock = art.num(fStock), change = typed.stock - shown.stock;
    if (stock) art.putNum(fStock, oldStock + change);
    if (supplier) art.putStr(fSupplier, typed.supplier);
    if (origin) art.putStr(fOrigin, typed.origin);
    if (minStock) art.putNum(fMin, typed.minStock);
    if (alarm) art.putNum(fAlarm, typed.alarm);
    // The journal call works from local values, so the article record need not stay locked during
    // it.
    lock.release();
    // Gets the stock found under the lock, the change and the result, in the example above 7, 5
    // and 12. Changes to the other fields leave no entry.
    if (stock && journal) journal->PROTSTOCK(oldStock, change, kUsEditText, "US", oldStock + change);
    return true;
}

namespace {

// The position counts: entries 1 to 6 are the case numbers in ATFUNCSUS, and the same 6 goes to
// the key loop. A new or moved entry needs both adapted.
const std::vector<desk::MenLineItem> kMenu = {
    {"S", "earch", "Search = Enter"},
    {"E", "dit", "Modify product data"},
    {"S", "tock list", "Print stock list"},
    {"I", "ncoming", "See supplier backorders of selected article"},
    {"C", "ustomer orders", "see customer backorders of selected article"},
    {"B", "ack", "Back to Mainscreen"},
};

void showMenu(ArticleCtx& ctx, int selected) { desk::showMenuLine(ctx.desk.kit, kMenu, selected); }

// Texts are taken as the table gives them, without trimming; the comparisons later do that.
UsArticleValues currentValues(const xbase::Table& art) {
    const common::FieldResolver f(art);
    UsArticleValues v;
    v.stock = art.num(f("AKTBESTAND"));
    v.supplier = art.str(f("LIEFERANT"));
    v.origin = art.str(f("BZL"));
    v.minStock = art.num(f("MIN_BEST"));
    v.alarm = art.num(f("MELD_BEST"));
    return v;
}

// A value that is not a number passes, so the check rejects nothing but numbers below zero.
bool notNegative(tui::Read&, tui::Get& g) { return !g.current().isNum() || g.current().dbl() >= 0; }

// The supplier field: entering it opens the supplier pick list below it, whose choice the field
// takes (it is never typed into); the supplier's name is shown beside it.
void supplierField(ArticleCtx& ctx, tui::Get& g) {
    // Runs when the read is about to enter the field. It keeps a reference to ctx, so the context
    // must outlive the read.
    g.when = [&ctx](tui::Read& r, tui::Get& get) {
        auto& pick = branchArticleCalls().PICKARTLF;
        // A pick list installed in the branch calls goes first; otherwise the common one opens one
        // row below the field.
        std::string chosen = pick ? pick(ctx, get.value().str())
                                  : articles::PICKARTLF(ctx, get.screenRow() + 1, get.screenCol(), get.value().str());
        // Without a choice, or without a supplier table, the field keeps its old supplier.
        if (!chosen.empty() && ctx.lf) {
            get.setValue(Value(xq::padr(chosen, 2)), true);
            std::string name = articles::CGETLFNAME(*ctx.lf, chosen);
            r.screen().say(11, 14, xq::trim(name) == "Lieferant unbekannt" ? xq::padr("Supplier unknown", 22) : name);
        }
        // False refuses entry, so the read passes on to the next field or ends if there is none.
        return false;
    };
}

// Runs a pop-up's read in the data window with the edit right; false when left with Esc. `take`
// reads the typed values while the read and its fields still exist (they end with this call).
template <typename Fill, typename Take>
bool popupRead(ArticleCtx& ctx, Fill fill, Take take) {
    // Refused without the edit right or without a current article; callers see the same false as
    // after Esc and write nothing.
    if (!ctx.rights.atEdit || ctx.art.eof()) return false;
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    // Without a data window the read runs in the window selected at the time.
    if (ctx.dataWin) s.select(ctx.dataWin);
    tui::Read read(s, ctx.desk.kit.entry);
    fill(read);
    tui::ReadOptions o;
    // A full field waits for Enter instead of moving on with its last character.
    o.confirm = true;
    read.run(o);
    // Put back before the Esc test, so both ways out leave the caller's window selected.
    s.select(previous);
    if (read.escaped()) return false;
    take();
    return true;
}

}  // namespace

// Expects the article table in code order, which ATFUNCSUS sets, because the seek runs on the
// current order.
void ATSUCHUS(ArticleCtx& ctx, tui::Browse& browse) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& art = ctx.art;
    const int fCode = common::FieldResolver(art)("ARTCODE");
    uint32_t remembered = art.recno();
    int previous = s.selected();
    desk::MWIN(ctx.desk.kit, {0, 9, 5, 29, std::string(" "), std::string("n/w,w+/n,,,n/w*"), false, std::nullopt});
    s.say(1, 2, "enter reference number");
    tui::Read read(s, ctx.desk.kit.entry);
    // Starts with the current article's code in upper case, filled up to 20 characters.
    tui::Get& code = read.add(2, 2, Value(xq::padr(xq::upper(art.str(fCode)), 20)), "@K!");
    bool changed = read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    // Esc or an unchanged text ends the search before the table has moved.
    if (!changed || escaped) return;
    std::string text = xq::alltrim(code.value().str());
    art.seek(Value(text), true);
    // The soft seek stops at the next higher code when there is no match, so the start of the code
    // is compared. "US-1" accepts "US-10", but "US-15" landing on "US-2" is reported as not found.
    // An empty entry passes wherever the seek stops, unless that is the end of the table.
    if (art.eof() || art.str(fCode).compare(0, text.size(), text) != 0) {
        art.goTo(remembered);
        desk::ABFRBOX(ctx.desk.kit, {"Product ", text + " not found"}, {desk::OKWORDS(ctx.desk.kit, true)});
    }
    // If the search began past the last article, going back lands there again; the last record
    // then gives the browse a row to stand on.
    if (art.eof()) art.goBottom();
    browse.refreshAll();
    browse.stabilize();
}

void ATEDIT(ArticleCtx& ctx) {
    if (!ctx.rights.atEdit || ctx.art.eof()) return;
    // Looked up before anything is drawn, so a table without the field stops the edit with the
    // screen unchanged.
    const int fInfo = common::FieldResolver(ctx.art)("INFO");
    // Taken once before the read: these values fill the fields and later serve as the base for the
    // differences.
    UsArticleValues shown = currentValues(ctx.art);
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    s.select(ctx.dataWin);
    int width = s.maxCol() + 1;
    std::string title = "Please enter product data";
    s.fill(0, 0, 0, width - 1, U' ', tui::attr("n/w*"));
    // Centred over the window's width; max keeps the column at 0 if the window is narrower than
    // the title.
    s.say(0, std::max(0, (width - int(title.size())) / 2), title, tui::attr("n/w*"));
    s.say(32, 6, ctx.art.str(fInfo), tui::attr("n/w*"));
    tui::Read read(s, ctx.desk.kit.entry);
    auto& stock = read.add(7, 10, Value(shown.stock, 6, 0), "999999");
    stock.valid = notNegative;
    auto& supplier = read.add(11, 11, Value(xq::padr(shown.supplier, 2)), "@K 99");
    supplierField(ctx, supplier);
    auto& origin = read.add(15, 52, Value(shown.origin), "@!");
    auto& minStock = read.add(17, 13, Value(shown.minStock, 5, 0), "99999");
    minStock.valid = notNegative;
    auto& alarm = read.add(17, 30, Value(shown.alarm, 5, 0), "99999");
    alarm.valid = notNegative;
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    s.select(previous);
    if (read.escaped()) return;
    UsArticleValues typed{stock.value().dbl(), supplier.value().str(), origin.value().str(), minStock.value().dbl(),
                          alarm.value().dbl()};
    // The same comparison as in applyUsEdit, made here already so that an edit without changes
    // ends without asking the user.
    bool changed = typed.stock != shown.stock || xq::alltrim(typed.supplier) != xq::alltrim(shown.supplier) ||
                   xq::alltrim(typed.origin) != xq::alltrim(shown.origin) || typed.minStock != shown.minStock ||
                   typed.alarm != shown.alarm;
    if (!changed) return;
    // The answer is the button's position, so 2 is "yes"; any other result discards the edit.
    if (desk::ABFRBOX(ctx.desk.kit, {"O.K. to proceed?"}, {"no", "yes"}) != 2) return;
    // Passes the journal on, so a changed stock is recorded here, unlike in the pop-ups.
    applyUsEdit(ctx.art, shown, typed, *ctx.ui, ctx.protocol);
}

// Remembers the stock before the read and hands it over with the typed one. The field pointer is
// set while the read is filled and used once more in the second lambda, as the field does not
// outlive popupRead.
void ATGETSTOCK(ArticleCtx& ctx) {
    double shown = ctx.art.num(common::FieldResolver(ctx.art)("AKTBESTAND"));
    tui::Get* g = nullptr;
    double typed = shown;
    bool ok = popupRead(
        ctx,
        [&](tui::Read& read) {
            g = &read.add(7, 10, Value(shown, 6, 0), "999999");
            g->valid = notNegative;
        },
        [&] { typed = g->value().dbl(); });
    // The pop-up writes no stock-journal record.
    if (ok) articles::applyStockEntry(ctx.art, shown, typed, *ctx.ui, nullptr);
}

void ATGETALARM(ArticleCtx& ctx) {
    UsArticleValues shown = currentValues(ctx.art);
    tui::Get *minStock = nullptr, *alarm = nullptr;
    // Starts as a copy, so minimum stock and alarm level are the only values that can differ when
    // applyUsEdit compares.
    UsArticleValues typed = shown;
    bool ok = popupRead(
        ctx,
        [&](tui::Read& read) {
            minStock = &read.add(17, 13, Value(shown.minStock, 5, 0), "99999");
            alarm = &read.add(17, 30, Value(shown.alarm, 5, 0), "99999");
            minStock->valid = alarm->valid = notNegative;
        },
        [&] {
            typed.minStock = minStock->value().dbl();
            typed.alarm = alarm->value().dbl();
        });
    if (!ok) return;
    applyUsEdit(ctx.art, shown, typed, *ctx.ui, nullptr);
}

// Works like the alarm pop-up, with the supplier as the one value that can differ. The value comes
// from the pick list that supplierField attaches to the field.
void ATGETSUPPL(ArticleCtx& ctx) {
    UsArticleValues shown = currentValues(ctx.art);
    tui::Get* supplier = nullptr;
    UsArticleValues typed = shown;
    bool ok = popupRead(
        ctx,
        [&](tui::Read& read) {
            supplier = &read.add(11, 11, Value(xq::padr(shown.supplier, 2)), "@K 99");
            supplierField(ctx, *supplier);
        },
        [&] { typed.supplier = supplier->value().str(); });
    if (!ok) return;
    applyUsEdit(ctx.art, shown, typed, *ctx.ui, nullptr);
}

void ATOUT(ArticleCtx& ctx) {
    desk::Desk& d = ctx.desk;
    tui::Screen& s = d.screen();
    xbase::Table& art = ctx.art;
    // The lists need another order and a start at the top; on every return from here the article
    // the user stood on comes back.
    common::KeepPosition keep(art);
    int previous = s.selected();
    desk::MWIN(d.kit, {1, 23, 5, 29, std::string(" "), std::string("w+/b,n/w,,,w+/b"), false, std::nullopt});
    std::vector<std::string> items = {"1 Inventory by No.    ", "2 List No. ... - No. ...", "3 Stock list (Value)  "};
    int c = tui::chooseFromList(s, 1, 1, 3, 27, items);
    // The choice window is closed before a list or a further window is started.
    s.close();
    s.select(previous);
    art.setOrder(common::orders::ART_CODE);
    art.goTop();
    if (c == 1) {
        // Two empty limits instead of the range that choice 2 asks for.
        lists::PRLAGERLIST(d, "", "");
    } else if (c == 2) {
        desk::MWIN(d.kit, {8, 20, 4, 40, std::string(" "), std::string("w+/b,n/w,,,w+/b"), true, std::nullopt});
        tui::Read read(s, d.kit.entry);
        s.say(1, 1, "from Art.-No.");
        auto& from = read.add(1, 16, Value(std::string(20, ' ')), "@!");
        s.say(2, 1, "till Art.-No.");
        auto& to = read.add(2, 16, Value(std::string(20, ' ')), "@!");
        read.run();
        s.close();
        s.select(previous);
        // Esc in the range window prints nothing.
        if (read.escaped()) return;
        lists::PRLAGERLIST(d, xq::alltrim(from.value().str()), xq::alltrim(to.value().str()));
    } else if (c == 3) {
        // Three parallel lists that must grow together: the shown line, the number and the name.
        // Entry 1 stands for all groups and has neither number nor name.
        std::vector<std::string> groups = {"all product groups"}, numbers = {""}, names = {""};
        const common::FieldResolver f(ctx.ag);
        const int fUsa = f("IS4USA"), fGroup = f("ARTGRP"), fName = f("NAME");
        common::KeepPosition keepAg(ctx.ag);
        ctx.ag.setOrder(common::orders::NATURAL);
        for (ctx.ag.goTop(); !ctx.ag.eof(); ctx.ag.skip()) {
            if (!ctx.ag.logical(fUsa)) continue;
            std::string g = xq::trim(ctx.ag.str(fGroup)), n = xq::trim(ctx.ag.str(fName));
            groups.push_back(g + " " + n);
            numbers.push_back(g);
            names.push_back(n);
        }
        // Two more rows than entries for the frame, at most 20: the "all" line and two groups give
        // 5.
        desk::MWIN(d.kit, {6, 23, std::min(20, int(groups.size()) + 2), 32, std::string(" Auswahl  "),
                           std::string("w+/b,n/w,,,w+/b"), true, std::nullopt});
        int g = tui::chooseFromList(s, 1, 1, s.maxRow(), s.maxCol() - 1, groups);
        s.close();
        s.select(previous);
        // The choice counts from 1; below that nothing was chosen.
        if (g < 1) return;
        int b = desk::ABFRBOX(d.kit, {"What prices print ?"}, {"USA_DLR", "USA_EndKd", "No_Prices", "Show_only", "Cancel"});
        // Buttons 1 to 4 are the price kinds and go to the list as a number; 5 is Cancel, and
        // below 1 no button was chosen.
        if (b < 1 || b > 4) return;
        // The empty number of the first entry becomes "000"; entry 2 takes numbers[1], for example
        // "001".
        std::string group = numbers[size_t(g - 1)].empty() ? "000" : numbers[size_t(g - 1)];
        lists::PRLAGERWERTE(d, double(b), group, names[size_t(g - 1)]);
    }
}

// Collects the order lines first and appends the depot lines, each part through GETATBOS with its
// own type text. Without the customer table the result is empty.
std::vector<std::string> usOpenLines(ArticleCtx& ctx, std::string_view code) {
    std::vector<std::string> lines;
    desk::Desk& d = ctx.desk;
    xbase::Table* kd = d.session.find("KD");
    if (!kd) return lines;
    common::KeepPosition keepKd(*kd);
    // The customers are put into number order for both parts; keepKd restores their order and
    // record at the end.
    kd->setOrder(common::orders::KD_NUMBER);
    const DateFormat& df = d.profile.dateFormat;
    if (xbase::Table* auf = d.session.find("AUF")) {
        common::KeepPosition keep(*auf);
        auf->setOrder(common::orders::AUF_ARTICLE);
        articles::GETATBOS(*auf, *kd, "DE ", code, lines, df, true);
    }
    // The depot lines, from the depot table of the build, opened for the view under an alias of its
    // own (the catalogue gives it the order table's alias, under which the depot screens open it).
    if (const common::TableDef* def = d.profile.catalogue.find("au_depot")) {
        common::OpenOptions o;
        o.alias = "US_DEPOT";
        // If the depot table cannot be opened or read, the view goes on with the lines collected
        // so far.
        try {
            xbase::Table& dep = common::openTable(d.session, {d.dataDir, &d.paths}, *def, o);
            dep.setOrder(std::string_view("dp_art"));
            articles::GETATBOS(dep, *kd, "DED", code, lines, df, true);
        } catch (const std::exception&) {
        }
        // Reached after success and after an exception alike; the lookup covers the case that the
        // table never got open.
        if (d.session.find("US_DEPOT")) d.session.close("US_DEPOT");
    }
    return lines;
}

// Zero takes the plural too: 0 gives "0 Backorders for : ", followed by the code without outer
// blanks.
std::string backorderTitle(size_t count, std::string_view code) {
    return std::to_string(count) + (count == 1 ? " Backorder " : " Backorders ") + "for : " + xq::alltrim(code);
}

void SHOWATBO(ArticleCtx& ctx, std::string_view code) {
    auto& collect = branchArticleCalls().GETATBOS;
    // Without a collecting function in the branch calls the user is told that the view is not
    // available.
    if (!collect) {
        ctx.notAvailable();
        return;
    }
    tui::Screen& s = ctx.desk.screen();
    std::vector<std::string> lines = collect(ctx, code);
    if (lines.empty()) {
        tui::alert(s, "No open orders found !; ;", {"OK"}, "w+/b, gr+/r,,,w+/b");
        return;
    }
    int previous = s.selected();
    // Four rows beside the lines: two for the frame and two for the headings. Three lines give 7;
    // from 18 lines on the window stays at 22 and the list scrolls.
    int height = std::min(22, int(lines.size()) + 4);
    desk::MWIN(ctx.desk.kit, {2, std::nullopt, height, 69, backorderTitle(lines.size(), code),
                              std::string("w+/b,n/w*,,,w+/b"), true, std::nullopt});
    s.say(1, 1, "customer                              ordered   delivr. Typ   Qty     totals");
    s.say(2, 1, "─────────────────────────────────────┬────────┬────────┬───┬─────┬──────────");
    // Shown for reading; the choice made in the list is not used.
    tui::chooseFromList(s, 3, 1, s.maxRow() - 1, s.maxCol() - 1, lines);
    s.close();
    s.select(previous);
}

void ATFUNCSUS(desk::Desk& d) {
    ArticleCtx ctx = articles::articleContext(d);
    // Lives on this function's stack, and ctx holds a plain pointer to it; the context must not be
    // used after the return.
    common::ChangeProtocol protocol(d.session, common::ProtocolSetup::usa(d.userCode));
    ctx.protocol = &protocol;
    // Kept in the desk, so later calls skip the walk over the group table; an empty list is built
    // again.
    if (d.usGroups.empty()) d.usGroups = CCREATECHARARTGRP4USA(ctx.ag);
    tui::Screen& s = d.screen();
    xbase::Table& art = ctx.art;
    const int fCode = common::FieldResolver(art)("ARTCODE");
    // The browse and the search both rely on this order, so it is set before the frame is built.
    art.setOrder(common::orders::ART_CODE);
    articles::ArticleFrame frame(ctx, {" Article-No. ", " Product - Details "});
    tui::Browse& browse = frame.browse();
    const auto& keytable = usPopups();
    s.select(ctx.dataWin);
    ZGARTMASKE(ctx, keytable);
    s.select(ctx.numberWin);
    bool leave = false;
    // The browse must be settled before DISPLAT runs, because settling moves the table to the
    // highlighted row and DISPLAT shows the current record. The number window is left selected for
    // the key loop.
    auto redraw = [&](int selected) {
        showMenu(ctx, selected);
        s.select(ctx.numberWin);
        desk::FORCESTABLE(browse);
        s.select(ctx.dataWin);
        DISPLAT(ctx, keytable, "US");
        s.select(ctx.numberWin);
    };
    articles::articleKeyLoop(ctx, frame, 6, redraw, [&](int k, int& selected) {
        if (k == key::kEnter) {
            s.select(ctx.dataWin);
            switch (selected) {
                case 1: ATSUCHUS(ctx, browse); break;
                // The qualifier names this namespace's edit and keeps argument-dependent lookup
                // out.
                case 2: branch::ATEDIT(ctx); break;
                case 3: ATOUT(ctx); break;
                case 4:
                    // every line of the article, also those ordered for export
                    if (branchArticleCalls().DISPLFBO) branchArticleCalls().DISPLFBO(ctx);
                    else articles::DISPLFBO(ctx, articles::articleCheckTexts(true), true, false);
                    break;
                case 5:
                    if (branchArticleCalls().ATBO) branchArticleCalls().ATBO(ctx);
                    else articles::ATBO(ctx, articles::articleCheckTexts(true));
                    break;
                // Entry 6, "Back", ends here; the loop sees the flag through the pointer passed to
                // it.
                default: leave = true; break;
            }
            // An entry may have drawn over the data window or changed the article, so labels and
            // rows are renewed and the menu returns to "Search".
            s.select(ctx.dataWin);
            ZGARTMASKE(ctx, keytable);
            s.select(ctx.numberWin);
            browse.refreshAll();
            selected = 1;
            return;
        }
        if (k == key::kF5) {
            // Needs the showEk right and a current article; otherwise the key does nothing.
            if (ctx.rights.showEk && !art.eof()) articles::purchaseBox(ctx);
            return;
        }
        if (k == key::kF7) {
            if (art.eof()) return;
            s.select(ctx.dataWin);
            SHOWATBO(ctx, art.str(fCode));
            // Puts the code order back in force for the browse after the view.
            art.setOrder(common::orders::ART_CODE);
            s.select(ctx.numberWin);
            return;
        }
        const UsPopup* p = usPopupForKey(k);
        // The user's level must reach that of the pop-up: with level 1 "S", which needs 2, is
        // ignored.
        if (!p || ctx.rights.skeyAt < p->level || !ctx.rights.atEdit) return;
        // Compared in the spelling of the table. Whatever is neither 'S' nor 'M' opens the
        // supplier, so a further pop-up needs its own branch here.
        if (p->key == 'S') ATGETSTOCK(ctx);
        else if (p->key == 'M') ATGETALARM(ctx);
        else ATGETSUPPL(ctx);
        s.select(ctx.numberWin);
        // A pop-up changes one article, so one row is enough.
        browse.refreshCurrent();
    }, &leave);
}

}  // namespace xq::branch
