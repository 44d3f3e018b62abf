#include "console/articles/article_checks.h"

#include <algorithm>
#include <cmath>

#include "common/catalogue.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/production_plan.h"
#include "common/tableopen.h"
#include "console/articles/article_screen.h"
#include "console/core/buildprofile.h"
#include "console/core/datasets.h"
#include "console/core/kit_box.h"
#include "platform/settings/pathmap.h"
#include "platform/textui/dialogs.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace fs = std::filesystem;
using common::fieldDate;
using common::fieldFlag;
using common::fieldNum;
using common::fieldText;

namespace {

// The first order of a catalogue entry on the article code.
std::string articleOrderOf(const common::TableDef& def) {
    for (const auto& i : def.indexes)
        if (xq::lower(xq::alltrim(i.key)) == "artnr" && i.condition.empty()) return i.name;
    return {};
}

// The key of a code in a table's ARTNR field.
std::string artKey(const xbase::Table& t, std::string_view code) {
    int w = common::fieldWidth(t, "ARTNR");
    return xq::padr(xq::trim(code), size_t(w > 0 ? w : 20));
}

// Whether an open line (no invoice number) of the code follows the seek in `t`.
// A table without either field fails naming it.
bool openLineAt(xbase::Table& t, std::string_view code, const char* invoiceField) {
    const common::FieldResolver field(t);
    const int artnr = field("ARTNR"), invoice = field(invoiceField);
    std::string key = artKey(t, code);
    t.seek(Value(key), true);
    for (; !t.eof() && t.str(artnr) == key; t.skip())
        if (xq::alltrim(t.str(invoice)).empty()) return true;
    return false;
}

enum class Scan { None, Open, Unreadable };

// Opens a table of the catalogue of `program` in `folder` for reading, on its article order, looks
// for an open line and closes it again.
Scan scanTable(desk::Desk& d, const std::string& program, const std::string& table, const fs::path& folder,
               std::string_view code, const char* invoiceField) {
    const common::TableDef* def = nullptr;
    try {
        def = &common::catalogueOf(program).table(table);
    } catch (const std::exception&) {
        return Scan::Unreadable;
    }
    const std::string alias = "CHK_BO";
    try {
        common::Place place{folder, &d.paths};
        if (!fs::exists(common::tableFile(place, *def))) return Scan::None;
        common::OpenOptions o;
        o.alias = alias;
        o.readOnly = true;
        o.buildMissing = false;
        std::string order = articleOrderOf(*def);
        if (order.empty()) return Scan::Unreadable;
        o.attach = {order};
        xbase::Table& t = common::openTable(d.session, place, *def, o);
        bool open = openLineAt(t, code, invoiceField);
        d.session.close(alias);
        return open ? Scan::Open : Scan::None;
    } catch (const std::exception&) {
        if (d.session.find(alias)) d.session.close(alias);
        return Scan::Unreadable;
    }
}

bool inList(const std::vector<std::string>& list, std::string_view group) {
    std::string g = xq::alltrim(group);
    return !g.empty() && std::find(list.begin(), list.end(), g) != list.end();
}

}  // namespace

const std::vector<BoDataSet>& boDataSets(bool exportOwn) {
    static const std::vector<BoDataSet> home = {
        {"XQ-Ger Depot", "Depot", "au_depot"}, {"XQ-Eng", "UK", "auftrag"},      {"XQ-Eng Depot", "UK", "au_depot"},
        {"XQ-Exp", "Exp", "xauftrag"},         {"XQ-CZ", "CZ", "auftrag"},       {"XQ-CZ Depot", "CZ", "au_depot"},
        {"XQ-PL", "PL", "auftrag"},            {"XQ-PL Depot", "PL", "au_depot"}, {"XQ-BN", "BN", "auftrag"},
        {"XQ-BN Depot", "BN", "au_depot"}};
    static const std::vector<BoDataSet> exp = [] {
        auto v = home;
        v[3] = {"XQ-Ger", "Ger", "auftrag"};
        return v;
    }();
    return exportOwn ? exp : home;
}

std::string ownOrdersLabel(bool exportOwn) { return exportOwn ? "XQ-Exp" : "XQ-Ger"; }

std::string ATDELMSG(std::string_view label) {
    return "Der Artikel kann nicht gelöscht werden.;Es sind noch " + std::string(label) + "-Rückstände vorhanden.;";
}

std::string uncheckedMessage(std::string_view label) {
    return "Der Artikel kann nicht gelöscht werden.;" + std::string(label) + " konnte nicht geprüft werden.;";
}

BoFinding findOpenLines(desk::Desk& d, std::string_view code) {
    const bool exportOwn = d.profile.articles.exportOwnOrders;
    BoFinding f;
    if (xbase::Table* auf = d.session.find("AUF")) {
        common::KeepPosition keep(*auf);
        auf->setOrder(common::orders::AUF_ARTICLE);
        if (openLineAt(*auf, code, "FAKT_NR")) return {true, false, ownOrdersLabel(exportOwn)};
    }
    for (const auto& s : boDataSets(exportOwn)) {
        const desk::DataSetRef& ref = desk::dataSet(s.set);
        fs::path folder;
        try {
            folder = desk::dataSetFolder(d, ref);
        } catch (const std::exception&) {
            return {false, true, s.label};
        }
        Scan r = scanTable(d, ref.program, s.table, folder, code, "FAKT_NR");
        if (r == Scan::Open) return {true, false, s.label};
        if (r == Scan::Unreadable) return {false, true, s.label};
    }
    Scan r = scanTable(d, d.profile.program, "fx_pos", desk::dataRoot(d), code, "INV_NO");
    if (r == Scan::Open) return {true, false, "Dreieck"};
    if (r == Scan::Unreadable) return {false, true, "Dreieck"};
    return f;
}

int NBOEXIST(ArticleCtx& ctx, std::string_view code) {
    BoFinding f = findOpenLines(ctx.desk, code);
    if (!f.open && !f.unreadable) return 0;
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    if (ctx.dataWin) s.select(ctx.dataWin);
    ctx.message(f.open ? ATDELMSG(f.label) : uncheckedMessage(f.label));
    s.select(previous);
    return 1;
}

std::optional<bool> openProductionOrder(const desk::Desk& d, std::string_view code, std::string_view group) {
    if (!inList(d.settings.list(kInstrumentGroups), group)) return false;
    try {
        common::ProductionPlan plan = common::openProductionPlan(productionFolder(d), "artnr");
        xbase::Table& t = *plan.table;
        const common::PlanFields& f = plan.fields;
        std::string key = xq::padr(xq::trim(code), t.fieldDef(f.ARTNR).length);
        t.seek(Value(key), true);
        for (; !t.eof() && t.str(f.ARTNR) == key; t.skip())
            if (t.date(f.EINBUCH).empty()) return true;
        return false;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LISONPROD(ArticleCtx& ctx, std::string_view code, bool message) {
    auto open = openProductionOrder(ctx.desk, code, ctx.art.str(ctx.artf().ARTGRP));
    if (open && !*open) return false;
    if (message) ctx.message(open ? kProductionMessage : kPlanUncheckedMessage);
    return true;
}

bool LOPENSUPPO(xbase::Table& bs, std::string_view code) {
    const common::SupplierLineFields f(bs);
    common::KeepPosition keep(bs);
    if (!bs.setOrder(std::string_view("bestart"))) return false;
    std::string key = artKey(bs, code);
    bs.seek(Value(key), true);
    for (; !bs.eof() && bs.str(f.ARTNR) == key; bs.skip())
        if (bs.date(f.ERLEDIGTAM).empty()) return true;
    return false;
}

bool LPOINT2ART(xbase::Table& art, std::string_view code) {
    int order = art.order();
    uint32_t rec = art.recno();
    bool wasEof = art.eof();
    art.setOrder(common::orders::ART_CODE);
    bool found = art.seek(Value(xq::padr(xq::trim(code), size_t(common::fieldWidth(art, "ARTCODE")))), false);
    uint32_t hit = art.recno();
    art.setOrder(order);
    if (found) art.goTo(hit);
    else if (wasEof) art.goBottom(), art.skip();
    else art.goTo(rec);
    return found;
}

std::vector<std::string> supplierOrderLines(xbase::Table& bs, std::string_view code, double lfUnit, bool exportLines,
                                            const DateFormat& df, bool zeroWithoutUnit) {
    std::vector<std::string> lines;
    const common::SupplierLineFields f(bs);
    common::KeepPosition keep(bs);
    if (bs.setOrder(std::string_view("bestart"))) {
        std::string key = artKey(bs, code);
        bs.seek(Value(key), true);
        for (; !bs.eof() && bs.str(f.ARTNR) == key; bs.skip()) {
            if (!exportLines && bs.logical(f.FOR_EXP)) continue;
            if (!bs.date(f.ERLEDIGTAM).empty() || bs.logical(f.ENTREEDONE)) continue;
            double q = zeroWithoutUnit && lfUnit == 0 ? 0 : std::trunc(bs.num(f.BESTANZ) / std::max(1.0, lfUnit));
            lines.push_back(bs.str(f.ARTNR) + " │ " + dtoc(bs.date(f.BESTAM), df) + " │  " +
                            xq::transform(Value(q, 5, 0), "99999") + " │  " + dtoc(bs.date(f.CONF_DATE), df) +
                            "  │ " + bs.str(f.BESTNR));
        }
    }
    lines.push_back(kSupplierClosingLine);
    return lines;
}

const ArticleCheckTexts& articleCheckTexts(bool english) {
    static const ArticleCheckTexts german{"keine offenen Lieferanten-Bestellungen;für diesen Artikel vorhanden!;",
                                          "Bestell-Rückstände von ",
                                          "Artikel                Datum      Anzahl   Lieferung    PO-Nr.",
                                          "1 Rückstandsliste nach Artikel",
                                          "2 Rückstands-Summen-Liste     ",
                                          " Bitte warten ..."};
    static const ArticleCheckTexts englishTexts{"No open Supplier-Backorders for this Article;",
                                                "Supplier-Backorders of ",
                                                "Article                Date          Qty.   expected    PO-No.",
                                                "1 Backorder-list by reference ",
                                                "2 Summary-list of backorders  ",
                                                " Please wait ..."};
    return english ? englishTexts : german;
}

void DISPLFBO(ArticleCtx& ctx) { DISPLFBO(ctx, articleCheckTexts(false), ctx.desk.profile.articles.exportSupplierOrders, false); }

void DISPLFBO(ArticleCtx& ctx, const ArticleCheckTexts& texts, bool exportLines, bool zeroWithoutUnit) {
    xbase::Table* bs = ctx.desk.session.find("BS");
    if (!bs || ctx.art.eof()) return;
    const common::ArticleFields& af = ctx.artf();
    std::string code = xq::trim(ctx.art.str(af.ARTCODE));
    auto lines = supplierOrderLines(*bs, code, ctx.art.num(af.LF_UNIT), exportLines,
                                    ctx.desk.profile.dateFormat, zeroWithoutUnit);
    if (lines.size() == 1) {
        ctx.message(texts.noSupplierOrders);
        return;
    }
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    int width = int(xq::utf8Length(lines.front())) + 2;
    int height = std::min(22, int(lines.size()) + 4);
    int left = std::max(0, (s.cols() - width) / 2);
    int h = desk::MWIN(ctx.desk.kit, {2, left, height, width, texts.supplierTitle + code,
                                      std::string("n/w,n/w*,,,n/w"), false, std::nullopt});
    s.say(1, 1, texts.supplierHeading);
    s.say(2, 1, "─────────────────────┬──────────┬────────┬────────────┬───────");
    int bottom = s.maxRow();
    tui::ChooserOptions o;
    int n = int(lines.size());
    o.initial = n <= 3 ? 1 : n - 2;
    o.handler = [](tui::ChooserMode mode, int, int) {
        return mode == tui::ChooserMode::Exception ? tui::ChooserAction::Abort : tui::ChooserAction::Continue;
    };
    tui::chooseFromList(s, 3, 1, bottom, width - 2, lines, o);
    s.select(h);
    s.close();
    s.select(previous);
}

BackorderListHooks& backorderListHooks() {
    static BackorderListHooks hooks;
    return hooks;
}

void ATBO(ArticleCtx& ctx) { ATBO(ctx, articleCheckTexts(false)); }

void ATBO(ArticleCtx& ctx, const ArticleCheckTexts& texts) {
    tui::Screen& s = ctx.desk.screen();
    xbase::Table& art = ctx.art;
    common::KeepPosition keep(art);
    int previous = s.selected();
    int h = desk::MWIN(ctx.desk.kit, {1, 42, 4, 35, std::string(" "), std::string("n/w, n/w*,,,n/W"), false,
                                      std::nullopt});
    int choice = tui::promptMenu(s, {{1, 1, texts.byArticle, ""}, {2, 1, texts.sums, ""}});
    s.select(h);
    s.close();
    s.select(previous);
    if (choice == 0) return;
    art.setOrder(common::orders::ART_CODE);
    auto& hooks = backorderListHooks();
    if (choice == 1) {
        if (hooks.byArticle) hooks.byArticle(ctx);
        else if (ctx.notAvailable) ctx.notAvailable();
        return;
    }
    int w = desk::MWIN(ctx.desk.kit, {8, 28, 5, 21, texts.pleaseWait, std::nullopt, false, std::nullopt});
    if (hooks.sums) hooks.sums(ctx);
    s.select(w);
    s.close();
    s.select(previous);
    if (!hooks.sums && ctx.notAvailable) ctx.notAvailable();
}

std::string CGETEXTKDDATA(xbase::Table& kd, std::string_view kdnr, bool english) {
    const common::CustomerFields c(kd);
    common::KeepPosition keep(kd);
    std::string nr = xq::alltrim(kdnr);
    const size_t w = size_t(kd.fieldDef(c.KDNR).length);
    if (!nr.empty() && kd.order() > 0 && kd.seek(Value(xq::padr(nr, w)), false))
        return kd.str(c.KDNR) + " " + kd.str(c.NAME1);
    return english ? "Customer #" + nr + " not found !!!  " : "Kunde Nr. " + nr + " nicht gefunden !!!  ";
}

void GETATBOS(xbase::Table& auf, xbase::Table& kd, std::string_view type, std::string_view code,
              std::vector<std::string>& lines, const DateFormat& df, bool english) {
    const common::OrderLineFields f(auf);
    common::KeepPosition keep(auf);
    std::string key = artKey(auf, code);
    auf.seek(Value(key), true);
    for (; !auf.eof() && auf.str(f.ARTNR) == key; auf.skip()) {
        if (!xq::alltrim(auf.str(f.FAKT_NR)).empty()) continue;
        lines.push_back(CGETEXTKDDATA(kd, auf.str(f.KDNR), english) + "│" + dtoc(auf.date(f.AUF_VOM), df) + "│" +
                        dtoc(auf.date(f.LFTERMIN), df) + "│" + std::string(type) + "│" + xq::str(auf.num(f.ANZ), 5) +
                        "│" + xq::transform(Value(auf.num(f.GESAMT), 10, 2), "@E 999,999.99"));
    }
}

bool GETATBOS(const fs::path& orderTable, const fs::path& customerTable, const fs::path& orderIndex,
              const fs::path& customerIndex, std::string_view type, std::string_view code,
              std::vector<std::string>& lines, const DateFormat& df) {
    try {
        xbase::TableOptions o;
        o.readOnly = true;
        o.alias = "X_KD";
        // Each table is read by the first order of the one index file it gets.
        auto kd = xbase::Table::open(customerTable, o);
        int added = kd->attachIndex(customerIndex);
        kd->setOrder(kd->orderCount() + 1 - added);
        o.alias = "X_AU";
        auto au = xbase::Table::open(orderTable, o);
        added = au->attachIndex(orderIndex);
        au->setOrder(au->orderCount() + 1 - added);
        GETATBOS(*au, *kd, type, code, lines, df);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace xq::articles
