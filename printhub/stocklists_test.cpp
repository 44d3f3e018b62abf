#include "printhub/stocklists.h"

#include <gtest/gtest.h>

#include "platform/xbase/table.h"
#include "printhub/printhub_testsupport.h"
#include "printhub/tables.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;
namespace fs = std::filesystem;

namespace {

// Golden page documents: each list run as the desk starts it, in scripted mode (the PDF question
// answered with its default No, the document dumped where the preview would show it).
struct GoldenCase {
    const char* file;
    std::vector<std::string> args;
};

TEST(StockLists, PagesAsTheDeskGetsThem) {
    Root root;
    const std::vector<GoldenCase> cases = {
        {"stock_all.txt", {"1", "GER"}},                       // row 50 opens page 2; -3 x 10 = -30.00
        {"stock_range_empty.txt", {"2", "GER", "B-1", "B-9"}},
        {"stock_range_open_end.txt", {"2", "GER", "U-1", ""}},
        {"negative_stock_eng.txt", {"3", "ENG"}},              // the branch reads the root's articles
        {"group_stock.txt", {"4", "GER", "5", "030", "Verstärker", "1", "1"}},
        {"us_stock_a4.txt", {"2", "US", "1", "E-1", "U-1"}},
        {"us_stock_letter.txt", {"1", "US", "0"}},
        {"us_group_stock.txt", {"4", "US", "1", "3", "030", "Verstärker", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path folder = c.args[1] == "ENG" ? root.branch() : fs::path();
        expectGolden(c.file, root.run(c.args, folder));
    }
}

TEST(StockLists, RowFiftyOpensTheSecondPage) {
    Root root;
    PrintHub& h = root.hub();
    ASSERT_TRUE(AOPEN_ARTDBF(h).ok());
    auto rows = stockRangeRows(h, "", "", false);
    closeTables(h);
    xq::print::Document doc = printStock(h, stockRangeForm("Artikeldaten ges"), rows);
    xq::print::RecordingSink sink;
    doc.render(sink);
    const xq::print::TextRun* row49 = sink.find("A-049");
    const xq::print::TextRun* row50 = sink.find("A-050");
    ASSERT_TRUE(row49 && row50);
    EXPECT_EQ(row49->page, 1);
    EXPECT_DOUBLE_EQ(row49->y, 9 + 5 * 52);
    EXPECT_EQ(row50->page, 2);
    EXPECT_DOUBLE_EQ(row50->y, 9 + 5 * 4);
    ASSERT_NE(sink.find("      -30.00"), nullptr);   // -3 x 10 in "9,999,999.99"
}

TEST(StockLists, MessageRowsStandWhereTheFormSays) {
    Root root;
    PrintHub& h = root.hub();
    struct Case {
        StockForm form;
        double y, x;
        bool bold;
    };
    const Case cases[] = {
        {negativeStockForm(), 9 + 5 * 5, 56, false},   // one line lower than a first row
        {stockRangeForm("'B-1'  -  'B-9'"), 9 + 5 * 4, 15, true},
        {groupStockForm("Leer", 1), 9 + 5 * 4, 15, false},
        {usGroupStockForm("Leer", true), 9 + 5 * 4, 75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form.docName);
        xq::print::RecordingSink sink;
        printStock(h, c.form, {StockRow::note("nichts")}).render(sink);
        const xq::print::TextRun* t = sink.find("nichts");
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->y, c.y);
        EXPECT_DOUBLE_EQ(t->x, c.x);
        EXPECT_EQ(t->font.bold, c.bold);
        // No totals under a message; only the US group form rules it off.
        bool ruled = sink.texts.back().text == std::string(80, '_');
        EXPECT_EQ(ruled, c.form.totalRuleWhenEmpty);
    }
}

TEST(StockLists, StockModes) {
    Root root;
    PrintHub& h = root.hub();
    ASSERT_TRUE(AOPEN_ARTDBF(h).ok());
    xq::xbase::Table& art = area(h, "art");
    ASSERT_TRUE(art.seek(xq::Value(std::string("G-1")), false));
    struct Case {
        int mode;
        double stock;
        const char* text;
    };
    for (Case c : {Case{1, 6, "gesamt"}, Case{2, 4, "Lager 1"}, Case{3, 2, "Lager 2"}, Case{4, 2, "Lager 2"},
                   Case{5, 2, "Lager 2"}}) {
        EXPECT_EQ(stockOf(ArticleRecord{art, *h.fields.art}, c.mode), c.stock) << c.mode;
        EXPECT_EQ(stockModeText(c.mode), c.text) << c.mode;
    }
    closeTables(h);
}

TEST(StockLists, BranchXqReadsThePrintOrder) {
    Root root;
    PrintHub& h = root.hub("XQ");
    ASSERT_TRUE(AOPEN_ARTDBF(h).ok());
    EXPECT_EQ(area(h, "art").order(), 4);
    // The order built with the desk's condition holds only the groups it names.
    auto rows = stockRangeRows(h, "", "", false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, "P-1");
    closeTables(h);
}

}  // namespace
