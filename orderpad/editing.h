#pragma once
// Editing a sent purchase order and recording what the supplier confirms: quantities, delivery
// dates, backorder splits, deleting lines and whole orders, the supplier backorder SUPPBO of the
// articles and the header's COMPLETE flag. Record locks are waited for (common::waitRecordLock);
// giving up leaves that record as it was.
//
// A line counts as booked when ENTREEDONE is true; booked lines are never changed here. The open
// quantity of a line is GET_ANZ when not 0, else BESTANZ.
#include <string>
#include <vector>

#include "orderpad/orderpad.h"
#include "platform/values/date.h"

namespace xq::orderpad {

// SUPPBO of the article += whole part of (change / supplier unit); with a PO number the order's
// completeness is checked afterwards.
void UPDATEART(OrderPad& p, const std::string& artnr, double change, const std::string& bestnr);
// Sets the header's COMPLETE when no unbooked line is left (never sets it back).
void CHECKIFCOMPLETE(OrderPad& p, const std::string& bestnr);
// Whether another order has an open line (ERLEDIGTAM empty) for the article.
bool LOTHERBESTOPEN(OrderPad& p, const std::string& bestnr, const std::string& artnr);

// Deletes the order (after the question unless `withoutQuestion`): SUPPBO lowered when the order
// is not done, every line, then the header; the free text stays. true when it was deleted.
bool BSDELETE(OrderPad& p, const std::string& bestnr, bool withoutQuestion);

// The editor's cell edits on the line `recno` of BP. Each returns false when the line could not
// be changed (booked, or the lock was given up).
bool editOrdered(OrderPad& p, uint32_t recno, double newQty);
// A confirmed quantity; afterwards the backorder question (ASK4BO).
bool editConfirmed(OrderPad& p, uint32_t recno, double newQty);
// The missing pieces of the current BP line as a new line, after the question.
void ASK4BO(OrderPad& p, double ordered, double confirmed);
// Deletes the line and lowers SUPPBO by its open quantity.
bool deleteLine(OrderPad& p, uint32_t recno);
// Every unbooked line of the order confirmed with its ordered quantity.
void PUTQUANTS(OrderPad& p, const std::string& bestnr);
// LF_TERMIN of the line `recno`, or of every unbooked line of the order; returns the articles of
// the lines written.
std::vector<std::string> setDeliveryDate(OrderPad& p, const std::string& bestnr, uint32_t recno, Date d,
                                         bool allLines);
// Copies the order's lines into the order work table.
void BP2WRK(OrderPad& p, const std::string& bestnr);

}  // namespace xq::orderpad
