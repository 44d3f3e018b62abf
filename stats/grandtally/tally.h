#pragma once
// The overall statistics: the turnover of all markets side by side per master article group, for a
// period and optionally the same period one year earlier, in euros.
//
//   TallyContext ctx{&session, place, &groups, &rates, ownCustomers};
//   TallyOutcome out = MAKESTAT(ctx, criteria);          // every source read once
//   if (out.error) { show(out.error->message); return; }
//   std::vector<TallyRow> rows = COMPSTAT(out.sums, groups);   // master groups, display order
//
// The sums are kept in memory (the old per-user work table held them in N 10,2 fields, which
// overflowed on a year's totals). Every source table is opened before anything is summed: one that
// cannot be opened stops the run with a message naming it, and there are no partial totals.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/statistics.h"
#include "common/tableopen.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

namespace xq::grandtally {

// The markets in the order of the result's columns; kAll is the sum of the ten.
enum Market : int { kDE, kOE, kCH, kCZ, kPL, kBN, kUK, kIR, kXP, kFX, kAll, kColumns };
inline constexpr int kMarkets = 10;

// The market captions of the workbook ("XQ - DE" .. "XQ - ALL").
extern const std::array<const char*, kColumns> kMarketCaptions;

// The domestic split by customer number: "DE", "CH", "OE" or "" (no market). A number in
// `ownNumbers` (XQ_KDNR1: the company's own accounts, separated by commas) belongs to no market.
std::string CGETDENAT(std::string_view kdnr, std::string_view ownNumbers = {});
// The UK data set's split: "IR" for the Irish customers, else "UK".
std::string CGETUKNAT(std::string_view kdnr);

enum class DateKind { Order = 1, Invoice = 2 };

struct Criteria {
    Date from, to;
    DateKind kind = DateKind::Invoice;
    bool comparison = false;
};

// The sums of one group: previous-year and chosen-period values per column.
struct TallyRow {
    std::string artgrp;   // three characters
    std::string agname;   // the group's name ("unbekannt   " when it has none)
    std::string sfeld;    // sort key ("999" when the group has none)
    std::array<double, kColumns> py{};
    std::array<double, kColumns> ry{};
};

// The sums per article group as read, in group order.
using TallySums = std::map<std::string, TallyRow>;

struct TallyContext {
    xbase::Session* session = nullptr;
    common::Place place;                       // the data root
    const common::StatisticsRates* rates = nullptr;
    std::string ownCustomers;                  // XQ_KDNR1
    // Called now and then while reading, so that the windows stay responsive.
    std::function<void()> responsive;
};

struct TallyError {
    std::string message;
};

struct TallyOutcome {
    std::optional<TallySums> sums;
    std::optional<TallyError> error;
};

// Reads every source: with the comparison the previous-year tables over the period one year
// earlier, then the current tables over the chosen period.
TallyOutcome MAKESTAT(const TallyContext& ctx, const Criteria& c);

// Merges the article groups into their master groups, drops the groups excluded from statistics,
// names the rows, sums the ten markets into kAll, and orders the rows by sort key.
std::vector<TallyRow> COMPSTAT(const TallySums& sums, const common::GroupLookups& groups);

// The title of a run: " Faktura" or " Auftragseingang", " von ", from, " bis ", to.
std::string runTitle(const Criteria& c);

// The column totals of the rows (index kColumns each, previous year and chosen period).
struct Totals {
    std::array<double, kColumns> py{}, ry{};
};
Totals totalsOf(const std::vector<TallyRow>& rows);

}  // namespace xq::grandtally
