#include "chainbill/pickers.h"

#include <QString>

#include "common/fields.h"
#include "common/keepposition.h"
#include "platform/values/text.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "platform/winui/scripted.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

std::string f(const xbase::Table& t, const char* name) { return xq::trim(common::fieldText(t, name)); }

// A list with "&Select [ ENTER ]" and "E&xit"; the chosen row or -1.
int pick(QWidget* parent, const QString& title, const std::vector<QString>& headers, const std::vector<PickRow>& rows) {
    if (winui::scripted()) {
        winui::scriptNote(title.toStdString() + " -> E&xit");
        return -1;
    }
    winui::Dialog d(title, parent);
    d.setClientSize(520, 380);
    auto* model = new winui::GridModel(&d);
    model->setRowCount(int(rows.size()));
    for (size_t c = 0; c < headers.size(); ++c) {
        winui::GridColumn col;
        col.title = headers[c];
        col.width = c == 0 ? 220 : 130;
        col.value = [&rows, c](int r) { return QString::fromStdString(rows[size_t(r)].cells[c]); };
        model->addColumn(col);
    }
    auto* grid = d.add(10, new winui::GridView(model), QRect(10, 10, 500, 310));
    if (!rows.empty()) grid->setCurrentRow(0);
    QObject::connect(grid, &winui::GridView::rowActivated, &d, [&d](int) { d.end(winui::kIdOk); });
    d.addButton(winui::kIdOk, QStringLiteral("&Select [ ENTER ]"), QRect(120, 335, 150, 30), true);
    d.addButton(winui::kIdCancel, QStringLiteral("E&xit"), QRect(290, 335, 110, 30));
    if (d.exec() != winui::kIdOk) return -1;
    return grid->currentRow();
}

}  // namespace

std::vector<PickRow> contactsOf(ChainBill& cb, const std::string& kdnr) {
    std::vector<PickRow> out;
    xbase::Table& ap = cb.area("AP");
    common::KeepPosition keep(ap);
    ap.setOrder("xkdnrtel");
    std::string key = xq::padr(kdnr, 6);
    for (bool ok = ap.seek(xq::Value(key), false); ok && !ap.eof() && common::fieldText(ap, "KDNR") == key; ap.skip()) {
        std::string pre = f(ap, "VORWAHL");
        out.push_back({f(ap, "AP_NAME"), {f(ap, "AP_FUER"), f(ap, "AP_NAME")}, pre + " " + f(ap, "TELEFON"),
                       pre + " " + f(ap, "TELEFAX"), f(ap, "EMAIL")});
    }
    return out;
}

std::vector<PickRow> shipAddressesOf(ChainBill& cb, const std::string& kdnr) {
    std::vector<PickRow> out;
    xbase::Table& adr = cb.area("ADR");
    common::KeepPosition keep(adr);
    adr.setOrder("cust");
    std::string key = xq::padr(kdnr, size_t(common::fieldWidth(adr, "CUST_ID")));
    for (bool ok = adr.seek(xq::Value(key), false); ok && !adr.eof() && common::fieldText(adr, "CUST_ID") == key; adr.skip())
        out.push_back({f(adr, "ADR_NO"), {f(adr, "NAME1"), f(adr, "ADR1"), f(adr, "CITY")}, "", "", ""});
    return out;
}

std::vector<PickRow> brokersByName(ChainBill& cb) {
    std::vector<PickRow> out;
    xbase::Table& bro = cb.area("BRO");
    common::KeepPosition keep(bro);
    bro.setOrder("name");
    for (bro.goTop(); !bro.eof(); bro.skip()) out.push_back({f(bro, "BROK_ID"), {f(bro, "NAME1"), f(bro, "CITY")}, "", "", ""});
    return out;
}

bool takeContact(OrderHead& h, const PickRow& row) {
    bool changed = h.emplCust != row.key || h.apPhone != row.phone || h.apFax != row.fax || h.apEmail != row.mail;
    h.emplCust = row.key;
    h.apPhone = row.phone;
    h.apFax = row.fax;
    h.apEmail = row.mail;
    return changed;
}

bool takeShipAddress(OrderHead& h, const PickRow& row) {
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
    int r = pick(cb.parent, QStringLiteral("Please Select Contact Partner"), {QStringLiteral(" Type"), QStringLiteral(" Name")},
                 rows);
    return r >= 0 && takeContact(h, rows[size_t(r)]);
}

bool CSELSHIPADR(ChainBill& cb, OrderHead& h) {
    auto rows = shipAddressesOf(cb, h.custId);
    int r = pick(cb.parent, QStringLiteral("Please Select Shipping Address"),
                 {QStringLiteral("Name"), QStringLiteral("Adr"), QStringLiteral("City")}, rows);
    return r >= 0 && takeShipAddress(h, rows[size_t(r)]);
}

bool CSELBROKER(ChainBill& cb, OrderHead& h) {
    auto rows = brokersByName(cb);
    int r = pick(cb.parent, QStringLiteral("Please Select A Broker"), {QStringLiteral("Name"), QStringLiteral("City")}, rows);
    return r >= 0 && takeBroker(h, rows[size_t(r)]);
}

void installPickers(CallPoints& calls) {
    calls.pickContact = CSELAP;
    calls.pickShipTo = CSELSHIPADR;
    calls.pickBroker = CSELBROKER;
}

}  // namespace xq::chainbill
