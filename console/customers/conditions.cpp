// The conditions view of a customer (F2 on the customer screen): the dealer types with their
// discounts per article group, the customer's discounts per article group and per article.
#include <optional>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_rules.h"
#include "console/customers/turnover.h"
#include "console/customers/turnover_tables.h"
#include "platform/textui/dialogs.h"
#include "platform/textui/keys.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk {
using customers::padChars;

namespace {

// The dealer types (dlr_def); the customer's dealer types, their group discounts and the customer's
// own discounts take the shared handles.
struct DealerTypeFields {
    int REC_ID, TYP;
    explicit DealerTypeFields(const xbase::Table& t) : DealerTypeFields(common::FieldResolver(t)) {}
    explicit DealerTypeFields(const common::FieldResolver& f) : REC_ID(f("REC_ID")), TYP(f("TYP")) {}
};

std::string groupName(Desk& d, std::string_view group) {
    xbase::Table* ag = d.session.find("AG");
    if (!ag) return "";
    const common::ArticleGroupFields f(*ag);
    common::KeepPosition keep(*ag);
    ag->setOrder("atgrpneu");
    if (ag->seek(xq::Value(std::string(group))) && xq::trim(ag->str(f.ARTGRP)) == xq::trim(group)) return ag->str(f.NAME);
    return "";
}

// "!!! " before an end date that has passed, else "bis ".
std::string until(Desk& d, Date end) {
    return std::string(!end.empty() && end < d.today ? "!!! " : "bis ") + dtoc(end, d.profile.dateFormat);
}

std::string percent(double v) { return xq::str(v, 6, 2); }

// The branch and US builds show the view in English; its lines keep their home form.
bool englishConditions(const Desk& d) { return !d.profile.german; }

}  // namespace

std::vector<ConditionLine> conditionLines(Desk& d, std::string_view kdnrIn) {
    std::vector<ConditionLine> out;
    std::string kdnr(xq::alltrim(kdnrIn));
    xbase::Table* kdDlr = d.session.find("KD_DLR");
    xbase::Table* def = d.session.find("DLR_DEF");
    xbase::Table* rab = d.session.find("DLR_RAB");
    if (kdDlr) {
        const common::DealerLinkFields k(*kdDlr);
        std::optional<DealerTypeFields> df;
        if (def) df.emplace(*def);
        std::optional<common::DealerDiscountFields> rf;
        if (rab) rf.emplace(*rab);
        common::KeepPosition keepK(*kdDlr);
        std::vector<std::pair<std::string, Date>> types;
        forCustomerRecords(*kdDlr, kdnr, false,
                           [&](xbase::Table& t) { types.push_back({t.str(k.DLR_DEF_ID), t.date(k.END)}); });
        for (const auto& [id, end] : types) {
            std::string typ = "unknown Customer-Type";
            if (def) {
                common::KeepPosition keep(*def);
                def->setOrder("rec_id");
                if (def->seek(xq::Value(id)) && def->str(df->REC_ID) == id) typ = xq::trim(def->str(df->TYP));
            }
            out.push_back({typ, false});
            if (!rab) continue;
            common::KeepPosition keep(*rab);
            rab->setOrder("def_id");
            for (bool ok = rab->seek(xq::Value(id)); ok && !rab->eof() && rab->str(rf->DLR_DEF_ID) == id; rab->skip()) {
                std::string g = rab->str(rf->ARTGRP);
                out.push_back({"   " + g + " - " + groupName(d, g) + std::string(10, ' ') +
                                   xq::transform(xq::Value(rab->num(rf->DISCOUNT)), "@E 99,99") + "%  " + until(d, end),
                               true});
            }
        }
    }
    if (xbase::Table* cgd = d.session.find("CGD")) {
        const common::CustomerDiscountFields f(*cgd, "ARTGRP");
        common::KeepPosition keep(*cgd);
        std::vector<ConditionLine> lines;
        forCustomerRecords(*cgd, kdnr, false, [&](xbase::Table& t) {
            std::string g = t.str(f.item);
            lines.push_back({"   " + g + " - " + padChars(groupName(d, g), 18) + std::string(4, ' ') +
                                 percent(t.num(f.DISCOUNT1)) + "%  " + until(d, t.date(f.END)),
                             true});
        }, "CUST_ID");
        if (!lines.empty()) {
            out.push_back({englishConditions(d) ? "Productgroup discounts" : "Artikelgruppenrabatte", false});
            out.insert(out.end(), lines.begin(), lines.end());
        }
    }
    if (xbase::Table* cad = d.session.find("CAD")) {
        const common::CustomerDiscountFields f(*cad, "ARTNR");
        common::KeepPosition keep(*cad);
        std::vector<ConditionLine> lines;
        forCustomerRecords(*cad, kdnr, false, [&](xbase::Table& t) {
            lines.push_back({"   " + t.str(f.item) + std::string(8, ' ') + percent(t.num(f.DISCOUNT1)) + "%  " +
                                 until(d, t.date(f.END)),
                             true});
        }, "CUST_ID");
        if (!lines.empty()) {
            out.push_back({englishConditions(d) ? "single product discounts" : "einzel Artikelrabatte", false});
            out.insert(out.end(), lines.begin(), lines.end());
        }
    }
    if (out.empty())
        out = {{englishConditions(d) ? "Customer has no discounts" : "Kunde hat keine Konditionen", true}, {"", false}};
    return out;
}

void SHOWKONDINFO(Desk& d, std::string_view kdnr) { showConditionLines(d, conditionLines(d, kdnr)); }

void showConditionLines(Desk& d, const std::vector<ConditionLine>& lines) {
    tui::Screen& s = d.screen();
    int previous = s.selected();
    int height = std::min(int(lines.size()) + 2, 40);
    MWinArgs a;
    a.height = height;
    a.width = 56;
    a.title = englishConditions(d) ? " Conditions " : " Konditionen ";
    a.colour = "W+/B,N/W,,,BG/B";
    a.frame = true;
    MWIN(d.kit, a);
    std::vector<std::string> items;
    tui::ChooserOptions o;
    for (const auto& l : lines) {
        items.push_back(l.text);
        o.selectable.push_back(l.selectable);
    }
    bool any = std::any_of(lines.begin(), lines.end(), [](const ConditionLine& l) { return l.selectable; });
    o.handler = [&](tui::ChooserMode mode, int, int) {
        if (mode == tui::ChooserMode::NoItem) return tui::ChooserAction::Abort;
        if (mode != tui::ChooserMode::Exception) return tui::ChooserAction::Continue;
        int k = s.lastKey();
        return k == tui::key::kEsc || k == tui::key::kEnter ? tui::ChooserAction::Abort : tui::ChooserAction::GoTo;
    };
    if (any) tui::chooseFromList(s, 1, 0, s.maxRow(), s.maxCol(), items, o);
    else s.inkey(0);
    s.close();
    s.select(previous);
}

}  // namespace xq::desk
