// The order proposal dialog.
#include "orderpad/proposal_dialog.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <QLabel>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStringList>

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/winkit/calendar.h"
#include "orderpad/callpoints.h"
#include "orderpad/dialogs.h"
#include "orderpad/gridcolumns.h"
#include "orderpad/formats.h"
#include "orderpad/purchase.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/meter.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::orderpad {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// The "@E" pictures write a decimal comma and a point between thousands: 1234.5 under "@E
// 999,999.9" reads 1.234,5.
QString pic(double v, const char* picture) { return q(xq::transform(xq::Value(v, 15, 4), picture)); }

const QColor kRed(220, 0, 0), kYellow(255, 255, 0), kOrange(255, 204, 0), kGreen(0, 204, 0);

// The pictures of the state column and its legend: a red "M" for MIN_BEST, a yellow "!" for
// MELD_BEST, none for NIX. The picture stays the same on the selected row, so that the state of
// the current article is seen in the selection band too.
QPixmap stockPixmap(StockPicture picture) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    if (picture == StockPicture::NIX) return pm;
    const bool min = picture == StockPicture::MIN_BEST;
    QPainter painter(&pm);
    painter.setPen(Qt::black);
    painter.setBrush(min ? kRed : kYellow);
    // The one-pixel pen adds to the size, so 15 by 15 fills the 16 by 16 picture.
    painter.drawRect(0, 0, 15, 15);
    QFont f = painter.font();
    f.setBold(true);
    f.setPixelSize(12);
    painter.setFont(f);
    painter.setPen(min ? Qt::white : Qt::black);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, min ? QStringLiteral("M") : QStringLiteral("!"));
    return pm;
}

}  // namespace

QIcon stockIcon(StockPicture picture) {
    if (picture == StockPicture::NIX) return QIcon();
    QIcon icon;
    const QPixmap pm = stockPixmap(picture);
    icon.addPixmap(pm, QIcon::Normal);
    icon.addPixmap(pm, QIcon::Selected);
    return icon;
}

namespace {

// Writes the whole style sheet, so the call without a background takes back an earlier colour. fg
// has no effect then, and a null widget is ignored.
void mark(QWidget* w, std::optional<QColor> bg, QColor fg = Qt::black) {
    if (!w) return;
    w->setStyleSheet(bg ? QStringLiteral("background-color:%1; color:%2;").arg(bg->name(), fg.name())
                        : QStringLiteral("background-color:white; color:black;"));
}

}  // namespace

// Builds the controls, then the grid over TMP, then connects the buttons, and fills the view last.
// The grid holds no data of its own: its rows are the record numbers in rows_, and its cells read
// TMP when asked. p is kept by reference and has to outlive the dialog.
ProposalDialog::ProposalDialog(OrderPad& p, const std::string& lfnr, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Bestellvorschläge / Verk.- Auswertung"), parent), p_(p), lfnr_(lfnr) {
    setClientSize(1180, 700);
    setEscapeCloses(false);
    Supplier s = readSupplier(p_, lfnr).value_or(Supplier{});
    addLabel(kSupplier, q(" Lieferant : " + s.name1 + ", " + s.name2), QRect(8, 8, 560, 20));
    QStringList groups;
    // The last two characters of the supplier number are the supplier code of the articles. The
    // entries begin with the group, which groupChanged() and analyse() cut out as the first three
    // characters.
    for (const auto& g : AGETLFAGRP(p_, xq::right(lfnr, 2))) groups << q(g);
    addComboBox(kGroup, groups, QRect(8, 34, 260, 24));
    const char* sets[] = {" Export", " DE", " UK", " CZ", " PL"};
    for (int i = 0; i < 5; ++i) {
        // The ids run on from kExport in the order of DataSet; groupChanged() and analyse()
        // address the boxes by that offset. The first box, export, starts unchecked.
        addCheckBox(kExport + i, QString::fromUtf8(sets[i]), QRect(280 + i * 64, 34, 62, 24));
        setChecked(kExport + i, i != 0);
    }
    addLabel(0x7001, QStringLiteral("Zeitraum von"), QRect(610, 8, 90, 20));
    winui::DateEdit* from = addDateEdit(kFrom, QRect(610, 34, 90, 24), {"dd.mm.yyyy", 1990});
    from->setDate(Date::fromYmd(p_.today().year(), 1, 1));
    addButton(kFromCalendar, QStringLiteral("..."), QRect(702, 34, 24, 24));
    addLabel(0x7002, QStringLiteral("bis"), QRect(734, 8, 90, 20));
    winui::DateEdit* to = addDateEdit(kTo, QRect(734, 34, 90, 24), {"dd.mm.yyyy", 1990});
    to->setDate(p_.today());
    addButton(kToCalendar, QStringLiteral("..."), QRect(826, 34, 24, 24));
    addButton(kAnalyse, QStringLiteral("Auswertung Starten"), QRect(860, 8, 150, 28))->setToolTip(QStringLiteral("VK-Auswertung starten"));
    addButton(kSend, QStringLiteral("Bestellung ausführen"), QRect(860, 40, 150, 28))
        ->setToolTip(QStringLiteral("Bestellung abspeichern und an Lieferanten schicken."));
    addButton(kBack, QStringLiteral("Zurück"), QRect(1020, 8, 150, 28))->setToolTip(QStringLiteral("Zurück zum Hauptbildschirm"));
    addButton(kChart, QStringLiteral("Details"), QRect(1020, 40, 72, 28))
        ->setToolTip(QStringLiteral("Anzeige einer Verkaufs-Statistik des ausgewählten Artikels"));
    addButton(kRemove, QStringLiteral("Löschen"), QRect(1096, 40, 74, 28))->setToolTip(QStringLiteral("aktuelle Zeile löschen"));
    addButton(kAdd, QStringLiteral("Hinzufügen"), QRect(1096, 72, 74, 28))->setToolTip(QStringLiteral("Der Bestellung einen Artikel hinzufügen"));
    addLabel(0x7003, QStringLiteral("Artikel mit Bestellmenge 0 anzeigen"), QRect(8, 66, 240, 20));
    auto* all = add(kAll, new QRadioButton(QStringLiteral(" JA")), QRect(250, 66, 60, 20));
    add(kNonZero, new QRadioButton(QStringLiteral(" NEIN")), QRect(310, 66, 70, 20));
    // Set before the signal is connected further down, since showAll() would reach for the grid,
    // which does not exist yet.
    all->setChecked(true);

    // The grid.
    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(rows_.recs.size()); });
    // Moves TMP to the record behind a grid row and returns the shared table, or null when the row
    // or record is gone. Painting a cell therefore changes the position of TMP, so code that reads
    // a line has to go to its record first.
    auto at = [this](int row) -> xbase::Table* {
        xbase::Table& t = p_.area("TMP");
        if (row < 0 || size_t(row) >= rows_.recs.size() || !t.goTo(rows_.recs[size_t(row)])) return nullptr;
        return &t;
    };
    // The column lambdas keep f by reference after the constructor has ended, so it has to refer
    // to an object that lives as long as the grid.
    const ProposalFields& f = p_.fields.tmp();
    auto numberCol = [&](const char* title, int field, int width = 70) {
        winui::GridColumn c = column(QString::fromUtf8(title), width, Qt::AlignRight | Qt::AlignVCenter);
        c.value = [at, field](int r) { auto* t = at(r); return t ? pic(common::numberAt(*t, field), "@E 999,999") : QString(); };
        return c;
    };
    winui::GridColumn state = column(QString::fromUtf8(""), 24, Qt::AlignCenter);
    auto pictureAt = [at, &f](int r) {
        auto* t = at(r);
        return t ? stockPicture(common::numberAt(*t, f.QTY_STOCK), common::numberAt(*t, f.MIN_STOCK),
                                common::numberAt(*t, f.ALERTSTOCK))
                 : StockPicture::NIX;
    };
    state.value = [](int) { return QString(); };
    state.icon = [pictureAt](int r) { return stockIcon(pictureAt(r)); };
    model_->addColumn(state);
    model_->addColumn(column(QString::fromUtf8("Artikel"), 150, Qt::AlignLeft | Qt::AlignVCenter,
                             [at, &f](int r) { auto* t = at(r); return t ? q(common::textAt(*t, f.ARTNR)) : QString(); }));
    model_->addColumn(numberCol("Bestand", f.QTY_STOCK));
    winui::GridColumn qty = numberCol(" Qty. To \n Order ", f.QTY_2ORDER, 80);
    qty.bold = true;
    qty.value = [at, &f](int r) {
        auto* t = at(r);
        return t ? QString::number(common::numberAt(*t, f.QTY_2ORDER), 'f', 0) : QString();
    };
    qty.background = [at, &f](int r) -> std::optional<QColor> {
        auto* t = at(r);
        if (!t) return std::nullopt;
        double mb = common::numberAt(*t, f.MB_CONTENT), qv = common::numberAt(*t, f.QTY_2ORDER);
        // Red marks a quantity that is not a whole number of master boxes: with content 12, 30
        // leaves 6 and is red, 36 is green. Without a content there is nothing to check and the
        // cell is green.
        return mb > 0 && std::fmod(qv, mb) != 0 ? kRed : kGreen;
    };
    qty.edit = [this](int r, const QString& v) { return setQuantity(r, v); };
    model_->addColumn(qty);
    model_->addColumn(numberCol("Masterbox \nInhalt ", f.MB_CONTENT));
    model_->addColumn(numberCol("Backorders \nSupplier ", f.SUPPBO));
    winui::GridColumn own = numberCol("VK eigener\nZeitraum", f.VK_QTY_X);
    own.bold = true;
    own.foreground = [](int) -> std::optional<QColor> { return QColor(Qt::blue); };
    model_->addColumn(own);
    winui::GridColumn avg12 = column(QString::fromUtf8("Ø letzten\n12 Monate"), 70, Qt::AlignRight | Qt::AlignVCenter);
    avg12.value = [at, &f](int r) { auto* t = at(r); return t ? pic(common::numberAt(*t, f.VK_AVG_12), "@E 999,999.9") : QString(); };
    model_->addColumn(avg12);
    winui::GridColumn avg3 = column(QString::fromUtf8("Ø letzten\n3 Monate"), 70, Qt::AlignRight | Qt::AlignVCenter);
    avg3.value = [at, &f](int r) { auto* t = at(r); return t ? pic(common::numberAt(*t, f.VK_AVG_3), "@E 999,999.9") : QString(); };
    model_->addColumn(avg3);
    model_->addColumn(numberCol("aktuell", f.VK[0]));
    model_->addColumn(numberCol("Total ", f.BO_TOTAL));
    const char* backorderHeads[5] = {" Exp ", " Ger ", " UK ", " CZ ", " PL "};
    for (int i = 0; i < 5; ++i) model_->addColumn(numberCol(backorderHeads[i], f.BO[i], 55));
    model_->setRowBackground([](int r) -> std::optional<QColor> { return r % 2 ? QColor(217, 217, 255) : QColor(250, 250, 250); });
    grid_ = add(kGrid, new winui::GridView(model_), QRect(8, 96, 1164, 470));
    // State, article and stock stay in place when scrolling. The headers below go by column index
    // from 0: 6 to 9 are own period, the two averages and the current month, 10 to 15 the
    // backorder total and the five sets. A column added or moved before them shifts these numbers.
    grid_->setFrozenColumns(3);
    grid_->addSuperHeader(6, 9, QStringLiteral("Verkäufe"));
    grid_->addSuperHeader(10, 15, QStringLiteral("Kunden-Rückstände"));
    grid_->setRowHeightExtra(4);
    connect(grid_, &winui::GridView::currentRowChanged, this, [this](int) { showDetails(); });
    // The Delete key in the list removes the line as the button does, after the same question.
    auto* del = new QShortcut(QKeySequence::Delete, grid_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, [this] { removeCurrent(); });

    // Details and totals.
    auto detail = [&](int id, int x, int y, int w, const char* label) {
        addLabel(id + 0x7100, QString::fromUtf8(label), QRect(x, y, w, 18));
        QLabel* l = addLabel(id, QString(), QRect(x, y + 18, w, 22));
        l->setFrameShape(QFrame::Box);
        l->setAutoFillBackground(true);
    };
    detail(kDescr, 8, 574, 360, "Beschreibung");
    detail(kPrice, 376, 574, 100, "EK");
    addLabel(kPriceSign, QString(), QRect(478, 592, 16, 22));
    detail(kAlert, 500, 574, 80, "Meldebestand");
    detail(kMinStock, 586, 574, 80, "Mindestbestand");
    detail(kMinOrder, 672, 574, 80, "Min. Bestellung");
    detail(kMaxOrder, 758, 574, 80, "Max. Bestellung");
    detail(kVolume, 844, 574, 80, "Volumen MB");
    addLabel(kValueLabel, QStringLiteral("Gesamt-Bestellwert"), QRect(8, 630, 140, 22));
    addLabel(kValue, QString(), QRect(150, 630, 120, 22))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabel(kValueSign, QString(), QRect(274, 630, 20, 22));
    addLabel(kVolumeLabel, QStringLiteral("Gesamt-Volumen"), QRect(310, 630, 120, 22));
    addLabel(kVolumeTotal, QString(), QRect(430, 630, 110, 22))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabel(kVolumeUnit, QStringLiteral("m³"), QRect(544, 630, 30, 22));
    // The legend: the two pictures with their meaning.
    auto legend = [&](int id, int x, StockPicture picture, const char* meaning) {
        addLabel(id, QString(), QRect(x, 633, 16, 16))->setPixmap(stockPixmap(picture));
        addLabel(id + 1, QString::fromUtf8(meaning), QRect(x + 20, 630, 200, 22));
    };
    legend(0x7004, 600, StockPicture::MIN_BEST, "= Mindestbestand ist erreicht");
    legend(0x7006, 820, StockPicture::MELD_BEST, "= Meldebestand ist erreicht");

    onChange(kGroup, [this] { groupChanged(); });
    onClick(kAnalyse, [this] { analyse(); });
    onClick(kSend, [this] { send(); });
    onClick(kBack, [this] {
        if (winui::msgYesNo(QStringLiteral("Diesen Bildschirm verlassen ?"), QStringLiteral(" ACHTUNG "), false, this))
            end(kBack);
    });
    onClick(kRemove, [this] { removeCurrent(); });
    onClick(kAdd, [this] {
        // 0 means that nothing came back. Otherwise the totals must follow, since the line returns
        // with its quantity, and the returned line is selected.
        if (uint32_t back = NADDPRODUCT(p_, this)) {
            UPDGLOBALVALS(p_);
            refresh(back);
        }
    });
    onClick(kChart, [this] {
        xbase::Table& t = p_.area("TMP");
        uint32_t rec = currentRecno();
        if (rec && t.goTo(rec)) SALESCHART(p_, common::textAt(t, p_.fields.tmp().ARTNR));
    });
    // The two radio buttons exclude each other, so this one signal reports both choices: on for
    // JA, off for NEIN.
    connect(all, &QRadioButton::toggled, this, [this](bool on) { showAll(on); });
    onClick(kFromCalendar, [this] {
        Date d = DGETCAL(control(kFrom), controlAs<winui::DateEdit>(kFrom)->date());
        if (!d.empty()) controlAs<winui::DateEdit>(kFrom)->setDate(d);
    });
    onClick(kToCalendar, [this] {
        Date d = DGETCAL(control(kTo), controlAs<winui::DateEdit>(kTo)->date());
        // An end before the start is not taken from the calendar. The start has no such check
        // here; analyse() compares both before it runs.
        if (!d.empty() && d >= controlAs<winui::DateEdit>(kFrom)->date()) controlAs<winui::DateEdit>(kTo)->setDate(d);
    });
    groupChanged();
    refresh();
}

// Runs however the dialog is left, so TMP and BCK are empty for the next one. After an order is
// sent they are emptied a second time, which changes nothing.
ProposalDialog::~ProposalDialog() { clearProposal(p_); }

// The boxes are disabled but keep their marks. analyse() still passes the marks on, and GETDATA()
// ignores them for the special group.
void ProposalDialog::groupChanged() {
    bool special = xq::left(text(kGroup).toStdString(), 3) == kSpecialGroup;
    for (int i = 0; i < 5; ++i) setEnabled(kExport + i, !special);
}

uint32_t ProposalDialog::currentRecno() const {
    int r = grid_->currentRow();
    return r >= 0 && size_t(r) < rows_.recs.size() ? rows_.recs[size_t(r)] : 0;
}

// rows_ has to be loaded before the grid redraws, as the cells read it. A record that is not in
// the present view, or keepRecno 0, selects the first row. The details are filled directly, since
// selecting the same row again need not send a signal.
void ProposalDialog::refresh(uint32_t keepRecno) {
    rows_.load(p_.area("TMP"));
    grid_->refresh();
    int row = keepRecno ? rows_.rowOf(keepRecno) : 0;
    grid_->setCurrentRow(std::max(0, row));
    showDetails();
}

void ProposalDialog::showDetails() {
    xbase::Table& t = p_.area("TMP");
    uint32_t rec = currentRecno();
    const ProposalFields& f = p_.fields.tmp();
    bool have = rec && t.goTo(rec);
    auto val = [&](int field) { return have ? common::numberAt(t, field) : 0.0; };
    setText(kDescr, have ? q(" " + common::textAt(t, f.ART_DESCR)) : QString());
    setText(kPrice, have ? pic(val(f.EK_SINGLE), "@E 999,999.99") : QString());
    setText(kPriceSign, have ? q(CGETCURRSIGN(common::textAt(t, f.EK_CURR))) : QString());
    setText(kAlert, have ? pic(val(f.ALERTSTOCK), "@E 99999") : QString());
    setText(kMinStock, have ? pic(val(f.MIN_STOCK), "@E 999999") : QString());
    setText(kMinOrder, have ? pic(val(f.MIN_ORD), "@E 999999") : QString());
    setText(kMaxOrder, have ? pic(val(f.MAX_ORD), "@E 999999") : QString());
    setText(kVolume, have ? pic(val(f.MB_VOLUME), "@E 999.999") : QString());
    // have is tested too, because val() returns 0 without a line and 0 <= 0 would turn the empty
    // fields red.
    auto redIf = [&](int id, bool cond) { mark(control(id), have && cond ? std::optional<QColor>(kRed) : std::nullopt, kYellow); };
    redIf(kAlert, val(f.ALERTSTOCK) <= 0);
    redIf(kMinStock, val(f.MIN_STOCK) <= 0);
    // Here red means that a limit exists; for the two fields above it means that the value is
    // missing.
    redIf(kMaxOrder, val(f.MAX_ORD) > 0);
    // The mark hangs on the landed price, not on the price shown: EK 4,50 with LANDED_EUR 0 is
    // red.
    redIf(kPrice, val(f.LANDED_EUR) <= 0);
    redIf(kVolume, val(f.MB_VOLUME) <= 0);
    mark(control(kMinOrder), have && val(f.MIN_ORD) > 0 ? std::optional<QColor>(kOrange) : std::nullopt);
    setText(kValue, pic(p_.totals.value, "@E 9,999,999.99"));
    setText(kValueSign, have ? q(CGETCURRSIGN(common::textAt(t, f.EK_CURR))) : QString());
    setText(kVolumeTotal, pic(p_.totals.volume, "@E 999,999.999"));
}

void ProposalDialog::analyse() {
    // A period typed by hand: a day that does not exist would be taken as an empty date (every sale
    // before the end counted), an end before the start as a period without sales.
    auto* from = controlAs<winui::DateEdit>(kFrom);
    auto* to = controlAs<winui::DateEdit>(kTo);
    for (winui::DateEdit* e : {from, to})
        if (e->date().empty()) {
            winui::msgOk(QStringLiteral("Bitte ein gültiges Datum eingeben."), QStringLiteral(" ACHTUNG"), this);
            e->setFocus();
            return;
        }
    if (to->date() < from->date()) {
        winui::msgOk(QStringLiteral("Das Ende des Zeitraums darf nicht vor seinem Anfang liegen."), QStringLiteral(" ACHTUNG"), this);
        to->setFocus();
        return;
    }
    std::string group = xq::left(text(kGroup).toStdString(), 3);
    DataSetChoice sets{};
    for (int i = 0; i < 5; ++i) sets[size_t(i)] = isChecked(kExport + i);
    // GETDATA() ends in the view of all lines, so the button has to agree. If NEIN was chosen,
    // this fires showAll() and reloads the former lines once before the analysis.
    controlAs<QRadioButton>(kAll)->setChecked(true);
    // The result is not needed: on failure GET_DATA() has shown the message, and totals and grid
    // are rebuilt from whatever TMP holds then.
    GET_DATA(p_, this, xq::right(lfnr_, 2), group, sets, controlAs<winui::DateEdit>(kFrom)->date(),
             controlAs<winui::DateEdit>(kTo)->date());
    UPDGLOBALVALS(p_);
    refresh();
    grid_->setFocus();
}

// The edit handler of the quantity column. It goes to the record, checks the number and the order
// limits and writes only then; a refused value leaves the stored quantity as it was.
bool ProposalDialog::setQuantity(int row, const QString& value) {
    xbase::Table& t = p_.area("TMP");
    if (row < 0 || size_t(row) >= rows_.recs.size() || !t.goTo(rows_.recs[size_t(row)])) return false;
    const ProposalFields& f = p_.fields.tmp();
    bool ok = false;
    double v = value.trimmed().toDouble(&ok);
    if (!ok || !LCHECKORDQTY(v, common::numberAt(t, f.MIN_ORD), common::numberAt(t, f.MAX_ORD),
                             common::numberAt(t, f.LF_UNIT)))
        return false;
    t.putNum(f.QTY_2ORDER, v);
    t.commit();
    // Totals and details follow at once, but rows_ is not reloaded: a line set to 0 in the view
    // without zero lines stays in its place until the next refresh().
    UPDGLOBALVALS(p_);
    showDetails();
    return true;
}

void ProposalDialog::send() {
    // The work table is emptied and filled anew on each attempt, so trying again after a refusal
    // does not double the lines.
    proposalToWork(p_, lfnr_);
    std::string number;
    bool sent = LDOBESTELL(p_, false, [&] { return LCOMPOSEMAIL(p_, p_.today(), false, false, "", lfnr_, &number); });
    if (sent) {
        clearProposal(p_);
        p_.totals = {};
        xbase::Table& bs = p_.area("BS");
        common::KeepPosition keep(bs);
        // A scope left on BS could hide the new order from the seek. sent_ is set only when the
        // number is found, and NBSNEW() can then return that record.
        bs.clearScope();
        bs.setOrder("bestnr");
        if (bs.seek(xq::Value(number), false)) sent_ = bs.recno();
        end(kSend);
        return;
    }
    refresh();
}

void ProposalDialog::removeCurrent() {
    uint32_t rec = currentRecno();
    if (!rec) return;
    if (!winui::msgYesNo(QStringLiteral("Soll der Satz gelöscht werden ?"), QStringLiteral("Bitte bestätigen"), true, this))
        return;
    // The line goes to BCK, from where NADDPRODUCT() can bring it back. refresh() without a record
    // then selects the first row.
    NRECTOBCK(p_, rec, true);
    UPDGLOBALVALS(p_);
    refresh();
}

void ProposalDialog::showAll(bool all) {
    NULLFILTER(p_, all);
    UPDGLOBALVALS(p_);
    refresh();
}

// Lets the user pick a removed line and moves it back into the proposal. Returns its record number
// in TMP, or 0 when BCK is empty, the dialog is closed or nothing could be moved.
uint32_t NADDPRODUCT(OrderPad& p, QWidget* parent) {
    xbase::Table& bck = p.area("BCK");
    bck.goTop();
    if (bck.eof()) {
        winui::msgInfo(QStringLiteral("Die Bestell-Liste entält schon alle Artikel des Lieferanten"), QStringLiteral(" INFO"), parent);
        return 0;
    }
    // PICK_ART: the removed lines by article number, with a search.
    winui::Dialog pick(QStringLiteral(" Select a Product"), parent);
    pick.setClientSize(320, 380);
    winui::PictureEdit* find = pick.addEdit(10, QStringLiteral("@!"), QRect(8, 8, 200, 24));
    find->setMaxLength(20);
    pick.addButton(20, QStringLiteral("&Search"), QRect(214, 8, 98, 24));
    TableRows rows;
    rows.load(bck);
    auto* model = new winui::GridModel(&pick);
    model->setRowCount(int(rows.recs.size()));
    model->addColumn(column(QString::fromUtf8("Product"), 260, Qt::AlignLeft | Qt::AlignVCenter, [&](int r) {
                          return bck.goTo(rows.recs[size_t(r)]) ? q(common::textAt(bck, p.fields.bck().ARTNR)) : QString();
                      }));
    auto* grid = pick.add(30, new winui::GridView(model), QRect(8, 40, 304, 290));
    grid->setCurrentRow(0);
    pick.addButton(40, QStringLiteral("&Add Product To Working List"), QRect(8, 340, 200, 30));
    pick.addButton(winui::kIdCancel, QStringLiteral("&Close"), QRect(214, 340, 98, 30));
    pick.onClick(20, [&] {
        int r = model->findPrefix(0, find->text());
        if (r >= 0) grid->setCurrentRow(r);
    });
    uint32_t back = 0;
    pick.onClick(40, [&] {
        int r = grid->currentRow();
        if (r >= 0) back = takeBackLine(p, rows.recs[size_t(r)]);
        pick.end(40);
    });
    // In a scripted run the dialog is not shown; the button is clicked with the first row
    // selected, so the first removed line comes back.
    if (winui::scripted()) {
        winui::scriptNote("PICK_ART: first removed line taken back");
        pick.click(40);
    } else {
        pick.exec();
    }
    return back;
}

// Runs GETDATA() with a progress window and turns a standard exception into a message and false,
// so callers need not catch it.
bool GET_DATA(OrderPad& p, QWidget* parent, std::string_view supplierCode, std::string_view group,
              const DataSetChoice& sets, Date from, Date to) {
    winui::Meter meter(QStringLiteral(" analysiere Verkäufe"), QStringLiteral("bitte warten ..."), parent, false);
    meter.show();
    try {
        GETDATA(p, supplierCode, group, sets, from, to, [&](int done, int total) {
            // The number of articles is known only once GETDATA() has filled TMP, so the range is
            // set together with the progress.
            meter.setRange(total);
            meter.setValue(done);
        });
    } catch (const std::exception& e) {
        meter.close();
        winui::msgStop(winui::messageText(std::string(e.what())), QStringLiteral(" ACHTUNG"), parent);
        return false;
    }
    return true;
}

// Returns the record of the order just sent, or current when the dialog ended without one, so the
// caller keeps its place.
uint32_t NBSNEW(OrderPad& p, const std::string& lfnr, uint32_t current) {
    ProposalDialog d(p, lfnr, p.window);
    d.exec();
    return d.sentRecno() ? d.sentRecno() : current;
}

}  // namespace xq::orderpad
