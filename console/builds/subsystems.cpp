#include "console/builds/subsystems.h"

#include "console/articles/article_checks.h"
#include "console/articles/article_lists.h"
#include "console/articles/article_screen.h"
#include "console/articles/article_startup.h"
#include "console/branch/branch_utilities.h"
#include "console/branch/us_customer_types.h"
#include "console/branch/warehouses.h"
#include "console/branch/branch_articles.h"
#include "console/branch/us_articles.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/lists/customer_lists.h"
#include "console/lists/hitlist.h"
#include "console/lists/orderdocs/order_mails.h"
#include "console/lists/orderdocs/orderdocs.h"
#include "console/lists/printhub_lists.h"
#include "console/orders/goods_issue.h"
#include "console/orders/invoice_register.h"
#include "console/orders/orders.h"

namespace xq::desk {

namespace {
// The lists the desk prints itself or hands to the print program, at the call points of the
// customer, order and goods-issue screens.
void installLists(Desk& d) {
    lists::installCustomerLists(d);
    auto& o = orders::orderHooks();
    const PrintListProfile& pl = d.profile.printLists;
    if (pl.orderDocumentList)
        o.PRAUFTRAG = [](Desk& desk, const orders::OrderNumbers& n, int kind, bool depot) {
            lists::PRAUFTRAG(desk, n, kind, depot);
        };
    if (pl.orderOverviewList) o.PRAUFLIST = lists::PRAUFLIST;
    // F3 of the customer's turnover detail view prints its lines through the print program.
    customerHooks().PRARTUMS = lists::PRARTUMS;
    // F3 of the export conditions: the list of the customer's conditions.
    if (pl.conditionsList)
        customerHooks().PRKDKOND = [](Desk& desk, std::string_view) { lists::PRKDKOND(desk); };
    // The article screens' lists: backorders by article, their sums, the hit list of a group.
    articles::backorderListHooks().byArticle = [](articles::ArticleCtx& c) { lists::PRARTBO(c.desk); };
    articles::backorderListHooks().sums = [](articles::ArticleCtx& c) { lists::ATBOSUMMLIST(c.desk); };
    articles::articleListHooks().hitList = [](articles::ArticleCtx& c, const std::string& group) {
        lists::PRARTSTHITLIST(c.desk, group);
    };
    lists::printListHooks().MAILAUF2KD = [](Desk& desk, const std::vector<std::string>& n, bool depot) {
        lists::MAILAUF2KD(desk, n, depot);
    };
    auto& g = orders::goodsIssueHooks();
    g.PRAUSCHECK = lists::PRAUSCHECK;
    g.PRWARAUSLIST = lists::PRWARAUSLIST;
}
}  // namespace

void installHomeSubsystems(Desk& d) {
    installCustomerScreen(d);
    articles::installArticles(d);
    d.openChecks.push_back([](Desk& desk) { articles::ARTSTARTCHECK(desk); });
    orders::installOrders(d);
    orders::installInvoicing(d);
    orders::installGoodsIssue(d);
    lists::installOrderDocuments(d);
    installLists(d);
}

void installBranchSubsystems(Desk& d) {
    branch::installBranchUtilities(d);
    installCustomerScreen(d);
    branch::installUsCustomerTypes(d);
    branch::installWarehouses(d);
    if (d.profile.modules.usArticleScreens) {
        xq::branch::branchArticleCalls().GETATBOS = [](xq::articles::ArticleCtx& ctx, std::string_view code) {
            return xq::branch::usOpenLines(ctx, code);
        };
        d.targets[2] = [](Desk& desk) { xq::branch::ATFUNCSUS(desk); };
    } else {
        d.targets[2] = [](Desk& desk) { xq::branch::ATFUNCS(desk); };
    }
    orders::installOrders(d);
    orders::installInvoicing(d);
    orders::installGoodsIssue(d);
    lists::installOrderDocuments(d);
    installLists(d);
}

}  // namespace xq::desk
