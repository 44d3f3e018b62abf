#pragma once
// The backorder status of an article across the data sets, shown by order entry when the stock
// does not cover a new line: the open supplier orders, then every open customer line of the
// article in the desk's own data set and in the other data sets, with totals per data set. A data
// set whose tables are missing or cannot be opened shared is named in a note row; its total shows
// "----", and the window goes on with the others.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/desk.h"
#include "platform/xbase/table.h"

namespace xq::orders {

// NAME1 of a customer of `kd`, or the not-found text of the home build ("Kunde zur Kd-Nr. ..."),
// of the export build for a home customer ("Ger.Kunde zur Kd-Nr. ...") or of the branch builds
// ("Customer No. ... not found !!!").
std::string CGETEXPKD(xbase::Table& kd, std::string_view kdnr);
std::string CGETGERKD(xbase::Table& kd, std::string_view kdnr);
std::string CGETEXTKDDATA(xbase::Table& kd, std::string_view kdnr);

// The rows of one data set's open lines of the article, appended to `rows`.
struct SetSum {
    double sum = 0;
    bool listed = false;
};
// `customerName` gives the name shown for a customer number.
SetSum NGETATBOS(xbase::Table& auf, int articleOrder, const std::function<std::string(std::string_view)>& customerName,
                 std::string_view artnr, bool skipDispo, const DateFormat& df, std::vector<std::string>& rows);

// Every row of the window for the article (the current article's LF_UNIT and EXPSTOCK).
std::vector<std::string> backorderRows(desk::Desk& d, std::string_view artnr);

// The window for the current article (alias ART); the order alias keeps its order and record.
void DISPATSTATUS(desk::Desk& d);

}  // namespace xq::orders
