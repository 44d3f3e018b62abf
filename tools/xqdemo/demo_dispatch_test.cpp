// The demo's invoice registers and their counters: the next number a desk draws is free in every
// data set, so that the first invoice or credit note written at a desk never repeats a demo number.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/settings/pathmap.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"
#include "tools/xqdemo/demo_root_testsupport.h"

namespace xq::demo {
namespace {

namespace fs = std::filesystem;

TEST(DemoRegisters, TheNextNumberOfEveryDataSetIsFree) {
    DemoOptions o;
    o.customers = 20;
    o.articles = 40;
    o.birthdaysSoon = false;
    fs::path root = testing::demoTemplate(o);
    int registers = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string name = xq::lower(e.path().filename().string());
        if (name != "faktsys.dbf" && name != "xfaktsys.dbf") continue;
        const bool exportSet = name == "xfaktsys.dbf";
        auto cnf = xbase::Table::open(settings::findNoCase(e.path().parent_path(), "xq_cnf.dbf"));
        cnf->goTop();
        const std::string invoice = xq::strZero(cnf->num(cnf->field(exportSet ? "LASTWBGRG" : "LASTRECHNG")) + 1, 6);
        const std::string credit = xq::strZero(cnf->num(cnf->field(exportSet ? "LASTWBGGS" : "LASTGUTSCH")) + 1, 6);
        std::set<std::string> used;
        auto f = xbase::Table::open(e.path());
        for (f->goTop(); !f->eof(); f->skip()) used.insert(f->str(f->field("BELEGART")) + f->str(f->field("BELEGNUM")));
        EXPECT_FALSE(used.count("R" + invoice)) << e.path() << " R" << invoice;
        EXPECT_FALSE(used.count("G" + credit)) << e.path() << " G" << credit;
        ++registers;
    }
    EXPECT_GE(registers, 7);
}

}  // namespace
}  // namespace xq::demo
