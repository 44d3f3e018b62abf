#pragma once
// Storing what the order editor holds (head, positions, texts), deleting removed positions with
// their deletion-log records, and cancelling and deleting whole orders from the main window.
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/order.h"

namespace xq::chainbill {

// The question of a new order's first save: an invoice or a credit note, or no save at all.
// Closing the box otherwise counts as an invoice.
enum class SaveAs { Invoice, CreditNote, Cancelled };
SaveAs INV_GS(QWidget* parent);

// The head: for a new order first the question invoice / credit note / cancel, then the appended
// record; a stored order's head under its (waited-for) lock. false when the user cancelled or gave
// up the append or the lock: nothing was written and the save stops.
bool LSAVEHEAD(ChainBill& cb, OrderEdit& e);

// What SAVEORDER stored.
struct SaveResult {
    ChangeList changes;                  // one entry per position of the list (stored orders)
    std::vector<std::string> unsaved;    // article codes of lines whose record could not be appended
    std::vector<std::string> undeleted;  // ids of removed positions still in the table
    bool mailed = false;                 // revised-order or head-change mails were made
};

// The positions and their texts, the removed positions, and for a sent order the revised-order
// question and mails.
SaveResult SAVEORDER(ChainBill& cb, OrderEdit& e);

// The whole save of "Save Order": LSAVEHEAD, then SAVEORDER. Afterwards the order counts as stored;
// it stays modified only when lines could not be stored or removed. false when the save stopped.
bool saveOrder(ChainBill& cb, OrderEdit& e);

// One deletion-log record for the current position of fx_pos (its head's currency). false when the
// record could not be appended: the caller then keeps the position.
bool AUDELPROT(ChainBill& cb, const std::string& currency);

// Deletes the positions with the ids (log record, record, text); returns the ids it could not
// delete.
std::vector<std::string> DELRECS(ChainBill& cb, const std::vector<std::string>& ids, const std::string& currency);
// Deletes the text of a position (the first fx_postx record with its id).
void DELPOTEXT(ChainBill& cb, const std::string& recId);

// Deletes the current order of the head table, after the question unless `withoutQuestion`.
// Returns true when the order is gone.
bool AUFDEL(ChainBill& cb, bool withoutQuestion = false);

// The cancellation's choices.
struct CancelChoice {
    bool yes = false;
    bool mailCustomer = false;
    bool mailSuppliers = false;
};
// The cancellation of the current order of the head table: the question with its two boxes, the
// cancellation document and supplier mails, then the deletion. `ask` shows the dialog (tests pass
// their own).
using CancelQuestion = std::function<CancelChoice(const std::string& poNo, bool customer, bool suppliers)>;
CancelChoice askCancel(QWidget* parent, const std::string& poNo, bool customer, bool suppliers);
bool AUFCANCEL(ChainBill& cb, const CancelQuestion& ask);

}  // namespace xq::chainbill
