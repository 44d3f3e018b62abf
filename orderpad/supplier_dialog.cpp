// The supplier administration dialog.
#include "orderpad/supplier_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "common/fields.h"
#include "orderpad/gridcolumns.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"

namespace xq::orderpad {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// Trims what the user typed, so a field holding just blanks counts as empty in every check made on
// the dialog's values.
std::string s(const QString& t) { return xq::trim(t.toStdString()); }

const QColor kActiveHead(255, 204, 0);

// One input field of the right-hand side. The width serves twice: as the longest text the edit
// accepts and as the base for its size on screen.
struct Field {
    int id;
    const char* label;
    int width;        // characters the field takes
    bool mandatory;
};
// The order of the entries is the order from top to bottom, and the constructor creates the edits
// in that order. The mandatory marks are read by fieldLeft() alone; save() relies on
// supplierValuesProblem(), so a change of the mandatory fields has to be made in both places.
const Field kFields[] = {{SupplierDialog::kName1, "Name 1", 40, true},
                         {SupplierDialog::kName2, "Name 2", 40, false},
                         {SupplierDialog::kStreet, "Street", 40, true},
                         {SupplierDialog::kZip, "Postcode", 10, true},
                         {SupplierDialog::kTown, "Town", 35, true},
                         {SupplierDialog::kCountry, "Country", 30, false},
                         {SupplierDialog::kNumber, "Supplier No.", 3, false},
                         {SupplierDialog::kMail1, "Email 1", 60, false},
                         {SupplierDialog::kMail1 + 1, "Email 2", 60, false},
                         {SupplierDialog::kMail1 + 2, "Email 3", 60, false},
                         {SupplierDialog::kMail1 + 3, "Email 4", 60, false},
                         {SupplierDialog::kMail1 + 4, "Email 5", 60, false},
                         {SupplierDialog::kPhone, "Phone", 20, false},
                         {SupplierDialog::kFax, "Fax", 20, false},
                         {SupplierDialog::kContact, "Contact", 35, false},
                         {SupplierDialog::kHeader1, "Header Lines", 60, false},
                         {SupplierDialog::kHeader2, "", 60, false},
                         {SupplierDialog::kFooting1, "Footing Lines", 60, false},
                         {SupplierDialog::kFooting2, "", 60, false}};

bool isMail(int id) { return id >= SupplierDialog::kMail1 && id < SupplierDialog::kMail1 + 5; }

}  // namespace

// Builds grid, edits, check boxes and buttons first and fills them last: sortBy() at the end leads
// to load() and setState(), which reach for all of these controls by id.
SupplierDialog::SupplierDialog(OrderPad& p, QWidget* parent)
    : winui::Dialog(QStringLiteral(" Supplier Data"), parent), p_(p) {
    setClientSize(960, 624);

    model_ = new winui::GridModel(this);
    model_->setRowCount([this] { return int(rows_.recs.size()); });
    const common::SupplierFields& f = p_.fields.lf();
    // Cells are read from the table when the grid asks for them, so drawing the list moves LF's
    // current record. Code that needs a certain record must go to it itself right before reading.
    // A row outside the list, or a record that can't be reached, gives an empty text.
    auto read = [this](int row, int field) {
        xbase::Table& t = p_.area("LF");
        if (row < 0 || size_t(row) >= rows_.recs.size() || !t.goTo(rows_.recs[size_t(row)])) return std::string();
        return common::textAt(t, field);
    };
    // Shows the two digits that tell the suppliers apart: "003" appears as "03".
    model_->addColumn(column(QStringLiteral("Num. "), 44, Qt::AlignLeft, [read, &f](int r) { return q(xq::right(read(r, f.LFNR), 2)); }));
    // A second name goes on a line of its own under the first; without one no line break is added.
    model_->addColumn(column(QStringLiteral(" Name"), 246, Qt::AlignLeft, [read, &f](int r) {
        std::string n2 = read(r, f.NAME2);
        return q(read(r, f.NAME1) + (n2.empty() ? "" : "\n" + n2));
    }));
    grid_ = add(kGrid, new winui::GridView(model_), QRect(8, 8, 300, 608));
    // Makes room for the second name line.
    grid_->setRowHeightExtra(fontMetrics().height());
    for (QTableView* v : {grid_->frozenView(), grid_->scrollView()}) {
        v->setWordWrap(true);
        // Column 0 stands for order 1 (number), the other column for order 2 (name).
        connect(v->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { sortBy(col == 0 ? 1 : 2); });
    }
    connect(grid_, &winui::GridView::currentRowChanged, this, [this](int) { currentChanged(); });

    int y = 8;
    for (const Field& f : kFields) {
        if (f.id == kHeader1) y += 8;
        // The labels get ids far above those of the edits, so that control lookups by id don't
        // meet a label.
        addLabel(0x7000 + f.id, QString::fromUtf8(f.label), QRect(320, y + 3, 96, 20));
        // Nine pixels a character plus 24, with a cap: the postcode's 10 characters give 114, a
        // name's 40 would give 384 and is cut to 360, a mail address's 60 would give 564 and is
        // cut to 520.
        int w = std::min(f.width >= 60 ? 520 : 360, 24 + f.width * 9);
        winui::PictureEdit* e = addEdit(f.id, {}, QRect(420, y, w, 24));
        e->setMaxLength(f.width);
        // The number comes from the table or from the preview for a new supplier; it is the key
        // save() and deleteSupplier() work with, so it must not be typed over.
        if (f.id == kNumber) e->setReadOnly(true);
        int id = f.id;
        connect(e, &QLineEdit::editingFinished, this, [this, id] { fieldLeft(id); });
        // Four fields end a block and get a slightly larger gap below them.
        y += f.id == kCountry || f.id == kNumber || f.id == kMail1 + 4 || f.id == kContact ? 34 : 28;
    }
    auto* group = new QGroupBox(QStringLiteral(" Copy of Emailorders to "), this);
    group->setGeometry(800, 8, 152, 100);
    addCheckBox(kBuyerCopy, QStringLiteral(" Buyer"), QRect(812, 32, 130, 20));
    addCheckBox(kChinaCopy, QStringLiteral(" Shanghai Office"), QRect(812, 56, 130, 20));
    addCheckBox(kPartnerCopy, QStringLiteral(" Partner"), QRect(812, 80, 130, 20));
    for (int id : {int(kBuyerCopy), int(kChinaCopy), int(kPartnerCopy)})
        onClick(id, [this] {
            // Filling the boxes in load() must not count as an edit. Passing new_ on keeps a new
            // supplier new.
            if (!loading_) setState(new_, true);
        });

    addButton(kNew, QStringLiteral("New"), QRect(420, 586, 100, 30))->setToolTip(QStringLiteral("Create a new supplier"));
    addButton(kDelete, QStringLiteral("Delete"), QRect(528, 586, 100, 30))->setToolTip(QStringLiteral("Delete selected supplier"));
    addButton(kSave, QStringLiteral("Save"), QRect(636, 586, 100, 30))->setToolTip(QStringLiteral("Save supplier data"));
    addButton(kExit, QStringLiteral("Exit"), QRect(852, 586, 100, 30));
    onClick(kNew, [this] { newSupplier(); });
    onClick(kDelete, [this] { deleteSupplier(); });
    onClick(kSave, [this] { save(); });
    onClick(kExit, [this] { end(kExit); });

    // Fills the list for the first time, by name. No number is shown yet, so the first row is
    // chosen.
    sortBy(2);
    grid_->setFocus();
}

void SupplierDialog::sortBy(int order) {
    order_ = order;
    std::string keep = s(text(kNumber));
    model_->setColumnHead(0, order == 1 ? QStringLiteral("Num.*") : QStringLiteral("Num. "),
                          order == 1 ? std::optional<QColor>(kActiveHead) : std::nullopt);
    model_->setColumnHead(1, order == 2 ? QStringLiteral(" Name *") : QStringLiteral(" Name"),
                          order == 2 ? std::optional<QColor>(kActiveHead) : std::nullopt);
    // The number of a supplier not yet stored has no row to return to, so the list then starts at
    // its first row; otherwise the same supplier stays selected in the new order.
    reloadRows(new_ ? std::string() : keep);
}

// Reads the rows again in the current order and selects the supplier with the given number. An
// empty or unknown number selects the first row.
void SupplierDialog::reloadRows(const std::string& lfnr) {
    xbase::Table& lf = p_.area("LF");
    lf.setOrder(order_ == 1 ? "lfnr" : "lfname");
    rows_.load(lf);
    grid_->refresh();
    int row = 0;
    for (size_t i = 0; i < rows_.recs.size() && !lfnr.empty(); ++i)
        if (lf.goTo(rows_.recs[i]) && common::textAt(lf, p_.fields.lf().LFNR) == lfnr) row = int(i);
    // With no row there is no record to show: the fields are blanked, and setState() keeps Delete
    // off because the list is empty.
    if (rows_.recs.empty()) {
        load(SupplierValues{});
        setState(false, false);
        return;
    }
    // Choosing the row that is already current gives no row change to react to, yet its record may
    // be another one now, so the values are loaded directly.
    if (grid_->currentRow() == row) currentChanged();
    else grid_->setCurrentRow(row);
}

void SupplierDialog::currentChanged() {
    int r = grid_->currentRow();
    xbase::Table& lf = p_.area("LF");
    // HGETSUPLDATA() reads whatever record LF stands on, so the move to the row's record has to
    // come first. If it fails, fields and state stay as they are.
    if (r < 0 || size_t(r) >= rows_.recs.size() || !lf.goTo(rows_.recs[size_t(r)])) return;
    load(HGETSUPLDATA(p_, false));
    setState(false, false);
}

// Puts the values into the controls without marking a change; the caller sets the state
// afterwards.
void SupplierDialog::load(const SupplierValues& v) {
    loading_ = true;
    const std::pair<int, const std::string*> texts[] = {
        {kName1, &v.name1},   {kName2, &v.name2},       {kStreet, &v.strasse},     {kZip, &v.zip},
        {kTown, &v.ort},      {kCountry, &v.land},      {kNumber, &v.lfnr},        {kPhone, &v.phone},
        {kFax, &v.fax},       {kContact, &v.ap},        {kHeader1, &v.anrede1},    {kHeader2, &v.anrede2},
        {kFooting1, &v.endetxt1}, {kFooting2, &v.endetxt2}};
    for (const auto& [id, t] : texts) setText(id, q(*t));
    for (int i = 0; i < 5; ++i) setText(kMail1 + i, q(v.email[i]));
    setChecked(kBuyerCopy, v.copy2buy);
    setChecked(kChinaCopy, v.copy2chn);
    setChecked(kPartnerCopy, v.copy2ptn);
    // fieldLeft() tells an edit by this flag, so freshly loaded fields must start without it.
    for (const Field& f : kFields) controlAs<QLineEdit>(f.id)->setModified(false);
    loading_ = false;
}

SupplierValues SupplierDialog::values() const {
    SupplierValues v;
    v.name1 = s(text(kName1));
    v.name2 = s(text(kName2));
    v.strasse = s(text(kStreet));
    v.zip = s(text(kZip));
    v.ort = s(text(kTown));
    v.land = s(text(kCountry));
    v.lfnr = s(text(kNumber));
    v.phone = s(text(kPhone));
    v.fax = s(text(kFax));
    v.ap = s(text(kContact));
    for (int i = 0; i < 5; ++i) v.email[i] = s(text(kMail1 + i));
    v.anrede1 = s(text(kHeader1));
    v.anrede2 = s(text(kHeader2));
    v.endetxt1 = s(text(kFooting1));
    v.endetxt2 = s(text(kFooting2));
    v.copy2buy = isChecked(kBuyerCopy);
    v.copy2chn = isChecked(kChinaCopy);
    v.copy2ptn = isChecked(kPartnerCopy);
    return v;
}

// Turns a finished edit into the changed state, which enables Save. Fields merely passed through,
// read-only ones and invalid mail addresses leave the state as it was.
void SupplierDialog::fieldLeft(int id) {
    if (loading_) return;
    auto* e = controlAs<QLineEdit>(id);
    if (!e || e->isReadOnly() || !e->isModified()) return;
    std::string value = s(e->text());
    if (isMail(id) && !value.empty() && !LVALIDMAIL(p_, value, false)) return;
    bool mandatory = false;
    for (const Field& f : kFields)
        if (f.id == id) mandatory = f.mandatory;
    // An emptied mandatory field does not count as a change: Save must not store it empty.
    if (mandatory && value.empty()) return;
    setState(new_, true);
}

// New and Delete are off while there are unsaved values, Save is off while there are none. A new
// supplier counts as changed from the start.
void SupplierDialog::setState(bool isNew, bool changed) {
    new_ = isNew;
    changed_ = changed;
    setEnabled(kNew, !changed_);
    setEnabled(kDelete, !changed_ && !rows_.recs.empty());
    setEnabled(kSave, changed_);
}

void SupplierDialog::newSupplier() {
    SupplierValues v = HGETSUPLDATA(p_, true);
    // Checked before load(), so the supplier on display stays untouched when the numbers are used
    // up.
    if (v.lfnr == "!!!") {
        winui::msgOk(QStringLiteral("No supplier number is left: 0ZZ has been given."), QStringLiteral(" ATTENTION"), this);
        return;
    }
    load(v);
    setState(true, true);
    control(kName1)->setFocus();
}

void SupplierDialog::deleteSupplier() {
    SupplierValues v = values();
    if (v.lfnr.empty()) return;
    if (!winui::msgYesNo(winui::messageText("Delete Supplier\r\n\r\n" + v.name1 + "\r\n" + v.name2),
                         QStringLiteral(" PLEASE CONFIRM"), false, this))
        return;
    // LFDEL() may ask a second question and leaves LF in another order and position, so the list
    // is read again whatever the answer was.
    LFDEL(p_, v.lfnr);
    reloadRows("");
    grid_->setCurrentRow(0);
}

// Mail addresses and mandatory values are checked before the question, so the user confirms values
// that can be stored. Each refusal puts the focus on a field to correct.
void SupplierDialog::save() {
    SupplierValues v = values();
    for (int i = 0; i < 5; ++i)
        if (!v.email[i].empty() && !LVALIDMAIL(p_, v.email[i], false)) {
            control(kMail1 + i)->setFocus();
            return;
        }
    if (std::string problem = supplierValuesProblem(v); !problem.empty()) {
        winui::msgOk(winui::messageText(problem), QStringLiteral(" ATTENTION"), this);
        // Follows the order of the checks in supplierValuesProblem(), so the focus goes to the
        // field the message speaks of: with a name but no street it is kStreet.
        int id = v.name1.empty() ? kName1 : v.strasse.empty() ? kStreet : v.zip.empty() ? kZip : kTown;
        control(id)->setFocus();
        return;
    }
    if (!winui::msgYesNo(QStringLiteral("Save changes ?"), QStringLiteral(" PLEASE CONFIRM"), false, this)) return;
    std::optional<std::string> stored = SUPLSAVE(p_, v, new_);
    // Nothing was stored: the typed values and the state stay, and the user can try again.
    if (!stored) return;
    new_ = false;
    changed_ = false;
    // Selects by the number stored, which may differ from the one shown: 00A, say, when 009 was
    // taken meanwhile.
    reloadRows(*stored);
}

bool LFADMIN(OrderPad& p) {
    SupplierDialog d(p, p.window);
    // In a scripted run the dialog is built and filled but doesn't wait for input.
    if (!winui::scripted()) d.exec();
    return true;
}

}  // namespace xq::orderpad
