#include "console/articles/article_lists.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/articles/article_edit.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "platform/textui/colour.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace key = tui::key;
namespace ho = common::handover;
using common::fieldText;

ArticleListHooks& articleListHooks() {
    static ArticleListHooks hooks;
    return hooks;
}

namespace {

void start(ArticleCtx& ctx, const ho::Call& call) {
    auto& hooks = articleListHooks();
    launch::Result r = hooks.printHub ? hooks.printHub(call) : ho::runPrintHub(ctx.desk.settings, call);
    if (!r.started()) ctx.message(kPrintHubMissing);
    ctx.desk.screen().clearKeys();
}

// A list in a window; the chosen entry's number (0 on Esc).
int chooseIn(ArticleCtx& ctx, int top, int left, int height, int width, const std::vector<std::string>& items) {
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    int h = desk::MWIN(ctx.desk.kit, {top, left, height, width, std::string(" "), std::string("n/w, n/w*,,,w/n"),
                                      false, std::nullopt});
    int c = tui::chooseFromList(s, 0, 0, s.maxRow(), s.maxCol(), items);
    s.select(h);
    s.close();
    s.select(previous);
    return c;
}

// "Welche Bestände ?": the stock selector, 0 on Esc.
int stockQuestion(ArticleCtx& ctx, bool supplierList) {
    std::vector<std::string> b = {supplierList ? "Lager 1 / 2" : "Lager 1/2", "Lager 1", "Lager 2", "Lager 3", "Lager 4"};
    return tui::alert(ctx.desk.screen(), "Welche Bestände ?", b, "w+/b, gr+/r");
}

void groupValues(ArticleCtx& ctx) {
    std::vector<std::string> items = {"Alle Warengruppen"};
    {
        common::KeepPosition keep(ctx.ag);
        ctx.ag.setOrder(common::orders::AG_GROUP);
        for (ctx.ag.goTop(); !ctx.ag.eof(); ctx.ag.skip())
            items.push_back(ctx.ag.str(ctx.agf().ARTGRP) + " " + ctx.ag.str(ctx.agf().NAME));
    }
    int g = chooseIn(ctx, 7, 29, 32, 20, items);
    if (g <= 0) return;
    int stock = stockQuestion(ctx, false);
    int value = tui::alert(ctx.desk.screen(), "Welche Werte sollen Gedruckt werden ?",
                           {"gel. EK", "Netto VK", "Euro Exp", "USD MNK", "keine Preise", "Anzeige", "Abbruch"},
                           "w+/b, gr+/r");
    if (value < 1 || value > 6) return;
    std::string group = g == 1 ? "000" : items[size_t(g) - 1].substr(0, 3);
    std::string name = g == 1 ? "Alle Warengruppen" : xq::trim(items[size_t(g) - 1].substr(4));
    start(ctx, ho::groupValues(ctx.desk.profile.printCode, value, group, name, stock, ctx.rights.prLagwert));
}

void supplierValues(ArticleCtx& ctx) {
    std::vector<std::string> items = {"Alle Lieferanten"};
    std::vector<std::string> numbers = {"00"};
    if (ctx.lf) {
        common::KeepPosition keep(*ctx.lf);
        ctx.lf->setOrder(common::orders::LF_NUMBER);
        for (ctx.lf->goTop(); !ctx.lf->eof(); ctx.lf->skip()) {
            std::string nr = xq::trim(fieldText(*ctx.lf, "LFNR"));
            std::string shortNr = nr.size() >= 2 ? nr.substr(nr.size() - 2) : nr;
            std::string name = xq::trim(fieldText(*ctx.lf, "NAME1"));
            if (common::hasField(*ctx.lf, "NAME2")) name += ", " + xq::trim(fieldText(*ctx.lf, "NAME2"));
            items.push_back(shortNr + " " + xq::padr(xq::trim(name), 62));
            numbers.push_back(shortNr);
        }
    }
    int l = chooseIn(ctx, 8, 6, 35, 67, items);
    if (l <= 0) return;
    int stock = stockQuestion(ctx, true);
    int value = tui::alert(ctx.desk.screen(), "Welche Werte sollen Gedruckt werden ?",
                           {"gel. EK", "Netto VK", "Euro Exp", "keine Preise", "Anzeige", "Abbruch"}, "w+/b, gr+/r");
    if (value < 1 || value > 5) return;
    std::string text = l == 1 ? "Alle Lieferanten" : xq::trim(items[size_t(l) - 1].substr(3));
    start(ctx, ho::supplierValues(ctx.desk.profile.printCode, value, numbers[size_t(l) - 1], text, stock,
                                  ctx.rights.prLagwert));
}

void stockRange(ArticleCtx& ctx) {
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    int h = desk::MWIN(ctx.desk.kit, {10, 20, 4, 40, std::string(" "), std::string("n/w, w+/n"), false, std::nullopt});
    tui::Read read(s, ctx.desk.kit.entry);
    s.say(1, 1, " von Art.-Nr.");
    tui::Get& from = read.add(1, 15, Value(std::string(20, ' ')), "@!");
    s.say(2, 1, " bis Art.-Nr.");
    tui::Get& to = read.add(2, 15, Value(std::string(20, ' ')), "@!");
    read.run();
    s.select(h);
    s.close();
    s.select(previous);
    if (read.escaped()) return;
    start(ctx, ho::stockRange(ctx.desk.profile.printCode, xq::upper(xq::trim(from.value().str())),
                              xq::upper(xq::trim(to.value().str()))));
}

void hitList(ArticleCtx& ctx) {
    auto items = groupPickItems(ctx.ag);
    tui::alert(ctx.desk.screen(), "Bitte Artikelgruppe eingeben ", {"OK"}, "w+/b, gr+/r");
    int g = chooseIn(ctx, 8, 30, 12, 19, items);
    if (g <= 0) return;
    std::string group = items[size_t(g) - 1].substr(0, 3);
    auto& hooks = articleListHooks();
    if (hooks.hitList) hooks.hitList(ctx, group);
    else if (ctx.notAvailable) ctx.notAvailable();
}

}  // namespace

void ATOUT(ArticleCtx& ctx) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& art = ctx.art;
    common::KeepPosition keep(art);
    art.setOrder(common::orders::ART_CODE);
    art.goTop();
    int previous = s.selected();
    int h = desk::MWIN(ctx.desk.kit, {1, 23, 8, 29, std::string(" "), std::string("n/w, n/w*,,,w/n"), false, std::nullopt});
    const char* texts[] = {"1 Bestandsliste nach Nr. ", "2 Liste Nr. ... - Nr. ...", "3 Lager-Wert-Liste       ",
                           "4 Verkaufs-Hitliste      ", "5 Vertreter-Lagerliste   ", "6 Minus-Bestands-Liste   "};
    std::vector<tui::Prompt> prompts;
    for (int i = 0; i < 6; ++i) prompts.push_back({i + 1, 1, texts[i], ""});
    int choice = tui::promptMenu(s, prompts);
    s.select(h);
    s.close();
    s.select(previous);
    const std::string& branch = ctx.desk.profile.printCode;
    switch (choice) {
        case 1: start(ctx, ho::stockList(branch)); break;
        case 2: stockRange(ctx); break;
        case 3: {
            int sub = chooseIn(ctx, 4, 30, 2, 21, {"nach Artikelgruppen", "nach Lieferanten   "});
            if (sub == 1) groupValues(ctx);
            if (sub == 2) supplierValues(ctx);
            break;
        }
        case 4: hitList(ctx); break;
        case 5: start(ctx, ho::representativeStock(branch)); break;
        case 6: start(ctx, ho::negativeStock(branch)); break;
        default: break;
    }
}

std::vector<SupplierNumberHit> supplierNumberHits(xbase::Table& art, std::string_view text) {
    std::vector<SupplierNumberHit> hits;
    const common::ArticleFields f(art);
    common::KeepPosition keep(art);
    std::string t = xq::trim(text);
    if (t.empty() || !art.setOrder(common::orders::ART_SUPPLIER_ORDER_NO.name)) return hits;
    art.seek(Value(t), true);
    for (; !art.eof(); art.skip()) {
        std::string nr = art.str(f.LFBESTNR);
        if (nr.compare(0, t.size(), t) != 0) break;
        hits.push_back({xq::trim(nr), xq::trim(art.str(f.ARTCODE)), xq::trim(art.str(f.BEZ))});
    }
    return hits;
}

bool LSEL_ARRAY(int& current, int count, int perPage, int pageStep, int lineStep) {
    const int page = current / perPage;
    const int pages = (count + perPage - 1) / perPage;
    if (lineStep < 0) {
        if (current % perPage == 0) return false;
        --current;
    } else if (lineStep > 0) {
        if (current + 1 >= count || (current + 1) % perPage == 0) return false;
        ++current;
    } else if (pageStep < 0) {
        if (page == 0) return false;
        current = page * perPage - 1;
    } else if (pageStep > 0) {
        if (page + 1 >= pages) return false;
        current = std::min(count - 1, (page + 1) * perPage);
    }
    return true;
}

ArticleSelection ASELARTCODE(ArticleCtx& ctx, std::string_view text) {
    std::string t = xq::trim(text);
    auto hits = supplierNumberHits(ctx.art, t);
    if (hits.empty()) return {1, "Artikel mit LFBestNr  " + t + "...   nicht gefunden", ""};
    if (hits.size() == 1) return {0, "", hits[0].artcode};

    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    int h = desk::MWIN(ctx.desk.kit, {0, 0, 38, 78, "Lieferranten-Best.Nr.   " + t + " ...", std::string("n/w,n/w*,,,n/w"),
                                      false, std::nullopt});
    const int perPage = 16;
    const int n = int(hits.size());
    const int pages = (n + perPage - 1) / perPage;
    int current = 0;
    auto draw = [&] {
        int page = current / perPage;
        s.say(2, 0, xq::padr("  Selection article", 62) + "Page: " + xq::strZero(page + 1, 2) + " /" + xq::strZero(pages, 2));
        std::string rule(76, '-');
        std::string line;
        for (int i = 0; i < 76; ++i) line += "─";
        s.say(3, 1, line);
        s.say(s.maxRow() - 1, 1, line);
        std::string foot = "Select articles   PgDn/PgDn - DN/UP";
        s.fill(s.maxRow(), 0, s.maxRow(), s.maxCol(), U' ', tui::attr("n/w"));
        s.say(s.maxRow(), (s.maxCol() + 1 - int(foot.size())) / 2, foot, tui::attr("w+/n"));
        for (int i = 0; i < perPage; ++i) {
            int e = page * perPage + i;
            int row = 4 + 2 * i;
            tui::Attr a = tui::attr(e == current ? "n/w*" : "n/w");
            if (e >= n) {
                s.fill(row, 1, row + 1, 76, U' ', tui::attr("n/w"));
                continue;
            }
            s.say(row, 1, xq::padr(xq::padr(hits[size_t(e)].lfbestnr, 36) + hits[size_t(e)].artcode, 76), a);
            s.say(row + 1, 1, xq::padl(hits[size_t(e)].bez, 76), a);
        }
    };
    ArticleSelection result{2, "Abbruch durch User !", ""};
    for (;;) {
        draw();
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        if (k == key::kEnter) {
            result = {0, "", hits[size_t(current)].artcode};
            break;
        }
        if (k == key::kUp || k == key::kDown || k == key::kPgUp || k == key::kPgDn) {
            int pageStep = k == key::kPgUp ? -1 : k == key::kPgDn ? 1 : 0;
            int lineStep = k == key::kUp ? -1 : k == key::kDown ? 1 : 0;
            if (!LSEL_ARRAY(current, n, perPage, pageStep, lineStep)) s.tone(1046, 1);
        }
    }
    s.select(h);
    s.close();
    s.select(previous);
    return result;
}

}  // namespace xq::articles
