#include "console/lists/orderdocs/orderdocs.h"

#include "console/core/buildprofile.h"
#include "console/lists/orderdocs/confirmation_route.h"
#include "console/lists/orderdocs/order_mails.h"
#include "console/orders/invoice_journal.h"
#include "console/orders/orders.h"

namespace xq::lists {

void installOrderDocuments(desk::Desk& d) {
    auto& o = orders::orderHooks();
    o.PRAUFBEST = [](desk::Desk& desk, const orders::OrderNumbers& n, bool cancel, bool depot) {
        PRAUFBEST(desk, n, cancel, depot);
    };
    // The open-orders mail exists in every build but the export build.
    if (d.profile.kind != desk::BuildKind::Export)
        o.MAILAUFLIST = [](desk::Desk& desk, const orders::OrderNumbers& n, bool depot) { MAILAUFLIST(desk, n, depot); };
    else
        o.MAILAUFLIST = nullptr;
    orders::invoiceHooks().TEILFAKTEML = [](desk::Desk& desk, const std::vector<std::array<std::string, 3>>& split,
                                             std::string_view) { TEILFAKTEML(desk, split); };
}

}  // namespace xq::lists
