#pragma once
// The totals window of a document being made: date, cash discount, charges, direct dispatch,
// dispatch way and remark are entered over the computed totals, then "Eingaben OK ?" (credit notes
// confirm an applied currency deduction or surcharge there).
#include "console/core/desk.h"
#include "console/orders/invoice_commit.h"
#include "console/orders/invoice_totals.h"

namespace xq::orders {

using desk::Desk;

// Shows the window for the draft (its kind, currency, goods value, charges and totals set) and
// takes what is entered into the draft and `in`. True when the user confirmed the document; the
// window is closed either way and nothing is written.
bool totalsWindow(Desk& d, InvoiceDraft& dr, TotalsInput& in);

}  // namespace xq::orders
