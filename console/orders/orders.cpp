/*
 * Connects the order functions to the customer screen and to start-up, and defines the subsystem's
 * settings. installOrders() fills the shared customer hooks with forwarding lambdas and adds the
 * reservation recovery to the desk's open checks. The order code's own outgoing calls go through
 * the one object that orderHooks() returns.
 */
#include "console/orders/orders.h"

#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_desk.h"
#include "console/orders/order_screen.h"
#include "console/orders/reservation.h"

namespace xq::orders {

const settings::Setting kOldLineDeleteUsers{"orders", "old_line_delete_users", "",
                                            "user codes who may delete order lines not entered today"};
const settings::Setting kBranchOldLineDeleteUsers{
    "orders", "branch_old_line_delete_users", "",
    "user codes who may delete order lines not entered today (branch and US builds)"};
const settings::Setting kCreditNoteUsers{"orders", "credit_note_users", "", "user codes who may enter credit-note lines"};
const settings::Setting kIntervalZeroUsers{"orders", "interval_zero_users", "",
                                           "user codes who may give a scheduled order the delivery interval 0"};
const settings::Setting kOffMultipleUsers{"orders", "off_multiple_users", "",
                                          "user codes who may order quantities off the minimum sales multiple"};
const settings::Setting kDigLabel{"orders", "dig_label", "Fremdmarke      ",
                                  "label of order kind DIG (17 characters, the distributed brand)"};
const settings::Setting kJournalFolder{"orders", "journal_folder", "journal",
                                       "folder of the stock-reservation journals (relative: in the data folder)"};

// The static is built on the first call, so a module may fill its hooks at any point of start-up.
// It is one object for the whole process, not one per desk.
OrderHooks& orderHooks() {
    static OrderHooks hooks;
    return hooks;
}

void installOrders(Desk& d) {
    auto& c = desk::customerHooks();
    c.KDAUFUNCS = [](Desk& desk, bool depot) { orders::KDAUFUNCS(desk, depot); };
    c.LOPENAUF = [](Desk& desk, std::string_view kdnr) { return orders::LOPENAUF(desk, kdnr); };
    // The else branch clears the hook, so a value set by an earlier install cannot stay behind in
    // a build without depot orders.
    if (d.profile.modules.depotOrders)
        c.SWITCHAUDBF = [](Desk& desk, bool depot) { orders::SWITCHAUDBF(desk, depot); };
    else
        c.SWITCHAUDBF = nullptr;
    // This appends, so a second install on the same desk would run the recovery twice.
    d.openChecks.push_back([](Desk& desk) { recoverReservations(desk); });
}

}  // namespace xq::orders
