// The chain-sales counters (two processes drawing numbers at once, a counter at its end) and the
// look-ups of the order editor.
#include "chainbill/lookups.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/startup.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;

namespace {

TEST(ChainCounters, TwoProcessesDrawConsecutiveNumbersNeverTwice) {
    ChainRoot root;
    ChainBill& cb = root.start();
    cb.session.closeAll();
    const int perChild = 40;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 1;
            try {
                ChainBill mine;
                mine.user = {"DEM", "DEM"};
                mine.workDir = root.path();
                // Each process opens the tables on its own, as a second chainbill would.
                xq::xbase::TableOptions xf;
                xf.alias = "XF";
                mine.session.open(root.path() / "exp_cnf.dbf", xf);
                xq::xbase::TableOptions po;
                po.alias = "PO";
                mine.session.open(root.path() / "fx_pos.dbf", po);
                xq::xbase::TableOptions au;
                au.alias = "AU";
                mine.session.open(root.path() / "fx_head.dbf", au);
                std::ofstream out(root.path() / ("drawn" + std::to_string(c)));
                for (int i = 0; i < perChild; ++i) out << *CNEWPOID(mine) << "\n" << *CNEWAUID(mine) << "\n";
                rc = 0;
            } catch (...) {
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    xq::testkit::expectChildrenSucceed(children);
    std::set<std::string> positions, orders;
    for (int c = 0; c < 2; ++c) {
        std::ifstream in(root.path() / ("drawn" + std::to_string(c)));
        std::string pos, ord;
        while (in >> pos >> ord) {
            EXPECT_TRUE(positions.insert(pos).second) << "position id " << pos << " given out twice";
            EXPECT_TRUE(orders.insert(ord).second) << "order number " << ord << " given out twice";
        }
    }
    ASSERT_EQ(positions.size(), 2u * perChild);
    EXPECT_EQ(*positions.begin(), "00001001");
    EXPECT_EQ(*positions.rbegin(), "00001080");
    EXPECT_EQ(*orders.begin(), "000101");
    EXPECT_EQ(*orders.rbegin(), "000180");
}

TEST(ChainCounters, ACounterAtItsLastNumberGivesOutNothing) {
    ChainRoot root;
    ChainBill& cb = root.start();
    xq::xbase::Table& xf = cb.area("XF");
    xf.goTop();
    ASSERT_TRUE(xf.lockRecord());
    xf.putNum(xf.field("FX_HEAD"), 999998);
    xf.commit();
    xf.unlock();
    EXPECT_EQ(CNEWAUID(cb), std::optional<std::string>("999999"));
    EXPECT_THROW(CNEWAUID(cb), NumbersExhausted);
    EXPECT_EQ(root.records("exp_cnf", {"FX_HEAD"})[0], "FX_HEAD=999999");
}

TEST(ChainLookups, NamesAddressesAndMinimumQuantities) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    root.customer("600002", "Beta Sound");
    root.article("EG-1", "001", "01", 50, 10, 0.1, 5, 12);
    root.article("EG-2", "001", "01", 50, 10, 0.1, 5, 0);
    root.group("001", true);
    root.add("fx_adr", {{"ADR_NO", xq::Value("000001")}, {"CUST_ID", xq::Value("600001")},
                        {"NAME1", xq::Value("Entrepôt Sud")}, {"CITY", xq::Value("Marseille")}});
    root.add("fx_brok", {{"BROK_ID", xq::Value("000001")}, {"NAME1", xq::Value("Oceanic Brokers")}});
    ChainBill& cb = root.start();
    EXPECT_EQ(NGETMINVK(cb, "EG-1"), 12);
    EXPECT_EQ(NGETMINVK(cb, "EG-2"), 1);
    EXPECT_EQ(NGETMINVK(cb, "NONE"), 1);
    EXPECT_TRUE(LISAUTOJUNIOR(cb, "001"));
    EXPECT_FALSE(LISAUTOJUNIOR(cb, "999"));
    EXPECT_EQ(CGETSHIPADR(cb, "600001", "000001"), "Entrepôt Sud, Marseille");
    EXPECT_EQ(CGETSHIPADR(cb, "600002", "000001"), "same as of customer");   // another customer's address
    EXPECT_EQ(CGETSHIPADR(cb, "600001", ""), "same as of customer");
    EXPECT_EQ(xq::trim(CGETBROKER(cb, "000001")), "Oceanic Brokers");
    EXPECT_EQ(CGETBROKER(cb, "000009"), std::string(40, ' '));
    EXPECT_EQ(CGETKDNAME(cb, "600002"), "Beta Sound");
    EXPECT_EQ(CGETKDNAME(cb, "699999"), "unknown Customer");
}

TEST(ChainLookups, TheChainSalesNote) {
    EXPECT_EQ(noteForDisplay("one\n<br>two<br>"), "one\r\ntwo\r\n");
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    ChainBill& cb = root.start();
    EXPECT_EQ(CGETKDINFO(cb, "600001"), "");
    ASSERT_TRUE(SAVEKDINFO(cb, "600001", "first"));
    ASSERT_TRUE(SAVEKDINFO(cb, "600001", "second<br>line"));
    EXPECT_EQ(CGETKDINFO(cb, "600001"), "second\r\nline");
    EXPECT_EQ(root.records("xkd_memo", {"KDNR"}).size(), 1u);
}

}  // namespace
