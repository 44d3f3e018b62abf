#pragma once
// The supplier statistics: the pieces of the articles of chosen article groups and suppliers
// invoiced in each market in a period (and optionally in a period of the previous year), and their
// worth at the import price.
//
//   std::vector<GroupRow> groups = readGroups(ag);                  // the start window's left list
//   groups[3].ticked = true;
//   std::vector<SupplierRow> lf = AGETLF(groups, articles, suppliers);   // of the ticked groups
//   StatOutcome out = DOSTAT(ctx, groups, lf, criteria);             // every table opened once
//   if (out.error) { show(*out.error); return; }
//
// The work lines and their pieces are kept in memory. Every source table a run needs is opened
// before anything is counted: one that cannot be opened stops the run with a message naming it, and
// there are no partial totals.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/tableopen.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

namespace xq::vendorboard {

// The markets in the order of the check boxes and of the workbook's blocks.
enum Market : int { kDE, kAU, kCH, kUK, kCZ, kPL, kXP, kMarkets };

struct MarketInfo {
    const char* box;        // caption of the check box
    const char* code;       // header code of the workbook
    const char* previous;   // catalogue alias of its previous-period lines
    const char* current;    // catalogue alias of its current lines
};
extern const std::array<MarketInfo, kMarkets> kMarketInfo;

// Whether a customer counts in a market: DE, AU and CH split the home data set by customer number,
// the other markets count every customer of their data set.
bool LKDISNAT(std::string_view kdnr, int market);

// The same day one year earlier (29 February gives 28 February).
Date DMKPREVYEAR(Date date);
// The spreadsheet column name of a column number (1 -> A, 27 -> AA).
std::string CMAKECOL(int column);

// ---- groups and suppliers ---------------------------------------------------------------------------

struct GroupRow {
    bool ticked = false;
    std::string artgrp;   // three characters, as stored
    std::string name;     // NAME without trailing blanks
};

struct SupplierRow {
    bool ticked = false;
    std::string name;   // NAME1, a line break, NAME2 (each without trailing blanks)
    std::string code;   // LIEFERANT of the articles (two characters, as stored)
    std::string mail;   // EMAIL1 trimmed
};

// The articles and the suppliers with their field handles, taken when the program opens them.
using Articles = common::Opened<common::ArticleFields>;
using Suppliers = common::Opened<common::SupplierFields>;

// The article groups in the order of the group index; common::UnknownFieldError naming table and
// field when the table lacks a field of the article groups.
std::vector<GroupRow> readGroups(xbase::Table& ag);

// The suppliers of the ticked groups: per ticked group the group's article/supplier pairs in the
// order of the article index `atgrplf`; a supplier whose supplier record ("0" + code) is missing is
// left out, a supplier of two ticked groups is listed twice. Every row ticked. `art` and `lf`
// change their orders and positions.
std::vector<SupplierRow> AGETLF(const std::vector<GroupRow>& groups, const Articles& art, const Suppliers& lf);

// The names of the ticked groups, one per line (CR LF).
std::string CGETPRODS(const std::vector<GroupRow>& groups);

// ", " (a blank for position 1) + group + " " + its name; "" when the group is not in `groups`.
std::string CGETAGNAME(const std::vector<GroupRow>& groups, std::string_view group, int position);

// ---- the run ------------------------------------------------------------------------------------------

struct Criteria {
    std::array<bool, kMarkets> markets{true, true, true, false, false, false, false};
    Date from, to;        // this year's period
    Date lyFrom, lyTo;    // last year's period
    bool compare = false;
    int tickedMarkets() const;
};

// One article of the run.
struct WorkLine {
    std::string artnr;      // without trailing blanks
    std::string lfbestnr;   // without trailing blanks
    double price = 0;       // IMPPREISLW, per article unit
    std::string curr;       // IMPCURR without trailing blanks
    int unit = 1;           // LF_UNIT, at least 1
    std::array<long long, kMarkets> ly{}, ty{};   // invoiced pieces (article units x supplier unit)
};

// The phases of a run, for the progress display.
enum class Phase { Articles, Sales };

struct StatContext {
    xbase::Session* session = nullptr;
    common::Place place;   // the data root
    // Called with the phase, the position and the total now and then; false cancels the run.
    std::function<bool(Phase, long done, long total)> progress;
    // The line tables are read along their article orders when the article table holds more than
    // this many articles per work line, else whole in record order. A line reached through the
    // index costs about thirty read in record order, and a run's articles have their share of the
    // lines, so whole tables are cheaper from about one article in thirty on.
    long seekRatio = 32;
};

struct StatOutcome {
    std::vector<WorkLine> lines;   // in article order
    std::optional<std::string> error;
    bool cancelled = false;
};

StatOutcome DOSTAT(const StatContext& ctx, const std::vector<GroupRow>& groups,
                   const std::vector<SupplierRow>& suppliers, const Criteria& c);

}  // namespace xq::vendorboard
