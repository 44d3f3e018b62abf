#include "console/customers/demo_customers.h"

#include <gtest/gtest.h>

#include <set>

#include "common/orders.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customer_rules.h"
#include "console/customers/customers_testsupport.h"
#include "platform/values/text.h"

namespace xq::customers {
namespace {

TEST(CustomerDemo, EveryStateOfThePanelIsThere) {
    testing::TempFolder dir;
    xbase::Session s;
    auto& kd = testing::openCustomers(s, dir.path());
    Date today = Date::fromYmd(2026, 12, 16);
    auto made = addDemoCustomers(kd, 190001, today);
    ASSERT_GE(made.size(), 16u);
    int blocked = 0, hiddenToo = 0, over = 0, branches = 0, heads = 0, french = 0, marked = 0;
    std::set<std::string> kinds;
    kd.setOrder(common::orders::NATURAL);
    for (kd.goTop(); !kd.eof(); kd.skip(1)) {
        bool b = fieldFlag(kd, "KDSPERRE");
        blocked += b;
        hiddenToo += b && fieldFlag(kd, "AUSBLENDEN");
        over += fieldNum(kd, "LIMIT") > 0 && fieldNum(kd, "SALDO") >= fieldNum(kd, "LIMIT");
        auto role = bossRole(fieldText(kd, "KDNR"), fieldText(kd, "PARENT_NO"));
        heads += role == BossRole::HeadOffice;
        branches += role == BossRole::Branch;
        french += fieldFlag(kd, "FRENCH_GUY");
        marked += !fieldTrim(kd, "AUFAKTVON").empty();
        kinds.insert(xq::trim(CKDTYP(kd)));
    }
    EXPECT_EQ(blocked, 2);
    EXPECT_EQ(hiddenToo, 1);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(branches, 2);
    EXPECT_EQ(french, 1);
    EXPECT_EQ(marked, 1);
    for (const char* k : {"Einzelhändler", "Hersteller", "Musikschule", "Werkstatt", "Endkunden", "Endorser", "DJ-Kunde"})
        EXPECT_TRUE(kinds.count(k)) << k;
    // the head office has branches that point to it
    EXPECT_TRUE(LISBOSS(kd, "190006", *findCustomerRecord(kd, "190006")));
}

TEST(CustomerDemo, BranchVariantLeavesOutFieldsItLacks) {
    testing::TempFolder dir;
    xbase::Session s;
    auto& kd = testing::openCustomers(s, dir.path(), true, LayoutVariant::Branch);
    auto made = addDemoCustomers(kd, 500001, Date::fromYmd(2026, 12, 16));
    EXPECT_EQ(kd.lastRec(), made.size());
    kd.setOrder(common::orders::NATURAL);
    kd.goTop();
    EXPECT_EQ(fieldTrim(kd, "ADR1"), "Musterweg 1");
}

}  // namespace
}  // namespace xq::customers
