// The order editor, the confirmed-date dialog and the search.
#include "orderpad/edit_dialog.h"

#include <QLabel>
#include <cmath>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include "common/fields.h"
#include "common/winkit/calendar.h"
#include "orderpad/callpoints.h"
#include "orderpad/dialogs.h"
#include "orderpad/gridcolumns.h"
#include "orderpad/editing.h"
#include "orderpad/formats.h"
#include "orderpad/notices.h"
#include "orderpad/orderprint.h"
#include "orderpad/proposal.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::orderpad {

namespace {
// Edits the lines of one stored order, sets confirmed delivery dates and searches for orders.
// EditDialog holds only the record numbers of its BP lines in rows_; each cell is read from the
// table when the grid asks for it, and changes go through the editing functions, followed by
// reload(). BP and BS are shared with the rest of the order pad, so BS gets its order and record
// back after each lookup here, and BP's scope is lifted when the editor is destroyed. PUTDELIVDATE
// writes the date first and informs customers afterwards, for the articles that were changed.
QString q(const std::string& s) { return QString::fromStdString(s); }
const DateFormat kDateFormat{"dd.mm.yyyy", 1990};
}  // namespace

EditDialog::EditDialog(OrderPad& p, const std::string& bestnr, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Bestellungen bearbeiten"), parent), p_(p), bestnr_(bestnr) {
    setClientSize(860, 520);
    xbase::Table& bs = p_.area("BS");
    std::string lfnr;
    Date bestam;
    {
        // The search by number needs another order and no scope, so the current record is
        // remembered and BS is put back on "liefnr" afterwards. If the order is not found, lfnr
        // and bestam stay empty. Both are captured by value in the button handlers below, which
        // run long after this constructor.
        uint32_t keep = bs.recno();
        bs.clearScope();
        bs.setOrder("bestnr");
        if (bs.seek(xq::Value(bestnr), false)) {
            lfnr = common::textAt(bs, p_.fields.bs().LFNR);
            bestam = common::dateAt(bs, p_.fields.bs().BESTAM);
        }
        bs.setOrder("liefnr");
        if (keep) bs.goTo(keep);
    }
    QLabel* head = addLabel(kHead, winui::messageText(" Bestellung Nr.  :   " + bestnr + "\r\n an \r\n " + CGETLFNAME(p_, lfnr) +
                                                       "\r\n\r\n vom  :   " + xq::dtoc(bestam, kDateFormat)),
                            QRect(8, 8, 420, 90));
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    addLabel(kNote, QStringLiteral(" Positionen in rot wurden schon einmal auf's Lager gebucht."), QRect(8, 100, 500, 20));

    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(rows_.recs.size()); });
    // Moves BP to the record of a grid row, or gives nullptr when the row or record is gone. As
    // every cell drawn goes through here, painting moves BP's current record; code that needs a
    // certain line must call goTo itself first, as setCell does.
    auto at = [this](int r) -> xbase::Table* {
        xbase::Table& t = p_.area("BP");
        if (r < 0 || size_t(r) >= rows_.recs.size() || !t.goTo(rows_.recs[size_t(r)])) return nullptr;
        return &t;
    };
    const common::SupplierLineFields& l = p_.fields.bp();
    auto col = [&](const char* title, int width, Qt::Alignment a, std::function<QString(xbase::Table&)> f, bool editable) {
        winui::GridColumn c = column(QString::fromUtf8(title), width, a | Qt::AlignVCenter);
        c.value = [at, f](int r) { auto* t = at(r); return t ? f(*t) : QString(); };
        // Red marks lines with ENTREEDONE set, the same flag that makes setCell refuse an edit.
        c.foreground = [at, &l](int r) -> std::optional<QColor> {
            auto* t = at(r);
            return t && common::flagAt(*t, l.ENTREEDONE) ? QColor(Qt::red) : QColor(Qt::black);
        };
        c.background = [](int) -> std::optional<QColor> { return QColor(190, 215, 190); };
        if (editable) {
            // Taken before addColumn, so the count equals the number the new column will get.
            // setCell compares it with kColOrdered, kColConfirmed and kColDate; moving or
            // inserting a col call means adjusting those constants too.
            int index = model_->columnCountTotal();
            c.edit = [this, index](int r, const QString& v) { return setCell(r, index, v); };
        }
        model_->addColumn(c);
    };
    col("Artikel", 170, Qt::AlignLeft, [&l](xbase::Table& t) { return q(common::textAt(t, l.ARTNR)); }, false);
    col("Anz. bestellt", 90, Qt::AlignRight,
        [&l](xbase::Table& t) { return QString::number(common::numberAt(t, l.BESTANZ), 'f', 0); }, true);
    col("bestätigt / geliefert", 130, Qt::AlignRight,
        [&l](xbase::Table& t) { return QString::number(common::numberAt(t, l.GET_ANZ), 'f', 0); }, true);
    col("Lieferung am ", 100, Qt::AlignLeft,
        [&l](xbase::Table& t) { return q(xq::dtoc(common::dateAt(t, l.LF_TERMIN), kDateFormat)); }, true);
    col("zuletzt bearbeitet ", 140, Qt::AlignLeft, [&l](xbase::Table& t) {
        std::string s = common::textAt(t, l.TIMESTAMP);
        // Shorter stamps would make substr fail or give half a date, so they show as blank.
        // "202403151407" becomes "15.03.2024 / 14:07".
        if (s.size() < 12) return QString();
        return q(s.substr(6, 2) + "." + s.substr(4, 2) + "." + s.substr(0, 4) + " / " + s.substr(8, 2) + ":" + s.substr(10, 2));
    }, false);
    col("durch ", 60, Qt::AlignLeft, [&l](xbase::Table& t) { return q(common::textAt(t, l.HANDLE_BY)); }, false);
    grid_ = add(kGrid, new winui::GridView(model_), QRect(8, 124, 844, 340));
    grid_->setFrozenColumns(1);
    // The Delete key works only while the grid or a child of it has the focus, and goes through
    // the button's handler, so the same confirmation question is asked.
    auto* del = new QShortcut(QKeySequence::Delete, grid_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(del, &QShortcut::activated, this, [this] { click(kDeleteLine); });

    addButton(kDeleteLine, QStringLiteral("&Löschen"), QRect(8, 476, 90, 30))->setToolTip(QStringLiteral("aktuelle Zeile löschen"));
    addButton(kDeliveryDate, QStringLiteral("Lie&ferung am"), QRect(104, 476, 100, 30))
        ->setToolTip(QStringLiteral("Bestätigtes Lieferdatum für alle Positionen dieser Bestellung eintragen"));
    addButton(kQuantities, QStringLiteral("Liefer&menge"), QRect(210, 476, 100, 30))
        ->setToolTip(QStringLiteral("Mengen wie bestellt bestätigen"));
    addButton(kHandOver, QStringLiteral("Überspielen ins XQ-Ger"), QRect(316, 476, 160, 30))
        ->setToolTip(QStringLiteral("Die Daten dieser Bestellung in das aktuelle XQGer-System überspielen."));
    addButton(kPrint, QStringLiteral("&Drucken"), QRect(482, 476, 90, 30))->setToolTip(QStringLiteral("Bestellung noch einmal drucken"));
    addButton(kReorder, QStringLiteral("erneut &Bestellen"), QRect(578, 476, 130, 30))
        ->setToolTip(QStringLiteral("Bestellung wie abgebildet erneut ausführen"));
    addButton(kClose, QStringLiteral("S&chließen"), QRect(714, 476, 138, 30));

    onClick(kDeleteLine, [this] {
        uint32_t rec = recnoAt(grid_->currentRow());
        if (!rec) return;
        if (!winui::msgYesNo(QStringLiteral("Soll die Zeile gelöscht werden ?"), QStringLiteral("Bitte bestätigen"), true, this))
            return;
        deleteLine(p_, rec);
        reload();
    });
    onClick(kDeliveryDate, [this] {
        uint32_t rec = recnoAt(grid_->currentRow());
        xbase::Table& bp = p_.area("BP");
        // Without a selected line the date stays empty, which keeps PUTDELIVDATE from asking about
        // customer mails.
        Date current = rec && bp.goTo(rec) ? common::dateAt(bp, p_.fields.bp().LF_TERMIN) : Date();
        PUTDELIVDATE(p_, bestnr_, rec, current, this);
        reload();
    });
    onClick(kQuantities, [this] {
        PUTQUANTS(p_, bestnr_);
        reload();
    });
    onClick(kHandOver, [this] {
        xbase::Table& bs = p_.area("BS");
        uint32_t keep = bs.recno();
        bs.clearScope();
        bs.setOrder("bestnr");
        // DELIVERY decides the question: an empty date asks for a first transfer, a filled one
        // says that the order was sent before and asks whether to repeat it.
        Date delivery = bs.seek(xq::Value(bestnr_), false) ? common::dateAt(bs, p_.fields.bs().DELIVERY) : Date();
        bs.setOrder("liefnr");
        if (keep) bs.goTo(keep);
        std::string question = delivery.empty()
                                   ? "Soll diese Bestellung per Email ans Main Office verschickt werden?"
                                   : "Diese Bestellung wurde schon einmal ans Main Office gesendet.\r\nSollen die Daten "
                                     "noch einmal per Email übertragen werden?";
        if (winui::msgYesNo(winui::messageText(question), QStringLiteral(" ACHTUNG"), false, this)) PUTBS2XQ(p_, bestnr_);
    });
    onClick(kPrint, [this, bestam] {
        if (winui::msgYesNo(q("Soll die Bestellung ' " + bestnr_ + " ' noch einmal gedruckt werden ?"),
                            QStringLiteral(" ACHTUNG"), true, this))
            BSPRINT(p_, false, bestnr_, bestam + 7, true, false);
    });
    onClick(kReorder, [this, lfnr] {
        if (winui::msgYesNo(winui::messageText(std::string("Soll die Bestellung, wie abgebildet\r\nerneut ausgeführt werden ?")),
                            QStringLiteral(" FRAGE"), true, this)) {
            // The lines must be in the work table before the mail dialog opens, because in
            // re-order mode it lists the work lines and not those of the stored order. again true
            // with resend false selects that mode, and the order keeps its number.
            BP2WRK(p_, bestnr_);
            LDOBESTELL(p_, true, [&] { return LCOMPOSEMAIL(p_, p_.today(), true, false, bestnr_, lfnr); });
        }
        end(kReorder);
    });
    reload();
}

// Lifts the scope that reload() set; otherwise later users of BP would see only the lines of this
// order.
EditDialog::~EditDialog() { p_.area("BP").clearScope(); }

// Record numbers start at 1, so 0 is free to mean "no such line"; it also covers the grid's row -1
// when nothing is selected.
uint32_t EditDialog::recnoAt(int row) const {
    return row >= 0 && size_t(row) < rows_.recs.size() ? rows_.recs[size_t(row)] : 0;
}

// Reads the order's lines again and keeps the cursor near its old place. With five lines and the
// last one (row 4) deleted, min(4, 3) selects row 3; an empty order gives -1, no row.
// enableButtons comes last because it looks at the fresh rows_.
void EditDialog::reload() {
    int row = std::max(0, grid_->currentRow());
    xbase::Table& bp = p_.area("BP");
    bp.setOrder("bsnr");
    // The scope works on the key of the active order, so "bsnr" has to be set first. The same
    // value as lower and upper bound leaves just the lines of this order.
    bp.setScope(std::optional<xq::Value>(xq::Value(bestnr_)), std::optional<xq::Value>(xq::Value(bestnr_)));
    rows_.load(bp);
    grid_->refresh();
    grid_->setCurrentRow(std::min(row, int(rows_.recs.size()) - 1));
    enableButtons();
}

// Line actions need at least one line. The hand-over also needs an order that is not marked
// COMPLETE; an order not found in BS counts as not complete.
void EditDialog::enableButtons() {
    bool has = !rows_.recs.empty();
    for (int id : {int(kDeleteLine), int(kDeliveryDate), int(kQuantities), int(kPrint), int(kReorder)}) setEnabled(id, has);
    bool complete = false;
    xbase::Table& bs = p_.area("BS");
    uint32_t keep = bs.recno();
    bs.clearScope();
    bs.setOrder("bestnr");
    if (bs.seek(xq::Value(bestnr_), false)) complete = common::flagAt(bs, p_.fields.bs().COMPLETE);
    bs.setOrder("liefnr");
    if (keep) bs.goTo(keep);
    setEnabled(kHandOver, has && !complete);
}

// Called by the grid with the typed text; false means the entry was not taken. Lines that are gone
// or have ENTREEDONE set are refused before anything is written.
bool EditDialog::setCell(int row, int col, const QString& value) {
    uint32_t rec = recnoAt(row);
    xbase::Table& bp = p_.area("BP");
    const common::SupplierLineFields& l = p_.fields.bp();
    if (!rec || !bp.goTo(rec) || common::flagAt(bp, l.ENTREEDONE)) return false;
    bool done = false;
    if (col == kColOrdered || col == kColConfirmed) {
        bool ok = false;
        double v = value.trimmed().toDouble(&ok);
        // Whole pieces only: a part of a piece would be stored rounded while the article's supplier
        // backorder and a split-off line took it as typed.
        if (!ok || v < 0 || v != std::floor(v)) return false;
        done = col == kColOrdered ? editOrdered(p_, rec, v) : editConfirmed(p_, rec, v);
    } else if (col == kColDate) {
        Date d = xq::ctodEntry(value.trimmed().toStdString(), kDateFormat, p_.today());
        // An emptied field is a valid entry that clears the date; text that gives no date is
        // refused.
        if (d.empty() && !value.trimmed().isEmpty()) return false;
        // The old date and the article are read before setDeliveryDate, which overwrites the date;
        // the comparison and the mail below need the earlier value.
        Date before = common::dateAt(bp, l.LF_TERMIN);
        std::string artnr = common::textAt(bp, l.ARTNR);
        done = !setDeliveryDate(p_, bestnr_, rec, d, false).empty();
        // A date not earlier than before, for an article no other order brings: tell the customers.
        if (done && !d.empty() && d >= before && !LOTHERBESTOPEN(p_, bestnr_, artnr)) ASK4MAIL(p_, artnr, before, d, bestnr_);
    }
    // Queued, so that the rows are reloaded only after setCell has returned to the grid, not while
    // the grid is still finishing the edit.
    QMetaObject::invokeMethod(this, [this] { reload(); }, Qt::QueuedConnection);
    return done;
}

// Runs the editor modally; when d goes out of scope its destructor frees BP from the order's
// scope.
void BSEDIT(OrderPad& p, const std::string& bestnr) {
    EditDialog d(p, bestnr, p.window);
    d.exec();
}

// Asks for a confirmed date and writes it to one line or to the whole order. recno is the selected
// line, and current its date before the change, empty if unknown.
void PUTDELIVDATE(OrderPad& p, const std::string& bestnr, uint32_t recno, Date current, QWidget* parent) {
    winui::Dialog d(QStringLiteral(" zugesagtes Lieferdatum"), parent);
    d.setClientSize(300, 170);
    d.addLabel(0x7001, QStringLiteral("Lieferung bestätigt zum"), QRect(8, 8, 200, 20));
    winui::DateEdit* when = d.addDateEdit(10, QRect(8, 32, 100, 24), kDateFormat);
    // Two weeks from today is the proposal. A scripted run takes it unchanged, and it also
    // satisfies the check against today, which sits in the button handler and is not run then.
    when->setDate(p.today() + 14);
    d.addButton(15, QStringLiteral("..."), QRect(110, 32, 24, 24));
    auto* one = d.add(21, new QRadioButton(QStringLiteral(" nur für aktuelle Position")), QRect(8, 64, 280, 20));
    auto* all = d.add(22, new QRadioButton(QStringLiteral(" für alle Positionen")), QRect(8, 86, 280, 20));
    all->setChecked(true);
    d.addButton(1, QStringLiteral("&Übernehmen"), QRect(8, 126, 130, 30));
    d.addButton(2, QStringLiteral("A&bbrechen"), QRect(160, 126, 130, 30));
    d.onClick(15, [&] {
        Date picked = DGETCAL(when, when->date());
        if (!picked.empty()) when->setDate(picked);
    });
    d.onClick(1, [&] {
        if (when->date().empty() || when->date() < p.today()) {
            winui::msgOk(QStringLiteral("Das Datum darf nicht vor heute liegen."), QStringLiteral(" ACHTUNG"), &d);
            // Returning without end keeps the dialog open, so the user can correct the date.
            return;
        }
        d.end(1);
    });
    int r = winui::scripted() ? 1 : d.exec();
    if (r != 1) return;
    Date chosen = when->date();
    // The customers are asked about only when a known date moves back: from 10.05. to 17.05. the
    // question comes, to 03.05. or from an empty date it does not. The tests stand before msgYesNo
    // so that it is not shown needlessly.
    bool notify = chosen > current && !current.empty() &&
                  winui::msgYesNo(winui::messageText(std::string("Sollen die Kunden über die neue Lieferzeit\r\nper Email informiert werden ?")),
                                  QStringLiteral(" ACHTUNG"), false, parent);
    // The two radio buttons exclude each other, so asking one is enough. The returned articles are
    // those the mail is about; with none changed, no mail is started even after a yes.
    std::vector<std::string> articles = setDeliveryDate(p, bestnr, recno, chosen, !one->isChecked());
    if (notify && !articles.empty()) INFO_MAIL(p, articles, current, chosen, bestnr);
}

std::string PO_SEARCH(QWidget* parent) {
    winui::Dialog d(QStringLiteral(" Bestellung suchen"), parent);
    d.setClientSize(320, 110);
    d.addLabel(0x7001, QStringLiteral("PO-Nummer oder Lieferantenname"), QRect(8, 8, 300, 20));
    winui::PictureEdit* e = d.addEdit(10, QStringLiteral("@!"), QRect(8, 32, 300, 24));
    e->setMaxLength(30);
    d.addButton(1, QStringLiteral("&OK"), QRect(8, 68, 140, 30), true);
    d.addButton(2, QStringLiteral("&Abbrechen"), QRect(168, 68, 140, 30));
    // A scripted run has no entry to give and is treated like a cancel.
    if (winui::scripted() || d.exec() != 1) return "";
    return xq::trim(e->text().toUpper().toStdString());
}

int NBSSEARCH(OrderPad& p, OrderListWindow& list) {
    std::string entry = PO_SEARCH(&list);
    if (entry.empty()) return 0;
    // A first character that is a digit means an order number, of which the first six characters
    // count: "123456/2" searches for "123456". Anything else is taken as a supplier name. The cast
    // is needed because isdigit is undefined for negative char values, which the UTF-8 bytes of an
    // umlaut can have.
    if (std::isdigit(static_cast<unsigned char>(entry[0]))) return list.LGETPOBYNR(xq::left(entry, 6)) ? 1 : 0;
    (void)p;
    return list.LGETPOBYNAME(entry) ? 2 : 0;
}

}  // namespace xq::orderpad
