// The production plan is read through the catalogue's entry: its file and its tags in the folder
// given, read only; a plan lacking a field of its layout or its index fails when opened, naming
// what is missing.
#include "common/production_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/production_plan_testsupport.h"
#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;

TEST(ProductionPlan, IsTheCataloguesFileWithItsTagsReadOnly) {
    testkit::TempFolder dir("plan");
    const fs::path folder = dir.path() / "prod";
    {
        auto t = testing::createProductionPlan(folder);
        testing::addRecord(*t, {{"BO_POINTER", "01"}, {"KD_ORD_NO", "A1000"}, {"KDNR", "012345"}, {"ARTNR", "EB-1"}});
    }
    const TableDef& def = catalogueOf("deskexport@prod").table("bassplan");
    for (const auto& order : {"bo_no", "kdnr", "artnr"}) {
        ProductionPlan plan = openProductionPlan(folder, order);
        EXPECT_EQ(plan.table->path(), tableFile({folder}, entryIn(def, folder).def)) << order;
        EXPECT_EQ(plan.table->alias(), "PLAN");
        EXPECT_EQ(xq::lower(plan.table->currentOrder()->info().name), order);
        plan.table->goTop();
        EXPECT_EQ(plan.table->str(plan.fields.KD_ORD_NO), "A1000") << order;
        EXPECT_THROW(plan.table->putStr(plan.fields.KDNR, "999999"), std::exception) << order;
    }
}

TEST(ProductionPlan, AMissingPlanIndexOrTagFailsWhenOpened) {
    testkit::TempFolder dir("plan");
    const fs::path folder = dir.path() / "prod";
    EXPECT_THROW(openProductionPlan(folder, "bo_no"), OpenError);   // no table
    testing::createProductionPlan(folder).reset();
    EXPECT_THROW(openProductionPlan(folder, "nosuchtag"), OpenError);
    fs::remove(folder / "bassplan.cdx");
    try {
        openProductionPlan(folder, "bo_no");
        ADD_FAILURE() << "opened without its index";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.kind, OpenError::Kind::IndexMissing);
    }
}

TEST(ProductionPlan, APlanLackingAFieldOfItsLayoutFailsNamingTableAndField) {
    const TableLayout& full = *tableLayout("bassplan");
    const TableDef& def = catalogueOf("deskexport@prod").table("bassplan");
    for (const auto& missing : full.fields) {
        testkit::TempFolder dir("plan");
        TableLayout layout = full;
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return f.name == missing.name; });
        createTable(dir.path() / "bassplan.dbf", layout);
        // The tags the planning system could build on such a table: those whose key does not
        // name the missing field.
        std::string order;
        {
            auto t = xbase::Table::open(dir.path() / "bassplan.dbf");
            for (const auto& i : def.indexes) {
                if (xq::lower(i.key).find(xq::lower(missing.name)) != std::string::npos) continue;
                t->ensureIndex({"bassplan.cdx", i.name, i.key, i.condition, i.unique, i.descending});
                if (order.empty()) order = i.name;
            }
        }
        ASSERT_FALSE(order.empty()) << missing.name;
        try {
            openProductionPlan(dir.path(), order);
            ADD_FAILURE() << "opened without " << missing.name;
        } catch (const UnknownFieldError& e) {
            EXPECT_EQ(e.table, "PLAN (bassplan.dbf)");
            EXPECT_EQ(e.field, missing.name);
        }
    }
}

}  // namespace
}  // namespace xq::common
