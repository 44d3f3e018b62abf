/*
 * Reads, changes, adds and deletes address records of two kinds, brokers and ship-to addresses,
 * and shows the form for them. AddressKind picks the table and its field handles; most of the code
 * is shared. The form is filled through readAddress, and its buttons pass the typed values to the
 * save functions or the record number to the deletion. A change or deletion finds the record again
 * by number, locks it, writes, commits and unlocks. The twelve values travel as an array whose
 * positions mean the same in handles, names and captions.
 */
#include "chainbill/addresses.h"

#include <QLabel>

#include "chainbill/lookups.h"
#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "platform/values/text.h"
#include "platform/winui/dialog.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

const char* aliasOf(AddressKind k) { return k == AddressKind::Broker ? "BRO" : "ADR"; }
const common::ChainAddressFields& fieldsOf(ChainBill& cb, AddressKind k) {
    return k == AddressKind::Broker ? cb.f().bro : cb.f().adr;
}
using common::textAt;
QString mt(std::string_view s) { return winui::messageText(s, winui::LineBreaks::CrLf); }

// The handle of the i-th value of an address (in the order of addressFieldNames()).
int valueField(const common::ChainAddressFields& f, int i) {
    // The order has to match addressFieldNames() and the captions of the form: position 5 is
    // ZIPCODE in both lists and "ZIP Code" on the form.
    const int in[kAddressFields] = {f.NAME1,   f.NAME2, f.ADR1,  f.ADR2,  f.ADR3,  f.ZIPCODE,
                                    f.CITY,    f.COUNTRY, f.CONTACT, f.EMAIL, f.PHONE, f.FAX};
    return in[i];
}

// Writes to the current record; the caller has positioned and locked it and commits afterwards.
void writeValues(xbase::Table& t, const common::ChainAddressFields& f, const AddressValues& v) {
    for (int i = 0; i < kAddressFields; ++i) t.putStr(valueField(f, i), v[size_t(i)]);
}

// The first order without invoice number that names the address; empty when none.
std::string orderNaming(ChainBill& cb, AddressKind kind, const std::string& id) {
    xbase::Table& au = cb.area("AU");
    const common::ChainHeadFields& f = cb.f().au;
    common::KeepPosition keep(au);
    const int field = kind == AddressKind::Broker ? f.BROKER_ID : f.DELIV_ADR;
    // Scans from the top and stops at the first match; orders that have an invoice number do not
    // hold an address.
    for (au.goTop(); !au.eof(); au.skip())
        if (textAt(au, field) == id && xq::empty(au.str(f.INV_NO))) return textAt(au, f.PO_NO);
    return {};
}

}  // namespace

const std::array<const char*, kAddressFields>& addressFieldNames() {
    static const std::array<const char*, kAddressFields> names = {"NAME1",   "NAME2",   "ADR1",    "ADR2",
                                                                  "ADR3",    "ZIPCODE", "CITY",    "COUNTRY",
                                                                  "CONTACT", "EMAIL",   "PHONE",   "FAX"};
    return names;
}

// Leaves the table on recno when it succeeds. Number 0, a number that cannot be reached and a
// deleted record give no value.
std::optional<AddressRecord> readAddress(ChainBill& cb, AddressKind kind, uint32_t recno, const std::string& kdnr) {
    xbase::Table& t = cb.area(aliasOf(kind));
    if (recno == 0 || !t.goTo(recno) || t.eof() || t.deleted()) return std::nullopt;
    const common::ChainAddressFields& f = fieldsOf(cb, kind);
    AddressRecord r;
    r.recno = recno;
    r.id = textAt(t, f.id);
    if (kind == AddressKind::ShipTo) r.custId = textAt(t, f.CUST_ID);
    for (int i = 0; i < kAddressFields; ++i) r.values[size_t(i)] = textAt(t, valueField(f, i));
    if (kind == AddressKind::ShipTo && !kdnr.empty()) {
        std::string name = CGETKDNAME(cb, kdnr);
        if (name != "unknown Customer") {
            // The two names are filled separately and only in the returned copy: with NAME1 empty
            // and NAME2 "Dock 4", NAME1 gets the customer's name and "Dock 4" stays. The table
            // takes the name over when the form is saved.
            if (r.values[0].empty()) r.values[0] = name;
            if (r.values[1].empty()) r.values[1] = name;
        }
    }
    return r;
}

bool saveAddressChanges(ChainBill& cb, AddressKind kind, uint32_t recno, const AddressValues& v, const std::string& kdnr) {
    xbase::Table& t = cb.area(aliasOf(kind));
    if (recno == 0 || !t.goTo(recno) || t.eof() || t.deleted()) return false;
    const common::ChainAddressFields& f = fieldsOf(cb, kind);
    // A ship-to record is changed only for the customer it belongs to; for brokers kdnr plays no
    // part.
    if (kind == AddressKind::ShipTo && textAt(t, f.CUST_ID) != xq::alltrim(kdnr)) return false;
    if (!common::waitRecordLock(t)) return false;
    writeValues(t, f, v);
    // Commit comes before unlock, so the change is written before other stations can lock the
    // record.
    t.commit();
    t.unlock();
    return true;
}

std::optional<std::string> saveAddressAsNew(ChainBill& cb, AddressKind kind, const AddressValues& v, const std::string& kdnr) {
    // The id is drawn before a record is added, so a failure here leaves no record without an id.
    std::optional<std::string> id = kind == AddressKind::Broker ? CNEWBROID(cb) : CNEWSHIPID(cb);
    if (!id) return std::nullopt;
    xbase::Table& t = cb.area(aliasOf(kind));
    const common::ChainAddressFields& f = fieldsOf(cb, kind);
    if (!common::LNETADDREC(t)) return std::nullopt;
    t.putStr(f.id, *id);
    if (kind == AddressKind::ShipTo) t.putStr(f.CUST_ID, kdnr);
    writeValues(t, f, v);
    t.commit();
    t.unlock();
    return id;
}

// Sets why only when an open order holds the address; a missing record or a failed lock returns
// false and leaves it untouched. The form shows a message when why is filled.
bool deleteAddress(ChainBill& cb, AddressKind kind, uint32_t recno, std::string& why) {
    xbase::Table& t = cb.area(aliasOf(kind));
    if (recno == 0 || !t.goTo(recno) || t.eof() || t.deleted()) return false;
    std::string id = textAt(t, fieldsOf(cb, kind).id);
    if (std::string po = orderNaming(cb, kind, id); !po.empty()) {
        why = std::string(kind == AddressKind::Broker ? "This broker" : "This shipping address") +
              " is used by Order No. " + po + ",\r\nwhich is not invoiced yet.\r\n\r\nIt cannot be deleted.";
        return false;
    }
    // The lock and the deletion act on the current record, so it is selected again after the order
    // scan.
    t.goTo(recno);
    if (!common::waitRecordLock(t)) return false;
    t.deleteRecord();
    t.commit();
    t.unlock();
    return true;
}

namespace {

void addressDialog(ChainBill& cb, AddressKind kind, const std::string& kdnr, uint32_t recno) {
    const bool broker = kind == AddressKind::Broker;
    std::optional<AddressRecord> rec = readAddress(cb, kind, recno, kdnr);
    // A scripted run notes the dialog as left by Exit and opens no window.
    if (winui::scripted()) {
        winui::scriptNote(std::string(broker ? "BROKER" : "SHIP_ADR") + " -> E&xit");
        return;
    }
    winui::Dialog d(broker ? QStringLiteral(" Please Enter Broker Data") : QStringLiteral(" Please Enter Shipping Address"),
                    cb.parent);
    d.setObjectName(broker ? QStringLiteral("BROKER") : QStringLiteral("SHIP_ADR"));
    d.setClientSize(460, 470);
    static const char* captions[] = {"Name 1", "Name 2", "Address 1", "Address 2", "Address 3", "ZIP Code",
                                     "City",   "Country", "Contact Person", "Email", "Phone", "Fax"};
    // y runs down the form in steps of 30. A broker has the id row on top, so its buttons stand at
    // 10 + 30 + 12 * 30 + 10 = 410, those of a ship-to address at 380.
    int y = 10;
    if (broker) {
        d.addLabel(1010, QStringLiteral("Broker Id"), QRect(10, y, 110, 24));
        d.addEdit(adr::kId, {}, QRect(120, y, 80, 24))->setReadOnly(true);
        y += 30;
    }
    for (int i = 0; i < kAddressFields; ++i) {
        d.addLabel(1020 + i, QString::fromUtf8(captions[i]), QRect(10, y, 110, 24));
        // The control ids step by 10, so value 5 sits at kName1 + 50; setText and values() below
        // count the same way.
        d.addEdit(adr::kName1 + 10 * i, {}, QRect(120, y, 330, 24));
        y += 30;
    }
    // Without a record under the cursor (an empty list) the form is empty and can only be saved as
    // a new record; a new ship-to address starts with the customer's name.
    AddressValues shown = rec ? rec->values : AddressValues{};
    if (!rec && kind == AddressKind::ShipTo && !kdnr.empty()) {
        std::string name = CGETKDNAME(cb, kdnr);
        if (name != "unknown Customer") shown[0] = shown[1] = name;
    }
    if (broker) d.setText(adr::kId, rec ? QString::fromStdString(rec->id) : QString());
    for (int i = 0; i < kAddressFields; ++i) d.setText(adr::kName1 + 10 * i, QString::fromStdString(shown[size_t(i)]));
    // Reads the form at the moment of the click. The handlers capture locals by reference, which
    // holds because exec() runs inside this function.
    auto values = [&] {
        AddressValues v;
        for (int i = 0; i < kAddressFields; ++i) v[size_t(i)] = d.text(adr::kName1 + 10 * i).toStdString();
        return v;
    };
    d.addButton(adr::kSave, QStringLiteral("&Save Changes"), QRect(10, y + 10, 105, 30));
    d.addButton(adr::kSaveNew, QStringLiteral("Save as &New"), QRect(120, y + 10, 105, 30));
    d.addButton(adr::kDelete, QStringLiteral("&Delete"), QRect(230, y + 10, 105, 30));
    d.addButton(adr::kExit, QStringLiteral("E&xit"), QRect(340, y + 10, 110, 30), true);
    d.setEnabled(adr::kSave, rec.has_value());
    d.setEnabled(adr::kDelete, rec.has_value());
    d.onClick(adr::kSave, [&] {
        // The form closes only after a successful save; otherwise it stays open with what was
        // typed.
        if (saveAddressChanges(cb, kind, recno, values(), kdnr)) d.end(adr::kSave);
        else winui::msgStop(QStringLiteral("The record could not be saved."), QStringLiteral(" ATTENTION"), &d);
    });
    d.onClick(adr::kSaveNew, [&] {
        if (saveAddressAsNew(cb, kind, values(), kdnr)) d.end(adr::kSaveNew);
    });
    d.onClick(adr::kDelete, [&] {
        std::string why;
        if (deleteAddress(cb, kind, recno, why)) d.end(adr::kDelete);
        else if (!why.empty()) winui::msgStop(mt(why), QStringLiteral(" ATTENTION"), &d);
    });
    d.onClick(adr::kExit, [&] { d.end(adr::kExit); });
    d.exec();
}

}  // namespace

void BROKEDIT(ChainBill& cb, uint32_t recno) { addressDialog(cb, AddressKind::Broker, {}, recno); }
void SHIPADREDIT(ChainBill& cb, const std::string& kdnr, uint32_t recno) {
    addressDialog(cb, AddressKind::ShipTo, kdnr, recno);
}

}  // namespace xq::chainbill
