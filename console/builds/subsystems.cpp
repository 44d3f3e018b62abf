#include "console/builds/subsystems.h"

#include "console/articles/article_screen.h"
#include "console/articles/article_startup.h"
#include "console/customers/customer_desk.h"
#include "console/lists/orderdocs/orderdocs.h"
#include "console/orders/goods_issue.h"
#include "console/orders/invoice_register.h"
#include "console/orders/orders.h"

namespace xq::desk {

void installHomeSubsystems(Desk& d) {
    installCustomerScreen(d);
    articles::installArticles(d);
    d.openChecks.push_back([](Desk& desk) { articles::ARTSTARTCHECK(desk); });
    orders::installOrders(d);
    orders::installInvoicing(d);
    orders::installGoodsIssue(d);
    lists::installOrderDocuments(d);
}

void installBranchSubsystems(Desk& d) {
    installCustomerScreen(d);
    orders::installOrders(d);
    orders::installInvoicing(d);
    orders::installGoodsIssue(d);
    lists::installOrderDocuments(d);
}

}  // namespace xq::desk
