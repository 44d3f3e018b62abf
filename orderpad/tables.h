#pragma once
// Start-up of the purchase-order program: the settings, the user, the tables and the per-user work
// tables; and the small readers of the order list (supplier name, an order's lines and free text).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orderpad/orderpad.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::orderpad {

// Why the start-up stopped: the message to show (empty: none).
struct StartResult {
    bool ok = false;
    std::string message;
    std::string title = " Attention";
};

// Opens every table of the program in its order (catalogue "orderpad"), reads the buyer's name,
// checks the user code and recreates the three work tables; each table's field handles are
// resolved as it is opened (p.fields), and a table lacking a field stops the start naming table
// and field. `user` is XQ_NAME as it stands.
StartResult OPENDBF(OrderPad& p, const std::string& user);

// Shows only the suppliers whose HIDE_BUY is false in the supplier table (LF).
void hideHiddenSuppliers(OrderPad& p);

// The work table file of a suffix ("_POB") for the user.
std::filesystem::path workTableFile(const OrderPad& p, std::string_view suffix);

// NAME1, ", " NAME2 when not empty; "Unknown Supplier" when the number is not found. The supplier
// table keeps its position and order.
std::string CGETLFNAME(OrderPad& p, std::string_view lfnr);

// One line of a purchase order as the order list shows it.
struct PoLine {
    std::string bestnr, artnr;
    double bestanz = 0, getAnz = 0;
    std::string termin;   // CFMTSHORT(LF_TERMIN)
    bool entreeDone = false;
};
// The order's lines in line order; one empty placeholder line and hasLines false when it has none.
std::vector<PoLine> AGETPOS(OrderPad& p, std::string_view bestnr, bool& hasLines);

// The order's free text for display ("" when there is none).
std::string CGETBSINFO(OrderPad& p, std::string_view bestnr);

// The configuration record's pick-up folder of the mail server (FAX_PFAD), mapped.
std::filesystem::path pickupFolderOf(OrderPad& p);
// The configuration record's attachment folder of mail jobs (ATTACHMENT), mapped; empty when the
// record has none.
std::filesystem::path attachmentFolderOf(OrderPad& p);

}  // namespace xq::orderpad
