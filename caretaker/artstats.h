#pragma once
// The article statistics fields: per-market sales and backorder counters, the running-year revenue,
// the open supplier quantity and the next supplier delivery, recomputed from every order line,
// chain-sale position and supplier order line.
//
// The figures are summed in memory (articles found through a map of their codes read once, never
// through an index rebuilt under the users' feet) and every article is then written once under its
// record lock, so users working meanwhile never see cleared counters and an aborted run leaves the
// previous values. Completed supplier lines get the completion date of their order head first.
#include <chrono>
#include <string>

#include "caretaker/context.h"
#include "platform/values/date.h"

namespace xq::caretaker {

struct ArtStatsOptions {
    Date today;                                              // empty: Date::today()
    std::chrono::milliseconds lockBudget{std::chrono::minutes(5)};   // per record, then the run aborts
};

// The domestic variant: the shared article table of the data root from every market.
Result AUPDARTDATA_GER(RunContext& ctx, const ArtStatsOptions& opt = {});
// The US variant: the article table of the US data set from that data set alone.
Result AUPDARTDATA_US(RunContext& ctx, const ArtStatsOptions& opt = {});

// The amount in EUR: divided by the configuration record's rate for USD, RMB, GBP (also the old
// code "EP "), SFR, CZK, SKK and PLN; a rate of 0 gives 0; EUR and every other code unchanged.
struct CnfRates {
    double usd = 0, rmb = 0, gbp = 0, sfr = 0, czk = 0, skk = 0, pln = 0;
};
double NCOMPEURO(double amount, std::string_view currency, const CnfRates& rates);

}  // namespace xq::caretaker
