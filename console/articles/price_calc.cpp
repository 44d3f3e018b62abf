/*
 * Calculates and edits an article's prices in maps of values keyed by field name, which also serve
 * as the names of the Gets on screen. calcSetup gathers the rates and group flags first, and the
 * calculation window and the price pop-ups both work from that bundle. In either one, leaving a
 * field derives the dependent prices and puts them into their Gets by name. The window hands its
 * values back to the caller and writes nothing to the table. The pop-ups keep the values read at
 * the start, and storePrices compares the edited ones with them to decide what goes into the
 * record.
 */
#include "console/articles/price_calc.h"

#include <algorithm>

#include "common/config.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/core/kit_box.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::articles {

namespace key = tui::key;

namespace {

// A missing name or a value that is not a number counts as 0, so the calculations also run on a
// partly filled map.
double num(const CalcValues& v, const char* name) {
    auto it = v.find(name);
    return it != v.end() && it->second.isNum() ? it->second.dbl() : 0.0;
}
// A number already in the map keeps its length and decimals, so a result takes the shape of its
// field; a missing or non-numeric entry becomes 12,4.
void setNum(CalcValues& v, const char* name, double x) {
    auto it = v.find(name);
    if (it != v.end() && it->second.isNum()) it->second = Value(x, it->second.num().len, it->second.num().dec);
    else v[name] = Value(x, 12, 4);
}
std::string text(const CalcValues& v, const char* name) {
    auto it = v.find(name);
    return it != v.end() && it->second.isChar() ? it->second.str() : std::string();
}

// Only the inputs are copied. The foreign prices are left out because the calculation produces
// them and foreignInto brings them back.
Calculation toCalc(const CalcValues& v) {
    Calculation c;
    c.impPreisLw = num(v, "IMPPREISLW");
    c.mittelKurs = num(v, "MITTELKURS");
    c.frachtAntl = num(v, "FRACHTANTL");
    c.zollAnteil = num(v, "ZOLLANTEIL");
    c.calcBetr1 = num(v, "CALCBETR1");
    c.aufGer = num(v, "AUF_GER");
    c.aufExp = num(v, "AUF_EXP");
    c.landedEur = num(v, "LANDED_EUR");
    c.euroGer = num(v, "EURO_GER");
    c.euroExp = num(v, "EURO_EXP");
    return c;
}

// Writes all four prices, also for a market the group is not sold in, so an old price there does
// not survive a calculation.
void foreignInto(CalcValues& v, const ForeignPrices& f) {
    setNum(v, "CH_SFR", f.sfr);
    setNum(v, "GBP_ENGL", f.gbp);
    setNum(v, "KRO_TSCH", f.czk);
    setNum(v, "PLN_PL", f.pln);
}

const char* kPrice = "@E 999999.99";

}  // namespace

// Each name must exist in ART, because readCalcValues resolves them one by one. EURO_BASIC has no
// field in the calculation window and passes through it unchanged.
const std::vector<std::string>& calcFields() {
    static const std::vector<std::string> f = {"IMPCURR",  "MITTELKURS", "IMPPREISLW", "FRACHTANTL", "ZOLLANTEIL",
                                               "LANDED_EUR", "CALCTXT1", "CALCBETR1",  "AUF_GER",    "AUF_EXP",
                                               "EURO_BASIC", "EURO_GER", "EURO_EXP",   "USD_MNK",    "USD_CHN",
                                               "GBP_ENGL",   "CH_SFR",   "KRO_TSCH",   "PLN_PL",     "JNR_EURO",
                                               "JNR_USD",    "JNR_FOB"};
    return f;
}

// The price dates are not listed, since the user does not enter them; storePrices sets them from
// the prices that changed.
const std::vector<std::string>& priceFields() {
    static const std::vector<std::string> f = {"EURO_GER", "CH_SFR",   "GBP_ENGL", "KRO_TSCH", "PLN_PL",
                                               "USA_DLR",  "USA_ENDKD", "EURO_EXP", "USD_CHN",  "USD_MNK",
                                               "OEM_EURO", "OEM_USD",  "JNR_EURO", "JNR_USD",  "JNR_FOB"};
    return f;
}

// At end of file each name still gets an entry, with a default Value, and no field is resolved.
CalcValues readCalcValues(const xbase::Table& art) {
    CalcValues v;
    const common::FieldResolver resolve(art);
    for (const auto& f : calcFields()) v[f] = art.eof() ? Value() : art.value(resolve(f));
    return v;
}

// The key is trimmed and then padded to 3 characters, so " A" is sought as "A  ". For an unknown
// group the flags stay at their defaults, and autoJunior has already been set to false before that
// return. KeepPosition has to come before setOrder, or the caller's order would be lost.
MarketLocks groupLocks(xbase::Table& ag, std::string_view group, bool* autoJunior) {
    common::KeepPosition keep(ag);
    ag.setOrder(common::orders::AG_GROUP);
    MarketLocks l;
    if (autoJunior) *autoJunior = false;
    const common::ArticleGroupFields f(ag);
    if (!ag.seek(Value(xq::padr(xq::alltrim(group), 3)), false)) return l;
    l.ch = ag.logical(f.NO_CH_SALE);
    l.uk = ag.logical(f.NO_UK_SALE);
    l.cz = ag.logical(f.NO_CZ_SALE);
    l.pl = ag.logical(f.NO_PL_SALE);
    if (autoJunior) *autoJunior = ag.logical(f.AUTOJUNIOR);
    return l;
}

// The three rates are filled in by position, so their order here must follow the members of
// PurchaseRates.
PurchaseRates configPurchaseRates(desk::Desk& d) {
    PurchaseRates r;
    if (xbase::Table* cnf = d.session.find("CNF")) {
        common::KeepPosition keep(*cnf);
        if (auto c = common::readConfigRecord(*cnf)) r = {c->usdKurs, c->yenKurs, c->rmbKurs};
    }
    return r;
}

// The group comes from the caller, while the code for the title comes from the current ART record
// and is empty at end of file.
CalcSetup calcSetup(ArticleCtx& ctx, std::string_view group) {
    CalcSetup s;
    s.rates = ctx.rates;
    s.purchase = configPurchaseRates(ctx.desk);
    s.locks = groupLocks(ctx.ag, group, &s.autoJunior);
    s.code = ctx.art.eof() ? std::string() : xq::trim(ctx.art.str(ctx.artf().ARTCODE));
    return s;
}

// Forward direction: the landed price, both euro prices and the foreign prices are written back,
// while the markups stay as entered. Junior prices are not touched here.
void compPreis(CalcValues& v, const CalcSetup& setup) {
    Calculation c = toCalc(v);
    COMPPREIS(c, setup.rates, setup.locks);
    setNum(v, "LANDED_EUR", c.landedEur);
    setNum(v, "EURO_GER", c.euroGer);
    setNum(v, "EURO_EXP", c.euroExp);
    foreignInto(v, c.foreign);
}

// Backward direction: EURO_GER is the input, so only AUF_GER and the foreign prices are written
// back and the export side stays as it was.
void compAuf(CalcValues& v, const CalcSetup& setup) {
    Calculation c = toCalc(v);
    COMPAUF(c, setup.rates, setup.locks);
    setNum(v, "AUF_GER", c.aufGer);
    foreignInto(v, c.foreign);
}

// The present MITTELKURS is passed along as the fallback rate. The result is true in every case.
bool LGETCURRFAKT(CalcValues& v, const CalcSetup& setup) {
    setNum(v, "MITTELKURS", purchaseRate(text(v, "IMPCURR"), setup.purchase, num(v, "MITTELKURS")));
    return true;
}

// Without `ask` the result is false after a finished read as well as after Esc, so it does not
// tell the two apart. With `ask`, a "nein" still hands the values back, and only the result shows
// the refusal.
bool LATCALCULATE(ArticleCtx& ctx, CalcValues& values, bool ask, const CalcSetup& setup) {
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    int w = desk::MWIN(ctx.desk.kit, {2, 0, 29, 34, std::string(kCalcTitle) + setup.code,
                                      std::string("w+/b, n/w*,,,gr+/b"), false, std::nullopt});
    std::string cur = xq::alltrim(text(values, "IMPCURR"));
    const std::string line(31, '-');
    const std::string rule = "───────────────────────────────";
    const char* labels[][2] = {{"2", "Curr + Kurs                    "},
                               {"5", "+         Fracht          %    "},
                               {"6", "+           Zoll          %    "},
                               {"7", "+                         EUR  "},
                               {"9", " Landed Price             EUR  "},
                               {"11", " Aufschlag GER                 "},
                               {"12", " Aufschlag EXP                 "},
                               {"14", "     EUR_GER              EUR  "},
                               {"16", "     Schweiz              SFR  "},
                               {"17", "     England              GBP  "},
                               {"18", "     Tschech.             CZK  "},
                               {"19", "     Polen                PLN  "},
                               {"21", "     EUR_EXP              EUR  "},
                               {"22", "     USD_CHN              USD  "},
                               {"23", "     USD_MNK              USD  "},
                               {"25", "     JNR_EUR              EUR  "},
                               {"26", "     JNR_USD              USD  "},
                               {"27", "     JNR_FOB              USD  "}};
    for (const auto& l : labels) s.say(std::stoi(l[0]), 1, l[1]);
    s.say(3, 1, "ImpPreis in " + cur);
    for (int r : {4, 8, 10, 15, 20, 24}) s.say(r, 1, rule);
    (void)line;

    // Edits go to a copy, which is how Esc leaves the caller's values alone. The handlers below
    // capture this copy and other locals by reference; that holds because the read also runs
    // inside this function.
    CalcValues work = values;
    tui::Read read(s, ctx.desk.kit.entry);
    // The field name is both the key in `work` and the name of the Get; pull and push rely on the
    // two being the same.
    auto add = [&](const char* f, int row, int col, const char* pic) -> tui::Get& {
        tui::Get& g = read.add(row, col, work[f], pic);
        g.name = f;
        return g;
    };
    // Collects every field, not just the one being left, so a calculation starts from all that is
    // on screen.
    auto pull = [&] {
        for (size_t i = 0; i < read.size(); ++i) work[read[i].name] = read[i].value();
    };
    auto push = [&] {
        for (size_t i = 0; i < read.size(); ++i) read[i].setValue(work[read[i].name]);
    };
    // The order matters: without the pull the calculation would miss the new entry, and without
    // the push the screen would keep the old results.
    auto forward = [&](tui::Read&, tui::Get&) {
        pull();
        compPreis(work, setup);
        push();
    };
    tui::Get& curr = add("IMPCURR", 2, 13, "@!");
    curr.valid = [](tui::Read&, tui::Get& g) { return !xq::alltrim(g.current().isChar() ? g.current().str() : "").empty(); };
    curr.pick = [&](tui::Read&, tui::Get& g) {
        // The purchase currency is chosen from a list below the field; Esc keeps it.
        std::vector<std::string> items = {"USD", "EUR", "RMB"};
        int h = desk::MWIN(ctx.desk.kit, {g.screenRow() + 1, g.screenCol(), 3, 5, std::string(" "),
                                          std::string("n/w*, w+/n"), false, std::nullopt});
        // The choice counts from 1, so 2 picks items[1], "EUR"; 0 or less means nothing was
        // chosen. The list window is closed and `w` selected again before either return, because
        // the read goes on in `w`.
        int c = tui::chooseFromList(s, 0, 0, 2, 4, items);
        s.select(h);
        s.close();
        s.select(w);
        if (c <= 0) return false;
        g.setValue(Value(items[size_t(c) - 1]), true);
        return true;
    };
    // The rate is looked up before compPreis, which calculates with it. "ImpPreis in USD" has 15
    // characters; padding to 16 clears what a longer currency left behind and ends just before the
    // amount at column 17.
    curr.onLeave = [&](tui::Read& r, tui::Get& g) {
        pull();
        LGETCURRFAKT(work, setup);
        s.say(3, 1, xq::padr("ImpPreis in " + xq::alltrim(g.value().str()), 16));
        compPreis(work, setup);
        push();
        (void)r;
    };
    tui::Get& kurs = add("MITTELKURS", 2, 20, "@E 999.9999");
    // Up leads back to the currency, and leaving that field looks up the rate and recalculates
    // anyway, so nothing is calculated here.
    kurs.onLeave = [&](tui::Read& r, tui::Get& g) {
        if (s.lastKey() == key::kUp) return;
        forward(r, g);
    };
    add("IMPPREISLW", 3, 17, "@E 999999.9999").onLeave = forward;
    add("FRACHTANTL", 5, 20, "@E 999.99").onLeave = forward;
    add("ZOLLANTEIL", 6, 20, "@E 999.99").onLeave = forward;
    add("CALCTXT1", 7, 2, "@S16");   // the amount stands at column 19
    tui::Get& betr = add("CALCBETR1", 7, 19, "@E 9999.99");
    // The amount can be entered only once its description in CALCTXT1 is filled; the text is
    // looked up each time the field is about to be entered.
    betr.when = [](tui::Read& r, tui::Get&) {
        tui::Get* t = r.find("CALCTXT1");
        return t && !xq::alltrim(t->current().isChar() ? t->current().str() : "").empty();
    };
    betr.onLeave = forward;
    add("LANDED_EUR", 9, 17, "@E 999999.99");
    add("AUF_GER", 11, 20, "@E 999.999").onLeave = forward;
    add("AUF_EXP", 12, 20, "@E 999.999").onLeave = forward;
    // An entered domestic price runs the backward calculation. The forward one would write its own
    // EURO_GER over the entry.
    add("EURO_GER", 14, 17, kPrice).onLeave = [&](tui::Read&, tui::Get&) {
        pull();
        compAuf(work, setup);
        push();
    };
    const struct {
        const char* f;
        int row;
        bool locked;
    } foreign[] = {{"CH_SFR", 16, setup.locks.ch}, {"GBP_ENGL", 17, setup.locks.uk}, {"KRO_TSCH", 18, setup.locks.cz},
                   {"PLN_PL", 19, setup.locks.pl}};
    // A locked market has no Get, so push and pull pass it by, yet its price in `work` is still
    // recalculated and handed back.
    for (const auto& f : foreign) {
        // Shown only, and only for the markets the group is sold in.
        if (f.locked) continue;
        add(f.f, f.row, 17, kPrice).when = [](tui::Read&, tui::Get&) { return false; };
    }
    // `from` and `to` are captured by value because they are parameters of the outer lambda and
    // gone by the time the handler runs. The pairs used below must agree with addPriceFields and
    // with the table of derived prices in storePrices.
    auto junior = [&](const char* from, const char* to) {
        return [&, from, to](tui::Read& r, tui::Get&) {
            pull();
            setNum(work, to, juniorPrice(num(work, from), setup.autoJunior));
            if (tui::Get* j = r.find(to)) j->setValue(work[to]);
        };
    };
    add("EURO_EXP", 21, 17, kPrice).onLeave = junior("EURO_EXP", "JNR_EURO");
    add("USD_CHN", 22, 17, kPrice).onLeave = junior("USD_CHN", "JNR_FOB");
    add("USD_MNK", 23, 17, kPrice).onLeave = junior("USD_MNK", "JNR_USD");
    for (auto [f, row] : {std::pair{"JNR_EURO", 25}, std::pair{"JNR_USD", 26}, std::pair{"JNR_FOB", 27}})
        add(f, row, 17, kPrice).when = [](tui::Read&, tui::Get&) { return false; };

    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    bool escaped = read.escaped();
    bool accepted = false;
    if (!escaped) {
        pull();
        // Answers count from 1, so 2 is "ja" and anything else is a refusal.
        if (ask) accepted = tui::alert(s, "Kalkulation übernehmen ?;", {"nein", "ja"}, "b/gr*, w+/r,,,w+/n*") == 2;
        values = work;
    }
    s.select(w);
    s.close();
    s.select(previous);
    return !escaped && ask && accepted;
}

// The Gets outlive this call, since the caller runs the read later. The handlers therefore capture
// `setup` by value and find other Gets by name instead of holding references to locals.
void addPriceFields(tui::Read& read, const CalcValues& start, const CalcSetup& setup, bool domestic,
                    bool exportPrices) {
    auto value = [&](const char* f) {
        auto it = start.find(f);
        return it != start.end() ? it->second : Value(0.0, 9, 2);
    };
    auto add = [&](const char* f, int row, int col) -> tui::Get& {
        tui::Get& g = read.add(row, col, value(f), kPrice);
        g.name = f;
        return g;
    };
    if (domestic) {
        // The results are set in locked fields too. In the price browse's test, 123 EUR gives
        // 184.5 SFR and 528.9 PLN, but 0 GBP for a group not sold in the UK.
        add("EURO_GER", 32, 9).onLeave = [setup](tui::Read& r, tui::Get& g) {
            ForeignPrices f = foreignPrices(g.value().isNum() ? g.value().dbl() : 0, setup.rates, setup.locks);
            const std::pair<const char*, double> set[] = {{"CH_SFR", f.sfr}, {"GBP_ENGL", f.gbp}, {"KRO_TSCH", f.czk},
                                                          {"PLN_PL", f.pln}};
            for (const auto& [name, v] : set)
                if (tui::Get* o = r.find(name)) o->setValue(Value(v, 9, 2));
        };
        const struct {
            const char* f;
            int row, col;
            bool locked;
        } foreign[] = {{"CH_SFR", 32, 28, setup.locks.ch}, {"GBP_ENGL", 32, 48, setup.locks.uk},
                       {"KRO_TSCH", 33, 9, setup.locks.cz}, {"PLN_PL", 33, 28, setup.locks.pl}};
        // Unlike in the calculation window, a locked market keeps its Get and just cannot be
        // entered, so its derived price reaches priceValuesOf and is stored.
        for (const auto& f : foreign) {
            bool locked = f.locked;
            add(f.f, f.row, f.col).when = [locked](tui::Read&, tui::Get&) { return !locked; };
        }
        // Twice the dealer price, so 100 gives 200. USA_ENDKD can be changed by hand afterwards,
        // until USA_DLR is left again.
        add("USA_DLR", 33, 48).onLeave = [](tui::Read& r, tui::Get& g) {
            if (tui::Get* e = r.find("USA_ENDKD")) e->setValue(Value(2 * (g.value().isNum() ? g.value().dbl() : 0), 9, 2));
        };
        add("USA_ENDKD", 34, 48);
    }
    if (exportPrices) {
        // Here the junior prices remain open for entry, so a derived one can be overwritten by
        // hand.
        auto junior = [setup](const char* to) {
            return [setup, to](tui::Read& r, tui::Get& g) {
                if (tui::Get* j = r.find(to))
                    j->setValue(Value(juniorPrice(g.value().isNum() ? g.value().dbl() : 0, setup.autoJunior), 9, 2));
            };
        };
        add("EURO_EXP", 36, 9).onLeave = junior("JNR_EURO");
        add("USD_CHN", 36, 28).onLeave = junior("JNR_FOB");
        add("USD_MNK", 37, 9).onLeave = junior("JNR_USD");
        add("OEM_EURO", 37, 28);
        add("OEM_USD", 37, 48);
        add("JNR_EURO", 38, 9);
        add("JNR_USD", 38, 28);
        add("JNR_FOB", 38, 48);
    }
}

// A field without a Get keeps its value from `base`. With the export block alone, the domestic
// prices thus equal the starting values and storePrices does not count them as changed.
CalcValues priceValuesOf(tui::Read& read, CalcValues base) {
    for (const auto& f : priceFields())
        if (tui::Get* g = read.find(f)) base[f] = g->value();
    return base;
}

// An empty list means nothing differed and no lock was taken, whereas nullopt means there were
// changes but none was written.
std::optional<std::vector<std::string>> storePrices(ArticleCtx& ctx, const CalcValues& before,
                                                    const CalcValues& after, const Date& today) {
    std::vector<std::string> changed;
    // A name that `before` does not hold counts as changed.
    for (const auto& [f, v] : after) {
        auto it = before.find(f);
        if (it == before.end() || !sameValue(it->second, v)) changed.push_back(f);
    }
    if (changed.empty()) return changed;
    // What derives from a changed price is written with it, also where it came out as before:
    // another desk may have changed it meanwhile.
    static const std::pair<const char*, std::vector<const char*>> derived[] = {
        {"EURO_GER", {"CH_SFR", "GBP_ENGL", "KRO_TSCH", "PLN_PL"}}, {"USA_DLR", {"USA_ENDKD"}},
        {"EURO_EXP", {"JNR_EURO"}}, {"USD_CHN", {"JNR_FOB"}}, {"USD_MNK", {"JNR_USD"}}};
    // One pass is enough, because no derived price is itself the source of another. If EURO_GER
    // goes from 100 to 123 and PLN_PL comes out as before, PLN_PL is still added; a name missing
    // from `after` is skipped, so the at() below finds each one.
    for (const auto& [from, to] : derived) {
        if (std::find(changed.begin(), changed.end(), from) == changed.end()) continue;
        for (const char* f : to)
            if (after.count(f) && std::find(changed.begin(), changed.end(), f) == changed.end()) changed.push_back(f);
    }
    xbase::Table& art = ctx.art;
    const common::ArticleFields& a = ctx.artf();
    // Every changed field is resolved before the lock: a table without one writes nothing.
    const common::FieldResolver resolve(art);
    // handles[i] belongs to changed[i], so `changed` must not grow or be reordered from here on.
    std::vector<int> handles;
    for (const auto& f : changed) handles.push_back(resolve(f));
    common::TableLock lock = common::heldWaitingLock(art, *ctx.ui);
    if (!lock) return std::nullopt;
    auto has = [&](const char* f) { return std::find(changed.begin(), changed.end(), f) != changed.end(); };
    // Only the listed fields are put, so what another desk stored in other fields during the edit
    // stays.
    for (size_t i = 0; i < changed.size(); ++i) art.put(handles[i], after.at(changed[i]));
    // A changed end-customer price alone also renews D_USA_DLR. USD_MNK, the OEM prices and
    // foreign or junior prices changed on their own set no date.
    if (has("EURO_GER")) art.putDate(a.D_EURO_GER, today);
    if (has("USA_DLR") || has("USA_ENDKD")) art.putDate(a.D_USA_DLR, today);
    if (has("EURO_EXP")) art.putDate(a.D_EURO_EXP, today);
    if (has("USD_CHN")) art.putDate(a.D_USD_CHN, today);
    lock.release();
    return changed;
}

namespace {

void pricePopup(ArticleCtx& ctx, bool domestic, bool exportPrices) {
    xbase::Table& art = ctx.art;
    if (art.eof() || (!domestic && !exportPrices)) return;
    CalcSetup setup = calcSetup(ctx, art.str(ctx.artf().ARTGRP));
    const common::FieldResolver resolve(art);
    // All price fields are read, even when one block is shown, because this map is the base for
    // priceValuesOf and the yardstick for storePrices.
    CalcValues before;
    for (const auto& f : priceFields()) before[f] = art.value(resolve(f));
    tui::Screen& s = ctx.desk.screen();
    int previous = s.selected();
    // A dataWin of 0 means there is none, and the fields then go to the window selected at the
    // moment.
    if (ctx.dataWin) s.select(ctx.dataWin);
    tui::Read read(s, ctx.desk.kit.entry);
    addPriceFields(read, before, setup, domestic, exportPrices);
    tui::CursorShape shape = s.cursor();
    s.setCursor(tui::CursorShape::Normal);
    tui::ReadOptions o;
    o.confirm = true;
    read.run(o);
    // Cursor and window are restored before the Esc check, so both ways out leave the screen as it
    // was found.
    s.setCursor(shape);
    s.select(previous);
    if (read.escaped()) return;
    storePrices(ctx, before, priceValuesOf(read, before), ctx.desk.today);
}

}  // namespace

// Either right opens the pop-up, but each shows only its own block: with prXpEdit alone it is the
// same as ATGETXPPREISE.
void ATGETVTPREISE(ArticleCtx& ctx) {
    if (!ctx.rights.prVtEdit && !ctx.rights.prXpEdit) return;
    pricePopup(ctx, ctx.rights.prVtEdit, ctx.rights.prXpEdit);
}

// The domestic block stays out even for a user who may edit it.
void ATGETXPPREISE(ArticleCtx& ctx) {
    if (!ctx.rights.prXpEdit) return;
    pricePopup(ctx, false, true);
}

}  // namespace xq::articles
