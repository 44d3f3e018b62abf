// The demo's customers, in every data set of the root: the payment kind saved alike in both of its
// fields, and credit limits that let an invoice through for the customers the main roads use.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace xq::demo {
namespace {

namespace fs = std::filesystem;

TEST(DemoCustomers, PaymentKindSavedAlikeAndLimitsForTheMainRoads) {
    DemoOptions o;
    o.customers = 12;
    o.articles = 20;
    o.birthdaysSoon = false;
    fs::path root = testing::demoTemplate(o);
    std::map<std::string, double> limits;   // customer number -> limit, over every data set
    int tables = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string name = xq::lower(e.path().filename().string());
        if (name != "kunden.dbf" && name != "xkd.dbf") continue;
        ++tables;
        auto t = xbase::Table::open(e.path());
        const int zahlart = t->field("ZAHLART"), saved = t->field("SICZAHLART"), limit = t->field("LIMIT"),
                  kdnr = t->field("KDNR");
        for (t->goTop(); !t->eof(); t->skip()) {
            std::string nr = xq::trim(t->str(kdnr));
            EXPECT_EQ(xq::trim(t->str(saved)), xq::trim(t->str(zahlart))) << e.path() << " " << nr;
            limits[nr] = t->num(limit);
        }
    }
    EXPECT_GE(tables, 7);
    // the export customer of the trans documents and targets, a home, a UK and a Czech one of the
    // statistics, a generated customer of each data set
    for (const char* nr : {"690001", "011001", "390001", "290001"}) {
        ASSERT_TRUE(limits.count(nr)) << nr;
        EXPECT_GE(limits[nr], 5000) << nr;
    }
}

}  // namespace
}  // namespace xq::demo
