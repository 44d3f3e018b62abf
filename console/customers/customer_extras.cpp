#include "console/customers/customer_extras.h"

#include "console/customers/contacts.h"
#include "console/customers/customer_desk.h"
#include "console/customers/delivery_addresses.h"
#include "common/desk_fields.h"
#include "common/fields.h"
#include "console/customers/memo.h"
#include "console/customers/turnover.h"
#include "console/customers/web_domains.h"
#include "console/core/buildprofile.h"

namespace xq::desk {

void installCustomerExtras(Desk& desk) {
    CustomerHooks& h = customerHooks();
    h.CALLKDTELNR = [](Desk& d, int flag) { CALLKDTELNR(d, flag); };
    h.KDEDTEL = [](Desk& d, bool isNew) { KDEDTEL(d, isNew); };
    h.KDMEMO = [](Desk& d) { KDMEMO(d); };
    h.deliveryAddresses = [](Desk& d) {
        xbase::Table& kd = customerTable(d);
        CSELLFADR(d, common::textAt(kd, common::CustomerFields(kd).KDNR), true);
    };
    h.KDUMS = [](Desk& d) { KDUMS(d); };
    // The US customer types have conditions views of their own.
    if (!desk.profile.modules.usCustomerTypes)
        h.SHOWKONDINFO = [](Desk& d, std::string_view kdnr) { SHOWKONDINFO(d, kdnr); };
    h.KDEDWEB = [](Desk& d, bool isNew) { KDEDWEB(d, isNew); };
    h.domainPage = [](Desk& d) {
        KDWEBMASK(d);
        KDWEBDISP(d);
    };
    h.memoText = [](Desk& d, std::string_view kdnr) { return memoTextOf(d, kdnr); };
}

}  // namespace xq::desk
