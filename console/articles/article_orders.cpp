#include "console/articles/article_orders.h"

#include <cctype>

#include "common/catalogue.h"
#include "common/orders.h"

namespace xq::articles {

namespace {

std::string normalised(std::string_view s) {
    std::string out;
    char quote = 0;
    for (char c : s) {
        if (quote) {
            out += c;
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            out += c;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

std::vector<ConditionalOrder> conditionalOrders(const common::Catalogue& catalogue) {
    const common::TableDef& art = catalogue.table("artikel");
    std::vector<ConditionalOrder> out;
    for (const auto& o : {common::orders::ART_SALEABLE, common::orders::ART_REPSHOP, common::orders::ART_PRICE_LIST}) {
        const common::IndexDef* i = art.index(o.name);
        out.push_back({o.number, std::string(o.name), i->filter.empty() ? i->condition : i->filter});
    }
    return out;
}

bool sameCondition(std::string_view a, std::string_view b) { return normalised(a) == normalised(b); }

std::vector<OrderPlan> planArticleOrders(xbase::Table& art, const std::vector<ConditionalOrder>& own) {
    std::vector<OrderPlan> plans;
    for (const auto& o : own) {
        OrderPlan p;
        p.number = o.number;
        p.condition = o.condition;
        if (o.number <= art.orderCount()) {
            p.stored = art.orderAt(o.number).info().forExpr;
            p.native = sameCondition(p.stored, o.condition);
        } else {
            p.native = false;
        }
        plans.push_back(p);
    }
    return plans;
}

bool useArticleOrder(xbase::Table& art, int n, const std::vector<OrderPlan>& plans) {
    for (const auto& p : plans) {
        if (p.number != n) continue;
        if (p.native) break;
        art.setOrder(common::orders::ART_CODE);
        art.setFilter(p.condition);
        return true;
    }
    art.setOrder(n);
    return false;
}

void releaseArticleOrder(xbase::Table& art) {
    art.clearFilter();
    art.setOrder(common::orders::ART_CODE);
}

}  // namespace xq::articles
