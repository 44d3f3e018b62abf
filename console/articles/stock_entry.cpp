#include "console/articles/stock_entry.h"

namespace xq::articles {

std::optional<StockChange> applyStockEntry(xbase::Table& art, double shown, double typed, common::LockUi& ui,
                                           common::ChangeProtocol* journal) {
    double change = typed - shown;
    if (change == 0) return std::nullopt;
    // The article's and the journal's fields first: a table lacking one stops the entry, naming
    // table and field, before the stock is changed.
    const int f = common::FieldResolver(art)("AKTBESTAND");
    if (journal) journal->checkStockJournal();
    common::TableLock lock = common::heldWaitingLock(art, ui);
    if (!lock) return std::nullopt;
    // The lock read the record again: this is the stock as it is now.
    StockChange c;
    c.oldStock = art.num(f);
    c.change = change;
    c.newStock = c.oldStock + change;
    art.putNum(f, c.newStock);
    lock.release();
    if (journal) c.journalled = journal->PROTSTOCK(c.oldStock, c.change, kStockEntryText, c.newStock);
    return c;
}

}  // namespace xq::articles
