#pragma once
// The export build's view of a customer's chain-sale positions (order screen item "C"): a menu of
// open and invoiced positions, and a browse of the chosen ones with their head's delivery date and
// salesperson, the position's text, and the sum in euros of what is shown.
#include <string>
#include <string_view>

#include "common/fields.h"
#include "console/core/desk.h"

namespace xq::orders {

using desk::Desk;

// Which positions of the customer are shown.
enum class ChainPositions { Open, Invoiced };

// The fields of the chain-sale positions (fx_pos) the view reads, resolved once when a function
// takes the table; every one is in the catalogue's layout, so a table lacking one fails with
// common::UnknownFieldError naming the table and the field.
struct ChainPositionFields {
    explicit ChainPositionFields(const xbase::Table& pos) : ChainPositionFields(common::FieldResolver(pos)) {}
    explicit ChainPositionFields(const common::FieldResolver& f);
    int CUST_ID, PO_NO, REC_ID, ARTNR, ORDER_QTY, DISCNT, VAL_EURO, INV_DATE;
};

// Whether a position of fx_pos belongs to the list: the customer's, and without (open) or with
// (invoiced) an invoice date. A predicate on the record, never an expression made from data.
bool chainPositionShown(const xbase::Table& pos, const ChainPositionFields& f, std::string_view kdnr,
                        ChainPositions which);

// The sum of VAL_EURO over the customer's positions of the list.
double chainPositionsTotal(xbase::Table& pos, std::string_view kdnr, ChainPositions which);

// Puts the chain-sale heads (fx_head) on the head of an order number, so the browse shows the
// delivery date and salesperson of the position's order; false when there is none.
bool SYNC2DREIECK(xbase::Table& head, std::string_view orderNo);

// The header of the browse: the customer, which positions, their sum in euros.
void DISPLCHNAU(Desk& d, double total, bool open);

// The menu "offene" / "erledigte" / "zurück" and the browse of the chosen positions of KD's customer.
void KDAUCHNBROW(Desk& d);

}  // namespace xq::orders
