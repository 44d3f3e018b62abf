#pragma once
// The order subsystem of the order desk: a customer's order lines (open and depot), their entry,
// pricing, stock checks and reservations, cancellation and deletion.
//
// installOrders() plugs the order screen into the customer screen and registers the start-up
// recovery of reservation journals. The screens of other modules that the order screens call
// (invoicing, goods issue, production, documents and lists, the export build's own entry) are
// call points in orderHooks(): until a module fills one, the call point shows the build's
// "not available" box, or gives the neutral answer its comment names.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/desk.h"
#include "platform/settings/settings.h"

namespace xq::orders {

using desk::Desk;
using OrderNumbers = std::vector<std::string>;   // AUF_NR of order lines
struct OrderVisit;

// ---- installation settings (section "orders") -----------------------------------------------------------
extern const settings::Setting kOldLineDeleteUsers;     // may delete lines not entered today (home, export)
extern const settings::Setting kBranchOldLineDeleteUsers;   // the same in the branch and US builds
extern const settings::Setting kCreditNoteUsers;        // may enter credit-note lines
extern const settings::Setting kIntervalZeroUsers;      // may give a scheduled order the interval 0
extern const settings::Setting kOffMultipleUsers;       // may order off the minimum sales multiple
extern const settings::Setting kDigLabel;               // label of order kind "DIG"
extern const settings::Setting kJournalFolder;          // folder of the reservation journals

// ---- call points ------------------------------------------------------------------------------------------
struct OrderHooks {
    // Invoicing: the invoicing run of the customer's shown lines; the invoiced lines.
    std::function<void(Desk&, bool depot)> FAKTFUNCS;
    std::function<void(Desk&)> KDAUFAKTBROW;
    // The counter reversal of an invoiced line (the invoiced half of UPDSTATISTIK) for the current
    // line of AUF; `text` names the reason ("Auftrags-Storno"). Unset: nothing is reversed.
    std::function<void(Desk&, bool depot, std::string_view text)> invoicedStatistics;

    // Goods issue and production.
    std::function<bool(Desk&, std::string_view aufNr, bool depot)> LISINPROD;   // unset: not planned
    std::function<void(Desk&, std::string_view aufNr, bool depot)> LOOKATPROD;
    std::function<void(Desk&)> KDAUPRODBROW;
    std::function<void(Desk&)> DISPATSTATUS;          // backorder status of the current article; unset: silent
    std::function<bool(Desk&, std::string_view faktNr)> LISDVERSAND;   // unset: false
    // Complaint data of a replacement or defect credit: the number of defective parts (the line's
    // quantity), nullopt when none was prepared.
    std::function<std::optional<int>(Desk&)> AGETREKLAMAT;
    std::function<void(Desk&)> PUTREKL2DBF;           // unset: nothing prepared, nothing written

    // Order documents and lists.
    std::function<void(Desk&, const OrderNumbers&, bool storno, bool depot)> PRAUFBEST;
    std::function<void(Desk&, const OrderNumbers&, bool depot)> MAILAUFLIST;
    std::function<void(Desk&, const OrderNumbers&, int choice, bool depot)> PRAUFTRAG;
    std::function<void(Desk&, const OrderNumbers&, bool depot)> PRAUFLIST;

    // Customers: the memo warning (unset: silent); the delivery-address list (returns the chosen
    // ADR_NO, empty for no choice; unset: no choice) and an address as one line of text.
    std::function<void(Desk&)> CHECKKDMEMO;
    std::function<std::string(Desk&, std::string_view kdnr, bool manage)> CSELLFADR;
    std::function<std::string(Desk&, std::string_view kdnr, std::string_view adrNo)> CGETLFADR;

    // Articles: an open supplier-order line for the article (unset: none open).
    std::function<bool(Desk&, std::string_view artnr)> LOPENSUPPO;

    // The export build's items "C" (chain-sale lines) and "U" (release from production).
    std::function<void(Desk&)> itemChina;
    std::function<void(Desk&, std::string_view aufNr)> itemUnProd;
};
OrderHooks& orderHooks();

// Plugs the order screens into the customer screen and the reservation recovery into start-up.
void installOrders(Desk& d);

}  // namespace xq::orders
