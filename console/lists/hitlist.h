#pragma once
// The hit list of an article group: what each article of the group sold (invoiced order lines),
// per market and in total, handed to the print program as a hit table sorted by the quantity the
// user chose. The home build adds up its own order lines and those of the three branch data sets
// below the working folder; the export build its export order lines and the invoiced chain-sales
// positions of the current year.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "console/core/desk.h"
#include "platform/settings/settings.h"

namespace xq::lists {

extern const settings::Setting kSpreadsheetProgram;   // opens a copy of the home hit table; empty: none

// Quantities and turnover (EUR) of one article.
struct HitRow {
    double qty[4] = {0, 0, 0, 0};   // home: GER, UK, CZ, PL; export: XP, FX
    double ums[4] = {0, 0, 0, 0};
};

// The rows by article code (looked up by a code's text without copying it).
using HitRows = std::map<std::string, HitRow, std::less<>>;

// The home build's sums of the articles of `group` (codes beginning with "OEM" or "SP" left out).
// A branch data set whose order table cannot be opened gets its message and counts 0.
HitRows homeHits(desk::Desk& d, std::string_view group);
// The export build's sums of every article of `group`.
HitRows exportHits(desk::Desk& d, std::string_view group);

// Code 7 for the article lists: asks the sort (home build), builds the hit table in the working
// folder, shows it in the spreadsheet program when one is configured, starts printhub and removes
// the table and its index.
void PRARTSTHITLIST(desk::Desk& d, std::string_view group);

}  // namespace xq::lists
