#include "platform/winui/gridreport.h"

#include <algorithm>
#include <numeric>

#include "platform/winui/grid.h"

namespace xq::winui {

namespace {

print::HAlign alignOf(Qt::Alignment a) {
    if (a & Qt::AlignRight) return print::HAlign::Right;
    if (a & Qt::AlignHCenter) return print::HAlign::Center;
    return print::HAlign::Left;
}

std::string utf8(const QString& s) { return s.toStdString(); }

// The page: A4 less the unprintable border, in millimetres.
constexpr double kPortraitWidth = 190, kPortraitHeight = 277;
constexpr double kLandscapeWidth = 277, kLandscapeHeight = 190;
constexpr double kPxToMm = 25.4 / 96.0;
constexpr double kPitch = 4.5;       // row pitch
constexpr double kCellPad = 1.0;     // space inside a column's edges

}  // namespace

GridReport gridReportOf(const GridModel& model, std::string title) {
    GridReport r;
    r.title = std::move(title);
    const int cols = model.columnCountTotal();
    for (int c = 0; c < cols; ++c) {
        const GridColumn& gc = model.column(c);
        r.columns.push_back({utf8(gc.title), double(gc.width), alignOf(gc.align)});
    }
    const int rows = model.rowCount();
    r.rows.reserve(size_t(std::max(0, rows)));
    for (int i = 0; i < rows; ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < cols; ++c) cells.push_back(utf8(model.cellText(i, c).trimmed()));
        r.rows.push_back(std::move(cells));
    }
    bool anyFooter = false;
    for (int c = 0; c < cols; ++c) anyFooter = anyFooter || bool(model.column(c).footer);
    if (anyFooter)
        for (int c = 0; c < cols; ++c) r.footers.push_back(utf8(model.footerText(c).trimmed()));
    return r;
}

GridReport gridReportOf(const GridView& view, std::string title) {
    GridReport r = gridReportOf(*view.model(), std::move(title));
    if (!view.footerVisible()) r.footers.clear();
    for (const auto& s : view.superHeaders()) r.supers.push_back({s.first, s.last, utf8(s.title)});
    return r;
}

print::Document layoutGridReport(const GridReport& report, std::string documentName) {
    print::Document doc(std::move(documentName));
    const double px = std::accumulate(report.columns.begin(), report.columns.end(), 0.0,
                                      [](double sum, const GridReport::Column& c) { return sum + c.widthPx; });
    const bool landscape = px * kPxToMm > kPortraitWidth;
    doc.setLandscape(landscape);
    const double pageWidth = landscape ? kLandscapeWidth : kPortraitWidth;
    const double pageHeight = landscape ? kLandscapeHeight : kPortraitHeight;
    const double scale = px * kPxToMm > pageWidth ? pageWidth / (px * kPxToMm) : 1.0;
    // Left edges of the columns.
    std::vector<double> left{0};
    for (const auto& c : report.columns) left.push_back(left.back() + c.widthPx * kPxToMm * scale);
    const double right = left.back();
    auto anchor = [&](size_t c, print::HAlign a) {
        if (a == print::HAlign::Right) return left[c + 1] - kCellPad;
        if (a == print::HAlign::Center) return (left[c] + left[c + 1]) / 2;
        return left[c] + kCellPad;
    };
    const print::Font title{"Arial", 11, true}, head{"Arial", 8, true}, body{"Arial", 8, false};

    const double headTop = report.supers.empty() ? 20 : 24;
    const double firstRow = headTop + 6;
    const int perPage = std::max(1, int((pageHeight - firstRow - 2 * kPitch) / kPitch));
    const int rows = int(report.rows.size());

    auto pageHead = [&](int page) {
        if (page > 1) doc.newPage();
        doc.text(5, 0, report.title, print::HAlign::Left, title);
        doc.text(10.5, right, "Page " + std::to_string(page) + " of " + std::string(print::Document::kPageCount),
                 print::HAlign::Right, body);
        for (const auto& s : report.supers) {
            if (s.first < 0 || s.last >= int(report.columns.size()) || s.first > s.last) continue;
            doc.text(headTop - 4.5, (left[size_t(s.first)] + left[size_t(s.last) + 1]) / 2, s.title,
                     print::HAlign::Center, head);
            doc.line(left[size_t(s.first)] + kCellPad, headTop - 0.5, left[size_t(s.last) + 1] - kCellPad, headTop - 0.5,
                     0.15);
        }
        for (size_t c = 0; c < report.columns.size(); ++c)
            doc.text(headTop, anchor(c, report.columns[c].align), report.columns[c].head, report.columns[c].align, head);
        doc.line(0, headTop + 4.5, right, headTop + 4.5, 0.25);
    };

    int page = 0;
    double y = firstRow;
    for (int i = 0; i < rows || page == 0; ++i) {
        if (i % perPage == 0) {
            pageHead(++page);
            y = firstRow;
        }
        if (i >= rows) break;
        const auto& cells = report.rows[size_t(i)];
        for (size_t c = 0; c < report.columns.size() && c < cells.size(); ++c)
            doc.text(y, anchor(c, report.columns[c].align), cells[c], report.columns[c].align, body);
        y += kPitch;
    }
    if (!report.footers.empty()) {
        doc.line(0, y + 0.5, right, y + 0.5, 0.25);
        y += 1.5;
        for (size_t c = 0; c < report.columns.size() && c < report.footers.size(); ++c)
            doc.text(y, anchor(c, report.columns[c].align), report.footers[c], report.columns[c].align, head);
    }
    return doc;
}

}  // namespace xq::winui
