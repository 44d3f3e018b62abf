#include "platform/winui/gridreport.h"

#include <gtest/gtest.h>

#include "platform/winui/grid.h"

using namespace xq;
using namespace xq::winui;

namespace {

// A grid of `rows` rows: a label column and two number columns, one footer, a super header.
struct Sample {
    GridModel model;
    GridView* view;
    explicit Sample(int rows, int labelWidth = 120) {
        model.setRowCount(rows);
        GridColumn label = gridColumn(QStringLiteral("Group"), labelWidth, Qt::AlignLeft | Qt::AlignVCenter,
                                      [](int r) { return QStringLiteral("G%1").arg(r); });
        label.footer = [] { return QStringLiteral("Totals"); };
        model.addColumn(std::move(label));
        for (const char* head : {"2025", "2026"}) {
            GridColumn c = gridColumn(QString::fromUtf8(head), 60, Qt::AlignRight | Qt::AlignVCenter,
                                      [](int r) { return QStringLiteral("  %1").arg(r * 10); });
            c.footer = [] { return QStringLiteral(" 99"); };
            model.addColumn(std::move(c));
        }
        view = new GridView(&model);
        view->addSuperHeader(1, 2, QStringLiteral("Turnover"));
        view->setFooterVisible(true);
    }
    ~Sample() { delete view; }
};

TEST(GridReport, TitleHeadsRowsAndFooterOnOnePage) {
    Sample s(3);
    GridReport r = gridReportOf(*s.view, "Report title");
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(r.rows[2], (std::vector<std::string>{"G2", "20", "20"}));   // cells trimmed
    EXPECT_EQ(r.footers, (std::vector<std::string>{"Totals", "99", "99"}));
    ASSERT_EQ(r.supers.size(), 1u);
    print::Document doc = layoutGridReport(r, "Rep");
    EXPECT_FALSE(doc.landscape());
    print::RecordingSink sink;
    doc.render(sink);
    EXPECT_EQ(sink.pages, std::vector<int>{1});
    const print::TextRun* title = sink.find("Report title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->font.bold);
    ASSERT_TRUE(sink.find("Page 1 of 1"));
    const print::TextRun* head = sink.find("2026");
    const print::TextRun* cell = sink.find("G2");
    const print::TextRun* total = sink.find("Totals");
    ASSERT_TRUE(head && cell && total && sink.find("Turnover"));
    EXPECT_EQ(head->align, print::HAlign::Right);
    EXPECT_LT(head->y, cell->y);
    EXPECT_LT(cell->y, total->y);
    // Without the footer in the view there is no footer row.
    s.view->setFooterVisible(false);
    EXPECT_TRUE(gridReportOf(*s.view, "t").footers.empty());
}

TEST(GridReport, LongGridsBreakPagesAndWideGridsTurnSideways) {
    Sample s(120);
    print::Document doc = layoutGridReport(gridReportOf(*s.view, "Long"), "Rep");
    print::RecordingSink sink;
    doc.render(sink);
    ASSERT_GE(sink.pages.size(), 2u);
    // Every page has its heads again; the footer follows the last row on the last page.
    for (int p : sink.pages) {
        int heads = 0;
        for (const auto& t : sink.onPage(p)) heads += t.text == "Group";
        EXPECT_EQ(heads, 1) << "page " << p;
    }
    const print::TextRun* total = sink.find("Totals");
    const print::TextRun* last = sink.find("G119");
    ASSERT_TRUE(total && last);
    EXPECT_EQ(total->page, last->page);
    EXPECT_GT(total->y, last->y);

    Sample wide(2, 1400);
    print::Document w = layoutGridReport(gridReportOf(*wide.view, "Wide"), "Rep");
    EXPECT_TRUE(w.landscape());
    double right = 0;
    for (const auto& t : w.texts()) right = std::max(right, t.x);
    EXPECT_LE(right, 277.0);   // narrowed to the paper
}

}  // namespace
