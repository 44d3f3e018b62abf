/*
 * Checks the chart's layout as plain numbers first and its painting afterwards. The geometry tests
 * call barChartGeometry without creating a widget, on one fixed client area whose coordinates can
 * be worked out by hand. The widget test then feeds the same series through setData and probes
 * pixels whose expected colour follows from those coordinates.
 */
#include "common/winkit/barchart.h"

#include <gtest/gtest.h>

#include <QImage>

namespace xq {
namespace {

const BarChartRect kClient{0, 0, 300, 546};   // a 546 x 300 client area

std::vector<double> rising() {
    std::vector<double> v;
    // The maximum of 191 equals the usable height of 211 - 20, so the scale is 1 and a value is
    // its own height in pixels. Value 1 is about 15.92 and gives 16 (top 205); value 6 is 95.5 and
    // rounds up to 96 (top 125).
    for (int i = 0; i < 13; ++i) v.push_back(191.0 - 191.0 * (12 - i) / 12.0);   // 0 .. 191
    return v;
}

TEST(BarChartGeometry, PlotAreaBarWidthAndScaleOfA546By300Client) {
    BarChartGeometry g = barChartGeometry(kClient, rising());
    EXPECT_EQ(g.plot, (BarChartRect{10, 50, 220, 536}));
    EXPECT_EQ(g.plotHeight, 211);
    EXPECT_EQ(g.plotWidth, 487);
    EXPECT_EQ(g.barWidth, 18);            // 487 / 26
    EXPECT_DOUBLE_EQ(g.scale, 1.0);       // (211 - 20) / 191
    EXPECT_EQ(g.frame, (BarChartRect{8, 50, 222, 536}));
    ASSERT_EQ(g.bars.size(), 13u);
    struct Row {
        int i, left, right, top;
    };
    // left = 50 + i * 36 + (18 - 1) / 2; bottom = 221; top = bottom - value * scale.
    const Row rows[] = {{0, 58, 76, 221}, {1, 94, 112, 205}, {6, 274, 292, 125}, {12, 490, 508, 30}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.i);
        const BarChartBar& b = g.bars[size_t(r.i)];
        EXPECT_EQ(b.bar, (BarChartRect{r.top, r.left, 221, r.right}));
        EXPECT_TRUE(b.drawn);
        EXPECT_EQ(b.valueX, r.left - 2);
        EXPECT_EQ(b.valueY, r.top - 20);
        EXPECT_EQ(b.labelX, r.left);
        EXPECT_EQ(b.labelY, 224);
    }
    EXPECT_EQ(g.firstYearX, 56);
    EXPECT_EQ(g.secondYearX, 501);
    EXPECT_EQ(g.yearY, 245);
}

TEST(BarChartGeometry, AllValuesZeroGiveScaleZeroAndFlatBars) {
    BarChartGeometry g = barChartGeometry(kClient, std::vector<double>(13, 0.0));
    EXPECT_EQ(g.scale, 0);
    for (const auto& b : g.bars) {
        EXPECT_EQ(b.bar.top, b.bar.bottom);
        EXPECT_EQ(b.valueY, b.bar.bottom - 20);
    }
    EXPECT_EQ(BarChart::valueText(0), "  0");
    EXPECT_EQ(BarChart::valueText(1234), "1234");
}

TEST(BarChartGeometry, ANegativeValueDrawsNoBarAndItsLabelSitsAsForZero) {
    std::vector<double> v(13, 10.0);
    v[3] = -5;
    BarChartGeometry g = barChartGeometry(kClient, v);
    EXPECT_FALSE(g.bars[3].drawn);
    EXPECT_EQ(g.bars[3].bar.top, g.bars[3].bar.bottom);
    EXPECT_EQ(g.bars[3].valueY, g.bars[3].bar.bottom - 20);
    // The negative value does not disturb its neighbours: the largest is still 10, the scale 19.1,
    // and each 10 stands 191 pixels high.
    EXPECT_EQ(g.bars[4].bar.top, 221 - 191);
}

TEST(BarChartWidget, PaintsTheBarsInTheirColour) {
    BarChart c;
    c.resize(546, 300);
    QStringList labels;
    for (int i = 0; i < 13; ++i) labels << QStringLiteral("M%1").arg(i);
    c.setData(rising(), labels, "2025", "2026");
    QImage img = c.grab().toImage();
    // The picture is saved only when the variable names a folder; unset or empty, the test writes
    // nothing.
    if (const char* dir = std::getenv("WINKIT_SHOTS"); dir && *dir) img.save(QString::fromUtf8(dir) + "/barchart.png");
    // Inside the tallest bar, and above the lowest non-empty one.
    EXPECT_EQ(img.pixelColor(499, 100), QColor(255, 204, 0));
    // x = 103 lies within bar 1 (94 to 112), whose top is at 205, so y = 150 must still show
    // background.
    EXPECT_NE(img.pixelColor(103, 150), QColor(255, 204, 0));
}

}  // namespace
}  // namespace xq
