#include "caretaker/window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "caretaker/frame.h"
#include "platform/winui/msgbox.h"

namespace xq::caretaker {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

SelectionDialog::SelectionDialog(const RunContext& ctx, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(" Reorg [ / BackUp ]   -   deskhome & Co."));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Verzeichnis für  XQger & Co.  ( ...\\BRELTON\\ )")));
    lay->addWidget(new QLabel(q(" " + ctx.programFolder)));
    list_ = new QListWidget;
    for (const Branch& b : GADIRLIST()) {
        auto* item = new QListWidgetItem(q(b.label + "   " + b.folder), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    list_->setCurrentRow(0);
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
    connect(articles_, &QPushButton::clicked, this, [this] { done(kArticleOnly); });
    connect(backup_, &QCheckBox::toggled, this, [this] { updateButtons(); });
    connect(all, &QPushButton::clicked, this, [this] { setAll(true); });
    connect(clear_, &QPushButton::clicked, this, [this] { setAll(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(start_, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QListWidget::itemChanged, this, [this] { updateButtons(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* i) {
        i->setCheckState(i->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    updateButtons();
}

std::vector<const Branch*> SelectionDialog::chosen() const {
    std::vector<const Branch*> out;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) out.push_back(&GADIRLIST()[size_t(i)]);
    return out;
}

bool SelectionDialog::backup() const { return backup_->isChecked(); }

void SelectionDialog::setAll(bool on) {
    for (int i = 0; i < list_->count(); ++i) list_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    updateButtons();
}

void SelectionDialog::updateButtons() {
    bool any = !chosen().empty();
    start_->setEnabled(any);
    clear_->setEnabled(any);
    articles_->setEnabled(!any && !backup_->isChecked());
}

InfoWindow::InfoWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral(" Reorg [ / BackUp ] - deskhome & Co."));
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
    QApplication::processEvents();
}

QString InfoWindow::text() const { return view_->toPlainText(); }

int runWindowed(const settings::Settings& s) {
    RunContext ctx;
    std::string message;
    if (!startContext(ctx, s, &message)) {
        winui::msgStop(q(message));
        return kRefused;
    }
    ctx.pauses = true;   // the operator follows the run in the info window
    SelectionDialog dlg(ctx);
    dlg.setModal(true);
    const int chosen = dlg.exec();
    Ui ui;
    ui.box = [](const std::string& title, const std::string& text) {
        winui::msgInfo(winui::messageText(text), q(title));
    };
    if (chosen == SelectionDialog::kArticleOnly) {
        InfoWindow info;
        info.show();
        ui.infoView = [&info](const std::string& t) { info.setInfo(t); };
        Result r = REORG_ARTIKELDATEN(ctx, ui);
        return r.code == 1 ? kAborted : r.code == 2 ? kNotice : kDone;
    }
    if (chosen != QDialog::Accepted) {
        winui::msgInfo(QStringLiteral(" Abbruch durch User !"), QStringLiteral("Info"));
        return kDone;
    }
    if (ctx.live && !winui::msgYesNo(winui::messageText(std::string_view(
                                         "Verzeichnis enthält aktuellen Datenbestand !\r\n\r\nReorg durchführen ?")),
                                     QStringLiteral("Frage"), false)) {
        winui::msgInfo(QStringLiteral("Verzeichnis für Test-Variante NICHT zugelassen !"), QStringLiteral("Info"));
        return kDone;
    }
    ctx.backup = dlg.backup();
    ctx.mail = false;
    InfoWindow info;
    info.show();
    ui.infoView = [&info](const std::string& t) { info.setInfo(t); };
    int rc = runRows(ctx, dlg.chosen(), ui);
    info.close();
    return rc;
}

}  // namespace xq::caretaker
