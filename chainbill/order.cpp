#include "chainbill/order.h"

#include <cmath>

#include "chainbill/lookups.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

std::string text(const xbase::Table& t, const char* field) { return xq::trim(common::fieldText(t, field)); }

// The customer record of `kdnr` (order xkdnum), keeping the browse's position.
bool seekCustomer(xbase::Table& kd, const std::string& kdnr) {
    kd.setOrder("xkdnum");
    return kd.seek(xq::Value(xq::padr(kdnr, 6)), false);
}

}  // namespace

bool seekHead(ChainBill& cb, const std::string& poNo) {
    xbase::Table& au = cb.area("AU");
    au.setOrder("aufno");
    return au.seek(xq::Value(xq::padr(poNo, size_t(common::fieldWidth(au, "PO_NO")))), false);
}

OrderHead readHead(const xbase::Table& au) {
    OrderHead h;
    h.custId = text(au, "CUST_ID");
    h.poNo = text(au, "PO_NO");
    h.poNoCust = text(au, "PO_NO_CUST");
    h.poDate = common::fieldDate(au, "PO_DATE");
    h.delivDate = common::fieldDate(au, "DELIV_DATE");
    h.poVia = common::fieldText(au, "PO_VIA");
    h.emplXq = text(au, "EMPL_XQ");
    h.emplCust = text(au, "EMPL_CUST");
    h.apPhone = text(au, "AP_PHONE");
    h.apFax = text(au, "AP_FAX");
    h.apEmail = text(au, "AP_EMAIL");
    h.delivAdr = text(au, "DELIV_ADR");
    h.brokerId = text(au, "BROKER_ID");
    h.descr = {text(au, "DESCR1"), text(au, "DESCR2"), text(au, "DESCR3")};
    h.currency = common::fieldText(au, "CURRENCY");
    h.conf2cust = common::fieldDate(au, "CONF2CUST");
    h.mail2chn = common::fieldDate(au, "MAIL2CHN");
    h.creditNote = common::fieldFlag(au, "CREDITNOTE");
    h.invNo = text(au, "INV_NO");
    h.invDate = common::fieldDate(au, "INV_DATE");
    h.invTotal = common::fieldNum(au, "INV_TOTAL");
    h.exchgRate = common::fieldNum(au, "EXCHG_RATE");
    h.valEuro = common::fieldNum(au, "VAL_EURO");
    h.container = common::fieldText(au, "CONTAINER");
    h.zz = {int(common::fieldNum(au, "ZZ1")), int(common::fieldNum(au, "ZZ2")), int(common::fieldNum(au, "ZZ3")),
            int(common::fieldNum(au, "ZZ4"))};
    h.fee = {int(common::fieldNum(au, "KLNEU_ANZ")), common::fieldNum(au, "KLNEU_INCN"),
             common::fieldNum(au, "KLNEU_PRCN")};
    return h;
}

std::optional<OrderEdit> newOrder(ChainBill& cb, const std::string& kdnr, const std::string& delivAdr,
                                  const std::string& brokerId) {
    std::optional<std::string> no = CNEWAUID(cb);
    if (!no) return std::nullopt;
    OrderEdit e;
    OrderHead& h = e.head;
    h.custId = kdnr;
    h.poNo = *no;
    h.poDate = cb.today();
    h.delivDate = h.poDate + 14;
    h.emplXq = xq::left(xq::upper(cb.user.whole), size_t(common::fieldWidth(cb.area("AU"), "EMPL_XQ")));
    h.delivAdr = delivAdr;
    h.brokerId = brokerId;
    xbase::Table& kd = cb.area("KD");
    common::KeepPosition keep(kd);
    if (seekCustomer(kd, kdnr)) {
        h.emplCust = text(kd, "INHABER");
        h.apEmail = text(kd, "EMAIL");
        std::string pre = text(kd, "VORWAHL");
        h.apPhone = pre + " " + text(kd, "TELEFON");
        h.apFax = pre + " " + text(kd, "TELEFAX");
        h.zz = {int(common::fieldNum(kd, "ZZ3E1")), int(common::fieldNum(kd, "ZZ3E2")),
                int(common::fieldNum(kd, "ZZ3E3")), int(common::fieldNum(kd, "ZZ3E4"))};
    }
    e.positions.push_back(Position{});
    e.isNew = true;
    e.takeReference();
    return e;
}

std::optional<OrderEdit> loadOrder(ChainBill& cb, const std::string& poNo) {
    if (!seekHead(cb, poNo)) return std::nullopt;
    xbase::Table& au = cb.area("AU");
    OrderEdit e;
    e.head = readHead(au);
    e.isNew = false;
    xbase::Table& po = cb.area("PO");
    xbase::Table& tx = cb.area("TX");
    common::KeepPosition keepPo(po);
    po.setOrder("aufnr");
    std::string key = xq::padr(poNo, size_t(common::fieldWidth(po, "PO_NO")));
    for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && common::fieldText(po, "PO_NO") == key; po.skip()) {
        Position p;
        p.artnr = text(po, "ARTNR");
        p.qty = std::fabs(common::fieldNum(po, "ORDER_QTY"));
        p.gross = common::fieldNum(po, "B_PRICE");
        p.discount = common::fieldNum(po, "DISCNT");
        p.net = common::fieldNum(po, "N_PRICE");
        p.total = std::fabs(common::fieldNum(po, "N_TOTAL"));
        p.mbCont = common::fieldNum(po, "MB_CONT");
        p.mbWeight = common::fieldNum(po, "MB_WEIGHT");
        p.mbVolume = common::fieldNum(po, "MB_VOLUME");
        p.mboxQty = common::fieldNum(po, "MBOX_QTY");
        p.recId = text(po, "REC_ID");
        p.artgrp = text(po, "ARTGRP");
        p.lfnr = text(po, "LFNR");
        tx.setOrder("ponr");
        if (tx.seek(xq::Value(common::fieldText(po, "REC_ID")), false)) p.text = text(tx, "TEXT");
        e.positions.push_back(std::move(p));
    }
    e.takeReference();
    OrderHead& h = e.head;
    if (!h.creditNote && !h.invoiced()) {
        FlatFee fee = AGET_CN_PAUSCHALE(e.positions, h.currency, currentRates(cb));
        if (std::fabs(fee.total - h.fee.total) >= 0.005) {
            h.fee = fee;
            if (seekHead(cb, poNo) && common::waitRecordLock(au)) {
                common::putNumber(au, "KLNEU_ANZ", fee.count);
                common::putNumber(au, "KLNEU_INCN", fee.unitFee);
                common::putNumber(au, "KLNEU_PRCN", fee.total);
                au.commit();
                au.unlock();
            }
        }
    }
    return e;
}

}  // namespace xq::chainbill
