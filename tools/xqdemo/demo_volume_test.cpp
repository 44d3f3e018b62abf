/*
 * Builds a small demo root with 2,000 grown lines and reads the tables back. countsOf() gathers
 * line counts and yes/no findings in one pass over each table, and the test compares them with the
 * sizes addVolume() should produce. The flags start as true and are cleared by the first record
 * that breaks the rule.
 */
#include "tools/xqdemo/demo_volume.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_root_testsupport.h"
#include "tools/xqdemo/demodata.h"

namespace xq::demo {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

// A fixed day, so that the figures do not depend on the clock.
const Date kToday = Date::fromYmd(2026, 12, 16);

DemoOptions options(int lines) {
    DemoOptions o;
    // The test hands the same 30 to countsOf(), which then accepts customers 100001 to 100030.
    o.customers = 30;
    o.articles = 60;
    o.today = kToday;
    o.birthdaysSoon = false;
    o.lines = lines;
    return o;
}

// Lines of the home order tables by the first letter of their order number, and invoices.
struct Counts {
    std::map<std::string, int> byTable;
    int bigOrderLines = 0;
    bool bigOrderOpen = true;
    bool invoicesInDateOrder = true;
    bool customersKnown = true;
};

Counts countsOf(const fs::path& root, int customers) {
    Counts c;
    for (const char* name : {"auftrag", "posvorj", "auvvj"}) {
        auto t = Table::open(root / (std::string(name) + ".dbf"));
        const int nr = t->field("AUF_NR"), kd = t->field("KDNR"), fnr = t->field("FAKT_NR");
        for (t->goTop(); !t->eof(); t->skip()) {
            const std::string n = t->str(nr);
            // Grown lines are told from the small demo's own by their first letter: G for ordinary
            // orders, W for the big one. A demo order starting with either letter would be counted
            // too and upset the totals.
            if (n[0] != 'G' && n[0] != 'W') continue;
            ++c.byTable[name];
            const int kdnr = std::stoi(t->str(kd));
            if (kdnr < 100001 || kdnr > 100000 + customers) c.customersKnown = false;
            if (xq::trim(n) == kBigOrderNumber) {
                ++c.bigOrderLines;
                if (!xq::trim(t->str(fnr)).empty()) c.bigOrderOpen = false;
            }
        }
    }
    auto f = Table::open(root / "faktsys.dbf");
    const int num = f->field("BELEGNUM"), dat = f->field("DATUM");
    Date last;
    for (f->goTop(); !f->eof(); f->skip()) {
        // Grown invoices are numbered from 700000, so a leading 7 picks them out.
        if (f->str(num)[0] != '7') continue;
        ++c.byTable["faktsys"];
        // Equal dates are in order, as several invoices may share a day; the first invoice has no
        // predecessor to compare with.
        if (!last.empty() && f->date(dat) < last) c.invoicesInDateOrder = false;
        last = f->date(dat);
    }
    return c;
}

// --lines grows the home order table, both history tables and the register by the numbers the
// benchmarks rely on.
TEST(DemoVolume, LinesGrowTheHomeDataSet) {
    testkit::TempFolder grown("demovol");
    testing::copyDemoRoot(grown.path(), options(2000));
    const Counts c = countsOf(grown.path(), 30);
    EXPECT_EQ(c.byTable.at("auftrag"), 2000);
    EXPECT_EQ(c.byTable.at("posvorj"), 2000);
    EXPECT_EQ(c.byTable.at("auvvj"), 1000);
    EXPECT_EQ(c.byTable.at("faktsys"), 152);
    EXPECT_EQ(c.bigOrderLines, 200);   // a tenth of the lines, at most 10,000
    EXPECT_TRUE(c.bigOrderOpen);
    EXPECT_TRUE(c.invoicesInDateOrder);
    EXPECT_TRUE(c.customersKnown);
}

}  // namespace
}  // namespace xq::demo
