/*
 * Looks up the plan's entry in the catalogue, opens the table read only under the requested tag
 * and returns it with its field positions.
 */
#include "common/production_plan.h"

#include "common/catalogue.h"
#include "common/tableopen.h"

namespace xq::common {

PlanFields::PlanFields(const FieldResolver& f)
    : BO_POINTER(f("BO_POINTER")), KD_ORD_NO(f("KD_ORD_NO")), KDNR(f("KDNR")), ARTNR(f("ARTNR")),
      DELIV_DATE(f("DELIV_DATE")), PRODDATE(f("PRODDATE")), EINBUCH(f("EINBUCH")) {}

ProductionPlan openProductionPlan(const std::filesystem::path& folder, std::string_view order) {
    Located at = entryIn(catalogueOf("deskexport@prod").table("bassplan"), folder);
    OpenOptions o;
    o.alias = "PLAN";
    o.readOnly = true;
    o.attach = {std::string(order)};
    o.controlling = std::string(order);
    std::unique_ptr<xbase::Table> t = openOwnTable(at.where, at.def, o);
    // Resolved before std::move(t) empties t. A missing field throws here, and t then closes the
    // table.
    PlanFields f(*t);
    return ProductionPlan{std::move(t), f};
}

}  // namespace xq::common
