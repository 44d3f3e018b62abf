/*
 * Runs the article screen of a branch: a list of article numbers beside the details of the current
 * one, with a menu line of four items and function keys for external viewers. ATFUNCS sets the
 * article order, builds the frame and hands a redraw and a key handler to the shared key loop. The
 * handler starts the search, the two backorder views or a viewer, and then restores the number
 * window that the list needs. ATSUCH moves the record pointer of the same article table that the
 * list shows, so it has to refresh the list itself.
 */
#include "console/branch/branch_articles.h"

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/orders.h"
#include "console/articles/article_checks.h"
#include "console/articles/article_frame.h"
#include "console/articles/article_lists.h"
#include "console/articles/article_screen.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/textui/utf.h"
#include "platform/values/text.h"

namespace xq::branch {

namespace key = tui::key;
using common::fieldText;

// One shared set of calls, created on first use. An entry that is filled replaces the article
// function of the same name in ATFUNCS; an empty one leaves that function in use.
BranchArticleCalls& branchArticleCalls() {
    static BranchArticleCalls calls;
    return calls;
}

namespace {

// The order is tied to the case numbers in ATFUNCS, where 1 searches and the last item leaves. The
// first letters must stay distinct, as they also select an item by key.
const std::vector<desk::MenLineItem> kMenu = {
    {"S", "earch", "Suchen = Enter │ Backorder report = F7/F8 │ in Production = F9"},
    {"I", "ncoming", "See supplier backorders of selected article"},
    {"C", "ustomer orders", "see customer backorders of selected article"},
    {"B", "ack", "Back to Mainscreen"},
};

void showMenu(ArticleCtx& ctx, int selected) { desk::showMenuLine(ctx.desk.kit, kMenu, selected); }

void okBox(ArticleCtx& ctx, const std::vector<std::string>& lines) {
    desk::ABFRBOX(ctx.desk.kit, lines, {desk::OKWORDS(ctx.desk.kit, true)});
}

// The F9 message for an article outside the instrument groups, from the configured list.
std::string instrumentsOnly(const std::vector<std::string>& groups) {
    std::string list;
    for (size_t i = 0; i < groups.size(); ++i) {
        // The last group is joined with "and", the others with commas: 001, 002 and 045 give "001,
        // 002 and 045".
        if (i > 0) list += i + 1 == groups.size() ? " and " : ", ";
        list += groups[i];
    }
    return "This works only for product groups; " + list + ";";
}

void instrumentViewer(ArticleCtx& ctx) {
    auto groups = ctx.desk.settings.list(articles::kInstrumentGroups);
    std::string group = xq::alltrim(ctx.art.str(ctx.artf().ARTGRP));
    bool instrument = false;
    for (const auto& g : groups) instrument = instrument || xq::alltrim(g) == group;
    // The blank group is tested on its own, since it would otherwise match a blank entry of the
    // configured list.
    if (group.empty() || !instrument) {
        ctx.message(instrumentsOnly(groups));
        return;
    }
    articles::startViewer(ctx, articles::kItemBuildView, "itembuildview.exe",
                          articles::viewerArgument(ctx.art.str(ctx.artf().ARTCODE)),
                          "Could not start the program 'itembuildview.exe'.;");
}

}  // namespace

// Finds an article by supplier order number or by article number, the supplier number winning when
// both are filled. A search that fails puts the table back on the record it came from.
void ATSUCH(ArticleCtx& ctx, tui::Browse& browse) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& art = ctx.art;
    uint32_t remembered = art.recno();
    int previous = s.selected();
    desk::MWIN(ctx.desk.kit, {0, 9, 6, 64, std::string(" "), std::string("n/w,w+/n,,,n/w*"), false, std::nullopt});
    s.say(1, 1, "enter reference number");
    tui::Read read(s, ctx.desk.kit.entry);
    s.say(2, 1, "article number");
    // Starts with the current article number, so the user can alter a few characters to reach a
    // neighbour.
    tui::Get& code = read.add(2, 25, Value(xq::padr(xq::upper(art.str(ctx.artf().ARTCODE)), 20)), "@!");
    s.say(3, 1, "Supplier order number");
    tui::Get& supplier = read.add(3, 25, Value(std::string(35, ' ')), "@!");
    bool changed = read.run();
    bool escaped = read.escaped();
    // The window is closed and the former one selected before any list or message box opens.
    s.close();
    s.select(previous);
    if (!changed || escaped) return;

    std::string supplierNo = xq::alltrim(supplier.value().str());
    if (!supplierNo.empty()) {
        articles::ArticleSelection sel = articles::ASELARTCODE(ctx, supplierNo);
        if (sel.code == 2) return;   // cancelled: the browse stays where it was
        // The chosen article must still carry the number it was chosen by.
        bool found = sel.code == 0 && articles::LPOINT2ART(art, sel.artcode) &&
                     xq::alltrim(art.str(ctx.artf().LFBESTNR)).compare(0, supplierNo.size(), supplierNo) == 0;
        if (!found) {
            art.goTo(remembered);
            okBox(ctx, {"Article with supplier order number ", supplierNo + " not found !"});
        }
    } else {
        std::string text = xq::alltrim(code.value().str());
        art.seek(Value(text), true);
        // The seek may stop at a key that merely follows the text, so the start of the code is
        // compared: "GIT-1" accepts "GIT-100" but not "GIT-2".
        bool found = !art.eof() && art.str(ctx.artf().ARTCODE).compare(0, text.size(), text) == 0;
        if (!found) {
            art.goTo(remembered);
            okBox(ctx, {"Article ", text + " not found"});
        }
    }
    // The remembered record may itself have been past the end; the list needs a real record if
    // there is one.
    if (art.eof()) art.goBottom();
    browse.refreshAll();
    browse.stabilize();
}

void ATFUNCS(desk::Desk& d) {
    ArticleCtx ctx = articles::articleContext(d);
    tui::Screen& s = d.screen();
    xbase::Table& art = ctx.art;
    // ATSUCH seeks by article code and relies on this order.
    art.setOrder(common::orders::ART_CODE);
    articles::ArticleFrame frame(ctx, {" Article-No. ", " Product - Details "});
    tui::Browse& browse = frame.browse();
    // The mask is drawn into the selected window, so the data window is chosen for it and the
    // number window again for the list.
    s.select(ctx.dataWin);
    ZGARTMASKE(ctx);
    s.select(ctx.numberWin);
    bool leave = false;
    // The list is settled before the details are shown, because settling can move the record
    // pointer and DISPLAT shows the current article.
    auto redraw = [&](int selected) {
        showMenu(ctx, selected);
        s.select(ctx.numberWin);
        desk::FORCESTABLE(browse);
        s.select(ctx.dataWin);
        DISPLAT(ctx);
        s.select(ctx.numberWin);
    };
    articles::articleKeyLoop(ctx, frame, 4, redraw, [&](int k, int& selected) {
        if (k == key::kEnter) {
            switch (selected) {
                case 1: ATSUCH(ctx, browse); break;
                case 2:
                    s.select(ctx.dataWin);
                    if (branchArticleCalls().DISPLFBO) branchArticleCalls().DISPLFBO(ctx);
                    else articles::DISPLFBO(ctx, articles::articleCheckTexts(true), false, true);
                    break;
                case 3:
                    if (branchArticleCalls().ATBO) branchArticleCalls().ATBO(ctx);
                    else articles::ATBO(ctx, articles::articleCheckTexts(true));
                    break;
                default: leave = true; break;
            }
            // Whatever window the called function left selected, the list gets its own back,
            // rereads its rows and the highlight returns to the first item.
            s.select(ctx.numberWin);
            browse.refreshAll();
            selected = 1;
            return;
        }
        if (k == key::kF7 || k == key::kF8) {
            // Past the end there is no article number to hand to the viewer.
            if (art.eof()) return;
            bool seven = k == key::kF7;
            articles::startViewer(ctx, seven ? articles::kStockCurve7 : articles::kStockCurve8,
                                  seven ? "stockcurve7.exe" : "stockcurve8.exe",
                                  articles::viewerArgument(art.str(ctx.artf().ARTCODE)));
            return;
        }
        if (k == key::kF9) {
            if (!art.eof()) instrumentViewer(ctx);
            return;
        }
        // A letter of the menu moves the highlight to its item; it does not run it.
        char32_t c = tui::upperChar(key::toChar(k));
        // The key is compared in upper case, so "i" and "I" both select item 2; other keys leave
        // the highlight alone.
        for (int i = 0; i < 4; ++i)
            if (c == char32_t(kMenu[size_t(i)].hot[0])) selected = i + 1;
    }, &leave);
}

}  // namespace xq::branch
