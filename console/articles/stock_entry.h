#pragma once
// Direct stock entry: the user types the new main-store stock over the one shown. What is applied
// is the change the user typed (new - shown), added to the stock as it stands under the record
// lock, so that stock booked meanwhile by invoicing on another desk is not overwritten. The stock
// journal gets the old stock under the lock, the change and the new stock.
#include <optional>

#include "common/netlock.h"
#include "common/protocol.h"
#include "platform/xbase/table.h"

namespace xq::articles {

struct StockChange {
    double oldStock = 0;   // AKTBESTAND under the lock
    double change = 0;     // typed - shown
    double newStock = 0;
    bool journalled = false;
};

inline constexpr const char* kStockEntryText = "Direkte Zugangsbuchung( Proc: AtZugang )";

// Applies the change to the current article of `art`. nullopt: nothing typed differs from what was
// shown, or the user gave up waiting for the lock (nothing written). An article or journal table
// lacking a field of the entry throws UnknownFieldError before anything is written.
std::optional<StockChange> applyStockEntry(xbase::Table& art, double shown, double typed, common::LockUi& ui,
                                           common::ChangeProtocol* journal);

}  // namespace xq::articles
