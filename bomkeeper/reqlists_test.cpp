#include "bomkeeper/reqlists.h"

#include <gtest/gtest.h>

#include "bomkeeper/bomkeeper_testsupport.h"
#include "platform/sheet/dump_testsupport.h"
#include "platform/values/golden_testsupport.h"

namespace xq::bomkeeper {
namespace {

using testing::BomRoot;
using testing::ymd;

// Two models with their parts lists, a right-hand and a left-hand chain position and supplier
// orders, among them lines that do not count.
class ReqRoot : public ::testing::Test {
protected:
    void SetUp() override {
        root.model("ABC123", "Strat");
        root.model("XYZ001", "Jazz");
        root.partType("001", "Body");
        root.partType("002", "Neck");
        root.partType("003", "Pickup");
        root.line("ABC123", "001", "BODY-S", 1, "S01", "BODY-SL", 1, "S02");
        root.line("ABC123", "002", "NECK-S", 1, "S01", "", 0, "");
        root.line("ABC123", "003", "PU-S", 2, "S02", "PU-SL", 0, "");
        root.line("XYZ001", "001", "BODY-J", 1, "S01");
        root.supplier("S01", "Wood Ltd");
        root.supplier("S02", "Metal Co");
        root.article("ABC123", "002");
        root.article("abc123l", "002");
        root.article("XYZ001", "002");
        root.article("STRING-9", "005");
        // Chain sales: two open positions of one order (the second left-hand), one of another
        // order, one invoiced, one of another group.
        root.chainHead("P00001", ymd(2026, 3, 10));
        root.chainHead("P00002", ymd(2026, 4, 20));
        root.chainHead("P00003", ymd(2026, 3, 15));
        root.chainPos("P00001", "ABC123", 4, ymd(2026, 1, 5));
        root.chainPos("P00001", "ABC123L", 3, ymd(2026, 1, 6));
        root.chainPos("P00001", "ABC123", 1, ymd(2026, 1, 7));
        root.chainPos("P00002", "XYZ001", 2, ymd(2026, 1, 8));
        root.chainPos("P00003", "ABC123", 9, ymd(2026, 1, 8), ymd(2026, 2, 1));
        root.chainPos("P00003", "STRING-9", 50, ymd(2026, 1, 8), {}, "005");
        // Supplier orders: one open, one done, one of an article that is no article, one of
        // another group.
        root.orderLine("H00010", "XYZ001", 5, ymd(2026, 1, 10), ymd(2026, 3, 20));
        root.orderLine("H00010", "ABC123L", 2, ymd(2026, 1, 10), ymd(2026, 3, 20));
        root.orderLine("H00011", "ABC123", 7, ymd(2026, 1, 11), ymd(2026, 3, 21), ymd(2026, 3, 22));
        root.orderLine("H00012", "NOSUCH", 7, ymd(2026, 1, 11), ymd(2026, 3, 21));
        root.orderLine("H00013", "STRING-9", 7, ymd(2026, 1, 11), ymd(2026, 3, 21));
        book = root.open();
        q.from = ymd(2026, 1, 1);
        q.to = ymd(2026, 3, 31);
    }
    BomRoot root;
    std::unique_ptr<PartsBook> book;
    ReqQuery q;
};

TEST_F(ReqRoot, ModelLinesTakeOpenGroupLinesOfThePeriod) {
    auto chain = chainModelLines(*book, q, false);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[1].model, "ABC123");
    EXPECT_TRUE(chain[1].leftHand);
    EXPECT_EQ(chain[0].delivery, ymd(2026, 3, 10));
    // The parts list takes the chain order's delivery date for the period: P00002 falls out.
    EXPECT_EQ(chainModelLines(*book, q, true).size(), 3u);
    auto orders = orderModelLines(*book, q, false);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0].po, "H00010");
    EXPECT_EQ(orders[0].delivery, ymd(2026, 3, 20));
    // CONF_DATE outside the period leaves the parts list without supplier orders.
    ReqQuery early = q;
    early.to = ymd(2026, 3, 19);
    EXPECT_TRUE(orderModelLines(*book, early, true).empty());
    EXPECT_EQ(orderModelLines(*book, early, false).size(), 2u);
    EXPECT_EQ(DGETDELIVDATE(*book, "P00002"), ymd(2026, 4, 20));
    EXPECT_TRUE(DGETDELIVDATE(*book, "P09999").empty());
}

TEST_F(ReqRoot, CumulationTotalsPerOrderAndModelKeepingTheHands) {
    auto lines = orderByPoModel(chainModelLines(*book, q, false), true);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].model, "ABC123");
    EXPECT_FALSE(lines[0].leftHand);
    EXPECT_EQ(lines[0].qty, 5);
    EXPECT_TRUE(lines[1].leftHand);
    EXPECT_EQ(lines[1].qty, 3);
    EXPECT_EQ(orderByPoModel(chainModelLines(*book, q, false), false).size(), 4u);
}

TEST_F(ReqRoot, TheExplosionTakesTheLeftHandFieldsWithTheirFallbacks) {
    struct Case {
        bool left;
        double qty;
        std::vector<std::tuple<std::string, std::string, double>> want;   // supplier, part, qty
    };
    const Case cases[] = {
        // Right-hand: the right-hand article, supplier and quantity.
        {false, 3, {{"S01", "BODY-S", 3}, {"S01", "NECK-S", 3}, {"S02", "PU-S", 6}}},
        // Left-hand: BODY-SL from S02; an empty ARTNR_L takes ARTNR (and the empty SUP_NO_L
        // SUP_NO); QTY_L 0 takes QTY: 3 x 2 = 6.
        {true, 3, {{"S01", "NECK-S", 3}, {"S02", "BODY-SL", 3}, {"S02", "PU-SL", 6}}},
        // A negative model quantity (a correction) keeps the line's quantity rule.
        {true, -1, {{"S01", "NECK-S", -1}, {"S02", "BODY-SL", -1}, {"S02", "PU-SL", -2}}},
    };
    for (const auto& c : cases) {
        ModelLine m{"P00001", ymd(2026, 3, 10), "ABC123", c.left, c.qty};
        auto parts = explode(*book, {m});
        ASSERT_EQ(parts.size(), c.want.size()) << c.left;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].supplier, std::get<0>(c.want[i])) << i;
            EXPECT_EQ(parts[i].part, std::get<1>(c.want[i])) << i;
            EXPECT_EQ(parts[i].qty, std::get<2>(c.want[i])) << i;
        }
    }
    // A model without parts-list lines gives none.
    EXPECT_TRUE(explode(*book, {ModelLine{"P1", {}, "NOPE01", false, 1}}).empty());
}

TEST_F(ReqRoot, ModelWorkbookMatchesItsGoldenFile) {
    SheetApp app("dem");
    MODELTOEXCEL(*book, app, q);
    EXPECT_TRUE(app.visible());
    ASSERT_EQ(app.sheetCount(), 2);
    testkit::expectGoldenFile(std::string(XQ_SOURCE_DIR) + "/bomkeeper/testdata/models.txt",
                              sheet::testing::dumpWorkbook(app.workbook()));
}

TEST_F(ReqRoot, PartWorkbookMatchesItsGoldenFile) {
    SheetApp app("dem");
    PARTTOEXCEL(*book, app, q);
    ASSERT_EQ(app.sheetCount(), 2);
    testkit::expectGoldenFile(std::string(XQ_SOURCE_DIR) + "/bomkeeper/testdata/parts.txt",
                              sheet::testing::dumpWorkbook(app.workbook()));
}

TEST_F(ReqRoot, OnlySupplierOrdersLeaveTheFirstSheetEmpty) {
    SheetApp app("dem");
    q.chain = false;
    PARTTOEXCEL(*book, app, q);
    ASSERT_EQ(app.sheetCount(), 2);
    EXPECT_TRUE(app.workbook().sheet(0).cells().empty());
    EXPECT_EQ(app.workbook().sheet(1).name(), "OrderProgramm");
}

}  // namespace
}  // namespace xq::bomkeeper
