/*
 * Lets an operator tick branches, starts the chosen work and shows its log while it runs.
 * runWindowed prepares the context and calls ADIRLIST_AUSWAHL, which runs the SelectionDialog and
 * turns its exit code into a Result: negative when the article run has already taken place, 0 when
 * rows and backup flag are set, 10 when nothing is to run. For 0, runRows works through the rows
 * and sends log text to the InfoWindow through ui.infoView. The tick marks in the table and the
 * backup box hold the selection; the buttons are recomputed from them.
 */
#include "caretaker/window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "caretaker/frame.h"
#include "platform/winui/msgbox.h"

namespace xq::caretaker {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The order matters: the table is filled and the buttons are made before itemChanged is connected,
// because updateButtons reads the mark of each row and switches the buttons. The closing
// updateButtons call sets the first state, with Start and the reset button off.
SelectionDialog::SelectionDialog(const RunContext& ctx, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(" Reorg [ / BackUp ]   -   deskhome & Co."));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Verzeichnis für  XQger & Co.  ( ...\\BRELTON\\ )")));
    lay->addWidget(new QLabel(q(" " + ctx.programFolder)));
    // The branch table: the chosen mark, the label and the data folder, rows in alternating colours.
    list_ = new QTableWidget(int(GADIRLIST().size()), 3);
    list_->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Distribution"), QStringLiteral(" SubDir")});
    list_->verticalHeader()->hide();
    list_->setColumnWidth(0, 24);
    list_->setColumnWidth(1, 110);
    list_->setColumnWidth(2, 132);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 8);
    list_->setStyleSheet(QStringLiteral("QTableWidget { color: rgb(0,54,135); background: white; "
                                        "alternate-background-color: rgb(206,239,255); }"));
    list_->setAlternatingRowColors(true);
    for (int r = 0; r < list_->rowCount(); ++r) {
        const Branch& b = GADIRLIST()[size_t(r)];
        auto* mark = new QTableWidgetItem;
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        mark->setCheckState(Qt::Unchecked);
        list_->setItem(r, 0, mark);
        for (int c : {1, 2}) {
            auto* item = new QTableWidgetItem(q(c == 1 ? b.label : b.folder));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            list_->setItem(r, c, item);
        }
    }
    // Both scroll bars are off, so the fixed size must hold the header and all rows. The width
    // repeats the column widths set above plus 4: 24 + 110 + 132 + 4 = 270.
    const int height = list_->horizontalHeader()->height() + list_->rowCount() * list_->verticalHeader()->defaultSectionSize() + 4;
    list_->setFixedSize(24 + 110 + 132 + 4, height);
    list_->setCurrentCell(0, 1);
    lay->addWidget(list_);
    backup_ = new QCheckBox(QStringLiteral("  BackUp ausführen"));
    lay->addWidget(backup_);
    auto* row = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("alle setzen"));
    clear_ = new QPushButton(QStringLiteral("alle rücksetzen"));
    auto* cancel = new QPushButton(QStringLiteral("Abbruch"));
    start_ = new QPushButton(QStringLiteral("Start Reorg"));
    for (auto* b : {all, clear_, cancel, start_}) row->addWidget(b);
    lay->addLayout(row);
    articles_ = new QPushButton(QStringLiteral("Reorg  ARTIKEL  VK-, BO-, Lieferdaten      GER"));
    lay->addWidget(articles_);
    // done() closes the dialog with 2, apart from QDialog's Rejected (0) and Accepted (1), so the
    // caller can tell the three exits apart.
    connect(articles_, &QPushButton::clicked, this, [this] { done(kArticleOnly); });
    connect(backup_, &QCheckBox::toggled, this, [this] { updateButtons(); });
    connect(all, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(clear_, &QPushButton::clicked, this, [this] { setAll(false); });
    // Calls done() directly, since reject() is overridden to do nothing and would leave the dialog
    // open.
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(start_, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QTableWidget::itemChanged, this, [this] { updateButtons(); });
    connect(list_, &QTableWidget::cellDoubleClicked, this, [this](int r, int) {
        // The clicked column is ignored: the row's mark flips, and that change raises itemChanged,
        // which refreshes the buttons.
        QTableWidgetItem* i = list_->item(r, 0);
        i->setCheckState(i->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    updateButtons();
}

// Table row i stands for GADIRLIST()[i], so both must keep the same order; the pointers lead into
// the branch table itself, not to copies.
std::vector<const Branch*> SelectionDialog::chosen() const {
    std::vector<const Branch*> out;
    for (int i = 0; i < list_->rowCount(); ++i)
        if (list_->item(i, 0)->checkState() == Qt::Checked) out.push_back(&GADIRLIST()[size_t(i)]);
    return out;
}

bool SelectionDialog::backup() const { return backup_->isChecked(); }

void SelectionDialog::setAll(bool on) {
    for (int i = 0; i < list_->rowCount(); ++i) list_->item(i, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    updateButtons();
}

// The article run excludes both other choices: one ticked row turns Start on and the article
// button off, while the backup box alone leaves both off.
void SelectionDialog::updateButtons() {
    bool any = !chosen().empty();
    start_->setEnabled(any);
    clear_->setEnabled(any);
    articles_->setEnabled(!any && !backup_->isChecked());
}

InfoWindow::InfoWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(" Reorg [ / BackUp ] - deskhome & Co.") + QString(60, QChar(' ')) +
                   QStringLiteral("caretaker " XQ_CARETAKER_VERSION));
    auto* lay = new QVBoxLayout(this);
    view_ = new QPlainTextEdit;
    view_->setReadOnly(true);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setStyleSheet(QStringLiteral("color: rgb(0,54,135); background: white;"));
    lay->addWidget(view_);
    resize(820, 600);
}

void InfoWindow::setInfo(const std::string& text) {
    QString t = q(text);
    t.remove(QChar('\r'));
    view_->setPlainText(t);
    // The run goes on at the bottom: keep the newest line in sight, as a log one follows does.
    view_->moveCursor(QTextCursor::End);
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
    // Handles pending events now, so the window repaints even while the caller keeps working
    // without returning to the event loop.
    QApplication::processEvents();
}

QString InfoWindow::text() const { return view_->toPlainText(); }

Result ADIRLIST_AUSWAHL(RunContext& ctx, Ui& ui, std::vector<const Branch*>& rows, Result& articleRun) {
    // Cleared first, so a cancelled selection or an article run leaves no backup request behind.
    ctx.backup = false;
    SelectionDialog dlg(ctx);
    dlg.setModal(true);
    const int chosen = dlg.exec();
    if (chosen == SelectionDialog::kArticleOnly) {
        InfoWindow info;
        info.show();
        // The view is set on a copy because it refers to info, which ends with this block; the
        // caller's ui must not keep it.
        Ui articleUi = ui;
        articleUi.infoView = [&info](const std::string& t) { info.setInfo(t); };
        articleRun = REORG_ARTIKELDATEN(ctx, articleUi);
        return {-1, ""};
    }
    if (chosen != QDialog::Accepted) return {10, " Abbruch durch User !"};
    // Asked only for a live folder, and before the backup flag and the rows are handed over, so a
    // refusal passes no selection on.
    if (ctx.live && !winui::msgYesNo(winui::messageText(std::string_view(
                                         "Verzeichnis enthält aktuellen Datenbestand !\r\n\r\nReorg durchführen ?")),
                                     QStringLiteral("Frage"), false))
        return {10, "Verzeichnis für Test-Variante NICHT zugelassen !"};
    ctx.backup = dlg.backup();
    rows = dlg.chosen();
    return {0, ""};
}

int runWindowed(const settings::Settings& s) {
    RunContext ctx;
    std::string message;
    if (!startContext(ctx, s, &message)) {
        winui::msgStop(q(message));
        return kRefused;
    }
    ctx.pauses = true;   // the operator follows the run in the info window
    Ui ui;
    ui.box = [](const std::string& title, const std::string& text) {
        winui::msgInfo(winui::messageText(text), q(title));
    };
    std::vector<const Branch*> rows;
    Result articleRun;
    const Result chosen = ADIRLIST_AUSWAHL(ctx, ui, rows, articleRun);
    // A negative code means the article run is over: its own code 1 gives kAborted, 2 gives
    // kNotice, and other values give kDone.
    if (chosen.code < 0) return articleRun.code == 1 ? kAborted : articleRun.code == 2 ? kNotice : kDone;
    if (chosen.code != 0) {
        winui::msgInfo(q(chosen.text), QStringLiteral("Info"));
        return kDone;
    }
    ctx.mail = false;
    InfoWindow info;
    info.show();
    // The view holds a reference to info, so info has to live until runRows has returned.
    ui.infoView = [&info](const std::string& t) { info.setInfo(t); };
    int rc = runRows(ctx, rows, ui);
    info.close();
    return rc;
}

}  // namespace xq::caretaker
