#include "console/branch/us_customer_types.h"

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_rules.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::desk::branch {
using common::fieldDate;
using common::fieldNum;
using common::fieldText;
using common::fieldTrim;

const settings::Setting kTypeWordRemoved{"customers", "us_type_word_removed", "",
                                         "a word taken out of the US customer types' descriptions"};

namespace {

std::string removeAll(std::string text, const std::string& word) {
    if (word.empty()) return text;
    for (size_t at; (at = text.find(word)) != std::string::npos;) text.erase(at, word.size());
    return text;
}

std::string groupName(Desk& d, const std::string& group) {
    xbase::Table* ag = d.session.find("AG");
    if (!ag) return "";
    common::KeepPosition keep(*ag);
    ag->setOrder(common::orders::AG_GROUP);
    if (ag->seek(xq::Value(group)) && fieldText(*ag, "ARTGRP") == group) return fieldText(*ag, "NAME");
    return "";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> AGETCUTYPES(Desk& d) {
    std::vector<std::pair<std::string, std::string>> out;
    if (xbase::Table* ctyp = d.session.find("CTYP")) {
        common::KeepPosition keep(*ctyp);
        ctyp->setOrder(common::orders::CTYP_LETTER);
        std::string word = d.settings.str(kTypeWordRemoved);
        for (ctyp->goTop(); !ctyp->eof(); ctyp->skip()) {
            std::string letter = fieldTrim(*ctyp, "LETTER");
            if (letter.empty() || (!out.empty() && out.back().first == letter)) continue;
            std::string descr = removeAll(removeAll(fieldTrim(*ctyp, "DESCR"), " Händler"), word);
            out.push_back({letter, descr});
        }
    }
    out.push_back({"K", "Kommi-Lager"});
    return out;
}

std::string CGETCTDESCR(Desk& d, std::string_view letter) {
    xbase::Table* ctyp = d.session.find("CTYP");
    if (!ctyp) return "unknown Customer-Type";
    common::KeepPosition keep(*ctyp);
    ctyp->setOrder(common::orders::CTYP_LETTER);
    std::string l(xq::alltrim(letter));
    if (ctyp->seek(xq::Value(l)) && fieldTrim(*ctyp, "LETTER") == l) return fieldTrim(*ctyp, "DESCR");
    return "unknown Customer-Type";
}

std::vector<ConditionLine> customerTypeLines(Desk& d, std::string_view kdnrIn, std::string_view letters) {
    std::vector<ConditionLine> out;
    xbase::Table* ctd = d.session.find("CTD");
    xbase::Table* cut = d.session.find("CUT");
    if (!ctd) return out;
    std::string kdnr = customers::padChars(std::string(xq::alltrim(kdnrIn)), 6);
    common::KeepPosition keepD(*ctd);
    ctd->setOrder(common::orders::CTD_CUSTOMER_TYPE);
    if (!ctd->seek(xq::Value(kdnr), true) || ctd->eof() || fieldText(*ctd, "CUST_ID") != kdnr) return out;
    for (char c : xq::alltrim(letters)) {
        std::string letter(1, c);
        if (letter == "K") continue;
        out.push_back({CGETCTDESCR(d, letter), false});
        if (!ctd->seek(xq::Value(kdnr + letter)) || fieldText(*ctd, "CUST_ID") != kdnr || fieldTrim(*ctd, "CU_TYPE") != letter)
            continue;
        Date end = fieldDate(*ctd, "END");
        std::string until = std::string(!end.empty() && end < d.today ? "!!! " : "bis ") + dtoc(end, d.profile.dateFormat);
        if (!cut) continue;
        common::KeepPosition keepT(*cut);
        cut->setOrder(common::orders::CUT_TYPE);
        for (bool ok = cut->seek(xq::Value(letter)); ok && !cut->eof() && fieldTrim(*cut, "CU_TYPE") == letter; cut->skip()) {
            std::string g = fieldText(*cut, "ARTGRP");
            out.push_back({"   " + g + " - " + groupName(d, g) + std::string(4, ' ') +
                               xq::transform(xq::Value(fieldNum(*cut, "DISCOUNT1")), "@E 99,99") + "%  " + until,
                           true});
        }
    }
    return out;
}

void SHOWKONDINFO(Desk& d) {
    xbase::Table& kd = customerTable(d);
    if (kd.eof()) return;
    std::string kdnr = fieldTrim(kd, "KDNR");
    std::vector<ConditionLine> lines = customerTypeLines(d, kdnr, fieldText(kd, "DEPO_TYPE"));
    std::vector<ConditionLine> rest = conditionLines(d, kdnr);
    // The "no discounts" lines only when none of the three tables has the customer.
    bool none = rest.size() == 2 && rest[0].text == "Customer has no discounts";
    if (!(none && !lines.empty())) lines.insert(lines.end(), rest.begin(), rest.end());
    showConditionLines(d, lines);
}

void installUsCustomerTypes(Desk& d) {
    if (d.profile.kind != BuildKind::Usa) return;
    customerHooks().SHOWKONDINFO = [](Desk& desk, std::string_view) { SHOWKONDINFO(desk); };
}

}  // namespace xq::desk::branch
