#pragma once
// Goods issue: the dispatch department's view of the invoice register. It books date, way and
// clerk of a shipment, prints the shipping labels with an SSCC each, books issues in series with a
// barcode pen, changes the planned way of an unshipped invoice and hands an invoice whose way
// becomes a forwarding-agent way ("08") to the agent's import file.
//
// Tables by alias: FAKT (the register, order 1 number + type), AUF (order lines, order 5 by invoice
// number), KD, DV (direct-dispatch addresses), ADR (delivery addresses), WH (warehouses of the
// branch builds), VA (dispatch ways), CNF.
//
// Its modules: this screen, the register look-ups and the booking (goods_booking.h), the dispatch
// way and the shipment's addresses (goods_dispatch.h), the forwarding agent's file (goods_carrier.h).
#include <functional>

#include "console/core/desk.h"
#include "console/orders/carrier_file.h"
#include "console/orders/goods_booking.h"
#include "console/orders/goods_carrier.h"
#include "console/orders/goods_dispatch.h"

namespace xq::orders {

// ---- call points of other modules ----------------------------------------------------------------------
struct GoodsIssueHooks {
    // The dispatch list and the check list of invoiced but unshipped documents. Unset: the build's
    // "not available" box.
    std::function<void(desk::Desk&)> PRWARAUSLIST;
    std::function<void(desk::Desk&)> PRAUSCHECK;
};
GoodsIssueHooks& goodsIssueHooks();

// Installs goods issue as the main menu's fourth target and fills the call points of the customer
// masks, the order screen and invoicing that this module answers (dispatch ways, direct dispatch,
// depot invoices, production, complaints, backorder status).
void installGoodsIssue(desk::Desk& d);

// ---- the screens ----------------------------------------------------------------------------------------
void WARENAUSGANG(desk::Desk& d);
// What a key does in the line list of an invoice (the arrow and page keys scroll the list itself).
enum class ListKey { Continue, Close, Act };
// The keys of the issue list: Esc closes, F3 books the issue (after the list has closed).
ListKey AURAUSFKT(int key);
// The keys of the list of the way change: Esc closes, F3 asks for the new way.
ListKey VERSEDFKT(int key);
// The lines of the current invoice with their issue data; `pen`: book at once.
void AURAUS(desk::Desk& d, bool pen);
// Booking (`booking`) and/or labels of the current register record.
void PUTRAUSDATE(desk::Desk& d, bool booking);
// The document search followed by AURAUS(true) until the search is left.
void PENREAD(desk::Desk& d);
// The window of the new way of an invoice ("Ausgang per", the way pick list with the pseudo ways);
// the way chosen (padded), "" when left with Esc.
std::string EDVERSART(desk::Desk& d, std::string_view invoice, const std::string& old);
// Change of the planned way of the current invoice.
void VERSARTEDIT(desk::Desk& d);
// The goods-issue document search (window "Bitte Beleg-Nr. eingeben"): a whole number finds the
// invoice of that number, never a credit note with the same number; a part of a number the first
// invoice beginning with it.
bool findDocument(desk::Desk& d);

}  // namespace xq::orders
