#pragma once
// Building the sales statistics: the order lines of a market summed per master group and
// salesperson (market statistics), or of the export per article group and customer (export
// statistics), for a period and optionally the same period one year earlier, in euros.
//
// The sums are kept in memory, one pass over each source table: the previous-year table is read
// once, the current table along its date index from the first day of the period to the last.
// (The old per-user work table held them in N 10,2 fields, which overflowed on a year's totals.)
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
#include "stats/salesboard/markets.h"

namespace xq::salesboard {

enum class DateKind { Order, Invoice };
enum class ChainMode { With = 1, Without = 2, Only = 3 };

// The criteria of the criteria windows, kept while the program runs.
struct Criteria {
    Date from, to;
    DateKind kind = DateKind::Invoice;
    bool comparison = false;
    bool commissionOnly = false;   // market statistics
    bool summary = false;          // market statistics
    bool allCustomers = false;     // export statistics
};

// The previous-year period of the criteria.
inline Date previousFrom(const Criteria& c) { return common::DMAKEVJ(c.from); }
inline Date previousTo(const Criteria& c) { return common::DMAKEVJ(c.to); }

// One sum, as a record of the old work table held it.
struct Sums {
    std::string group;   // artgrp: three characters
    std::string key;     // vknr (two characters, "99", "ZZ") or kdnr (six characters, "999999")
    std::string sfeld;   // sort key of the group
    double salesPy = 0, salesRy = 0;
    double qtyPy = 0, qtyRy = 0;
};

// The sums of a run, in the order group + key (the old "ag_kd" order).
class Aggregation {
public:
    Sums& at(const std::string& group, const std::string& key, const std::string& sfeld);
    const Sums* find(std::string_view group, std::string_view key) const;
    // Drops the sums whose two values are both zero or whose group is empty (as the run's clean-up).
    void dropEmpty();
    bool empty() const { return sums_.empty(); }
    size_t size() const { return sums_.size(); }
    // The groups that remain, once each, in group order.
    std::vector<std::string> groups() const;
    const std::map<std::string, Sums>& all() const { return sums_; }

private:
    std::map<std::string, Sums> sums_;
};

// What a run needs from the program.
struct RunContext {
    xbase::Session* session = nullptr;
    common::Place place;                     // the data root
    const common::GroupLookups* groups = nullptr;
    const common::StatisticsRates* rates = nullptr;
    std::string ownCustomers;                // XQ_KDNR1 of the configuration record
    // Called every 20 records read, so that the windows stay responsive.
    std::function<void()> responsive;
};

// A selected salesperson of a run: number and name.
struct RunSeller {
    std::string vknr;
    std::string name;
};

struct MarketRun {
    std::vector<RunSeller> sellers;   // the ticked ones in number order, then {"99", "Sonstige VK-Nr."}
    Aggregation sums;
};

// A source table that cannot be opened: the run did nothing; `message` names the table.
struct RunError {
    std::string message;
};

// The ticked salespersons in number order; empty when none is ticked.
std::vector<RunSeller> tickedSellers(const std::vector<Salesperson>& list);

// Adds one value of a market line (GETVK_EU): the group becomes its master group, a group excluded
// from statistics is skipped; the key is "ZZ" in summary mode, else the line's salesperson when
// ticked (or "99"), else "99".
void GETVK_EU(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp,
              const std::vector<RunSeller>& sellers, std::string_view vknr, double value, bool previousYear,
              double quantity, bool summary);
// Adds one value of an export line (PUTVK_XP): the article group itself, skipped when excluded.
void PUTVK_XP(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp, std::string_view kdnr,
              double value, bool previousYear);

// The market statistics (STAT_EU). `list` is the market's salesperson list as AGETVKNR gave it
// (with the ticks); nullopt-free result or the error of a source that could not be opened.
struct MarketOutcome {
    std::optional<MarketRun> run;
    std::optional<RunError> error;
};
MarketOutcome STAT_EU(const RunContext& ctx, const std::vector<Salesperson>& list, std::string_view market,
                      const Criteria& criteria);

// The export statistics (STAT_XP) for one customer, or all customers together under "999999".
struct ExportOutcome {
    std::optional<Aggregation> sums;
    std::optional<RunError> error;
};
ExportOutcome STAT_XP(const RunContext& ctx, std::string_view kdnr, ChainMode chain, const Criteria& criteria);

// The catalogue names of a market's sources: previous-year table and current table (as the
// salesboard catalogue lists them).
struct MarketSources {
    std::string previous;   // e.g. "posvorj" (folder "xq_eng" for UK)
    std::string current;
    std::string alias;      // suffix of the aliases ("", "UK", "X")
    bool customerCondition = false;   // DE, CH, AU: LKDISNAT
    bool chainSales = false;          // SA: fx_pos with SALES_AREA "5"
};
MarketSources sourcesOf(std::string_view market);

}  // namespace xq::salesboard
