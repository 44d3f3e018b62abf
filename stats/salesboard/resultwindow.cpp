// The result window and its printout.
#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <QLabel>

#include "platform/print/stamp.h"
#include "platform/winui/msgbox.h"
#include "stats/salesboard/windows.h"

namespace xq::salesboard {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QColor kEven(190, 215, 190), kOdd(230, 230, 230), kRed(255, 0, 0), kBlack(0, 0, 0);

}  // namespace

// The window takes over the grid, and the model's callbacks capture this and read grid_ whenever
// the view asks for a cell. The grid must therefore keep its shape while the window lives: every
// row and the footer need one value per entry of cols, and labels one per row.
ResultWindow::ResultWindow(SalesBoard& sb, ResultGrid grid, std::string market, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Umsatz - Statistik"), parent), sb_(sb), grid_(std::move(grid)),
      market_(std::move(market)) {
    setClientSize(980, 560);
    QLabel* title = addLabel(kTitle, q(grid_.title), QRect(10, 8, 960, 24));
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(12);
    f.setBold(grid_.boldTitle);
    title->setFont(f);
    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(grid_.rows.size()); });
    int labelWidth = grid_.labelWidth;
    // The given label width is a lower limit. Each label may widen it to its text plus 12 pixels,
    // but to no more than 280: from 100, a text of 150 pixels gives 162 and one of 400 gives 280.
    // A given width above 280 stays.
    for (const auto& l : grid_.labels)
        labelWidth = std::max(labelWidth, std::min(280, QFontMetrics(font()).horizontalAdvance(q(l)) + 12));
    winui::GridColumn label = winui::gridColumn(q(grid_.labelTitle), labelWidth, Qt::AlignLeft | Qt::AlignVCenter,
                                     [this](int r) { return q(grid_.labels[size_t(r)]); });
    label.footer = [] { return QStringLiteral("Totals ->"); };
    model_->addColumn(std::move(label));
    // The widths of the old window were made for a smaller font: at least the widest value fits.
    const int fits = QFontMetrics(font()).horizontalAdvance(QStringLiteral("99.999.999")) + 10;
    for (int c = 0; c < int(grid_.cols.size()); ++c) {
        winui::GridColumn col;
        col.title = q(grid_.cols[size_t(c)].title);
        col.width = std::max(grid_.cols[size_t(c)].width, fits);
        col.align = Qt::AlignRight | Qt::AlignVCenter;
        col.value = [this, c](int r) { return q(grid_.cellText(r, c)); };
        // The sign is taken from the number in the grid, not from the formatted text, so the
        // colour does not depend on how cellText writes a value.
        col.foreground = [this, c](int r) {
            return std::optional<QColor>(grid_.rows[size_t(r)][size_t(c)] < 0 ? kRed : kBlack);
        };
        col.footer = [this, c] { return q(grid_.footerText(c)); };
        col.footerForeground = [this, c] { return std::optional<QColor>(grid_.footer[size_t(c)] < 0 ? kRed : kBlack); };
        model_->addColumn(std::move(col));
    }
    model_->setRowBackground([](int r) { return std::optional<QColor>(r % 2 == 0 ? kEven : kOdd); });
    view_ = add(kBrowse, new winui::GridView(model_), QRect(10, 40, 960, 470));
    view_->setFrozenColumns(1);
    view_->setFooterVisible(true);
    view_->setRowHeightExtra(4);
    // The label column is column 0 of the view, so grid columns shift by one: a super header over
    // grid columns 0 to 2 spans view columns 1 to 3.
    for (const auto& s : grid_.supers) view_->addSuperHeader(s.first + 1, s.last + 1, q(s.title));
    addButton(kPrint, QStringLiteral("&Drucken"), QRect(10, 520, 120, 30));
    onClick(kPrint, [this] { print(); });
    addButton(kBack, QStringLiteral("&Zurück"), QRect(850, 520, 120, 30), true);
    onClick(kBack, [this] { end(kBack); });
}

void ResultWindow::print() {
    print::Document doc = PRINTSTAT(grid_, market_, print::pageStampNow(sb_.user.whole, "dd.mm.yyyy"));
    // Nothing to print ends here, before the user is asked for a printer.
    if (doc.empty()) return;
    std::string printer = sb_.choosePrinter(this);
    // An empty name means that no printer was chosen, which ends the printing without a message.
    if (printer.empty()) return;
    print::PrintResult r = sb_.output(doc, printer);
    // A cancelled output also comes back as not ok, but it was the user's wish, so only real
    // failures are reported.
    if (!r.ok && !r.cancelled)
        winui::msgStop(q("Der Drucker \"" + printer + "\" konnte nicht drucken:\r\n" + r.error), QStringLiteral(" ACHTUNG!"),
                       this);
}

}  // namespace xq::salesboard
