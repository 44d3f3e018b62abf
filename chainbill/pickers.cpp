/*
 * Lets the user choose a contact, shipping address or broker for an order head, and a contact's
 * address or number for a mail or fax. The head pickers share one path: a reader copies the
 * matching records into rows, a common list dialog returns the index of the chosen one, and a take
 * function writes it into the head and reports whether anything changed. The mail and fax choice
 * has its own dialog, which previews the value and returns it as text. In scripted runs no dialog
 * opens and the outcome is that of a cancelled one. The order editor's hooks are filled at the
 * end.
 */
#include "chainbill/pickers.h"

#include <QLabel>
#include <QString>
#include <algorithm>
#include <functional>

#include "chainbill/addresses.h"
#include "chainbill/lookups.h"
#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/valuehelpers.h"
#include "platform/values/text.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

using common::textAt;

// Clicks are told apart by this id, so it must differ from the grid's 10 and from the ids of
// Select and Exit.
constexpr int kEditButton = 30;

// A list with "&Select [ ENTER ]" and "E&xit"; the chosen row or -1. With `edit`, an "E&dit"
// button opens the record under the cursor and the rows are read again afterwards.
int pick(QWidget* parent, const char* dialogName, const QString& title, const std::vector<QString>& headers,
         std::vector<PickRow>& rows,
         const std::function<void(const PickRow*)>& edit = {}, const std::function<std::vector<PickRow>()>& reload = {}) {
    // A scripted run has nobody to close the dialog, so it notes the title and behaves as if Exit
    // had been pressed.
    if (winui::scripted()) {
        winui::scriptNote(title.toStdString() + " -> E&xit");
        return -1;
    }
    winui::Dialog d(title, parent);
    d.setObjectName(QString::fromLatin1(dialogName));
    d.setClientSize(520, 380);
    auto* model = new winui::GridModel(&d);
    // Asks for the size each time instead of storing it, because Edit may replace the rows with a
    // longer or shorter list while the dialog is open.
    model->setRowCount([&rows] { return int(rows.size()); });
    for (size_t c = 0; c < headers.size(); ++c) {
        winui::GridColumn col;
        col.title = headers[c];
        col.width = c == 0 ? 220 : 130;
        // Reads the cell with the column's number, so each row must bring at least as many cells
        // as there are headers.
        col.value = [&rows, c](int r) { return QString::fromStdString(rows[size_t(r)].cells[c]); };
        model->addColumn(col);
    }
    auto* grid = d.add(10, new winui::GridView(model), QRect(10, 10, 500, 310));
    if (!rows.empty()) grid->setCurrentRow(0);
    QObject::connect(grid, &winui::GridView::rowActivated, &d, [&d](int) { d.end(winui::kIdOk); });
    d.addButton(winui::kIdOk, QStringLiteral("&Select [ ENTER ]"), QRect(edit ? 40 : 120, 335, 150, 30), true);
    if (edit) {
        d.addButton(kEditButton, QStringLiteral("E&dit"), QRect(200, 335, 110, 30));
        d.onClick(kEditButton, [&] {
            int r = grid->currentRow();
            // With an empty list or no current row the editor gets a null pointer, which callers
            // turn into record number 0. The row pointer is good only during this call, since the
            // reload replaces the rows.
            edit(r >= 0 && r < int(rows.size()) ? &rows[size_t(r)] : nullptr);
            if (reload) rows = reload();
            model->refresh();
            // Keeps the cursor near where it was. If row 4 was current and only four rows remain,
            // it moves to row 3; with no current row (-1) it goes to row 0.
            if (!rows.empty()) grid->setCurrentRow(std::min(std::max(r, 0), int(rows.size()) - 1));
        });
    }
    d.addButton(winui::kIdCancel, QStringLiteral("E&xit"), QRect(edit ? 320 : 290, 335, 110, 30));
    if (d.exec() != winui::kIdOk) return -1;
    int r = grid->currentRow();
    // OK can also be pressed on an empty list, so the row is checked before it is handed on. The
    // index refers to the rows as last reloaded, which is why callers pass their own vector by
    // reference.
    return r >= 0 && r < int(rows.size()) ? r : -1;
}

}  // namespace

// Walks the contacts of one customer in index order, from the first match until the number
// changes. The row's key is the contact's name, and phone and fax are put together from the shared
// prefix and the number. No record number is kept, as this list has no Edit button.
std::vector<PickRow> contactsOf(ChainBill& cb, const std::string& kdnr) {
    std::vector<PickRow> out;
    xbase::Table& ap = cb.area("AP");
    // Has to stand before setOrder and seek, which move a table that other code is using too.
    common::KeepPosition keep(ap);
    ap.setOrder("xkdnrtel");
    const common::ContactFields& f = cb.f().ap;
    // The loop compares with the whole field, so a shorter number must be filled up to its six
    // places or nothing would match.
    std::string key = xq::padr(kdnr, 6);
    for (bool ok = ap.seek(xq::Value(key), false); ok && !ap.eof() && ap.str(f.KDNR) == key; ap.skip()) {
        std::string pre = textAt(ap, f.VORWAHL);
        out.push_back({textAt(ap, f.AP_NAME), {textAt(ap, f.AP_FUER), textAt(ap, f.AP_NAME)},
                       pre + " " + textAt(ap, f.TELEFON), pre + " " + textAt(ap, f.TELEFAX), textAt(ap, f.EMAIL)});
    }
    return out;
}

std::vector<PickRow> shipAddressesOf(ChainBill& cb, const std::string& kdnr) {
    std::vector<PickRow> out;
    xbase::Table& adr = cb.area("ADR");
    common::KeepPosition keep(adr);
    adr.setOrder("cust");
    const common::ChainAddressFields& f = cb.f().adr;
    // Takes the width from the table's own field definition, so the comparison below still fits if
    // the field has another length.
    std::string key = xq::padr(kdnr, adr.fieldDef(f.CUST_ID).length);
    for (bool ok = adr.seek(xq::Value(key), false); ok && !adr.eof() && adr.str(f.CUST_ID) == key; adr.skip())
        out.push_back({textAt(adr, f.id), {textAt(adr, f.NAME1), textAt(adr, f.ADR1), textAt(adr, f.CITY)}, "", "", "",
                       adr.recno()});
    return out;
}

// Not tied to a customer: runs through the whole table by name. The record number goes along so
// that Edit can open the same record.
std::vector<PickRow> brokersByName(ChainBill& cb) {
    std::vector<PickRow> out;
    xbase::Table& bro = cb.area("BRO");
    common::KeepPosition keep(bro);
    bro.setOrder("name");
    const common::ChainAddressFields& f = cb.f().bro;
    for (bro.goTop(); !bro.eof(); bro.skip())
        out.push_back({textAt(bro, f.id), {textAt(bro, f.NAME1), textAt(bro, f.CITY)}, "", "", "", bro.recno()});
    return out;
}

bool takeContact(OrderHead& h, const PickRow& row) {
    // Compared before the assignments below, which would otherwise make every field equal.
    bool changed = h.emplCust != row.key || h.apPhone != row.phone || h.apFax != row.fax || h.apEmail != row.mail;
    h.emplCust = row.key;
    h.apPhone = row.phone;
    h.apFax = row.fax;
    h.apEmail = row.mail;
    return changed;
}

bool takeShipAddress(OrderHead& h, const PickRow& row) {
    // Blanks around the head's id are dropped for the comparison, while the row's key is taken as
    // it stands. The key is stored even when this gives false.
    bool changed = xq::alltrim(h.delivAdr) != row.key;
    h.delivAdr = row.key;
    return changed;
}

bool takeBroker(OrderHead& h, const PickRow& row) {
    bool changed = xq::alltrim(h.brokerId) != row.key;
    h.brokerId = row.key;
    return changed;
}

bool CSELAP(ChainBill& cb, OrderHead& h) {
    auto rows = contactsOf(cb, h.custId);
    int r = pick(cb.parent, "SEL_AP", QStringLiteral("Please Select Contact Partner"), {QStringLiteral(" Type"), QStringLiteral(" Name")},
                 rows);
    // True needs both a chosen row and a real change, so picking the same contact again does not
    // count. After Exit the head is not touched.
    return r >= 0 && takeContact(h, rows[size_t(r)]);
}

bool CSELSHIPADR(ChainBill& cb, OrderHead& h) {
    auto rows = shipAddressesOf(cb, h.custId);
    // A copy, so that the edit and reload calls keep to the same customer however the head may
    // change.
    const std::string kdnr = h.custId;
    int r = pick(
        cb.parent, "SEL_SHIP_ADR", QStringLiteral("Please Select Shipping Address"),
        {QStringLiteral("Name"), QStringLiteral("Adr"), QStringLiteral("City")}, rows,
        [&cb, kdnr](const PickRow* row) { SHIPADREDIT(cb, kdnr, row ? row->recno : 0); },
        [&cb, kdnr] { return shipAddressesOf(cb, kdnr); });
    return r >= 0 && takeShipAddress(h, rows[size_t(r)]);
}

bool CSELBROKER(ChainBill& cb, OrderHead& h) {
    auto rows = brokersByName(cb);
    int r = pick(
        cb.parent, "EDIT_LIST", QStringLiteral("Please Select A Broker"), {QStringLiteral("Name"), QStringLiteral("City")}, rows,
        [&cb](const PickRow* row) { BROKEDIT(cb, row ? row->recno : 0); }, [&cb] { return brokersByName(cb); });
    return r >= 0 && takeBroker(h, rows[size_t(r)]);
}

// ---- the contact for a mail or fax -------------------------------------------------------------------

std::vector<ContactChoice> contactChoices(ChainBill& cb, const std::string& kdnr) {
    // Reads the same records as contactsOf but shapes them for sending: prefix and fax stay apart,
    // and the e-mail address is trimmed. Trimming the joined name removes the blank left over when
    // AP_ANREDE is empty.
    std::vector<ContactChoice> out;
    xbase::Table& ap = cb.area("AP");
    common::KeepPosition keep(ap);
    ap.setOrder("xkdnrtel");
    const common::ContactFields& f = cb.f().ap;
    std::string key = xq::padr(kdnr, 6);
    for (bool ok = ap.seek(xq::Value(key), false); ok && !ap.eof() && ap.str(f.KDNR) == key; ap.skip())
        out.push_back({xq::alltrim(textAt(ap, f.AP_ANREDE) + " " + textAt(ap, f.AP_NAME)), textAt(ap, f.AP_FUER),
                       common::trimmedAt(ap, f.EMAIL), textAt(ap, f.VORWAHL), textAt(ap, f.TELEFAX)});
    return out;
}

// Prefix and fax number are each reduced by CGETONLYNUMS and joined without a separator. Parts of
// "040" and "123" give "040123" here, while contactShown displays them as "040 - 123".
std::string contactValue(const ContactChoice& c, bool forMail) {
    if (forMail) return c.email;
    return common::CGETONLYNUMS(c.prefix) + common::CGETONLYNUMS(c.fax);
}

std::string contactShown(const std::string& customerName, const ContactChoice& c, bool forMail) {
    std::string s = "\r\n" + customerName + "\r\n";
    if (forMail) return s + c.email;
    return s + common::CGETONLYNUMS(c.prefix) + " - " + common::CGETONLYNUMS(c.fax);
}

// A CC request wins over the other flag in the title and yields an address even when forMail is
// false. An empty result can mean Cancel, no selection, or a chosen contact without an address or
// number; the caller cannot tell these apart.
std::string CGETCONTACT(ChainBill& cb, const std::string& kdnr, bool forMail, bool forCC) {
    auto choices = contactChoices(cb, kdnr);
    const std::string what = forCC ? "CC-Email Address" : forMail ? "Email Address" : "Fax Number";
    if (winui::scripted()) {
        winui::scriptNote("CONTACTS: Please Select " + what + " -> Cancel");
        return {};
    }
    const std::string customer = CGETKDNAME(cb, kdnr);
    winui::Dialog d(QString::fromStdString(" Please Select " + what), cb.parent);
    d.setObjectName(QStringLiteral("CONTACTS"));
    d.setClientSize(520, 420);
    QLabel* top = d.addLabel(10, QString::fromStdString(customer), QRect(10, 10, 500, 24));
    top->setStyleSheet(QStringLiteral("font-weight:bold"));
    auto* model = new winui::GridModel(&d);
    // A fixed number is enough here, because this dialog has no Edit button and the choices stay
    // the same while it is open.
    model->setRowCount(int(choices.size()));
    winui::GridColumn name;
    name.title = QStringLiteral(" Name");
    name.width = 260;
    name.value = [&choices](int r) { return QString::fromStdString(choices[size_t(r)].name); };
    model->addColumn(name);
    winui::GridColumn fn;
    fn.title = QStringLiteral(" Function");
    fn.width = 200;
    fn.value = [&choices](int r) { return QString::fromStdString(choices[size_t(r)].function); };
    model->addColumn(fn);
    auto* grid = d.add(20, new winui::GridView(model), QRect(10, 40, 500, 250));
    QLabel* shown = d.addLabel(30, QString(), QRect(10, 295, 500, 70));
    shown->setAlignment(Qt::AlignCenter);
    // Shows what would be used for the contact under the cursor. The row is checked because there
    // may be no current one.
    QObject::connect(grid, &winui::GridView::currentRowChanged, &d, [&, shown](int r) {
        if (r >= 0 && r < int(choices.size()))
            shown->setText(winui::messageText(contactShown(customer, choices[size_t(r)], forMail || forCC), winui::LineBreaks::CrLf));
    });
    // Comes after the connection above, so that selecting the first row can already fill the
    // preview.
    if (!choices.empty()) grid->setCurrentRow(0);
    QObject::connect(grid, &winui::GridView::rowActivated, &d, [&d](int) { d.end(winui::kIdOk); });
    d.addButton(winui::kIdOk, QStringLiteral("&OK"), QRect(120, 375, 130, 30), true);
    d.addButton(winui::kIdCancel, QStringLiteral("&Cancel"), QRect(270, 375, 130, 30));
    if (d.exec() != winui::kIdOk) return {};
    int r = grid->currentRow();
    if (r < 0 || r >= int(choices.size())) return {};
    return contactValue(choices[size_t(r)], forMail || forCC);
}

// Replaces whatever the three hooks held before. The functions are assigned directly, so their
// parameters and result must keep matching the hooks.
void installPickers(CallPoints& calls) {
    calls.pickContact = CSELAP;
    calls.pickShipTo = CSELSHIPADR;
    calls.pickBroker = CSELBROKER;
}

}  // namespace xq::chainbill
