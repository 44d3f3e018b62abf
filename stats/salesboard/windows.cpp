// The start window with its market buttons, the rights window and the wait window.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QThread>

#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "stats/salesboard/windows.h"

namespace xq::salesboard {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The flag of a market (the globe for the export), drawn in code.
QIcon flagIcon(std::string_view code) {
    QPixmap pm(48, 32);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    auto hStripes = [&](std::initializer_list<QColor> colours) {
        int n = int(colours.size()), i = 0;
        for (const QColor& c : colours) {
            p.setBrush(c);
            p.drawRect(0, 32 * i / n, 48, 32 / n + 1);
            ++i;
        }
    };
    auto vStripes = [&](std::initializer_list<QColor> colours) {
        int n = int(colours.size()), i = 0;
        for (const QColor& c : colours) {
            p.setBrush(c);
            p.drawRect(48 * i / n, 0, 48 / n + 1, 32);
            ++i;
        }
    };
    if (code == "DE") hStripes({Qt::black, QColor(221, 0, 0), QColor(255, 206, 0)});
    else if (code == "AU") hStripes({QColor(200, 16, 46), Qt::white, QColor(200, 16, 46)});
    else if (code == "PL") hStripes({Qt::white, QColor(220, 20, 60)});
    else if (code == "BN") hStripes({QColor(174, 28, 40), Qt::white, QColor(33, 70, 139)});
    else if (code == "CH") {
        pm.fill(QColor(218, 41, 28));
        p.setBrush(Qt::white);
        p.drawRect(20, 6, 8, 20);
        p.drawRect(14, 12, 20, 8);
    } else if (code == "UK") {
        pm.fill(QColor(1, 33, 105));
        p.setBrush(Qt::white);
        p.drawRect(0, 11, 48, 10);
        p.drawRect(19, 0, 10, 32);
        p.setBrush(QColor(200, 16, 46));
        p.drawRect(0, 13, 48, 6);
        p.drawRect(21, 0, 6, 32);
    } else if (code == "CZ") {
        hStripes({Qt::white, QColor(215, 20, 26)});
        p.setBrush(QColor(17, 69, 126));
        QPainterPath tri;
        tri.moveTo(0, 0);
        tri.lineTo(24, 16);
        tri.lineTo(0, 32);
        tri.closeSubpath();
        p.drawPath(tri);
    } else if (code == "SA") {
        pm.fill(QColor(0, 156, 59));
        p.setBrush(QColor(255, 223, 0));
        QPainterPath d;
        d.moveTo(24, 3);
        d.lineTo(45, 16);
        d.lineTo(24, 29);
        d.lineTo(3, 16);
        d.closeSubpath();
        p.drawPath(d);
        p.setBrush(QColor(0, 39, 118));
        p.drawEllipse(QPoint(24, 16), 7, 7);
    } else {
        // The export: a globe.
        p.setBrush(QColor(70, 130, 200));
        p.drawEllipse(QPoint(24, 16), 14, 14);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPoint(24, 16), 6, 14);
        p.drawLine(10, 16, 38, 16);
        p.drawLine(24, 2, 24, 30);
    }
    (void)vStripes;
    return QIcon(pm);
}

}  // namespace

void MSGWAIT(const QString& text, const QString& title, const std::function<void()>& action) {
    winui::WaitWindow w(text, title);
    winui::keepResponsive();
    if (action) {
        action();
    } else {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000) {
            winui::keepResponsive();
            QThread::msleep(20);
        }
    }
}

// ---- the start window ---------------------------------------------------------------------------------

StartWindow::StartWindow(SalesBoard& sb, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Bitte auswählen") + QString(16, ' ') + q(sb.buildTag), parent), sb_(sb) {
    setClientSize(520, 300);
    // Three rows of three flags, in the order of the old window.
    const char* order[] = {"DE", "CH", "AU", "XP", "SA", "UK", "CZ", "PL", "BN"};
    int i = 0;
    for (const char* code : order) {
        const MarketInfo* m = marketByCode(code);
        QPushButton* b = addButton(m->button, q(m->caption), QRect(20 + (i % 3) * 165, 15 + (i / 3) * 75, 150, 62));
        b->setIcon(flagIcon(code));
        b->setIconSize(QSize(48, 32));
        b->setToolTip(q(m->hint));
        onClick(m->button, [this, code] { openMarket(code); });
        ++i;
    }
    addButton(kSettings, QStringLiteral("&Settings"), QRect(20, 250, 150, 32));
    onClick(kSettings, [this] {
        {
            RightsWindow w(sb_, this);
            if (w.hasUsers()) w.exec();
        }
        loadRights();
    });
    addButton(kQuit, QStringLiteral("&Beenden"), QRect(350, 250, 150, 32));
    onClick(kQuit, [this] { end(kQuit); });
    loadRights();
}

void StartWindow::loadRights() {
    try {
        sb_.rights = AGETRIGHTS(sb_.users(), sb_.code());
    } catch (const std::exception&) {
        sb_.rights = Rights{};
    }
    for (const auto& m : markets()) setEnabled(m.button, sb_.rights[size_t(m.bit)]);
    setEnabled(kSettings, sb_.maySetRights());
}

void StartWindow::openMarket(const char* code) {
    if (std::string_view(code) == "XP") {
        ExportCriteria w(sb_, this);
        if (!w.loadError().isEmpty()) {
            winui::msgStop(w.loadError(), QStringLiteral(" ACHTUNG!"), this);
            return;
        }
        w.exec();
        return;
    }
    ensureSalesboardIni(sb_.workDir);
    std::vector<Salesperson> list = AGETVKNR(sb_.users(), code);
    if (list.empty()) return;
    MarketCriteria w(sb_, code, std::move(list), this);
    w.exec();
}

// ---- the rights window ------------------------------------------------------------------------------

RightsWindow::RightsWindow(SalesBoard& sb, QWidget* parent)
    : winui::Dialog(QStringLiteral(" bitte Berechtigungen festlegen"), parent), sb_(sb) {
    rows_ = rightsRows(sb_.users());
    if (rows_.empty()) {
        winui::msgStop(QStringLiteral("Es wurden keine Benutzer ( secfor.dbf ) gefunden."), QStringLiteral(" ACHTUNG!"),
                       parent);
        return;
    }
    setClientSize(480, 330);
    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(rows_.size()); });
    model_->addColumn(winui::gridColumn(QStringLiteral("VkNr"), 50, Qt::AlignLeft | Qt::AlignVCenter,
                       [this](int r) { return q(rows_[size_t(r)].vknr); }));
    model_->addColumn(winui::gridColumn(QStringLiteral(" Vk Name"), 180, Qt::AlignLeft | Qt::AlignVCenter,
                       [this](int r) { return q(rows_[size_t(r)].fullName); }));
    grid_ = add(kBrowse, new winui::GridView(model_), QRect(10, 10, 260, 310));
    connect(grid_, &winui::GridView::currentRowChanged, this, [this](int r) { showRow(r); });
    for (const auto& m : markets()) {
        addCheckBox(m.rightsBox, q(m.rightsCaption), QRect(290, 10 + 26 * m.bit, 170, 22));
        onChange(m.rightsBox, [this] {
            if (!loading_) setChanged(true);
        });
    }
    addButton(kTake, QStringLiteral("Übernehmen"), QRect(290, 250, 88, 28));
    onClick(kTake, [this] {
        if (row_ < 0) return;
        Rights r{};
        for (const auto& m : markets()) r[size_t(m.bit)] = isChecked(m.rightsBox);
        rows_[size_t(row_)].mask = NSAVERIGHTS(sb_.users(), rows_[size_t(row_)].user, r);
        setChanged(false);
    });
    addButton(kReset, QStringLiteral("Rücksetzen"), QRect(382, 250, 88, 28));
    onClick(kReset, [this] {
        showRow(row_);
        setChanged(false);
    });
    addButton(kClose, QStringLiteral("S&chließen"), QRect(290, 290, 180, 28));
    onClick(kClose, [this] { end(kClose); });
    setChanged(false);
    selectRow(0);
}

void RightsWindow::selectRow(int row) {
    if (!grid_) return;
    grid_->setCurrentRow(row);
    showRow(row);
}

void RightsWindow::showRow(int row) {
    if (row < 0 || row >= int(rows_.size())) return;
    row_ = row;
    loading_ = true;
    Rights r = rightsOfMask(rows_[size_t(row)].mask);
    for (const auto& m : markets()) setChecked(m.rightsBox, r[size_t(m.bit)]);
    loading_ = false;
}

void RightsWindow::setChanged(bool on) {
    changed_ = on;
    setEnabled(kBrowse, !on);
    setEnabled(kClose, !on);
    setEnabled(kTake, on);
    setEnabled(kReset, on);
}

}  // namespace xq::salesboard
