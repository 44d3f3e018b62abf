#include "tools/xqdemo/demo_chainsales.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/values/number.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace xq::demo {
namespace {

// The chain invoice and credit-note counters of the demo stand at the last numbers its chain
// orders carry, so the next number drawn is a new one.
TEST(DemoChainSales, CountersStandAtTheLastNumbersUsed) {
    testkit::TempFolder folder("demochain");
    DemoOptions o;
    o.customers = 20;
    o.articles = 240;
    o.today = Date::fromYmd(2026, 12, 17);
    testing::copyDemoRoot(folder.path(), o);
    auto head = xbase::Table::open(folder.path() / "fx_head.dbf");
    double lastInvoice = 0, lastCredit = 0;
    for (head->goTop(); !head->eof(); head->skip()) {
        std::string no = xq::alltrim(head->str(head->field("INV_NO")));
        if (no.empty()) continue;
        double n = xq::val(no);
        double& last = head->logical(head->field("CREDITNOTE")) ? lastCredit : lastInvoice;
        last = std::max(last, n);
    }
    ASSERT_GT(lastInvoice, 0);
    ASSERT_GT(lastCredit, 0);
    auto cnf = xbase::Table::open(folder.path() / "xq_cnf.dbf");
    cnf->goTop();
    EXPECT_EQ(cnf->num(cnf->field("LASTWBGRG")), lastInvoice);
    EXPECT_EQ(cnf->num(cnf->field("LASTWBGGS")), lastCredit);
}

}  // namespace
}  // namespace xq::demo
