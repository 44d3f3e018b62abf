// The demo's customers, in every data set of the root: the payment kind saved alike in both of its
// fields, and credit limits that let an invoice through for the customers the main roads use.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "console/core/buildprofile.h"
#include "platform/settings/pathmap.h"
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

// A workshop customer orders from the repair-shop range only: every article table of the root holds
// articles of that range that are open for sale, so that such a customer (the first customer of a
// branch set may be one) finds articles in order entry.
TEST(DemoCustomers, WorkshopCustomersFindArticlesOfTheRepairShopRange) {
    DemoOptions o;
    o.customers = 20;
    o.articles = 40;
    o.birthdaysSoon = false;
    fs::path root = testing::demoTemplate(o);
    // The root's article table serves the home, export and branch desks; the US set has its own.
    for (const fs::path& dir : {root, root / desk::buildProfile("deskusa")->dataFolder}) {
        auto t = xbase::Table::open(settings::findNoCase(dir, "artikel.dbf"));
        const int shop = t->field("REPSHOP_VK"), out = t->field("AUSLAUF"), stock = t->field("AKTBESTAND"),
                  supp = t->field("SUPPBO"), grp = t->field("ARTGRP"), lock = t->field("VKLOCKGER");
        int inRange = 0;
        for (t->goTop(); !t->eof(); t->skip())
            if (t->logical(shop) && !(t->logical(out) && t->num(stock) < 1 && t->num(supp) < 1) &&
                xq::trim(t->str(grp)) != "888" && !t->logical(lock))
                ++inRange;
        EXPECT_GE(inRange, 3) << dir;
    }
}

// Articles allow a quantity discount as a new article does; only a few carry the search's warning
// "Kein Mengenrabatt", so that it means something where it shows.
TEST(DemoCustomers, MostArticlesAllowAQuantityDiscount) {
    DemoOptions o;
    o.customers = 20;
    o.articles = 40;
    o.birthdaysSoon = false;
    fs::path root = testing::demoTemplate(o);
    for (const fs::path& dir : {root, root / desk::buildProfile("deskusa")->dataFolder}) {
        auto t = xbase::Table::open(settings::findNoCase(dir, "artikel.dbf"));
        const int qty = t->field("QTY_RABATT");
        int allowed = 0, all = 0;
        for (t->goTop(); !t->eof(); t->skip(), ++all) allowed += t->logical(qty);
        EXPECT_GT(all, 0) << dir;
        EXPECT_GE(allowed * 10, all * 8) << dir;
        EXPECT_LT(allowed, all) << dir;
    }
}

}  // namespace
}  // namespace xq::demo
