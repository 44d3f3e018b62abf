/*
 * Turns the type letters stored with a customer into descriptions and discount lines, and lets the
 * operator change them in a window. AGETCUTYPES builds the list that both the descriptor area and
 * the picker work from, while the conditions view looks each letter up in CTYP directly and so
 * shows the unshortened description. The work areas belong to the session and are shared, so the
 * lookups in them create a KeepPosition before they change the order or move. Nothing here reaches
 * the customer screen until installUsCustomerTypes has put the functions into the customer hooks.
 */
#include "console/branch/us_customer_types.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/tableopen.h"
#include "console/core/kit_box.h"
#include "platform/textui/keys.h"
#include "platform/textui/colour.h"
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
    // An empty word is found at position 0 every time and erases nothing, so without this return
    // the loop below would not end.
    if (word.empty()) return text;
    // The search starts from the beginning after each erase, so a match formed by the joined
    // remains goes too: "ab" taken out of "aabb" leaves "ab" and then "".
    for (size_t at; (at = text.find(word)) != std::string::npos;) text.erase(at, word.size());
    return text;
}

// Gives an empty name when AG is not open or has no such group, so a discount line is still built,
// just without the name.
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
            // Comparing with the last entry alone is enough to drop duplicates because the order
            // by letter puts equal letters next to each other. The first record of a letter
            // supplies the description.
            if (letter.empty() || (!out.empty() && out.back().first == letter)) continue;
            // The field is trimmed before the words are taken out, not after. With "Gold"
            // configured, "A Gold Händler" becomes "A Gold" and then "A ", with the blank kept;
            // callers that need it gone trim again.
            std::string descr = removeAll(removeAll(fieldTrim(*ctyp, "DESCR"), " Händler"), word);
            out.push_back({letter, descr});
        }
    }
    // Added outside the table branch, so the list has at least this entry even when CTYP is not
    // open.
    out.push_back({"K", "Kommi-Lager"});
    return out;
}

std::vector<std::pair<std::string, std::string>> AGETKDDESCR(
    std::string_view letters, const std::vector<std::pair<std::string, std::string>>& types) {
    std::vector<std::pair<std::string, std::string>> out;
    // Keeps the order and the repetitions of the customer's letters. Each char is taken as one
    // type, so a type is found only if its key is a single char.
    for (char c : xq::alltrim(letters)) {
        std::string letter(1, c);
        auto it = std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.first == letter; });
        out.push_back(it != types.end() ? *it : std::pair<std::string, std::string>{letter, " ist unbekannt"});
    }
    return out;
}

std::vector<std::string> usDescriptorLines(Desk& d) {
    std::vector<std::string> lines;
    // Works on the record the customer table stands on; at its end the result is twelve blank
    // lines.
    xbase::Table& kd = customerTable(d);
    if (!kd.eof())
        for (const auto& [letter, descr] : AGETKDDESCR(kd.str(common::CustomerFields(kd).DEPO_TYPE), AGETCUTYPES(d)))
            lines.push_back(customers::padChars(letter + " " + xq::alltrim(descr), 16));
    // Sets the count both ways: missing lines are filled with blanks, which overwrite what an
    // earlier customer left on the screen, and lines after the twelfth are dropped.
    lines.resize(12, std::string(16, ' '));
    return lines;
}

bool LOPENDEPOTAUF(Desk& d, std::string_view kdnrIn) {
    const common::TableDef* def = d.profile.catalogue.find("au_depot");
    std::string kdnr = std::string(xq::alltrim(kdnrIn));
    // A blank number is turned away here, before it could be padded to a key of blanks and
    // searched for.
    if (!def || kdnr.empty()) return false;
    const char* alias = "DEPOTCHK";
    bool found = false;
    try {
        common::OpenOptions o;
        o.alias = alias;
        o.readOnly = true;
        o.attach = {"dpkd"};
        xbase::Table& dp = common::openTable(d.session, {d.dataDir, &d.paths}, *def, o);
        // The key is padded to the width of KDNR to match the stored form, with 1 as the lower
        // limit. The text comparison after the seek then accepts only the very same number.
        found = dp.seek(xq::Value(customers::padChars(kdnr, std::max(1, common::fieldWidth(dp, "KDNR")))), false) &&
                common::textAt(dp, common::OrderLineFields(dp).KDNR) == kdnr;
    } catch (const std::exception&) {
        found = false;
    }
    // Reached after success and after an exception alike, so the alias is free for the next call.
    // A table that cannot be opened therefore gives the same answer as a customer without lines.
    d.session.close(alias);
    return found;
}

void pickCustomerTypes(Desk& d, std::string& letters) {
    std::vector<std::pair<std::string, std::string>> types = AGETCUTYPES(d);
    std::vector<bool> marked;
    // The marks run parallel to the type list by index, and both the drawing and the result below
    // rely on that.
    for (const auto& t : types) marked.push_back(letters.find(t.first) != std::string::npos);
    tui::Screen& s = d.screen();
    int previous = s.selected();
    // The title row, the types, the help row; the frame adds the bottom line.
    int visible = std::max(1, std::min(int(types.size()), s.rows() - 8));
    MWinArgs a;
    a.height = visible + 2;
    a.width = 40;
    a.title = " Customer-Type ";
    a.colour = "W+/B,N/W,,,W+/B";
    a.frame = true;
    MWIN(d.kit, a);
    s.say(visible + 1, 1, customers::padChars("Space = mark, Enter = ok, Esc", 36), tui::attr("GR+/B"));
    int cursor = 0;
    bool take = false;
    for (;;) {
        // Scrolls just far enough to keep the cursor on the last row. With 35 visible rows, cursor
        // 34 still gives first 0, and cursor 36 gives first 2.
        int first = std::max(0, cursor - visible + 1);
        for (int i = 0; i < visible && first + i < int(types.size()); ++i) {
            size_t at = size_t(first + i);
            std::string line = std::string(marked[at] ? "* " : "  ") + types[at].first + "  " + types[at].second;
            s.say(1 + i, 1, customers::padChars(line, 36), tui::attr(int(at) == cursor ? "N/W" : "W+/B"));
        }
        // Each pass redraws the visible rows before it waits, so a moved cursor or a changed mark
        // shows at once.
        int k = s.inkey(0);
        if (k == tui::key::kEsc) break;
        if (k == tui::key::kEnter) {
            take = true;
            break;
        }
        if (k == tui::key::kUp) cursor = std::max(0, cursor - 1);
        else if (k == tui::key::kDown) cursor = std::min(int(types.size()) - 1, cursor + 1);
        else if (k == tui::key::kSpace && !types.empty()) marked[size_t(cursor)] = !marked[size_t(cursor)];
    }
    // The window is closed and the earlier one selected again on both ways out, before Esc and
    // Enter part.
    s.close();
    s.select(previous);
    if (!take) return;
    // The result is built anew from the marks, which puts the letters into list order whatever
    // order the customer had. For "KZ" with B marked, K unmarked and Z not in the list, it becomes
    // "BZ".
    std::string out;
    for (size_t i = 0; i < types.size(); ++i)
        if (marked[i]) out += types[i].first;
    // Letters the list does not know stay with the customer.
    for (char c : xq::alltrim(letters))
        if (std::none_of(types.begin(), types.end(), [c](const auto& t) { return t.first == std::string(1, c); }))
            out += c;
    letters = out;
}

std::string CGETCTDESCR(Desk& d, std::string_view letter) {
    xbase::Table* ctyp = d.session.find("CTYP");
    if (!ctyp) return "unknown Customer-Type";
    common::KeepPosition keep(*ctyp);
    ctyp->setOrder(common::orders::CTYP_LETTER);
    std::string l(xq::alltrim(letter));
    // The field is compared after the seek, so a record with another letter is not taken for a
    // hit.
    if (ctyp->seek(xq::Value(l)) && fieldTrim(*ctyp, "LETTER") == l) return fieldTrim(*ctyp, "DESCR");
    return "unknown Customer-Type";
}

std::vector<ConditionLine> customerTypeLines(Desk& d, std::string_view kdnrIn, std::string_view letters) {
    std::vector<ConditionLine> out;
    xbase::Table* ctd = d.session.find("CTD");
    xbase::Table* cut = d.session.find("CUT");
    if (!ctd) return out;
    // Six characters match CUST_ID as fieldText returns it and put the type letter in the right
    // place when it is appended to form the key of CTD.
    std::string kdnr = customers::padChars(std::string(xq::alltrim(kdnrIn)), 6);
    common::KeepPosition keepD(*ctd);
    ctd->setOrder(common::orders::CTD_CUSTOMER_TYPE);
    // Searches with the customer number alone, the leading part of the key, to learn whether there
    // is an assignment at all. Without one, no headings are shown, even for letters that CTYP
    // knows.
    if (!ctd->seek(xq::Value(kdnr), true) || ctd->eof() || fieldText(*ctd, "CUST_ID") != kdnr) return out;
    for (char c : xq::alltrim(letters)) {
        std::string letter(1, c);
        if (letter == "K") continue;
        // The heading is added before the assignment of this letter is checked, so an unassigned
        // or unknown letter still gets its line, with no discounts under it.
        out.push_back({CGETCTDESCR(d, letter), false});
        if (!ctd->seek(xq::Value(kdnr + letter)) || fieldText(*ctd, "CUST_ID") != kdnr || fieldTrim(*ctd, "CU_TYPE") != letter)
            continue;
        Date end = fieldDate(*ctd, "END");
        // The end date itself still counts as valid: on 16 December an END of 16 December gives
        // "bis ", one of 1 December gives "!!! ". An empty END is not treated as ended.
        std::string until = std::string(!end.empty() && end < d.today ? "!!! " : "bis ") + dtoc(end, d.profile.dateFormat);
        if (!cut) continue;
        common::KeepPosition keepT(*cut);
        cut->setOrder(common::orders::CUT_TYPE);
        // The records of one type are adjacent in this order, so the loop stops at the first other
        // letter. A failed seek keeps it from starting.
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
    const common::CustomerFields c(kd);
    std::string kdnr = common::textAt(kd, c.KDNR);
    std::vector<ConditionLine> lines = customerTypeLines(d, kdnr, kd.str(c.DEPO_TYPE));
    std::vector<ConditionLine> rest = conditionLines(d, kdnr);
    // The "no discounts" lines only when none of the three tables has the customer.
    bool none = rest.size() == 2 && rest[0].text == "Customer has no discounts";
    // The type lines come first. The two "no discounts" lines are left out only if there are type
    // lines to show; a customer with neither still gets the message.
    if (!(none && !lines.empty())) lines.insert(lines.end(), rest.begin(), rest.end());
    showConditionLines(d, lines);
}

void installUsCustomerTypes(Desk& d) {
    // Without the module in the profile the hooks stay as they are.
    if (!d.profile.modules.usCustomerTypes) return;
    auto& h = customerHooks();
    // The customer number handed to the hook is ignored; the view reads the current record of the
    // customer table instead.
    h.SHOWKONDINFO = [](Desk& desk, std::string_view) { SHOWKONDINFO(desk); };
    h.descriptorLines = usDescriptorLines;
    h.pickCustomerTypes = [](Desk& desk, std::string& letters) { pickCustomerTypes(desk, letters); };
}

}  // namespace xq::desk::branch
