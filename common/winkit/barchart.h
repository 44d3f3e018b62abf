#pragma once
// A bar chart drawn straight onto a widget: one bar per value, a value label above each bar, a
// label under each bar and two labels further down (the first under the first bar, the second
// near the right end), all inside a raised frame around the plot area.
//
// The geometry is a pure function of the client rectangle and the values, so it is tested on its
// own; the widget paints what it returns. Integer pixels throughout, divisions truncated.
#include <QColor>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace xq {

struct BarChartRect {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const BarChartRect&) const = default;
};

struct BarChartBar {
    BarChartRect bar;        // empty (top == bottom) for a value of 0; not drawn for a negative value
    bool drawn = true;
    int valueX = 0, valueY = 0;   // the value label: top-left corner, right-aligned in three characters
    int labelX = 0, labelY = 0;   // the label under the bar
    bool operator==(const BarChartBar&) const = default;
};

struct BarChartGeometry {
    BarChartRect plot;       // top + 10 .. bottom - 80, left + 50 .. right - 10 of the client area
    int plotHeight = 0, plotWidth = 0;   // both ends included
    int barWidth = 0;        // plot width / (2 x number of values)
    double scale = 0;        // (plot height - 20) / largest value; 0 when no value is above 0
    BarChartRect frame;      // two pixels above and below the plot, over its full width
    std::vector<BarChartBar> bars;
    int firstYearX = 0, secondYearX = 0, yearY = 0;
};

// The chart's layout on the client rectangle (top, left, bottom, right).
BarChartGeometry barChartGeometry(const BarChartRect& client, const std::vector<double>& values);

class BarChart : public QWidget {
public:
    explicit BarChart(QWidget* parent = nullptr);

    // Values oldest first, one label per value, the two year labels.
    void setData(std::vector<double> values, QStringList labels, QString firstYear, QString secondYear);
    void setBarColor(const QColor& c) { barColor_ = c; update(); }
    const std::vector<double>& values() const { return values_; }
    const QStringList& labels() const { return labels_; }

    // The value label as the chart writes it (three characters, right-aligned).
    static QString valueText(double v);

    // Draws the frame, the bars and their labels onto the whole widget.
    void GRAPHWND(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::vector<double> values_;
    QStringList labels_;
    QString firstYear_, secondYear_;
    QColor barColor_{255, 204, 0};
};

}  // namespace xq
