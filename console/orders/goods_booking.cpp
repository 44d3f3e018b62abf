/*
 * Finds invoices in the register, reads their issue data and writes an issue or a planned way. The
 * readers share onInvoice, which takes the current record if it fits, else searches with
 * seekInvoice, and puts the register back afterwards. The writers share writeUnbooked and act on
 * the current record, so the caller must stand on the invoice first. DFUE links the two writers:
 * bookIssue sets it, and from then on both refuse the record, while storeWay leaves it alone and
 * can be repeated until then.
 */
#include "console/orders/goods_booking.h"

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/orders/goods_texts.h"
#include "console/orders/invoice_profile.h"
#include "platform/values/text.h"

namespace xq::orders {

using desk::Desk;
using goods::documentNumber;
using goods::isInvoice;
using goods::register_;
using common::dateAt;
using common::flagAt;
using common::numberAt;
using common::textAt;

bool seekInvoice(xbase::Table& fakt, std::string_view number) {
    std::string n = xq::alltrim(number);
    // An empty number is refused before order or record of the register is touched.
    if (n.empty()) return false;
    uint32_t rec = fakt.recno();
    int order = fakt.order();
    fakt.setOrder(common::orders::FAKT_NUMBER);
    // The type letter stands behind six places of number, so "1234" is sought as "1234  R".
    bool found = fakt.seek(Value(xq::padr(n, 6) + "R"), false);
    if (!found) {
        fakt.setOrder(order);
        fakt.goTo(rec);
        return false;
    }
    // The hit is remembered by record number, because the caller's order is put back before the
    // register is left standing on the invoice.
    uint32_t hit = fakt.recno();
    fakt.setOrder(order);
    fakt.goTo(hit);
    return true;
}

namespace {
// `f(fakt, fields, found)` on the invoice: the current record when it is the invoice, else the
// invoice sought; the register's order and record are restored afterwards.
template <typename F>
auto onInvoice(Desk& d, std::string_view invoice, F f) {
    xbase::Table& fakt = register_(d);
    const RegisterFields rf(fakt);
    // The position goes back when this function returns, so `f` must take what it needs out of the
    // record and return it by value.
    common::KeepPosition keep(fakt);
    bool current = isInvoice(fakt, rf) && documentNumber(fakt, rf) == xq::alltrim(invoice);
    bool found = current || seekInvoice(fakt, invoice);
    return f(fakt, rf, found);
}
}  // namespace

std::string CGETRAUSDATE(Desk& d, std::string_view invoice) {
    return onInvoice(d, invoice, [&](xbase::Table& fakt, const RegisterFields& rf, bool found) {
        return dtoc(found ? dateAt(fakt, rf.RAUS_AM) : Date(), d.profile.dateFormat);
    });
}

std::string CGETRAUSVIA(Desk& d, std::string_view invoice, int n) {
    return onInvoice(d, invoice, [&](xbase::Table& fakt, const RegisterFields& rf, bool found) {
        // The result is exactly n characters wide, all blanks for an invoice not found; n must not
        // be negative, as it is converted to an unsigned size.
        return xq::padr(found ? xq::left(textAt(fakt, rf.RAUS_PER), size_t(n)) : std::string(), size_t(n));
    });
}

bool LISDVERSAND(Desk& d, std::string_view invoice) {
    return onInvoice(d, invoice, [](xbase::Table& fakt, const RegisterFields& rf, bool found) {
        return found && flagAt(fakt, rf.DVERSAND);
    });
}

bool LISDEPOT(Desk& d, std::string_view invoice) {
    return onInvoice(d, invoice, [&d](xbase::Table& fakt, const RegisterFields& rf, bool found) {
        return found && goods::depotDocument(d, fakt, rf);
    });
}

namespace goods {
bool depotDocument(Desk& d, const xbase::Table& fakt, const RegisterFields& rf) {
    return invoiceProfile(d.profile).registerKind(int(numberAt(fakt, rf.DEPOTINV))) == RegisterKind::Depot;
}
}  // namespace goods

// ---- booking -----------------------------------------------------------------------------------------------

namespace {

// Writes into the current invoice under its record lock: not while the intent journal is open,
// and not when another desk booked the invoice a moment ago (read again under the lock).
template <class Write>
Booking writeUnbooked(xbase::Table& fakt, const std::function<bool()>& journalOpen, common::LockUi& ui,
                      Write write) {
    const RegisterFields rf(fakt);
    // Asked before the lock is taken, so a refusal holds up no other desk; an empty function
    // counts as no open journal.
    if (journalOpen && journalOpen()) return Booking::JournalOpen;
    common::TableLock lock = common::heldRecordLock(fakt, ui);
    if (!lock) return Booking::GaveUp;
    // Moving by zero stays on the record but loads it afresh; without it the test of DFUE could
    // use a value read before the lock.
    fakt.skip(0);
    if (flagAt(fakt, rf.DFUE)) return Booking::AlreadyBooked;
    write(rf);
    lock.release();
    return Booking::Booked;
}

}  // namespace

Booking bookIssue(xbase::Table& fakt, Date today, std::string_view way, std::string_view clerk,
                  const std::function<bool()>& journalOpen, common::LockUi& ui) {
    return writeUnbooked(fakt, journalOpen, ui, [&](const RegisterFields& rf) {
        fakt.putDate(rf.RAUS_AM, today);
        fakt.putStr(rf.RAUS_PER, way);
        fakt.putStr(rf.RAUS_VON, clerk);
        // Written under the same lock as the date, way and clerk, so a desk that gets the lock
        // next finds the complete issue.
        fakt.putLogical(rf.DFUE, true);
    });
}

Booking storeWay(xbase::Table& fakt, std::string_view way, const std::function<bool()>& journalOpen,
                 common::LockUi& ui) {
    return writeUnbooked(fakt, journalOpen, ui, [&](const RegisterFields& rf) { fakt.putStr(rf.VERSANDART, way); });
}

}  // namespace xq::orders
