#pragma once
// The dispatch way and the addresses of a shipment in goods issue and invoicing: the way pick list
// (with the pseudo ways and the "99" way that names another invoice), the direct-dispatch address
// asked at invoicing, and the look-ups of a document's direct-dispatch address (DV) and of a
// customer's warehouse (WH, the branch builds).
#include <string>
#include <string_view>

#include "console/core/desk.h"
#include "platform/textui/get.h"

namespace xq::orders {

// The dispatch-way pick list under (row, col) of the selected window; `pseudo` adds the pseudo
// ways; `document` is the invoice being worked on (a "99" way may not name it). Writes the choice
// into `way`. Always false: used as a field's entry condition.
bool PICKVERSART(desk::Desk& d, std::string& way, bool pseudo, int row, int col, std::string_view document = {});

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

// ---- look-ups (each restores order and record of the table) -------------------------------------------------
bool LFINDDVDATA(desk::Desk& d, std::string_view invoice);
bool LFINDWHOUSE(desk::Desk& d, std::string_view kdnr);

namespace goods {
// A get's entry condition that opens the way pick list under the field.
tui::GetCheck wayPicker(desk::Desk& d, std::string document);
}  // namespace goods

}  // namespace xq::orders
