#pragma once
// The landed-cost calculation window and the two price pop-ups of the article screen.
//
// The calculation works on the 22 calculation values of an article, keyed by their field names.
// The foreign prices follow the domestic price through foreignPrices() with the flags of the
// article's group wherever they are derived (calculation, pop-up "t", article mask, price browse).
// The pop-ups edit without a lock; then they take the waiting record lock, which reads the record
// again, and write only what the user changed and what derives from it, with the price dates.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/articles/article_context.h"
#include "console/articles/prices.h"
#include "platform/textui/get.h"
#include "platform/values/value.h"

namespace xq::articles {

// The calculation values by field name (IMPCURR ... JNR_FOB).
using CalcValues = std::map<std::string, Value>;
const std::vector<std::string>& calcFields();
// The values of the current record of ART.
CalcValues readCalcValues(const xbase::Table& art);

// What the calculation needs beside the values.
struct CalcSetup {
    SalesRates rates;
    PurchaseRates purchase;    // from the configuration record
    MarketLocks locks;         // of the article's group
    bool autoJunior = false;
    std::string code;          // for the title
};
CalcSetup calcSetup(ArticleCtx& ctx, std::string_view group);
// The group flags of a group (AG keeps its order and record).
MarketLocks groupLocks(xbase::Table& ag, std::string_view group, bool* autoJunior = nullptr);
// The configuration record's purchase rates (CNF), zero when there is none.
PurchaseRates configPurchaseRates(desk::Desk& d);

// The forward and backward calculation over the values.
void compPreis(CalcValues& v, const CalcSetup& setup);
void compAuf(CalcValues& v, const CalcSetup& setup);
// LGETCURRFAKT: MITTELKURS from IMPCURR; any currency without a configured rate keeps its rate.
bool LGETCURRFAKT(CalcValues& v, const CalcSetup& setup);

// The calculation window. Esc: false, the values untouched. Otherwise the values are handed back;
// with `ask` the result is whether "Kalkulation übernehmen ?" was answered "ja".
bool LATCALCULATE(ArticleCtx& ctx, CalcValues& values, bool ask, const CalcSetup& setup);
inline constexpr const char* kCalcTitle = " Kalkulation ";

// Writes the prices of a pop-up: the fields whose value differs from `before`, the prices derived
// from a changed one (foreign prices, US end-customer price, junior prices; even where they came
// out as before) and the price dates, on the record re-read under the waiting lock. The names of
// the fields written; nullopt when the lock was given up.
std::optional<std::vector<std::string>> storePrices(ArticleCtx& ctx, const CalcValues& before,
                                                    const CalcValues& after, const Date& today);

// The price fields of the article mask and the pop-ups, added to a read over the data window
// (Get names are the field names): the domestic block with `domestic`, the export block with
// `exportPrices`. Leaving EURO_GER derives the foreign prices, USA_DLR the end-customer price,
// an export price its junior price.
void addPriceFields(tui::Read& read, const CalcValues& start, const CalcSetup& setup, bool domestic,
                    bool exportPrices);
// The price values of such a read over `base`.
CalcValues priceValuesOf(tui::Read& read, CalcValues base);
// The price fields of the mask and the pop-ups.
const std::vector<std::string>& priceFields();

// The price pop-ups "t" (with PR_VT_EDIT or PR_XP_EDIT) and "x" (with PR_XP_EDIT).
void ATGETVTPREISE(ArticleCtx& ctx);
void ATGETXPPREISE(ArticleCtx& ctx);

}  // namespace xq::articles
