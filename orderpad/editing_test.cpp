/*
 * Runs the order edits against the fixture's tables and checks what they leave in the lines, the
 * header and the article's SUPPBO. A test sends an order H12001, takes the record numbers of its
 * lines from lineRecs and passes them to the edit functions. `answerYes` decides how the questions
 * are answered, and `asked` keeps their texts. SUPPBO is in supplier units of 10, so 100 pieces
 * read as 10.
 */
#include "orderpad/editing.h"

#include <gtest/gtest.h>

#include "orderpad/orderpad_testsupport.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"

namespace xq::orderpad {
namespace {

// An order H12001 of the known article (supplier unit 10): one line of `qty` pieces.
class Editing : public OrderPadFixture {
protected:
    std::string art;
    void SetUp() override {
        OrderPadFixture::SetUp();
        art = knownArticle();
    }
    // An ASSERT that fails in here ends only this helper; the calling test runs on.
    void order(std::vector<std::pair<std::string, double>> lines) {
        workLines("001", lines);
        ASSERT_TRUE(sendOrder(p, composeValues(p, SendMode::New, "H12001", "001", p.today(), Date())).sent);
    }
    double suppbo() {
        xbase::Table& a = p.area("ART");
        a.setOrder("artnr");
        EXPECT_TRUE(a.seek(xq::Value(art), false));
        return number(a, "SUPPBO");
    }
    // Record numbers in the "bsnr" order, so index 0 is the first line sent. They stay usable
    // after other edits have moved BP.
    std::vector<uint32_t> lineRecs() {
        std::vector<uint32_t> out;
        xbase::Table& bp = p.area("BP");
        bp.setOrder("bsnr");
        if (bp.seek(xq::Value(std::string("H12001")), false))
            for (; !bp.eof() && text(bp, "BESTNR") == "H12001"; bp.skip()) out.push_back(bp.recno());
        return out;
    }
    // Sets the flag directly, without any completeness check, so the header stays open until an
    // edit function runs one.
    void book(uint32_t rec) {
        xbase::Table& bp = p.area("BP");
        ASSERT_TRUE(bp.goTo(rec));
        ASSERT_TRUE(bp.lockRecord());
        put(bp, "ENTREEDONE", true);
        bp.commit();
        bp.unlock();
    }
    bool complete() {
        xbase::Table& bs = p.area("BS");
        // A scope left on BS could hide the header from the seek.
        bs.clearScope();
        bs.setOrder("bestnr");
        EXPECT_TRUE(bs.seek(xq::Value(std::string("H12001")), false));
        return logical(bs, "COMPLETE");
    }
};

// The confirmation takes 2 units off (10 to 8) and the split puts 2 back, hence 10 again at the
// end.
TEST_F(Editing, ConfirmingFewerPiecesSplitsOffABackorderLine) {
    order({{art, 100}});
    EXPECT_EQ(suppbo(), 10);
    auto recs = lineRecs();
    ASSERT_EQ(recs.size(), 1u);
    ASSERT_TRUE(editConfirmed(p, recs[0], 80));
    EXPECT_NE(asked.back().find("Sollen die fehlenden 20 Stück"), std::string::npos);
    bool has = false;
    auto lines = AGETPOS(p, "H12001", has);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].bestanz, 80);
    EXPECT_EQ(lines[0].getAnz, 80);
    EXPECT_EQ(lines[1].bestanz, 20);
    EXPECT_EQ(lines[1].getAnz, 0);
    EXPECT_EQ(suppbo(), 10);   // the 20 split-off pieces are still on order
}

TEST_F(Editing, ConfirmationWithoutSplitAndBackToNothing) {
    order({{art, 100}});
    // Refusing the split keeps one line with 100 ordered and 80 confirmed, which the next steps
    // build on.
    answerYes = false;
    auto recs = lineRecs();
    ASSERT_TRUE(editConfirmed(p, recs[0], 80));
    EXPECT_EQ(lineRecs().size(), 1u);
    EXPECT_EQ(suppbo(), 8);    // 20 pieces fewer to come
    ASSERT_TRUE(editConfirmed(p, recs[0], 0));
    EXPECT_EQ(suppbo(), 10);   // nothing confirmed: the whole order is to come again
    ASSERT_TRUE(editConfirmed(p, recs[0], 0));
    EXPECT_EQ(suppbo(), 10);   // from 0 to 0: no change
    // 20 pieces more are 2 units, from 10 to 12.
    ASSERT_TRUE(editOrdered(p, recs[0], 120));
    EXPECT_EQ(suppbo(), 12);
}

TEST_F(Editing, DeletingTheLastUnbookedLineCompletesTheOrder) {
    order({{art, 100}, {art, 50}});
    auto recs = lineRecs();
    ASSERT_EQ(recs.size(), 2u);
    // With the first line booked, the second is the only one that keeps the order from being
    // complete.
    book(recs[0]);
    EXPECT_FALSE(deleteLine(p, recs[0]));   // booked lines stay
    EXPECT_FALSE(complete());
    ASSERT_TRUE(deleteLine(p, recs[1]));
    EXPECT_TRUE(complete());
    EXPECT_EQ(suppbo(), 10);   // 15 units ordered, the deleted 50 pieces taken off
}

// The refused question must change nothing; the accepted one brings SUPPBO from 10 to 0.
TEST_F(Editing, DeletingAnOrderTakesItsLinesAndBackorderAndKeepsTheText) {
    order({{art, 100}});
    WRITEPOTEXT(p, "by sea", "H12001");
    answerYes = false;
    EXPECT_FALSE(BSDELETE(p, "H12001", false));
    EXPECT_EQ(lineRecs().size(), 1u);
    answerYes = true;
    ASSERT_TRUE(BSDELETE(p, "H12001", false));
    EXPECT_TRUE(lineRecs().empty());
    EXPECT_EQ(suppbo(), 0);
    xbase::Table& bs = p.area("BS");
    bs.clearScope();
    bs.setOrder("bestnr");
    EXPECT_FALSE(bs.seek(xq::Value(std::string("H12001")), false));
    EXPECT_EQ(CGETBSINFO(p, "H12001"), "by sea");
}

TEST_F(Editing, QuantitiesAndDatesForTheWholeOrderSkipBookedLines) {
    order({{art, 100}, {art, 50}});
    auto recs = lineRecs();
    book(recs[0]);
    PUTQUANTS(p, "H12001");
    Date d = Date::fromYmd(2027, 2, 1);
    // `recs[1]` has no effect with `allLines` set; one article comes back because the booked line
    // is skipped.
    auto written = setDeliveryDate(p, "H12001", recs[1], d, true);
    EXPECT_EQ(written.size(), 1u);
    bool has = false;
    auto lines = AGETPOS(p, "H12001", has);
    EXPECT_EQ(lines[0].getAnz, 0);
    EXPECT_EQ(lines[0].termin, "  .  .  ");
    EXPECT_EQ(lines[1].getAnz, 50);
    EXPECT_EQ(lines[1].termin, "01.02.27");
    EXPECT_FALSE(LOTHERBESTOPEN(p, "H12001", "NO-SUCH-ARTICLE"));
    // A second order for the same article gives the search an open line outside H12001.
    workLines("001", {{art, 10}});
    ASSERT_TRUE(sendOrder(p, composeValues(p, SendMode::New, "H12002", "001", p.today(), Date())).sent);
    EXPECT_TRUE(LOTHERBESTOPEN(p, "H12001", art));
    BP2WRK(p, "H12001");
    // Two rows: the booked line is copied too.
    EXPECT_EQ(rowsOfWork(p).size(), 2u);
}

}  // namespace
}  // namespace xq::orderpad
