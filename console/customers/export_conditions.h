#pragma once
// The special conditions of the export build per customer and article group (table xkdkond,
// alias KOND): two discounts and the article price field the customer's price is taken from.
// The surcharges per customer and group (xaufschl, alias ASG) are kept outside the order desk and
// shown in the same list, never changed here.
#include <string>
#include <string_view>
#include <vector>

#include "common/netlock.h"
#include "console/core/desk.h"
#include "platform/textui/dialogs.h"

namespace xq::desk {

// One line of the conditions list; surcharge lines cannot be deleted.
struct KondLine {
    std::string text;
    std::string group;
    bool surcharge = false;
};

// What the key that stopped the conditions list asks for, and the line it stood on.
struct KondChoice {
    enum class Next { End, New, Delete, Print } next = Next::End;
    int line = 0;
};
// The key function of the conditions list: Esc ends, Ins enters a new condition, Del deletes the
// line, F3 prints the list; other keys move.
tui::ChooserAction KDKOFKT(tui::ChooserMode mode, int line, int column, int key, KondChoice& choice);

// The conditions list of the current export customer.
void KDKOND(Desk& d);
// The entry of one condition; true when saved.
bool KONDNEU(Desk& d);
// Deletes the condition of a list line after the question; true when deleted.
bool KONDDEL(Desk& d, const KondLine& line);
// Appends a condition under the table's lock after looking for the group once more: Exists when
// the customer has one for the group (written by another desk meanwhile), GivenUp when the lock
// was given up; nothing is written then.
enum class KondAppend { Saved, Exists, GivenUp };
KondAppend appendCondition(xbase::Table& kond, std::string_view kdnr, std::string_view group, double r1, double r2,
                           int priceField, common::LockUi& ui = common::lockUi());
// True when the customer has no condition for the group yet.
bool CHKARTGRP(Desk& d, std::string_view kdnr, std::string_view group);
// The group's NAME, or 12 blanks.
std::string CGET_AGNAME(Desk& d, std::string_view group);
// The name of price field `n` (1 to 21): the n-th field after EURO_BASIC of the article table.
std::string priceFieldName(Desk& d, int n);
// The condition lines of the customer in key order.
std::vector<KondLine> conditionListLines(Desk& d, std::string_view kdnr);
// Merges the customer's surcharge lines into the condition lines by group.
std::vector<KondLine> APLUS_ASG_WERTE(Desk& d, std::string_view kdnr, const std::vector<KondLine>& lines);
// The price-field legend beside the entry.
void SHOWPRLIST(Desk& d);

}  // namespace xq::desk
