#include "console/articles/article_edit.h"

#include <algorithm>

#include "common/config.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/articles/article_checks.h"
#include "console/articles/article_lookup.h"
#include "console/articles/article_mask.h"
#include "console/articles/article_rename.h"
#include "console/articles/ean.h"
#include "console/articles/price_calc.h"
#include "console/articles/us_code.h"
#include "console/core/kit_box.h"
#include "console/core/kit_menu.h"
#include "platform/textui/colour.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace key = tui::key;

namespace {

const char* const kStockFields[] = {"AKTBESTAND", "EXPSTOCK", "STOCK2", "STOCK3", "PRODSTOCK"};

bool isStockField(const std::string& f) {
    return std::any_of(std::begin(kStockFields), std::end(kStockFields), [&](const char* s) { return f == s; });
}

double numOf(const ArticleValues& v, const char* f) {
    auto it = v.find(f);
    return it != v.end() && it->second.isNum() ? it->second.dbl() : 0.0;
}
std::string textOf(const ArticleValues& v, const char* f) {
    auto it = v.find(f);
    return it != v.end() && it->second.isChar() ? it->second.str() : std::string();
}
void setNum(ArticleValues& v, const std::string& f, double x) {
    auto it = v.find(f);
    if (it == v.end()) return;
    if (it->second.isNum()) it->second = Value(x, it->second.num().len, it->second.num().dec);
}

}  // namespace

ArticleValues readArticleValues(const xbase::Table& art) {
    ArticleValues v;
    for (int i = 0; i < art.fieldCount(); ++i) v[art.fieldDef(i).name] = art.value(i);
    return v;
}

ArticleValues newArticleValues(const xbase::Table& art) {
    ArticleValues v;
    for (int i = 0; i < art.fieldCount(); ++i) {
        const auto& fd = art.fieldDef(i);
        switch (fd.type) {
            case 'N':
            case 'F': v[fd.name] = Value(0.0, fd.length, fd.decimals); break;
            case 'D': v[fd.name] = Value(Date()); break;
            case 'L': v[fd.name] = Value(false); break;
            default: v[fd.name] = Value(std::string(fd.length, ' ')); break;
        }
    }
    for (const char* f : {"MITTELKURS", "PACKSIZE", "MINVKANZ", "MINVK_FOB", "SBX_INH", "SBX_VOL", "SBX_WEIGHT", "VPE",
                          "LF_UNIT", "MIN_ORD"})
        setNum(v, f, 1);
    v["HALLE"] = Value(std::string("0"));
    for (const char* f : {"REIHE", "REGAL", "FACH"}) v[f] = Value(std::string("00"));
    v["RABATT"] = Value(true);
    v["QTY_RABATT"] = Value(true);
    v["DLR_NOLIST"] = Value(false);
    return v;
}

void startCopy(ArticleValues& v) {
    for (auto& [name, value] : v) {
        bool counter = name.rfind("ANZ_VK_", 0) == 0 || name.rfind("ANZ_BO_", 0) == 0;
        if (counter || isStockField(name) || name == "UMS_VORJ" || name == "UMS_LFDJ" || name == "QTY_VORJ" ||
            name == "NXT_LF_QTY" || name == "SUPPBO")
            setNum(v, name, 0);
    }
    v["LETZT_VK"] = Value(Date());
    v["NXT_DELIV"] = Value(Date());
    v["ART_ID"] = Value(std::string());
    // The US code names one article: a copy gets its own (built from its code) or none.
    v["ARTCODE_US"] = Value(std::string());
}

void startMarkups(ArticleValues& v, double usdKurs) {
    double landed = numOf(v, "LANDED_EUR");
    if (numOf(v, "AUF_GER") == 0) setNum(v, "AUF_GER", landed == 0 ? 0 : numOf(v, "EURO_GER") / landed);
    if (numOf(v, "AUF_EXP") == 0) setNum(v, "AUF_EXP", landed == 0 ? 0 : numOf(v, "USD_MNK") * usdKurs / landed);
}

bool artCodeFree(xbase::Table& art, std::string_view code, bool newOrCopy, uint32_t ownRecord) {
    const int fCode = common::FieldResolver(art)("ARTCODE");
    common::KeepPosition keep(art);
    art.setOrder(common::orders::ART_CODE);
    std::string key = xq::padr(xq::upper(xq::trim(code)), art.fieldDef(fCode).length);
    art.seek(Value(key), true);
    if (art.eof() || art.str(fCode) != key) return true;
    return !newOrCopy && art.recno() == ownRecord;
}

namespace {
void codeTakenBox(ArticleCtx& ctx, std::string_view code) {
    desk::ABFRBOX(ctx.desk.kit, {"Die Artikel-Nr. " + xq::upper(xq::trim(code)), "ist schon vergeben !"},
                  {desk::OKWORDS(ctx.desk.kit, true)});
}
}  // namespace

bool LARTNROK(ArticleCtx& ctx, std::string_view code, bool isNew, bool isCopy) {
    if (artCodeFree(ctx.art, code, isNew || isCopy, ctx.art.recno())) return true;
    codeTakenBox(ctx, code);
    return false;
}

std::optional<std::string> CGETNEWARTID(desk::Desk& d, common::LockUi& ui) {
    xbase::Table* cnf = d.session.find("CNF");
    if (!cnf) return std::nullopt;
    common::KeepPosition keep(*cnf);
    auto n = common::advanceCounter(*cnf, common::counter::LAST_ARTID, ui);
    if (!n) return std::nullopt;
    return xq::strZero(double(*n), 11);
}

SaveOutcome saveArticle(ArticleCtx& ctx, EditFlow flow, const ArticleValues& start, const ArticleValues& edited) {
    SaveOutcome out;
    xbase::Table& art = ctx.art;
    desk::Desk& d = ctx.desk;
    const bool fresh = flow == EditFlow::New || flow == EditFlow::Copy;
    const std::string oldCode = xq::trim(textOf(start, "ARTCODE"));
    const std::string newCode = xq::upper(xq::trim(textOf(edited, "ARTCODE")));
    const std::string oldGroup = xq::alltrim(textOf(start, "ARTGRP"));
    const std::string group = xq::alltrim(textOf(edited, "ARTGRP"));
    // Every value of the mask is a field of the article layout; all are resolved before anything
    // is written, so that a table without one stops the save with table and field named.
    const common::FieldResolver resolve(art);
    std::map<std::string, int> fieldOf;
    for (const auto& [name, v] : edited) fieldOf[name] = resolve(name);
    const int fCode = resolve("ARTCODE"), fId = resolve("ART_ID"), fEan = resolve("EAN"), fEanMb = resolve("EAN_MB"),
              fRepshop = resolve("REPSHOP_VK"), fStock = resolve("AKTBESTAND"), fUsCode = resolve("ARTCODE_US"),
              fPack = resolve("PACKSIZE"), fEuroGerDay = resolve("D_EURO_GER"), fEuroExpDay = resolve("D_EURO_EXP"),
              fUsdChnDay = resolve("D_USD_CHN"), fUsaDlrDay = resolve("D_USA_DLR");
    const int fGroupRepshop = ctx.agf().REPSHOP_VK;
    auto changed = [&](const std::string& f) {
        auto a = start.find(f), b = edited.find(f);
        return a != start.end() && b != edited.end() && !sameValue(a->second, b->second);
    };
    std::string usCode;
    bool buildUs = (fresh || newCode != oldCode) && inSettingList(d.settings, kUsCodeGroups, group);
    if (buildUs) usCode = CSET_ARTCODE_US(newCode, group);

    double stockBefore = 0, stockAfter = 0;
    common::TableLock lock;
    if (fresh) {
        auto id = CGETNEWARTID(d, *ctx.ui);
        if (!id) return out;
        EanContext ec{ctx.ag, ctx.gs1Prefix, *ctx.ui, [&ctx](const std::string& m) { ctx.message(m); }};
        std::string ean = CNEWEAN(ec, group, false);
        std::string eanMb = CNEWEAN(ec, group, true);
        bool repshop = false;
        {
            common::KeepPosition keep(ctx.ag);
            ctx.ag.setOrder(common::orders::AG_GROUP);
            if (ctx.ag.seek(Value(xq::padr(group, 3)), false)) repshop = ctx.ag.logical(fGroupRepshop);
        }
        // The code test and the append under the table's file lock: the new record's own lock
        // does not keep a second desk from appending the same code in between.
        lock = common::heldFileLock(art, *ctx.ui);
        if (!lock) return out;
        if (!artCodeFree(art, newCode, true, 0)) {
            lock.release();
            codeTakenBox(ctx, newCode);
            return out;
        }
        if (!art.append()) return out;
        for (const auto& [name, v] : edited)
            if (!v.isNil()) art.put(fieldOf.at(name), v);
        art.putStr(fCode, newCode);
        art.putStr(fId, *id);
        art.putStr(fEan, ean);
        art.putStr(fEanMb, eanMb);
        art.putLogical(fRepshop, repshop);
        stockAfter = art.num(fStock);
    } else {
        lock = common::heldWaitingLock(art, *ctx.ui);
        if (!lock) return out;
        stockBefore = art.num(fStock);
        for (const auto& [name, v] : edited) {
            if (!changed(name)) continue;
            int i = fieldOf.at(name);
            if (isStockField(name) && v.isNum()) {
                // The change the user typed, on the stock as it stands now.
                art.putNum(i, art.num(i) + v.dbl() - start.at(name).dbl());
            } else {
                art.put(i, v);
            }
        }
        if (changed("ARTCODE")) art.putStr(fCode, newCode);
        stockAfter = art.num(fStock);
    }
    if (buildUs) art.putStr(fUsCode, usCode);
    if (art.num(fPack) < 1) art.putNum(fPack, 1);
    if (changed("EURO_GER")) art.putDate(fEuroGerDay, d.today);
    if (changed("EURO_EXP")) art.putDate(fEuroExpDay, d.today);
    if (changed("USD_CHN")) art.putDate(fUsdChnDay, d.today);
    if (changed("USA_DLR") || changed("USA_ENDKD")) art.putDate(fUsaDlrDay, d.today);
    lock.release();
    out.saved = true;
    out.recno = art.recno();
    out.usCode = usCode;
    if (buildUs && usCode.find('!') != std::string::npos) ctx.message("Fehler beim Aufbau ArtCode_US (ISN);");

    if (ctx.protocol) {
        ctx.protocol->SYNC2CHN(fresh, fresh ? newCode : oldCode, newCode, false);
        if (fresh) ctx.protocol->PROTSTOCK(0, stockAfter, kNewStockText, stockAfter);
        else if (stockAfter != stockBefore)
            ctx.protocol->PROTSTOCK(stockBefore, stockAfter - stockBefore, kChangedStockText, stockAfter);
    }
    if (flow == EditFlow::Change && newCode != oldCode && !oldCode.empty()) {
        UPDBACKORD(ctx, oldCode, newCode);
        art.goTo(out.recno);
    }
    if (!fresh && group != oldGroup && !oldGroup.empty()) {
        out.groupChangeSkipped = changeGroupEverywhere(d, newCode, group, *ctx.ui);
        if (!out.groupChangeSkipped.empty()) {
            std::string text = "Die Artikelgruppe konnte nicht in allen Aufträgen geändert werden:;";
            for (const auto& l : out.groupChangeSkipped) text += l + ";";
            ctx.message(text);
        }
        art.goTo(out.recno);
    }
    return out;
}

std::vector<std::string> groupPickItems(xbase::Table& ag) {
    std::vector<std::string> items;
    common::KeepPosition keep(ag);
    const common::FieldResolver f(ag);
    const int fGroup = f("ARTGRP"), fName = f("NAME");
    ag.setOrder(common::orders::NATURAL);
    for (ag.goTop(); !ag.eof(); ag.skip()) items.push_back(ag.str(fGroup) + " " + ag.str(fName));
    return items;
}

std::vector<std::string> supplierPickItems(xbase::Table& lf) {
    std::vector<std::string> items;
    const common::FieldResolver f(lf);
    const int fNr = f("LFNR"), fName1 = f("NAME1"), fName2 = f("NAME2");
    common::KeepPosition keep(lf);
    lf.setOrder(common::orders::LF_NUMBER);
    for (lf.goTop(); !lf.eof(); lf.skip()) {
        std::string nr = xq::trim(lf.str(fNr));
        std::string shortNr = nr.size() >= 2 ? nr.substr(nr.size() - 2) : nr;
        std::string n1 = xq::trim(xq::left(lf.str(fName1), 22));
        std::string n2 = xq::trim(xq::left(lf.str(fName2), 19));
        items.push_back(shortNr + "-" + n1 + ", " + n2);
    }
    return items;
}

namespace {

// A pick list in a window of 10 rows below a field, starting on the entry whose leading code
// (keyLength characters) is the current value; the chosen entry's code, "" on Esc.
std::string pickUnderField(ArticleCtx& ctx, const std::vector<std::string>& items, size_t keyLength, int row,
                           int col, int width, std::string_view current) {
    tui::Screen& s = ctx.desk.screen();
    std::string now = xq::alltrim(current);
    int initial = 1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].substr(0, keyLength) == now) initial = int(i) + 1;
    int win = s.selected();
    int h = desk::MWIN(ctx.desk.kit, {row, col, 10, width, std::string(" "), std::string("n/w*, +w/n,,, n/w*"), false,
                                      std::nullopt});
    tui::ChooserOptions o;
    o.initial = initial;
    int c = tui::chooseFromList(s, 0, 0, s.maxRow(), s.maxCol(), items, o);
    s.select(h);
    s.close();
    s.select(win);
    if (c <= 0) return {};
    return items[size_t(c) - 1].substr(0, keyLength);
}

}  // namespace

std::string PICKARTGRP(ArticleCtx& ctx, int row, int col, std::string_view current) {
    auto items = groupPickItems(ctx.ag);
    if (items.empty()) return {};
    return pickUnderField(ctx, items, 3, row, col, 19, current);
}

std::string PICKARTLF(ArticleCtx& ctx, int row, int col, std::string_view current) {
    if (!ctx.lf) return {};
    auto items = supplierPickItems(*ctx.lf);
    if (items.empty()) return {};
    int cols = ctx.desk.screen().cols();
    return pickUnderField(ctx, items, 2, row, std::max(0, std::min(col, cols - 48)), 48, current);
}

namespace {

enum class Kind { Text, Num, Flag, FlagNot, Two };

struct MaskField {
    const char* name;
    int row, col;
    const char* pic;
    Kind kind;
};

Value toMask(const MaskField& m, const Value& v) {
    switch (m.kind) {
        case Kind::Text: return Value(v.isChar() ? v.str() : std::string());
        case Kind::Num: return v.isNum() ? v : Value(0.0, 6, 0);
        case Kind::Flag: return Value(std::string(v.isLogical() && v.logical() ? "J" : "N"));
        case Kind::FlagNot: return Value(std::string(v.isLogical() && v.logical() ? "N" : "J"));
        case Kind::Two: return Value(xq::val(v.isChar() ? v.str() : std::string()), 2, 0);
    }
    return v;
}

Value fromMask(const MaskField& m, const Value& shown, const Value& stored) {
    switch (m.kind) {
        case Kind::Text: return Value(shown.isChar() ? shown.str() : std::string());
        case Kind::Num: {
            double x = shown.isNum() ? shown.dbl() : 0;
            return stored.isNum() ? Value(x, stored.num().len, stored.num().dec) : Value(x, 10, 2);
        }
        case Kind::Flag: return Value(xq::alltrim(shown.isChar() ? shown.str() : "") == "J");
        case Kind::FlagNot: return Value(xq::alltrim(shown.isChar() ? shown.str() : "") != "J");
        case Kind::Two: return Value(xq::strZero(shown.isNum() ? shown.dbl() : 0, 2));
    }
    return shown;
}

double cur(tui::Read& r, const char* name) {
    tui::Get* g = r.find(name);
    if (!g) return 0;
    Value v = g->current();
    return v.isNum() ? v.dbl() : 0;
}

bool isJN(const tui::Get& g) {
    Value v = g.current();
    std::string s = v.isChar() ? xq::alltrim(v.str()) : std::string();
    return s == "J" || s == "N";
}

const MaskField kMask[] = {
    {"ARTCODE", 2, 16, "@!", Kind::Text},        {"BEZ", 4, 1, "", Kind::Text},
    {"ZUSTEXT", 5, 1, "", Kind::Text},           {"AKTBESTAND", 7, 14, "999999", Kind::Num},
    {"EXPSTOCK", 7, 22, "999", Kind::Num},       {"STOCK2", 7, 28, "999", Kind::Num},
    {"STOCK3", 7, 33, "999", Kind::Num},         {"VPE", 10, 31, "99999", Kind::Num},
    {"ARTGRP", 12, 10, "@K 999", Kind::Text},    {"LIEFERANT", 13, 11, "@K 99", Kind::Text},
    {"PRODSTOCK", 13, 52, "99999", Kind::Num},   {"LFBESTNR", 16, 1, "", Kind::Text},
    {"ZOLLTARIF", 17, 13, "", Kind::Text},       {"ZOLLANTEIL", 17, 30, "@E 99.99", Kind::Num},
    {"BZL", 17, 54, "@!", Kind::Text},           {"MIN_BEST", 18, 13, "99999", Kind::Num},
    {"MELD_BEST", 18, 30, "99999", Kind::Num},   {"LF_UNIT", 18, 52, "99999", Kind::Num},
    {"MIN_ORD", 19, 13, "99999", Kind::Num},     {"MAX_ORD", 19, 30, "99999", Kind::Num},
    {"VKLOCKGER", 21, 16, "@!", Kind::Flag},     {"VKLOCKEXP", 21, 24, "@!", Kind::Flag},
    {"VKLOCK_FX", 21, 32, "@!", Kind::Flag},     {"VKLOCKCHN", 21, 40, "@!", Kind::Flag},
    {"VKLOCKUSA", 21, 46, "@!", Kind::Flag},     {"SONDER_ART", 22, 16, "@!", Kind::Flag},
    {"LTD", 22, 24, "@!", Kind::Flag},           {"AUSLAUF", 22, 40, "@!", Kind::Flag},
    {"PACKSIZE", 23, 19, "99999", Kind::Num},    {"SINGLEVOL", 23, 31, "@E 99.999", Kind::Num},
    {"WEIGHT", 23, 51, "@E 999.99", Kind::Num},  {"SBX_INH", 24, 19, "99999", Kind::Num},
    {"SBX_VOL", 24, 31, "@E 99.999", Kind::Num}, {"SBX_WEIGHT", 24, 51, "@E 999.99", Kind::Num},
    {"MB_X", 25, 6, "@E 9999", Kind::Num},       {"MB_Y", 25, 13, "@E 9999", Kind::Num},
    {"MB_Z", 25, 20, "@E 9999", Kind::Num},      {"ART_WEIGHT", 25, 51, "@E 999.99", Kind::Num},
    {"IS4PROD", 27, 14, "@!", Kind::Flag},       {"HALLE", 27, 27, "9", Kind::Text},
    {"REIHE", 27, 29, "@K 99", Kind::Two},       {"REGAL", 27, 32, "@K 99", Kind::Two},
    {"FACH", 27, 35, "@K 99", Kind::Two},        {"MINVKANZ", 28, 14, "9999", Kind::Num},
    {"MINVK_FOB", 28, 23, "9999", Kind::Num},    {"RABATT", 28, 31, "@!", Kind::Flag},
    {"DLR_NOLIST", 29, 19, "@!", Kind::FlagNot}, {"QTY_RABATT", 29, 31, "@!", Kind::Flag},
    {"IS4WSHOP", 28, 36, "@!", Kind::Flag},
};

// The title row of the data window during the edit.
void editTitle(ArticleCtx& ctx, bool isNew) {
    tui::Screen& s = ctx.desk.screen();
    std::string t = std::string("Bitte Artikel-Daten ") + (isNew ? "eintragen " : "ändern ");
    int width = s.maxCol() + 1;
    s.fill(0, 0, 0, s.maxCol(), U' ', tui::attr("n/w*"));
    s.say(0, std::max(0, (width - int(xq::utf8Length(t))) / 2), t, tui::attr("n/w*"));
}

}  // namespace

uint32_t NEDITART(ArticleCtx& ctx, bool isNew, bool isCopy, bool calculate) {
    xbase::Table& art = ctx.art;
    tui::Screen& s = ctx.desk.screen();
    if (!isNew && art.eof()) return art.recno();
    EditFlow flow = isNew ? EditFlow::New : isCopy ? EditFlow::Copy : calculate ? EditFlow::Calculate : EditFlow::Change;
    common::KeepPosition keep(art);
    const uint32_t startRec = art.recno();
    int previous = s.selected();

    ArticleValues start = isNew ? newArticleValues(art) : readArticleValues(art);
    if (isCopy) startCopy(start);
    double usdKurs = 0;
    if (xbase::Table* cnf = ctx.desk.session.find("CNF")) {
        common::KeepPosition k(*cnf);
        if (auto c = common::readConfigRecord(*cnf)) usdKurs = c->usdKurs;
    }
    startMarkups(start, usdKurs);
    // For a copy the source's values are the start: what differs from the source was edited.
    ArticleValues edited = start;
    bool changedFlag = false;
    CalcSetup setup = calcSetup(ctx, textOf(start, "ARTGRP"));
    setup.code = xq::trim(textOf(start, "ARTCODE"));

    if ((isCopy || calculate) && ctx.rights.atEdit) {
        bool run = calculate;
        if (isCopy) run = tui::alert(s, "Artikel kalkulieren?; ;", {"nein", "ja"}) == 2;
        if (run) {
            CalcValues cv;
            for (const auto& f : calcFields()) cv[f] = edited[f];
            bool accepted = LATCALCULATE(ctx, cv, calculate, setup);
            if (calculate) {
                if (!accepted) return startRec;
                for (const auto& [f, v] : cv) edited[f] = v;
                keep.dismiss();
                SaveOutcome o = saveArticle(ctx, flow, start, edited);
                art.goTo(o.saved ? o.recno : startRec);
                s.select(previous);
                return art.recno();
            }
            for (const auto& [f, v] : cv) edited[f] = v;
            changedFlag = true;
        }
    }
    if (calculate) return startRec;

    if (ctx.dataWin) s.select(ctx.dataWin);
    editTitle(ctx, isNew);
    tui::Read read(s, ctx.desk.kit.entry);
    for (const auto& m : kMask) {
        tui::Get& g = read.add(m.row, m.col, toMask(m, edited[m.name]), m.pic);
        g.name = m.name;
    }
    auto find = [&](const char* n) -> tui::Get& { return *read.find(n); };
    const auto& r = ctx.rights;
    find("ARTCODE").valid = [&](tui::Read&, tui::Get& g) {
        std::string code = xq::alltrim(g.current().isChar() ? g.current().str() : "");
        return !code.empty() && LARTNROK(ctx, code, isNew, isCopy);
    };
    find("ARTCODE").when = [&](tui::Read&, tui::Get&) {
        return isNew || isCopy || !LISONPROD(ctx, textOf(start, "ARTCODE"), true);
    };
    find("ZUSTEXT").valid = [](tui::Read& rd, tui::Get&) {
        tui::Get* b = rd.find("BEZ");
        return b && !xq::alltrim(b->current().isChar() ? b->current().str() : "").empty();
    };
    find("EXPSTOCK").when = [&](tui::Read&, tui::Get&) { return r.lgFmEdit; };
    find("STOCK2").when = find("STOCK3").when = [&](tui::Read&, tui::Get&) { return r.lgTsEdit; };
    find("PRODSTOCK").when = [&](tui::Read&, tui::Get&) { return r.lgPrEdit; };
    auto positive = [](tui::Read&, tui::Get& g) { return g.current().isNum() && g.current().dbl() > 0; };
    auto notNegative = [](tui::Read&, tui::Get& g) { return g.current().isNum() && g.current().dbl() >= 0; };
    find("VPE").valid = positive;
    find("VPE").onLeave = [&](tui::Read& rd, tui::Get& g) {
        double unit = g.value().isNum() ? g.value().dbl() : 0;
        double ger = rd.find("EURO_GER") ? cur(rd, "EURO_GER") : numOf(edited, "EURO_GER");
        s.say(10, 14, xq::transform(Value(unit == 0 ? 0 : ger / unit, 9, 3), "@E 99999.999"), tui::attr("w+/bg"));
    };
    for (const char* f : {"MIN_BEST", "MELD_BEST", "MIN_ORD", "MAX_ORD"}) find(f).valid = notNegative;
    find("LF_UNIT").valid = [](tui::Read&, tui::Get& g) { return g.current().isNum() && g.current().dbl() >= 1; };
    find("PACKSIZE").valid = positive;
    find("SBX_INH").valid = [](tui::Read& rd, tui::Get& g) { return g.current().isNum() && g.current().dbl() <= cur(rd, "PACKSIZE"); };
    find("SBX_VOL").valid = [](tui::Read& rd, tui::Get& g) { return g.current().isNum() && g.current().dbl() <= cur(rd, "SINGLEVOL"); };
    find("SBX_WEIGHT").valid = [](tui::Read& rd, tui::Get& g) { return g.current().isNum() && g.current().dbl() <= cur(rd, "WEIGHT"); };
    find("REIHE").valid = [](tui::Read&, tui::Get& g) { return g.current().isNum() && g.current().dbl() >= 0 && g.current().dbl() <= 94; };
    find("REGAL").valid = [](tui::Read& rd, tui::Get& g) {
        double limit = cur(rd, "REIHE") > 49 ? 38 : 28;
        return g.current().isNum() && g.current().dbl() >= 0 && g.current().dbl() <= limit;
    };
    find("FACH").valid = [](tui::Read&, tui::Get& g) { return g.current().isNum() && g.current().dbl() >= 0 && g.current().dbl() <= 5; };
    find("MINVKANZ").valid = find("MINVK_FOB").valid = positive;
    for (const auto& m : kMask)
        if (m.kind == Kind::Flag || m.kind == Kind::FlagNot) find(m.name).valid = [](tui::Read&, tui::Get& g) { return isJN(g); };
    // Group and supplier are chosen from lists, never typed.
    find("ARTGRP").pick = [&](tui::Read&, tui::Get& g) {
        if (s.lastKey() == key::kUp) return false;
        std::string chosen = PICKARTGRP(ctx, g.screenRow() + 1, g.screenCol(), g.value().str());
        if (chosen.empty()) return false;
        g.setValue(Value(chosen));
        changedFlag = true;
        setup.locks = groupLocks(ctx.ag, chosen, &setup.autoJunior);
        s.say(12, 15, GETATGRPNAME(ctx.ag, chosen), tui::attr("gr+/n*"));
        return true;
    };
    find("LIEFERANT").pick = [&](tui::Read&, tui::Get& g) {
        if (s.lastKey() == key::kUp || !ctx.lf) return false;
        s.say(13, 10, " ");
        std::string chosen = PICKARTLF(ctx, g.screenRow() + 1, g.screenCol(), g.value().str());
        if (chosen.empty()) return false;
        g.setValue(Value(chosen));
        changedFlag = true;
        s.say(13, 14, CGETLFNAME(*ctx.lf, chosen), tui::attr("gr+/n*"));
        return true;
    };
    CalcValues priceStart;
    for (const auto& f : priceFields()) priceStart[f] = edited[f];
    addPriceFields(read, priceStart, setup, r.prVtEdit, r.prXpEdit);

    tui::CursorShape shape = s.cursor();
    s.setCursor(tui::CursorShape::Normal);
    tui::ReadOptions o;
    o.confirm = true;
    bool typed = read.run(o);
    s.setCursor(shape);
    if (read.escaped()) {
        // Esc gives the edit up: nothing is asked and nothing stored.
        s.select(previous);
        return startRec;
    }

    for (const auto& m : kMask) edited[m.name] = fromMask(m, read.find(m.name)->value(), edited[m.name]);
    for (const auto& f : priceFields())
        if (tui::Get* g = read.find(f)) edited[f] = g->value();
    edited["ARTCODE"] = Value(xq::upper(xq::trim(textOf(edited, "ARTCODE"))));

    bool anything = typed || changedFlag;
    bool save = false;
    if (anything) {
        // A code the user left behind with Esc is tested once more before anything is stored.
        std::string code = textOf(edited, "ARTCODE");
        if (code.empty() || xq::alltrim(textOf(edited, "BEZ")).empty()) {
            ctx.message("Artikel-Nr. und Bezeichnung müssen eingetragen sein.;");
        } else if (LARTNROK(ctx, code, isNew, isCopy)) {
            std::vector<std::string> buttons = isNew ? std::vector<std::string>{"ja", "nein"}
                                                     : std::vector<std::string>{"nein", "ja"};
            int c = desk::ABFRBOX(ctx.desk.kit, {"Eingaben O.K. ?"}, buttons);
            save = isNew ? c == 1 : c == 2;
        }
    }
    s.select(previous);
    if (!save) return startRec;
    SaveOutcome out = saveArticle(ctx, flow, start, edited);
    if (!out.saved) return startRec;
    keep.dismiss();
    art.goTo(out.recno);
    return out.recno;
}

uint32_t NEDITART_CALCULATE_F2(ArticleCtx& ctx) {
    if (!ctx.rights.atPrBrow) return ctx.art.recno();
    return NEDITART(ctx, false, false, true);
}

std::string deleteQuestion(std::string_view description) {
    return "Soll der Artikel;" + xq::alltrim(description) + ";gelöscht werden ?;";
}

uint32_t NARTDEL(ArticleCtx& ctx) {
    xbase::Table& art = ctx.art;
    if (!ctx.rights.atDelete || art.eof()) return art.recno();
    const common::FieldResolver f(art);
    const int fCode = f("ARTCODE"), fGroup = f("ARTGRP"), fText = f("BEZ");
    std::string code = xq::trim(art.str(fCode));
    auto production = openProductionOrder(ctx.desk, code, art.str(fGroup));
    if (!production) {
        ctx.message(uncheckedMessage("Produktionsplan"));
        return art.recno();
    }
    if (*production) {
        ctx.message("Der Artikel kann nicht gelöscht werden !;Es gibt noch mind. 1 offenen Produktionsauftrag!");
        return art.recno();
    }
    if (NBOEXIST(ctx, code) > 0) return art.recno();
    if (tui::alert(ctx.desk.screen(), deleteQuestion(art.str(fText)), {"nein", "ja"}) != 2) return art.recno();
    // The lock first: a user who gives up waiting for it keeps the article, and no record says
    // it was deleted.
    common::TableLock lock = common::heldWaitingLock(art, *ctx.ui);
    if (!lock) return art.recno();
    if (ctx.protocol) {
        ctx.protocol->SYNC2CHN(false, code, code, true);
        ctx.protocol->UPDPROT(true, code);
    }
    art.deleteRecord();
    lock.release();
    art.skip(-1);
    art.skip(1);
    if (art.eof()) art.goBottom();
    return art.recno();
}

void ATEDIT(ArticleCtx& ctx) {
    if (!ctx.rights.atEdit) return;
    static const std::vector<desk::MenLineItem> items = {
        {"ä", "ndern", "Artikeldaten ändern"},     {"n", "eu", "neuen Artikel anlegen"},
        {"k", "opieren", "Artikel kopieren"},      {"l", "öschen", "Artikel löschen"},
        {"c", "alculate", "Artikel kalkulieren"},  {"z", "urück", "zurück zur Artikelauswahl"}};
    const std::u32string hot = U"ÄNKLCZ";
    tui::Screen& s = ctx.desk.screen();
    common::KeepPosition keep(ctx.art);
    int selected = 1;
    int run = 0;
    for (;;) {
        desk::showMenuLine(ctx.desk.kit, items, selected);
        int k = s.inkey(0);
        if (k == key::kEsc) break;
        if (desk::stepMenuSelection(k, selected, int(items.size()))) continue;
        char32_t c = key::toChar(k);
        if (c >= U'a' && c <= U'z') c -= 32;
        if (c == U'ä') c = U'Ä';
        if (auto p = hot.find(c); c != 0 && p != std::u32string::npos) {
            selected = int(p) + 1;
            continue;
        }
        if (k == key::kEnter) {
            run = selected;
            break;
        }
    }
    uint32_t rec = ctx.art.recno();
    switch (run) {
        case 1: rec = NEDITART(ctx, false, false, false); break;
        case 2: rec = NEDITART(ctx, true, false, false); break;
        case 3: rec = NEDITART(ctx, false, true, false); break;
        case 4: rec = NARTDEL(ctx); break;
        case 5:
            if (ctx.rights.atPrBrow) rec = NEDITART(ctx, false, false, true);
            break;
        default: return;
    }
    keep.dismiss();
    ctx.art.setOrder(common::orders::ART_CODE);
    ctx.art.goTo(rec);
}

}  // namespace xq::articles
