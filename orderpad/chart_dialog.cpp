// The sales chart dialog.
#include "orderpad/chart_dialog.h"

#include <QPushButton>

#include "common/fields.h"
#include "common/winkit/barchart.h"
#include "orderpad/formats.h"
#include "orderpad/tables.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/dialog.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::orderpad {

namespace {
// Shows how often the article of the current TMP line was sold, month by month. DIAGRAMM has
// salesChartData read the line into a SalesChartData, and GRAPHWIN builds the dialog from that
// copy alone. TMP must therefore stand on the wanted line before DIAGRAMM is called.
constexpr int kChartWidth = 546, kChartHeight = 300;
}  // namespace

bool salesChartData(OrderPad& p, SalesChartData& out) {
    xbase::Table& t = p.area("TMP");
    const ProposalFields& f = p.fields.tmp();
    if (!f.hasMonths()) return false;
    out.values.clear();
    // VK[12] is the oldest month and VK[0] the current one, so counting down puts the 13 values in
    // the same oldest-first order as the labels.
    for (int m = 12; m >= 0; --m) out.values.push_back(common::numberAt(t, f.VK[m]));
    out.labels = ALAST13MONTH(p.today(), true);
    out.caption = common::textAt(t, f.ARTNR) + " has been sold   " +
                  xq::alltrim(xq::str(common::numberAt(t, f.VK_TOTAL), 6, 0)) + " times";
    // Thirteen months in a row always touch exactly two calendar years, so two year texts are
    // enough: in March 2024 they are "2023" and "2024".
    out.lastYear = std::to_string(p.today().year() - 1);
    out.thisYear = std::to_string(p.today().year());
    return true;
}

std::unique_ptr<winui::Dialog> GRAPHWIN(const SalesChartData& data, QWidget* parent) {
    auto d = std::make_unique<winui::Dialog>(QString::fromStdString(data.caption), parent);
    d->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    d->setClientSize(kChartWidth, kChartHeight + 44);
    auto* chart = d->add(kChart, new BarChart, QRect(0, 0, kChartWidth, kChartHeight));
    QStringList labels;
    for (const auto& l : data.labels) labels << QString::fromStdString(l);
    chart->setData(data.values, labels, QString::fromStdString(data.lastYear), QString::fromStdString(data.thisYear));
    d->addButton(kOk, QStringLiteral("&OK"), QRect(kChartWidth / 2 - 50, kChartHeight + 8, 100, 28), true);
    winui::Dialog* raw = d.get();
    // The handler takes the bare pointer because d itself is handed to the caller; the dialog it
    // points to stays the same object.
    d->onClick(kOk, [raw] { raw->end(kOk); });
    return d;
}

void DIAGRAMM(OrderPad& p, QWidget* parent) {
    SalesChartData data;
    if (!salesChartData(p, data)) {
        winui::msgOk(winui::messageText(std::string("dbf mit falschem Aufbau gefunden.\r\nEs kann kein Diagramm erstellt werden.")),
                     QStringLiteral(" ACHTUNG"), parent);
        return;
    }
    auto d = GRAPHWIN(data, parent);
    // A scripted run builds the dialog but must not wait in exec for a click.
    if (!winui::scripted()) d->exec();
}

}  // namespace xq::orderpad
