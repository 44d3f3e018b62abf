#include "console/orders/goods_booking.h"

#include "common/keepposition.h"
#include "common/orders.h"
#include "console/orders/goods_texts.h"
#include "console/orders/invoice_profile.h"
#include "console/orders/screen_helpers.h"
#include "platform/values/text.h"

namespace xq::orders {

using desk::Desk;
using goods::documentNumber;
using goods::isInvoice;
using goods::register_;
using rec::text;
using rec::dateOf;
using rec::trimmed;
using rec::number;
using rec::logical;

bool seekInvoice(xbase::Table& fakt, std::string_view number) {
    std::string n = xq::alltrim(number);
    if (n.empty()) return false;
    uint32_t rec = fakt.recno();
    int order = fakt.order();
    fakt.setOrder(common::orders::FAKT_NUMBER);
    bool found = fakt.seek(Value(xq::padr(n, 6) + "R"), false);
    if (!found) {
        fakt.setOrder(order);
        fakt.goTo(rec);
        return false;
    }
    uint32_t hit = fakt.recno();
    fakt.setOrder(order);
    fakt.goTo(hit);
    return true;
}

namespace {
template <typename F>
auto onInvoice(Desk& d, std::string_view invoice, F f) {
    xbase::Table& fakt = register_(d);
    common::KeepPosition keep(fakt);
    bool current = isInvoice(fakt) && documentNumber(fakt) == xq::alltrim(invoice);
    bool found = current || seekInvoice(fakt, invoice);
    return f(fakt, found);
}
}  // namespace

std::string CGETRAUSDATE(Desk& d, std::string_view invoice) {
    return onInvoice(d, invoice, [&](xbase::Table& fakt, bool found) {
        return dtoc(found ? dateOf(fakt, "RAUS_AM") : Date(), d.profile.dateFormat);
    });
}

std::string CGETRAUSVIA(Desk& d, std::string_view invoice, int n) {
    return onInvoice(d, invoice, [&](xbase::Table& fakt, bool found) {
        return xq::padr(found ? xq::left(text(fakt, "RAUS_PER"), size_t(n)) : std::string(), size_t(n));
    });
}

bool LISDVERSAND(Desk& d, std::string_view invoice) {
    return onInvoice(d, invoice, [](xbase::Table& fakt, bool found) { return found && logical(fakt, "DVERSAND"); });
}

bool LISDEPOT(Desk& d, std::string_view invoice) {
    const InvoiceProfile& ip = invoiceProfile(d.profile);
    return onInvoice(d, invoice, [&ip](xbase::Table& fakt, bool found) {
        return found && ip.registerKind(int(number(fakt, "DEPOTINV"))) == RegisterKind::Depot;
    });
}

namespace goods {
// The register record is a depot document of the home build (its lines are in the depot table).
bool depotDocument(Desk& d, xbase::Table& fakt) {
    return invoiceProfile(d.profile).registerKind(int(number(fakt, "DEPOTINV"))) == RegisterKind::Depot;
}
}  // namespace goods

// ---- booking -----------------------------------------------------------------------------------------------

Booking bookIssue(xbase::Table& fakt, Date today, std::string_view way, std::string_view clerk,
                  const std::function<bool()>& journalOpen, common::LockUi& ui) {
    if (journalOpen && journalOpen()) return Booking::JournalOpen;
    common::TableLock lock = common::heldRecordLock(fakt, ui);
    if (!lock) return Booking::GaveUp;
    // Read under the lock: another desk may have booked it a moment ago.
    fakt.skip(0);
    if (logical(fakt, "DFUE")) return Booking::AlreadyBooked;
    fakt.putDate(fakt.field("RAUS_AM"), today);
    fakt.putStr(fakt.field("RAUS_PER"), way);
    fakt.putStr(fakt.field("RAUS_VON"), clerk);
    fakt.putLogical(fakt.field("DFUE"), true);
    lock.release();
    return Booking::Booked;
}

Booking storeWay(xbase::Table& fakt, std::string_view way, const std::function<bool()>& journalOpen,
                 common::LockUi& ui) {
    if (journalOpen && journalOpen()) return Booking::JournalOpen;
    common::TableLock lock = common::heldRecordLock(fakt, ui);
    if (!lock) return Booking::GaveUp;
    fakt.skip(0);
    if (logical(fakt, "DFUE")) return Booking::AlreadyBooked;
    fakt.putStr(fakt.field("VERSANDART"), way);
    lock.release();
    return Booking::Booked;
}
}  // namespace xq::orders
