#pragma once
// A customer's turnover per article group for the current year and the two years before (group
// view), the invoiced lines of one group and year (detail view), their print through the print
// program, and the conditions view (dealer types with their group discounts, discounts per
// article group and per article).
//
// The home build computes the current year from the invoiced order lines and the two earlier years
// from the customer revenue table, and keeps the current-year total in the customer record; the
// export build computes all three years from its order-line tables; the branch and US builds show
// the stored revenue table as it is and write nothing. The texts and those differences are the
// TurnoverForm of the build's turnover source (its profile); the print table's name and head lines
// and the currencies are in the profile too.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/buildprofile.h"
#include "console/core/desk.h"
#include "platform/textui/dialogs.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"

namespace xq::desk {

extern const settings::Setting kCusttallyProgram;   // customer-statistics tool (home build, F9)

struct TurnoverForm {
    TurnoverSource source = TurnoverSource::Recompute;
    bool writesTotal = true;             // UMSATZLFDJ of the customer
    bool english = false;
    std::string title = "Umsätze von ";  // + NAME1 + " (in " + currency + ") F3=Ausdruck"
    std::string titleTail = ") F3=Ausdruck";
    std::string titleIn = " (in ";
    std::string headGroup = "Warengruppe            ";
    std::string headTail = "Diff%  zuletzt ";
    std::string printHead = "Umsätze von   '";
    std::string total = "gesamt ";
    std::string noTurnover;              // stored form without rows ("" none)
    std::string unknownGroup = "Die Artikelgruppe ";   // + group + " nicht gefunden !"
    bool custtally = true;
    std::string detailQuestion = "Anzeige der Detail-Umsätze;dieser Artikelgruppe von;;";
    std::string detailTitle = " Verkäufe ( in ";
    std::string noDetail = "Keine Artikelumsätze gefunden;";
    std::string detailHead = "Artikel                 Anz.    Umsatz       zuletzt   BelegNr.";
};
const TurnoverForm& turnoverForm(const Desk& d);

// One row of the group view; the last row of a list is the total ({"total", ...}).
struct TurnoverRow {
    std::string group;             // the first article group of the row
    double y2 = 0, y1 = 0, y0 = 0; // year before last, previous year, current year (EUR)
    Date latest;
    std::string sortKey;
    char flag = '0';               // '1': a master group of the group map
    std::string name;              // a name the source gave the row (unknown groups of the stored form)
};

// The rows of `kdnr` (unknown groups are told through `tell`).
std::vector<TurnoverRow> AKDARTGRPUMS(Desk& d, std::string_view kdnr,
                                      const std::function<void(const std::string&)>& tell = {});
// The name a row shows (12 characters).
std::string rowName(Desk& d, const TurnoverRow& r);
// The view's lines: head, rule, one per row but the total, rule, total line.
struct TurnoverLines {
    std::string head, rule;
    std::vector<std::string> rows;
    std::string total;
};
TurnoverLines turnoverLines(Desk& d, const std::vector<TurnoverRow>& rows);
// The currency label of the group view and of the detail view.
std::string turnoverCurrency(Desk& d, bool groupView);

// Writes the print lines into the user's "_KDDE" table (the build's line-table tag); false when it cannot be written.
bool KDUMS_TMP(Desk& d, const TurnoverLines& lines, std::string* legacyName = nullptr);
// The group view of the current customer.
void KDUMS(Desk& d);
// The key function of the group view's list (the row by its 1-based index).
tui::ChooserAction KDUMSFKT(Desk& d, tui::ChooserMode mode, int index, const std::vector<TurnoverRow>& rows,
                            const TurnoverLines& lines);
// The detail view of row `index` of `rows`.
void KDARTUMS(Desk& d, const std::vector<TurnoverRow>& rows, size_t index);
// The lines of the detail view for `groups` (",001,002") in the lines of `kdnr` of `t`.
std::vector<std::string> detailLines(xbase::Table& t, std::string_view kdnr, std::string_view groups,
                                     const DateFormat& df);

// The conditions view of `kdnr`, and its lines (selectable ones marked).
struct ConditionLine {
    std::string text;
    bool selectable = true;
};
std::vector<ConditionLine> conditionLines(Desk& d, std::string_view kdnr);
void SHOWKONDINFO(Desk& d, std::string_view kdnr);
// The view's window over prepared lines (the US build puts its customer types first).
void showConditionLines(Desk& d, const std::vector<ConditionLine>& lines);

}  // namespace xq::desk
