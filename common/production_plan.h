#pragma once
// The production plan `bassplan` as the order desk reads it: the planning system outside keeps the
// table and its compound index (catalogue list "deskexport@prod"); the desk only reads it, in the
// folder its setting names, through the catalogue's entry, so that the catalogue is the one place
// that knows the file and its tags.
//
//   common::ProductionPlan plan = common::openProductionPlan(folder, "bo_no");
//   plan.table->seek(Value(key), false);
//   bool finished = !plan.table->date(plan.fields.EINBUCH).empty();
#include <filesystem>
#include <memory>
#include <string_view>

#include "common/fields.h"
#include "platform/xbase/table.h"

namespace xq::common {

// Every field of the catalogue's layout of the plan, each required: a plan without one fails
// with UnknownFieldError naming the table and the field.
struct PlanFields {
    int BO_POINTER, KD_ORD_NO, KDNR, ARTNR, DELIV_DATE, PRODDATE, EINBUCH;

    explicit PlanFields(const xbase::Table& plan) : PlanFields(FieldResolver(plan)) {}
    explicit PlanFields(const FieldResolver& f);
};

struct ProductionPlan {
    std::unique_ptr<xbase::Table> table;   // alias PLAN, read only
    PlanFields fields;
};

// The plan in `folder`, opened shared and read only with the compound index file the catalogue
// lists, `order` (one of its tags) controlling. Throws OpenError (no table, no index file, no such
// tag, a file that cannot be read) or UnknownFieldError (a field of the layout missing).
ProductionPlan openProductionPlan(const std::filesystem::path& folder, std::string_view order);

}  // namespace xq::common
