#pragma once
// The price browse of the article screen (menu item "Preis"): every article with its domestic,
// export and US prices, edited in place. A cell edit holds the article's record lock from the
// first key to the end of the edit (waiting for it first), so that no other desk changes the
// record meanwhile; a value pasted from the browse's clipboard is written under the lock as well.
#include <string>
#include <string_view>

#include "console/articles/article_context.h"
#include "platform/textui/browse.h"

namespace xq::articles {

// The price columns of the browse after the frozen article column.
struct PriceColumn {
    const char* field;
    const char* heading;
};
const std::vector<PriceColumn>& priceColumns();

// The cell rules: writes `value` into `field` of the current, locked article with the date and
// derived prices that go with it. The group's market flags are looked up in AG.
void applyPriceCell(ArticleCtx& ctx, std::string_view field, double value);

// One cell edit started by `firstKey` over the browse's current cell; the key that ended it is
// returned when the browse should take it (Up, Down, PgUp, PgDn), else 0.
int DOGET(ArticleCtx& ctx, tui::Browse& browse, int firstKey);

// The browse (right AT_PR_BROW).
void PREISEDIT(ArticleCtx& ctx);

}  // namespace xq::articles
