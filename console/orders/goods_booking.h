#pragma once
// The register side of goods issue: an invoice looked up in the register (alias FAKT, order 1
// number + type), its issue data read, and the booking of an issue or of a new planned way under
// the record lock.
//
// An invoice is always looked up by its number followed by "R", so that a credit note with the
// same number is never taken for it.
#include <functional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "console/orders/register_fields.h"
#include "console/core/desk.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::orders {

// ---- look-ups (each restores order and record of the register) --------------------------------------------
// Positions the register on the invoice (number + "R"); false (position unchanged) when absent.
bool seekInvoice(xbase::Table& fakt, std::string_view number);
std::string CGETRAUSDATE(desk::Desk& d, std::string_view invoice);
std::string CGETRAUSVIA(desk::Desk& d, std::string_view invoice, int n);
bool LISDVERSAND(desk::Desk& d, std::string_view invoice);
bool LISDEPOT(desk::Desk& d, std::string_view invoice);

// ---- the booking ------------------------------------------------------------------------------------------
enum class Booking { Booked, AlreadyBooked, JournalOpen, GaveUp };
// Books the issue of the current register record under its lock: DFUE is read again under the
// lock, so that of two desks booking one invoice only the first writes. A document whose invoicing
// journal is still open (`journalOpen`) is refused: its booking is not finished.
Booking bookIssue(xbase::Table& fakt, Date today, std::string_view way, std::string_view clerk,
                  const std::function<bool()>& journalOpen = {}, common::LockUi& ui = common::lockUi());
// Stores a new planned way under the record lock; refused (AlreadyBooked) once the issue is booked.
// Both resolve the register's fields first: a register lacking one stops them (UnknownFieldError
// naming table and field) before anything is read or written.
Booking storeWay(xbase::Table& fakt, std::string_view way, const std::function<bool()>& journalOpen = {},
                 common::LockUi& ui = common::lockUi());

namespace goods {
// The current register record is a depot document of the home build (its lines are in the depot table).
bool depotDocument(desk::Desk& d, const xbase::Table& fakt, const RegisterFields& rf);
}  // namespace goods

}  // namespace xq::orders
