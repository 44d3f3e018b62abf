#pragma once
// The invoice register: the browse of every invoice and credit note (main-menu item
// "Fakturierung"), the search by number, the deletion of a document with the reversal of what its
// booking changed, and a customer's invoiced order lines.
//
// A deletion is planned whole before anything is written and carried out under the document's
// journal, so a desk that dies half way leaves the rest to the next start: per line the deletion
// log, the line itself and the reversal of its article counters and stock; then the customer's
// revenue and revenue per group; the print-pool entry and a parcel record not yet transferred;
// the register record last. An invoice and a credit note with one number are told apart
// everywhere: lines by number, customer, document date and the sign of the quantity, the pool by
// DOCTYPE, the register by number and BELEGART.
#include <string>
#include <string_view>
#include <vector>

#include "common/intentjournal.h"
#include "console/core/desk.h"
#include "console/orders/register_fields.h"

namespace xq::orders {

using desk::Desk;

// The register record as the reversal needs it.
struct RegisterDoc {
    std::string belegnum;
    char belegart = 'R';
    std::string kdnr;
    Date datum;
    std::string currency;
    double warenwert = 0;
    int depotinv = 0;
    std::string versandart;
    uint32_t recno = 0;
};
// The register's handles are resolved by the first form (a register lacking a field fails with
// common::UnknownFieldError naming table and field) or given by a caller that holds them.
RegisterDoc readRegisterDoc(const xbase::Table& fakt);
RegisterDoc readRegisterDoc(const xbase::Table& fakt, const RegisterFields& rf);

// Every step of deleting the document, computed from the tables as they are now. Every table's
// handles are resolved first: a table lacking a field the deletion reads or writes throws
// common::UnknownFieldError naming table and field before anything is read or planned.
common::JournalPlan deletionPlan(Desk& d, const RegisterDoc& doc);

// Deletes the current register record's document after the question; the register (FAKT) stays
// positioned near it.
void DELBELEG(Desk& d);
// Positions the register on a document number asked for; true when found.
bool FAKTSUCH(Desk& d);
// The current document's customer in the upper window.
void DISPLFAKTAU(Desk& d);
// A register record with this number exists; otherwise the message and false.
bool LCHKBELNUM(Desk& d, std::string_view number);
// The register screen.
void FAKTLISTE(Desk& d);

// A customer's invoiced lines (the order screen's "erledigte"), and the header of the current one.
void KDAUFAKTBROW(Desk& d);
void DISPKDAUFK(Desk& d);

// Plugs the register into the main menu and the journal recovery into start-up.
void installInvoicing(Desk& d);

}  // namespace xq::orders
