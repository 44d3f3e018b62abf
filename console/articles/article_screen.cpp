/*
 * Runs the article screen: a menu, a browse of article numbers, a data window, and keys for boxes
 * and external viewers. ATFUNCS builds an ArticleCtx from the desk's open tables and gives
 * articleKeyLoop a redraw function and a key handler. The functions share that context, and the
 * record on which the article table stands is the article they act on. A search therefore moves
 * that record, or puts it back when nothing fits. The handler selects the number window again
 * after work that may have selected another one.
 */
#include "console/articles/article_screen.h"

#include <algorithm>
#include <optional>

#include "common/netlock.h"
#include "common/orders.h"
#include "console/articles/article_checks.h"
#include "console/articles/article_edit.h"
#include "console/articles/article_frame.h"
#include "console/articles/article_lists.h"
#include "console/articles/article_lookup.h"
#include "console/articles/article_mask.h"
#include "console/articles/article_startup.h"
#include "console/articles/ean.h"
#include "console/articles/group_screen.h"
#include "console/articles/popups.h"
#include "console/articles/price_browse.h"
#include "console/articles/stock_entry.h"
#include "console/articles/stock_transfer.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/kit_browse.h"
#include "console/core/kit_menu.h"
#include "console/core/startup.h"
#include "platform/launch/launch.h"
#include "platform/textui/browse_table.h"
#include "platform/textui/colour.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/codepage.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

const settings::Setting kStockCurve7{"articles", "stockcurve7", "",
                                    "viewer of an article's backorder development (F7), started with the article code"};
const settings::Setting kStockCurve8{"articles", "stockcurve8", "",
                                     "viewer of an article's stock development (F8), started with the article code"};
const settings::Setting kItemBuildView{"articles", "itembuildview", "",
                                       "production-plan viewer of an instrument (F9), started with the article code"};
const settings::Setting kInstrumentGroups{"articles", "instrument_groups", "001,005,028,044,045,126",
                                          "article groups whose articles the production-plan viewer (F9) shows"};

namespace key = tui::key;

namespace {

// The hot letter is kept apart from the rest of the word: 's' and "uchen" make up "suchen".
struct MenuDef {
    char hot;
    const char* text;
    const char* help;
};

// The position in this table, counted from 1, is the number the switch in ATFUNCS acts on. Moving
// or adding an entry means changing those cases and the count of 9 given to articleKeyLoop.
const MenuDef kMenu[] = {
    {'s', "uchen", "Suchen = Enter │ EK-Anzeige = F5 │ Rückstands-Anz. = F7/F8 │ in Production = F9"},
    {'e', "dit", "Verwaltung und Pflege von Artikelstammdaten"},
    {'A', "usgabe", "Drucken von Artikel-Listen oder -Etiketten"},
    {'L', "ager", "Korrektur des Lagerbestandes von diesem Artikel"},
    {'R', "ückstd.", "Rückstandsübersicht des ausgewählten Artikels"},
    {'G', "ruppen", "Definition von Artikelgruppen"},
    {'b', "estellt", "Lieferanten-Rückstände dieses Artikels"},
    {'P', "reis", "direkte Preisänderung"},
    {'U', "mb", "Bestand umbuchen"},
};

void showMenu(ArticleCtx& ctx, int selected) {
    std::string hot;
    std::vector<desk::MenItem> items;
    std::vector<std::string> helps;
    int col = 2;
    for (const auto& m : kMenu) {
        hot += m.hot;
        items.push_back({0, col, m.text});
        helps.push_back(m.help);
        // The next entry starts three columns after the length of this text, which lacks the hot
        // letter: "uchen" at column 2 puts "dit" at 2 + 5 + 3 = 10. The length is counted in
        // characters because an umlaut takes two bytes in UTF-8.
        col += int(xq::utf8Length(m.text)) + 3;
    }
    desk::SHOWMEN(ctx.desk.kit, hot, items, helps, selected);
}

// A box of Part "OK" style: the lines and the single button of OKWORDS.
void okBox(ArticleCtx& ctx, const std::vector<std::string>& lines) {
    desk::ABFRBOX(ctx.desk.kit, lines, {desk::OKWORDS(ctx.desk.kit, true)});
}

// Works on the current article and does not test for the end of the table; the F3 branch does so
// before calling.
void customsBox(ArticleCtx& ctx) {
    const xbase::Table& art = ctx.art;
    const int fCode = ctx.artf().ARTCODE, fTariff = ctx.artf().ZOLLTARIF, fDecl1 = ctx.artf().DEKLARAT_1,
              fDecl2 = ctx.artf().DEKLARAT_2;
    // The declarations are stored in the ANSI code page.
    auto ansi = [&](int field) { return xq::trim(xq::toUtf8(art.raw(field), CodePage::Cp1252)); };
    std::string d1 = ansi(fDecl1), d2 = ansi(fDecl2);
    // Both declarations are padded to the longer one, so with 12 and 8 characters both lines come
    // out 12 wide. As w is the larger length, the subtraction in pad cannot go below zero.
    size_t w = std::max(xq::utf8Length(d1), xq::utf8Length(d2));
    auto pad = [w](const std::string& s) { return s + std::string(w - xq::utf8Length(s), ' '); };
    std::string text = "Artikel:    " + xq::trim(art.str(fCode)) + " -   Deklaration 1/2; ;" +
                       xq::trim(art.str(fTariff)) + "; ;" + pad(d1) + ";" + pad(d2);
    desk::NMYALERT(ctx.desk.kit, text, {"OK"});
}

}  // namespace

// Checks neither the right to see purchase prices nor the end of the table; the F5 branch tests
// both first.
void purchaseBox(ArticleCtx& ctx) {
    const int fPrice = ctx.artf().IMPPREISLW, fCurrency = ctx.artf().IMPCURR;
    double v = ctx.art.num(fPrice);
    // The value is taken with four decimals but the mask shows two, in European notation: 1234.5
    // appears as 1.234,50.
    std::string text = "EK = " + xq::alltrim(xq::transform(Value(v, 11, 4), "@E 999,999.99")) + " " +
                       xq::trim(ctx.art.str(fCurrency));
    tui::alert(ctx.desk.screen(), text, {"OK"}, "w+/b, gr+/r,,,w+/b");
}

// The command comes from the setting; exeName serves just for the standard message, which is used
// when `missing` is empty.
void startViewer(ArticleCtx& ctx, const settings::Setting& program, const std::string& exeName, std::string argument,
                 std::string_view missing) {
    launch::Command c = launch::configured(ctx.desk.settings, program, {std::move(argument)});
    launch::Result r = launch::start(c);
    if (!r.started())
        ctx.message(missing.empty() ? "Das Programm '" + exeName + "' konnte nicht gefunden/gestartet werden.;"
                                    : std::string(missing));
    // Keys typed while the viewer was starting are dropped, so that they do not act on the menu.
    ctx.desk.screen().clearKeys();
}

namespace {

void instrumentViewer(ArticleCtx& ctx) {
    auto groups = ctx.desk.settings.list(kInstrumentGroups);
    std::string listText = ctx.desk.settings.str(kInstrumentGroups);
    const int fCode = ctx.artf().ARTCODE, fGroup = ctx.artf().ARTGRP;
    std::string group = ctx.art.str(fGroup);
    // The group is looked for in the text of the setting: "005" is found in "001,005,028". A blank
    // group is turned away first, because an empty text would be found in any string.
    if (xq::alltrim(group).empty() || listText.find(xq::alltrim(group)) == std::string::npos) {
        ctx.message(instrumentGroupsMessage(groups, ctx.desk.profile.articles.singularGroupHint));
        return;
    }
    startViewer(ctx, kItemBuildView, "itembuildview.exe", xq::trim(ctx.art.str(fCode)));
}

// Upper case of a key's character (ASCII and Latin-1 letters).
char32_t upperChar(int k) {
    char32_t c = key::toChar(k);
    if (c >= U'a' && c <= U'z') return c - 32;
    // The Latin-1 small letters also lie 32 above their capitals: ä is 0xE4 and Ä is 0xC4. 0xF7 is
    // the division sign and stays as it is, as does 0xFF, whose capital is not in Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}

}  // namespace

// Double quotes inside a code are passed on as "[", so 12" TOM becomes 12[ TOM.
std::string viewerArgument(std::string_view artcode) {
    std::string s = xq::trim(artcode);
    std::replace(s.begin(), s.end(), '"', '[');
    return s;
}

// Joins the groups with commas and puts "und" before the last: 001, 005, 028 gives "001, 005 und
// 028", while a single group stands alone. `singular` affects the wording and does not depend on
// how many groups there are.
std::string instrumentGroupsMessage(const std::vector<std::string>& groups, bool singular) {
    std::string list;
    for (size_t i = 0; i < groups.size(); ++i) {
        if (i > 0) list += i + 1 == groups.size() ? " und " : ", ";
        list += groups[i];
    }
    return std::string("Es können nur Instrumente der Art.-Gruppe") + (singular ? "" : "n") + "; " + list +
           " gesucht werden.;";
}

// ART and AG are held as references and have to be open. The other tables are looked up with find
// and may be null, so code using them must test the pointer.
ArticleCtx articleContext(desk::Desk& d) {
    ArticleCtx ctx(d, d.session.area("ART"), d.session.area("AG"));
    ctx.lf = d.session.find("LF");
    ctx.vkf = d.session.find("VKF");
    ctx.dlrDef = d.session.find("DLR_DEF");
    ctx.dlrRab = d.session.find("DLR_RAB");
    // Without the SEC table the rights keep the defaults of the context.
    if (auto* sec = d.session.find("SEC")) ctx.rights = common::readUserRights(*sec);
    ctx.rates = {d.rates.sfr, d.rates.gbp, d.rates.czk, d.rates.pln, d.rates.skk};
    ctx.gs1Prefix = companyPrefix(d.settings).value_or("");
    // Holds the desk by reference, so the context must not outlive it.
    ctx.notAvailable = [&d] { desk::NMYALERT(d.kit, d.profile.notAvailable, {"OK"}); };
    if (ctx.dlrDef) {
        auto id = streetTypeId(*ctx.dlrDef, d.streetType);
        if (!id) {
            // Every article would show a wrong street price: a set-up fault that ends the program.
            desk::NMYALERT(d.kit, streetTypeMissingMessage(d.streetType), {"OK"});
            // The id is read right after this block without another test, which relies on ENDE not
            // returning.
            desk::ENDE(d);
        }
        ctx.streetTypeId = *id;
    }
    return ctx;
}

namespace {

// The search window: the code, the US code (when asked for) and the supplier order number; false
// when left with Esc or without a change.
struct SearchEntry {
    std::string code, isn, supplierNo;
};
// The fields are read after the window is closed, so `read`, which owns them, has to live until
// the result has been built.
std::optional<SearchEntry> askSearch(ArticleCtx& ctx, bool withIsn) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& art = ctx.art;
    int previous = s.selected();
    // The window is three rows higher than its fields need: five rows for two fields, six for
    // three.
    int rows = withIsn ? 3 : 2;
    desk::MWIN(ctx.desk.kit, {std::nullopt, std::nullopt, rows + 3, 52, std::string("Bitte Suchwort eingeben"),
                              std::string("n/w,w+/n,,,n/w*"), true, std::nullopt});
    tui::Read read(s, ctx.desk.kit.entry);
    int row = 2;
    s.say(row, 1, "ArtikelCode");
    // Prefilled with the code of the current article. Leaving it untouched is no search, which is
    // why the result of run() is tested along with Esc.
    tui::Get& code = read.add(row++, 14, Value(xq::padr(xq::upper(art.str(ctx.artf().ARTCODE)), 20)), "@!");
    tui::Get* isn = nullptr;
    if (withIsn) {
        s.say(row, 1, "ISN        ");
        isn = &read.add(row++, 14, Value(std::string(10, ' ')), "@!");
    }
    s.say(row, 1, "LfBestNr.  ");
    tui::Get& lfb = read.add(row, 14, Value(std::string(35, ' ')), "@!");
    bool changed = read.run();
    bool escaped = read.escaped();
    s.close();
    s.select(previous);
    if (!changed || escaped) return std::nullopt;
    return SearchEntry{xq::alltrim(code.value().str()), isn ? xq::alltrim(isn->value().str()) : std::string(),
                       xq::alltrim(lfb.value().str())};
}

// The search by supplier order number (its selection list when several articles carry it).
void searchSupplierNumber(ArticleCtx& ctx, const std::string& supplierNo, uint32_t remembered) {
    // Code 1 brings a message and code 0 a chosen article; with other codes nothing is moved here.
    // If the chosen code is not in the article table, the remembered record is restored.
    ArticleSelection sel = ASELARTCODE(ctx, supplierNo);
    if (sel.code == 1) okBox(ctx, {sel.message});
    if (sel.code == 0 && !LPOINT2ART(ctx.art, sel.artcode)) ctx.art.goTo(remembered);
}

// The search by article code (soft seek in the current order).
void searchCode(ArticleCtx& ctx, const std::string& text, uint32_t remembered) {
    xbase::Table& art = ctx.art;
    // The soft seek stops at the next higher code when there is no exact one, so the start of the
    // code found decides. For "AB1" a stop at "AB12" is a hit; a stop at "AC" is a miss, and the
    // table goes back to the remembered record.
    art.seek(Value(text), true);
    bool found = !art.eof() && art.str(ctx.artf().ARTCODE).compare(0, text.size(), text) == 0;
    if (!found) {
        art.goTo(remembered);
        okBox(ctx, {"Artikel mit", text + " nicht gefunden"});
    }
}

// The search by US article code; a shorter text prefers the right-hand variant ("R").
void searchUsCode(ArticleCtx& ctx, const std::string& text, uint32_t remembered) {
    xbase::Table& art = ctx.art;
    const int fUsCode = ctx.artf().ARTCODE_US;
    int order = art.order();
    art.setOrder(common::orders::ART_ISN);
    art.seek(Value(text), true);
    std::string us = art.str(fUsCode);
    bool found = !art.eof() && us.compare(0, text.size(), text) == 0;
    // With fewer than ten characters typed, the code hit first may be one of several variants. Its
    // first nine characters plus R are sought: a hit on 123456789L leads to 123456789R, and if
    // there is none the first hit stays.
    if (found && text.size() < 10) {
        uint32_t first = art.recno();
        if (!art.seek(Value(xq::left(us, 9) + "R"))) art.goTo(first);
    }
    // The record number is taken before the order is changed back and is gone to afterwards, so
    // the result does not hang on where setOrder leaves the table.
    uint32_t hit = art.recno();
    art.setOrder(order);
    if (found) art.goTo(hit);
    else {
        art.goTo(remembered);
        okBox(ctx, {"Artikel mit ISN  ", text + " nicht gefunden"});
    }
}

// From the end of the table the last article is taken, so that the browse has a record to stand
// on.
void showFound(ArticleCtx& ctx, tui::Browse& browse) {
    if (ctx.art.eof()) ctx.art.goBottom();
    browse.refreshAll();
    browse.stabilize();
}

// The search of both builds: by supplier order number, else by US code (only the export asks
// for one), else by article code.
void searchArticle(ArticleCtx& ctx, tui::Browse& browse, bool exportBuild) {
    // Taken before the search window opens, so that whichever search follows can return to it
    // after a miss.
    uint32_t remembered = ctx.art.recno();
    auto e = askSearch(ctx, exportBuild);
    if (!e) return;
    // The supplier order number comes first because the code field is prefilled: its content does
    // not show that the user meant to search by it.
    if (!e->supplierNo.empty()) {
        searchSupplierNumber(ctx, e->supplierNo, remembered);
        browse.refreshAll();
        browse.stabilize();
        return;
    }
    if (!e->isn.empty()) searchUsCode(ctx, e->isn, remembered);
    else searchCode(ctx, e->code, remembered);
    showFound(ctx, browse);
}

}  // namespace

void ATSUCHGER(ArticleCtx& ctx, tui::Browse& browse) { searchArticle(ctx, browse, false); }

void ATSUCHEXP(ArticleCtx& ctx, tui::Browse& browse) { searchArticle(ctx, browse, true); }

// Does nothing without the edit right or at the end of the table. The entry is made in the data
// window, if there is one, over the stock figure, and the former window is selected again before
// Esc is looked at.
void ATZUGANG(ArticleCtx& ctx) {
    if (!ctx.rights.atEdit || ctx.art.eof()) return;
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    if (ctx.dataWin) s.select(ctx.dataWin);
    // The figure the user saw is kept and passed on beside the new one, as the stored stock may
    // change while the entry is open.
    double shown = ctx.art.num(ctx.artf().AKTBESTAND);
    tui::Read read(s, ctx.desk.kit.entry);
    tui::Get& g = read.add(7, 14, Value(shown, 6, 0), "999999");
    g.name = "nAktBestand";
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    s.select(previous);
    if (read.escaped()) return;
    applyStockEntry(ctx.art, shown, g.value().dbl(), *ctx.ui, ctx.protocol);
}

void ATFUNCS(desk::Desk& d) {
    // A table whose price positions moved must not be worked on, whether or not the start-up
    // checked it already.
    ARTSTARTCHECK(d);
    ArticleCtx ctx = articleContext(d);
    // Declared outside the condition because the context keeps just a plain pointer, which must
    // stay valid for the whole screen.
    std::unique_ptr<common::ChangeProtocol> protocol;
    const bool exportJournal = d.profile.stockJournal == desk::StockJournal::Export;
    // A protocol is kept when SKP is open or in the export build. Otherwise ctx.protocol is not
    // set here, and the functions that write to it have to allow for that.
    if (d.session.find("SKP") || exportJournal) {
        auto setup = exportJournal ? common::ProtocolSetup::exportBuild(d.userCode, d.xqName)
                                     : common::ProtocolSetup::home(d.userCode);
        protocol = std::make_unique<common::ChangeProtocol>(d.session, setup);
        ctx.protocol = protocol.get();
    }
    tui::Screen& s = d.screen();
    xbase::Table& art = ctx.art;
    const int fCode = ctx.artf().ARTCODE;
    ctx.agf();   // the group handles too, before the screen opens
    // searchCode seeks in the current order, so the order by code has to be set before the screen
    // runs.
    art.setOrder(common::orders::ART_CODE);
    ArticleFrame frame(ctx, {" Artikel-Nr. ", " Artikel - Daten "});
    tui::Browse& browse = frame.browse();
    ARTMSK_DE_XP(ctx);
    s.select(ctx.numberWin);

    // Leaves the number window selected, as the browse is drawn there; the data window is selected
    // just for DISPLAT.
    auto redraw = [&](int selected) {
        showMenu(ctx, selected);
        s.select(ctx.numberWin);
        desk::FORCESTABLE(browse);
        s.select(ctx.dataWin);
        DISPLAT(ctx, d.profile.articles.mode);
        s.select(ctx.numberWin);
    };
    articleKeyLoop(ctx, frame, 9, redraw, [&](int k, int& selected) {
        if (k == key::kEnter) {
            switch (selected) {
                case 1:
                    // The profile decides whether the search window also asks for the US code.
                    if (d.profile.articles.usCodeSearch) ATSUCHEXP(ctx, browse);
                    else ATSUCHGER(ctx, browse);
                    break;
                case 2: ATEDIT(ctx); break;
                case 4: ATZUGANG(ctx); break;
                case 5: ATBO(ctx); break;
                case 6: ATGRP(ctx); break;
                case 7: DISPLFBO(ctx); break;
                case 3: ATOUT(ctx); break;
                case 8: PREISEDIT(ctx); break;
                case 9: ATUMBUCH(ctx); break;
                default: ctx.notAvailable(); break;
            }
            {
                s.select(ctx.numberWin);
                browse.refreshAll();
            }
            // Whatever was run, the menu goes back to its first entry, the search.
            selected = 1;
            return;
        }
        if (k == key::kF2) {
            // F2 needs the key enabled in the profile, the right and a current article; if one is
            // missing the key is swallowed without a message.
            if (d.profile.articles.priceCalculationKey && ctx.rights.atPrBrow && !art.eof()) {
                NEDITART_CALCULATE_F2(ctx);
                s.select(ctx.numberWin);
                browse.refreshAll();
            }
            return;
        }
        if (k == key::kF3) {
            if (!art.eof()) customsBox(ctx);
            return;
        }
        if (k == key::kF5) {
            if (ctx.rights.showEk && !art.eof()) purchaseBox(ctx);
            return;
        }
        if (k == key::kF7 || k == key::kF8) {
            if (art.eof()) return;
            bool seven = k == key::kF7;
            startViewer(ctx, seven ? kStockCurve7 : kStockCurve8, seven ? "stockcurve7.exe" : "stockcurve8.exe",
                        viewerArgument(art.str(fCode)));
            return;
        }
        if (k == key::kF9) {
            if (!art.eof()) instrumentViewer(ctx);
            return;
        }
        // The remaining keys may open a popup by their letter, in either case. Zero stands for a
        // key without a character, and values above 255 are not looked up.
        char32_t c = upperChar(k);
        if (c == 0 || c > 255) return;
        if (const PopupDef* p = popupForKey(int(c)); p && popupAllowed(*p, ctx.rights.skeyAt)) {
            runPopup(ctx, *p);
            s.select(ctx.numberWin);
            // The popup works on the current article, so redrawing its row is enough; the menu
            // functions refresh the whole browse because they may change the list or the position.
            browse.refreshCurrent();
        }
    });
}

// Puts the article screen on target 2. The desk is handed over at the call and not captured, so
// the context is built anew whenever the screen is entered.
void installArticles(desk::Desk& d) { d.targets[2] = [](desk::Desk& desk) { ATFUNCS(desk); }; }

}  // namespace xq::articles
