// The printout's rules run between the lines of text, never through letters: every rule is
// checked against the ink of every text on its page, measured with the font the page is drawn
// with. The page is also written as a PDF and a picture under the build folder's
// scenarios/salesboard, for a person to look at.
#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/print/render.h"
#include "platform/winui/drive_testsupport.h"
#include "stats/salesboard/result.h"

namespace xq::salesboard {
namespace {

// The ink of a text on the page, in millimetres.
struct Ink {
    double left, top, right, bottom;
};

Ink inkOf(const print::TextRun& t) {
    constexpr double kPxPerMm = 40;   // fine enough to measure tenths of a millimetre
    QFont font(QString::fromStdString(print::substituteFamily(t.font.family)));
    font.setPixelSize(int(std::lround(t.font.points * 25.4 / 72.0 * kPxPerMm)));
    font.setBold(t.font.bold);
    font.setKerning(false);
    QFontMetricsF fm(font);
    const QString text = QString::fromStdString(t.text);
    const double width = fm.horizontalAdvance(text) / kPxPerMm;
    double left = t.x;
    if (t.align == print::HAlign::Right) left -= width;
    if (t.align == print::HAlign::Center) left -= width / 2;
    // Blanks leave no ink: measure the letters from the first to the last that is not one.
    const qsizetype lead = text.size() - QString(text).remove(QRegularExpression(QStringLiteral("^ +"))).size();
    const QString inked = text.trimmed();
    left += fm.horizontalAdvance(text.left(lead)) / kPxPerMm;
    const QRectF glyphs = fm.tightBoundingRect(inked);   // relative to the baseline
    const double baseline = t.y + fm.ascent() / kPxPerMm;
    return {left + glyphs.left() / kPxPerMm, baseline + glyphs.top() / kPxPerMm, left + glyphs.right() / kPxPerMm,
            baseline + glyphs.bottom() / kPxPerMm};
}

bool crosses(const print::LineRun& l, const Ink& ink) {
    const double half = l.width / 2;
    if (l.y1 == l.y2) {   // across
        return l.y1 + half > ink.top && l.y1 - half < ink.bottom && std::max(l.x1, l.x2) > ink.left &&
               std::min(l.x1, l.x2) < ink.right;
    }
    return l.x1 + half > ink.left && l.x1 - half < ink.right && std::max(l.y1, l.y2) > ink.top &&
           std::min(l.y1, l.y2) < ink.bottom;
}

ResultGrid marketGridWithTwoSalespersons() {
    ResultGrid grid;
    grid.title = "Faktura innerdeutsch Zeitraum 01.01.2026 - 30.06.2026";
    grid.comparison = true;
    grid.boldTitle = true;
    auto triple = [&](const std::string& super) {
        int first = int(grid.cols.size());
        grid.cols.push_back({"2025", 58, false, true});
        grid.cols.push_back({"2026", 58, false, false});
        grid.cols.push_back({" Diff.", 58, true, false});
        grid.supers.push_back({first, first + 2, super});
    };
    triple("01-Jürgen Quappy");
    triple("11-Paul Gypsy");
    triple("Summen");
    const char* labels[] = {"001 - E-Gitarren", "010 - Verstärker gy", "030 - Drums (Sets) pq", "050 - Saiten & Zubehör"};
    for (const char* l : labels) {
        grid.labels.push_back(l);
        grid.rows.push_back({123456, 234567, 90.01, 100, 50, -50, 123556, 234617, 89.9});
    }
    grid.footer = {493824, 938268, 90, 400, 200, -50, 494224, 938468, 89.89};
    return grid;
}

TEST(SalesPrintout, RulesPassBetweenTheLetters) {
    print::Document doc = PRINTSTAT(marketGridWithTwoSalespersons(), "DE", "17.12.26 10:00 DEM");
    print::RecordingSink sink;
    doc.render(sink);
    ASSERT_FALSE(sink.lines.empty());
    int checked = 0;
    for (const print::LineRun& l : sink.lines)
        for (const print::TextRun& t : sink.texts) {
            if (t.page != l.page || t.text.find_first_not_of(' ') == std::string::npos) continue;
            ++checked;
            const Ink ink = inkOf(t);
            EXPECT_FALSE(crosses(l, ink)) << "rule " << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2
                                          << " through \"" << t.text << "\" (ink " << ink.left << "," << ink.top
                                          << " - " << ink.right << "," << ink.bottom << ")";
        }
    EXPECT_GT(checked, 100);

    // For a person: the page as printed.
    const std::filesystem::path pdf = winui::testing::scenarioFolder("salesboard") / "printout.pdf";
    ASSERT_TRUE(print::writePdf(doc, pdf).ok);
    winui::testing::shootPdfPage(pdf, "salesboard", "printout_page1");
}

}  // namespace
}  // namespace xq::salesboard
