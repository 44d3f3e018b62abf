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

TEST(DemoRegisters, EveryNumberOfARegisterIsOneItsCounterGaveOut) {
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
        // The desk only books numbers it drew: every invoice at or below the invoice counter, every
        // credit note at or below the credit-note counter, so the next number drawn is free.
        const double lastInvoice = cnf->num(cnf->field(exportSet ? "LASTWBGRG" : "LASTRECHNG"));
        const double lastCredit = cnf->num(cnf->field(exportSet ? "LASTWBGGS" : "LASTGUTSCH"));
        auto f = xbase::Table::open(e.path());
        for (f->goTop(); !f->eof(); f->skip()) {
            const std::string kind = f->str(f->field("BELEGART")), number = f->str(f->field("BELEGNUM"));
            EXPECT_LE(std::stod(number), kind == "G" ? lastCredit : lastInvoice) << e.path() << " " << kind << number;
        }
        ++registers;
    }
    EXPECT_GE(registers, 7);
}

}  // namespace
}  // namespace xq::demo
