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
// An invoice is always looked up by its number followed by "R", so that a credit note with the
// same number is never taken for it.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "console/core/desk.h"
#include "console/orders/carrier_file.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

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
// The lines of the current invoice with their issue data; `pen`: book at once.
void AURAUS(desk::Desk& d, bool pen);
// Booking (`booking`) and/or labels of the current register record.
void PUTRAUSDATE(desk::Desk& d, bool booking);
// The document search followed by AURAUS(true) until the search is left.
void PENREAD(desk::Desk& d);
// Change of the planned way of the current invoice.
void VERSARTEDIT(desk::Desk& d);
// The dispatch-way pick list under (row, col) of the selected window; `pseudo` adds the pseudo
// ways; `document` is the invoice being worked on (a "99" way may not name it). Writes the choice
// into `way`. Always false: used as a field's entry condition.
bool PICKVERSART(desk::Desk& d, std::string& way, bool pseudo, int row, int col, std::string_view document = {});
// The goods-issue document search (window "Bitte Beleg-Nr. eingeben"): a whole number finds the
// invoice of that number, never a credit note with the same number; a part of a number the first
// invoice beginning with it.
bool findDocument(desk::Desk& d);
// Hands the current invoice to the forwarding agent's import file. `onlyOnce`: not when it is
// listed as sent already. True when a line was written.
bool PUTINV2DACHS(desk::Desk& d, bool onlyOnce);

// ---- the direct-dispatch address of an invoice -------------------------------------------------------
struct DirectAddress {
    std::string anrede, name, street, street2, plz, ort, land;   // street2: the branch builds' ADR2
    bool empty() const { return name.empty() && street.empty() && plz.empty() && ort.empty(); }
};
// The validation of the direct-dispatch answer of the invoice totals window: true when `answer`
// is "J" or "N" (the branch builds: "Y" or "N"). For yes, or whenever an address is known
// already, asks the address (prefilled with the known one); Esc without a known address turns the
// answer into no; otherwise the address entered becomes the document's.
bool LDVERSAND(desk::Desk& d, bool known, std::string& answer, DirectAddress& address);

// ---- look-ups (each restores order and record of the register) --------------------------------------------
// Positions the register on the invoice (number + "R"); false (position unchanged) when absent.
bool seekInvoice(xbase::Table& fakt, std::string_view number);
std::string CGETRAUSDATE(desk::Desk& d, std::string_view invoice);
std::string CGETRAUSVIA(desk::Desk& d, std::string_view invoice, int n);
bool LISDVERSAND(desk::Desk& d, std::string_view invoice);
bool LFINDDVDATA(desk::Desk& d, std::string_view invoice);
bool LISDEPOT(desk::Desk& d, std::string_view invoice);
bool LFINDWHOUSE(desk::Desk& d, std::string_view kdnr);

// ---- the booking ------------------------------------------------------------------------------------------
enum class Booking { Booked, AlreadyBooked, JournalOpen, GaveUp };
// Books the issue of the current register record under its lock: DFUE is read again under the
// lock, so that of two desks booking one invoice only the first writes. A document whose invoicing
// journal is still open (`journalOpen`) is refused: its booking is not finished.
Booking bookIssue(xbase::Table& fakt, Date today, std::string_view way, std::string_view clerk,
                  const std::function<bool()>& journalOpen = {}, common::LockUi& ui = common::lockUi());
// Stores a new planned way under the record lock; refused (false) once the issue is booked.
Booking storeWay(xbase::Table& fakt, std::string_view way, const std::function<bool()>& journalOpen = {},
                 common::LockUi& ui = common::lockUi());

// The folder of the forwarding agent's files for this desk; nullopt in the US build (no carrier).
std::optional<std::filesystem::path> carrierFolder(const desk::Desk& d);

}  // namespace xq::orders
