// The bar chart's geometry and painting.
#include "common/winkit/barchart.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace xq {

BarChartGeometry barChartGeometry(const BarChartRect& client, const std::vector<double>& values) {
    BarChartGeometry g;
    // Pixels on all four sides are inclusive, hence the + 1 in height and width. The wide left and
    // bottom margins hold the labels and the year line.
    g.plot = {client.top + 10, client.left + 50, client.bottom - 80, client.right - 10};
    g.plotHeight = g.plot.bottom - g.plot.top + 1;
    g.plotWidth = g.plot.right - g.plot.left + 1;
    const int n = int(values.size());
    // Each value gets a slot of two bar widths, half bar and half gap. Truncation leaves spare
    // pixels at the right: 487 / 26 = 18, and 13 slots of 36 use 468 of 487. The guards cover an
    // empty list and a client narrower than its margins.
    g.barWidth = n > 0 ? std::max(0, g.plotWidth) / (2 * n) : 0;
    double largest = 0;
    for (double v : values) largest = std::max(largest, v);
    // Every value 0 (or below): no division by the largest value, every bar has height 0.
    g.scale = largest > 0 ? double(g.plotHeight - 20) / largest : 0;
    g.frame = {g.plot.top - 2, g.plot.left, g.plot.bottom + 2, g.plot.right};
    for (int i = 0; i < n; ++i) {
        BarChartBar b;
        b.bar.left = g.plot.left + i * 2 * g.barWidth + (g.barWidth - 1) / 2;
        b.bar.right = b.bar.left + g.barWidth;
        b.bar.bottom = g.plot.bottom + 1;
        double v = values[size_t(i)];
        b.drawn = v >= 0;
        // Heights grow upwards, so they are subtracted from the bottom. A negative value gets
        // height 0 like a zero, which keeps its label on the base line.
        b.bar.top = b.bar.bottom - (v > 0 ? int(std::lround(v * g.scale)) : 0);
        b.valueX = b.bar.left - 2;
        // The scale leaves 20 pixels free, so the label of the tallest bar starts exactly at the
        // top of the plot.
        b.valueY = b.bar.top - 20;
        b.labelX = b.bar.left;
        b.labelY = g.plot.bottom + 4;
        g.bars.push_back(b);
    }
    g.yearY = g.plot.bottom + 25;
    g.firstYearX = (g.bars.empty() ? g.plot.left : g.bars.front().bar.left) - 2;
    g.secondYearX = g.plot.right - 35;
    return g;
}

BarChart::BarChart(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

void BarChart::setData(std::vector<double> values, QStringList labels, QString firstYear, QString secondYear) {
    values_ = std::move(values);
    labels_ = std::move(labels);
    firstYear_ = std::move(firstYear);
    secondYear_ = std::move(secondYear);
    // Only schedules a repaint; the layout is worked out again from values_ in each paint, so a
    // resize needs no extra handling.
    update();
}

QString BarChart::valueText(double v) { return QString::number(std::lround(v)).rightJustified(3, ' '); }

void BarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    GRAPHWND(painter);
}

void BarChart::GRAPHWND(QPainter& painter) const {
    const QRect r = rect();
    // The client rectangle as the window system gives it: right and bottom one past the last pixel.
    BarChartGeometry g = barChartGeometry({r.top(), r.left(), r.bottom() + 1, r.right() + 1}, values_);
    painter.fillRect(r, palette().color(QPalette::Window));

    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = QRect(QPoint(g.frame.left, g.frame.top), QPoint(g.frame.right, g.frame.bottom));
    frame.lineWidth = 2;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);

    painter.setPen(Qt::black);
    const QFontMetrics fm = painter.fontMetrics();
    const int valueWidth = fm.horizontalAdvance(QStringLiteral("000"));
    for (size_t i = 0; i < g.bars.size(); ++i) {
        const BarChartBar& b = g.bars[i];
        // The height test matters because drawRect would still paint an outline for a flat bar.
        // The value label below is outside this condition and appears for zero and negative values
        // too.
        if (b.drawn && b.bar.bottom > b.bar.top) {
            painter.setBrush(barColor_);
            painter.drawRect(QRect(QPoint(b.bar.left, b.bar.top), QPoint(b.bar.right, b.bar.bottom)));
        }
        painter.drawText(QRect(b.valueX, b.valueY, valueWidth, fm.height()),
                         Qt::AlignRight | Qt::AlignTop, valueText(values_[i]).trimmed());
        // Fewer labels than values is allowed. This drawText overload expects the baseline, so the
        // font's ascent is added to the top edge that the geometry supplies.
        if (int(i) < labels_.size())
            painter.drawText(QPoint(b.labelX, b.labelY + fm.ascent()), labels_[int(i)]);
    }
    painter.drawText(QPoint(g.firstYearX, g.yearY + fm.ascent()), firstYear_);
    painter.drawText(QPoint(g.secondYearX, g.yearY + fm.ascent()), secondYear_);
}

}  // namespace xq
