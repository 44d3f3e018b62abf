#include "console/articles/article_startup.h"

#include "console/articles/article_layout.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/core/startup.h"

namespace xq::articles {

namespace {

bool comparesConditions(const desk::Desk& d) {
    return d.profile.modules.comparesArticleOrderConditions;
}

}  // namespace

void ARTSTARTCHECK(desk::Desk& d) {
    xbase::Table* art = d.session.find("ART");
    if (!art) return;
    if (auto message = checkArtikelLayout(*art)) {
        desk::NMYALERT(d.kit, *message, {"OK ┘"});
        desk::ENDE(d);
    }
}

std::vector<OrderPlan> articleOrderPlans(desk::Desk& d) {
    xbase::Table* art = d.session.find("ART");
    if (!art || !comparesConditions(d)) return {};
    return planArticleOrders(*art, conditionalOrders(d.profile.catalogue));
}

bool useArticleOrder(desk::Desk& d, int n) {
    return useArticleOrder(d.session.area("ART"), n, articleOrderPlans(d));
}

}  // namespace xq::articles
