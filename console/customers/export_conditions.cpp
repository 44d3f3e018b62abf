#include "console/customers/export_conditions.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/get.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
using namespace xq::customers;
namespace key = tui::key;

namespace {

constexpr int kPriceFields = 21;
constexpr int kUnusedPriceField = 17;
const char* const kHead = "Grp.  Bezeichnung      Rab. 1     Rab.2     Preis";

xbase::Table* kondTable(Desk& d) { return d.session.find("KOND"); }

// The customer number of the customer on screen.
std::string currentKdnr(Desk& d) {
    xbase::Table& kd = customerTable(d);
    return common::textAt(kd, common::CustomerFields(kd).KDNR);
}

std::string key6(std::string_view kdnr) { return padChars(std::string(xq::alltrim(kdnr)), 6); }
std::string key3(std::string_view group) { return padChars(std::string(xq::alltrim(group)), 3); }

// Positions KOND on the condition of customer and group; false when there is none.
bool seekCondition(xbase::Table& kond, std::string_view kdnr, std::string_view group) {
    const common::ExportConditionFields f(kond);
    kond.setOrder(common::orders::KOND_CUSTOMER_GROUP);
    return kond.seek(xq::Value(key6(kdnr) + key3(group))) && kond.str(f.KDNR) == key6(kdnr) &&
           kond.str(f.ARTGRP) == key3(group);
}

std::string percent(double v) { return xq::transform(xq::Value(v), "@E 9999.99"); }

std::string lineText(Desk& d, std::string_view group, double r1, double r2, const std::string& price) {
    return std::string(group) + " │ " + CGET_AGNAME(d, group) + " │   " + percent(r1) + " │ " + percent(r2) + "    │  " +
           price;
}

// The article groups for which the customer has no condition yet: "group name".
std::vector<std::string> freeGroups(Desk& d, std::string_view kdnr) {
    std::vector<std::string> out;
    xbase::Table* ag = d.session.find("AG");
    if (!ag) return out;
    const common::ArticleGroupFields f(*ag);
    common::KeepPosition keep(*ag);
    ag->setOrder(common::orders::AG_GROUP);
    for (ag->goTop(); !ag->eof(); ag->skip()) {
        std::string g = ag->str(f.ARTGRP);
        if (CHKARTGRP(d, kdnr, g)) out.push_back(g + " " + ag->str(f.NAME));
    }
    return out;
}

// A pick list in a framed window below (row, col) of the screen; the chosen item's number, 0 for Esc.
int pickFrom(Desk& d, const std::vector<std::string>& items, const std::vector<bool>& selectable, int top, int left) {
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int width = 0;
    for (const auto& i : items) width = std::max(width, charCount(i));
    int height = std::min(int(items.size()), s.rows() - top - 3);
    MWinArgs a;
    a.top = top;
    a.left = std::min(left, s.cols() - width - 3);
    a.height = std::max(1, height) + 1;
    a.width = width + 2;
    a.colour = "N/W,W+/N,,,N/W";
    a.frame = true;
    MWIN(d.kit, a);
    tui::ChooserOptions o;
    o.selectable = selectable;
    int chosen = tui::chooseFromList(s, 1, 0, s.maxRow(), s.maxCol(), items, o);
    s.close();
    s.select(previous);
    return chosen;
}

// PUTATGRP: the group picker under the group field.
void PUTATGRP(Desk& d, std::string& group, std::string_view kdnr, int top, int left) {
    std::vector<std::string> groups = freeGroups(d, kdnr);
    if (groups.empty()) return;
    int c = pickFrom(d, groups, {}, top, left);
    if (c > 0) group = groups[size_t(c - 1)].substr(0, 3);
}

// PUTKONDPREIS: the price-field picker; positions 5 and 17 are not offered.
void PUTKONDPREIS(Desk& d, int& field, int top, int left) {
    std::vector<std::string> names;
    std::vector<bool> selectable;
    for (int n = 1; n <= kPriceFields; ++n) {
        names.push_back(xq::padl(std::to_string(n), 2) + " " + priceFieldName(d, n));
        selectable.push_back(n != 5 && n != kUnusedPriceField);
    }
    int c = pickFrom(d, names, selectable, top, left);
    if (c > 0) field = c;
}

bool priceFieldValid(int n) { return n >= 1 && n <= kPriceFields && n != kUnusedPriceField; }

}  // namespace

KondAppend appendCondition(xbase::Table& kond, std::string_view kdnr, std::string_view group, double r1, double r2,
                           int priceField, common::LockUi& ui) {
    // The group is checked again under the table's lock: two desks never store two conditions of
    // one customer and group.
    const common::ExportConditionFields f(kond);
    if (!common::NETFILELOCK(kond, ui)) return KondAppend::GivenUp;
    KondAppend result = KondAppend::GivenUp;
    {
        common::KeepPosition keep(kond);
        if (seekCondition(kond, kdnr, group)) result = KondAppend::Exists;
    }
    if (result != KondAppend::Exists && kond.append()) {
        kond.putStr(f.KDNR, xq::alltrim(kdnr));
        kond.putStr(f.ARTGRP, key3(group));
        kond.putNum(f.R1, r1);
        kond.putNum(f.R2, r2);
        kond.putNum(f.PREIS, priceField);
        kond.commit();
        result = KondAppend::Saved;
    }
    kond.unlock();
    return result;
}

bool CHKARTGRP(Desk& d, std::string_view kdnr, std::string_view group) {
    xbase::Table* kond = kondTable(d);
    if (!kond) return true;
    common::KeepPosition keep(*kond);
    return !seekCondition(*kond, kdnr, group);
}

std::string CGET_AGNAME(Desk& d, std::string_view group) {
    xbase::Table* ag = d.session.find("AG");
    if (!ag) return std::string(12, ' ');
    const common::ArticleGroupFields f(*ag);
    common::KeepPosition keep(*ag);
    ag->setOrder(common::orders::AG_GROUP);
    if (ag->seek(xq::Value(key3(group))) && ag->str(f.ARTGRP) == key3(group)) return padChars(ag->str(f.NAME), 12);
    return std::string(12, ' ');
}

std::string priceFieldName(Desk& d, int n) {
    std::vector<std::string> names;
    // The names as they stand in the article table; the layout when the table is not open.
    if (xbase::Table* art = d.session.find("ART")) {
        for (const auto& f : art->fields()) names.push_back(f.name);
    } else if (const common::TableLayout* l = common::tableLayout("artikel")) {
        for (const auto& f : l->fields) names.push_back(f.name);
    }
    auto at = std::find(names.begin(), names.end(), "EURO_BASIC");
    if (at == names.end() || n < 1 || std::distance(at, names.end()) <= n) return "";
    return *(at + n);
}

std::vector<KondLine> conditionListLines(Desk& d, std::string_view kdnr) {
    std::vector<KondLine> out;
    xbase::Table* kond = kondTable(d);
    if (!kond) return out;
    const common::ExportConditionFields f(*kond);
    common::KeepPosition keep(*kond);
    kond->setOrder(common::orders::KOND_CUSTOMER_GROUP);
    for (bool ok = kond->seek(xq::Value(key6(kdnr)), true); ok && !kond->eof() && kond->str(f.KDNR) == key6(kdnr);
         ok = (kond->skip(), true)) {
        std::string g = kond->str(f.ARTGRP);
        out.push_back({lineText(d, g, kond->num(f.R1), kond->num(f.R2), priceFieldName(d, int(kond->num(f.PREIS)))),
                       g, false});
    }
    return out;
}

std::vector<KondLine> APLUS_ASG_WERTE(Desk& d, std::string_view kdnr, const std::vector<KondLine>& lines) {
    xbase::Table* asg = d.session.find("ASG");
    if (!asg) return lines;
    const common::SurchargeFields f(*asg);
    std::vector<std::pair<std::string, double>> surcharges;
    {
        common::KeepPosition keep(*asg);
        asg->setOrder(common::orders::ASG_CUSTOMER_GROUP);
        for (bool ok = asg->seek(xq::Value(key6(kdnr)), true); ok && !asg->eof() && asg->str(f.KDNR) == key6(kdnr);
             ok = (asg->skip(), true))
            surcharges.push_back({asg->str(f.ARTGRP), asg->num(f.AUFSCHLAG)});
    }
    std::vector<KondLine> out;
    size_t next = 0;
    for (const auto& [group, amount] : surcharges) {
        while (next < lines.size() && lines[next].group < group) out.push_back(lines[next++]);
        // The surcharge line takes the place of a condition of the same group.
        while (next < lines.size() && lines[next].group == group) ++next;
        out.push_back({lineText(d, group, 0, 0, xq::str(amount, 7, 2)) + " USD", group, true});
    }
    // Surcharge lines after the last condition line end in "_USD".
    for (auto it = out.rbegin(); it != out.rend() && it->surcharge && next >= lines.size(); ++it)
        it->text.replace(it->text.size() - 4, 4, "_USD");
    while (next < lines.size()) out.push_back(lines[next++]);
    return out;
}

void SHOWPRLIST(Desk& d) {
    tui::Screen& s = d.screen();
    int previous = s.selected();
    s.select(0);
    for (int n = 1; n <= kPriceFields; ++n)
        s.say(8 + n, 60, padChars(xq::padl(std::to_string(n), 2) + " " + (n == kUnusedPriceField ? "(not used)" : priceFieldName(d, n)), 18),
              tui::attr("N/W"));
    s.select(previous);
}

bool KONDNEU(Desk& d) {
    xbase::Table* kond = kondTable(d);
    if (!kond) return false;
    std::string kdnr = currentKdnr(d);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    MWinArgs a;
    a.top = 5;
    a.left = 4;
    a.height = 4;
    a.width = 60;
    a.title = "Bitte Konditionen eingeben";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    MWIN(d.kit, a);
    s.say(1, 0, kHead);
    s.say(2, 0, std::string(size_t(s.maxCol() + 1), '-'));
    SHOWPRLIST(d);
    s.select(s.windows().back());
    tui::Read read(s, d.kit.entry);
    auto& grp = read.add(3, 0, xq::Value(std::string(3, ' ')), "@K 999");
    grp.onEnter = [&d, kdnr](tui::Read&, tui::Get& g) {
        std::string v = g.current().str();
        PUTATGRP(d, v, kdnr, g.screenRow() + 1, g.screenCol());
        g.setValue(xq::Value(padChars(v, 3)), true);
    };
    grp.valid = [&d, kdnr](tui::Read&, tui::Get& g) {
        std::string v = xq::alltrim(g.current().str());
        if (v.empty()) return false;
        if (CHKARTGRP(d, kdnr, v)) {
            d.screen().say(3, 6, CGET_AGNAME(d, v));
            return true;
        }
        ABFRBOX(d.kit, {"Kunde hat schon Konditionen", "für Warengruppe " + v}, {"OK"});
        return false;
    };
    auto& r1 = read.add(3, 23, xq::Value(0.0, 7, 2), "@E 9999.99");
    r1.valid = [](tui::Read&, tui::Get& g) { return g.current().isNum() && g.current().dbl() <= 100; };
    auto& r2 = read.add(3, 34, xq::Value(0.0, 7, 2), "@E 9999.99");
    r2.when = [](tui::Read& r, tui::Get&) { return r[1].current().isNum() && r[1].current().dbl() != 0; };
    r2.valid = [](tui::Read&, tui::Get& g) { return g.current().isNum() && g.current().dbl() <= 100; };
    auto& price = read.add(3, 47, xq::Value(0.0, 2, 0), "99");
    price.onEnter = [&d](tui::Read&, tui::Get& g) {
        int n = g.current().isNum() ? int(g.current().dbl()) : 0;
        PUTKONDPREIS(d, n, g.screenRow() + 1, g.screenCol());
        g.setValue(xq::Value(double(n), 2, 0), true);
    };
    price.valid = [](tui::Read&, tui::Get& g) { return g.current().isNum() && priceFieldValid(int(g.current().dbl())); };
    read.run();
    bool saved = false;
    std::string group = xq::alltrim(read[0].value().str());
    int field = read[3].value().isNum() ? int(read[3].value().dbl()) : 0;
    if (!read.escaped() && !group.empty() && priceFieldValid(field)) {
        double r1v = read[1].value().dbl(), r2v = r1v != 0 ? read[2].value().dbl() : 0.0;
        KondAppend r = appendCondition(*kond, kdnr, group, r1v, r2v, field);
        if (r == KondAppend::Exists) ABFRBOX(d.kit, {"Kunde hat schon Konditionen", "für Warengruppe " + group}, {"OK"});
        saved = r == KondAppend::Saved;
    }
    s.close();
    s.select(0);
    s.scroll(9, 60, 9 + kPriceFields - 1, 79, 0);
    s.select(previous);
    return saved;
}

bool KONDDEL(Desk& d, const KondLine& line) {
    xbase::Table* kond = kondTable(d);
    if (!kond) return false;
    std::string kdnr = currentKdnr(d);
    if (ABFRBOX(d.kit, {" Delete Conditions for ", xq::alltrim(CGET_AGNAME(d, line.group)) + " ?"}, {"no", "yes"}) != 2)
        return false;
    if (!seekCondition(*kond, kdnr, line.group)) {
        // Another desk deleted it meanwhile: the list is built anew and the desk goes on.
        NMYALERT(d.kit, "'" + kdnr + line.group + "' nicht gefunden !!", {"OK"});
        return false;
    }
    if (!common::waitRecordLock(*kond)) return false;
    kond->deleteRecord();
    kond->skip(-1);
    kond->skip(1);
    kond->commit();
    kond->unlock();
    return true;
}

tui::ChooserAction KDKOFKT(tui::ChooserMode mode, int line, int /*column*/, int k, KondChoice& choice) {
    if (mode != tui::ChooserMode::Exception) return tui::ChooserAction::Continue;
    using Next = KondChoice::Next;
    choice.line = line;
    if (k == key::kEsc) choice.next = Next::End;
    else if (k == key::kIns) choice.next = Next::New;
    else if (k == key::kDel) choice.next = Next::Delete;
    else if (k == key::kF3) choice.next = Next::Print;
    else return tui::ChooserAction::GoTo;
    return tui::ChooserAction::Abort;
}

void KDKOND(Desk& d) {
    xbase::Table& kd = customerTable(d);
    if (kd.eof() || !kondTable(d)) return;
    const common::CustomerFields c(kd);
    std::string kdnr = xq::trim(kd.str(c.KDNR));
    tui::Screen& s = d.screen();
    int previous = s.selected();
    common::KeepPosition keep(*kondTable(d));
    for (;;) {
        std::vector<KondLine> lines = APLUS_ASG_WERTE(d, kdnr, conditionListLines(d, kdnr));
        if (lines.empty()) {
            if (ABFRBOX(d.kit, {"Kunde hat keine", "Sonderkonditionen !"}, {"neu", "Abbruch"}) != 1) break;
            if (!KONDNEU(d)) break;
            continue;
        }
        MWinArgs a;
        a.top = 4;
        a.left = 2;
        a.height = std::min(int(lines.size()) + 3, s.rows() - 8);
        a.width = 74;
        a.title = "Konditionen " + cutChars(kd.str(c.NAME1), 20) + " -> Einfg=neu Entf=löschen F3=drucken";
        a.colour = "W+/B,N/W,,,W+/B";
        a.frame = true;
        MWIN(d.kit, a);
        s.say(1, 0, kHead);
        s.say(2, 0, std::string(size_t(s.maxCol() + 1), '-'));
        std::vector<std::string> items;
        for (const auto& l : lines) items.push_back(l.text);
        using Next = KondChoice::Next;
        KondChoice choice;
        tui::ChooserOptions o;
        o.handler = [&](tui::ChooserMode mode, int current, int column) {
            return KDKOFKT(mode, current, column, s.lastKey(), choice);
        };
        tui::chooseFromList(s, 3, 0, s.maxRow(), s.maxCol(), items, o);
        s.close();
        const Next next = choice.next;
        const int chosen = choice.line;
        if (next == Next::End) break;
        if (next == Next::New) {
            if (!KONDNEU(d)) break;   // an entry left with Esc ends the list
        } else if (next == Next::Delete && chosen >= 1) {
            const KondLine& l = lines[size_t(chosen - 1)];
            if (l.surcharge) tui::alert(s, "Aufschlag-Daten nicht löschbar !", {"OK"}, "W+/R,W+/B");
            else KONDDEL(d, l);
        } else if (next == Next::Print) {
            customerHooks().PRKDKOND ? customerHooks().PRKDKOND(d, kdnr) : notAvailable(d);
        }
    }
    s.select(previous);
}

}  // namespace xq::desk
