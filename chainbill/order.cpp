/*
 * Builds the editor's copy of an order, either fresh with defaults or from the stored tables.
 * Loading goes from the head record to its positions, and from each position to its text by the
 * record id. Both ways end with the reference values taken, so that a later save can tell what has
 * changed. The functions share the tables' current record and active order: seekHead places the
 * head table, and readHead reads whatever record it stands on. Loading can also write, when the
 * flat fee has changed.
 */
#include "chainbill/order.h"

#include <cmath>

#include "chainbill/lookups.h"
#include "chainbill/tables.h"
#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

using common::dateAt;
using common::numberAt;
using common::textAt;

// The customer record of `kdnr` (order xkdnum), keeping the browse's position.
bool seekCustomer(xbase::Table& kd, const std::string& kdnr) {
    // This moves the customer table, so newOrder sets up its KeepPosition before calling.
    kd.setOrder("xkdnum");
    return kd.seek(xq::Value(xq::padr(kdnr, 6)), false);
}

}  // namespace

bool seekHead(ChainBill& cb, const std::string& poNo) {
    xbase::Table& au = cb.area("AU");
    au.setOrder("aufno");
    return au.seek(xq::Value(xq::padr(poNo, au.fieldDef(cb.f().au.PO_NO).length)), false);
}

// Does not seek by itself: the head table must already stand on a record, through seekHead or the
// caller's own position.
OrderHead readHead(ChainBill& cb) {
    const xbase::Table& au = cb.area("AU");
    const common::ChainHeadFields& f = cb.f().au;
    OrderHead h;
    h.custId = textAt(au, f.CUST_ID);
    h.poNo = textAt(au, f.PO_NO);
    h.poNoCust = textAt(au, f.PO_NO_CUST);
    h.poDate = dateAt(au, f.PO_DATE);
    h.delivDate = dateAt(au, f.DELIV_DATE);
    h.poVia = au.str(f.PO_VIA);
    h.emplXq = textAt(au, f.EMPL_XQ);
    h.emplCust = textAt(au, f.EMPL_CUST);
    h.apPhone = textAt(au, f.AP_PHONE);
    h.apFax = textAt(au, f.AP_FAX);
    h.apEmail = textAt(au, f.AP_EMAIL);
    h.delivAdr = textAt(au, f.DELIV_ADR);
    h.brokerId = textAt(au, f.BROKER_ID);
    h.descr = {textAt(au, f.DESCR1), textAt(au, f.DESCR2), textAt(au, f.DESCR3)};
    h.currency = au.str(f.CURRENCY);
    h.conf2cust = dateAt(au, f.CONF2CUST);
    h.mail2chn = dateAt(au, f.MAIL2CHN);
    h.creditNote = common::flagAt(au, f.CREDITNOTE);
    h.invNo = textAt(au, f.INV_NO);
    h.invDate = dateAt(au, f.INV_DATE);
    h.invTotal = numberAt(au, f.INV_TOTAL);
    h.exchgRate = numberAt(au, f.EXCHG_RATE);
    h.valEuro = numberAt(au, f.VAL_EURO);
    h.container = au.str(f.CONTAINER);
    h.zz = {int(numberAt(au, f.ZZ1)), int(numberAt(au, f.ZZ2)), int(numberAt(au, f.ZZ3)), int(numberAt(au, f.ZZ4))};
    h.fee = {int(numberAt(au, f.KLNEU_ANZ)), numberAt(au, f.KLNEU_INCN), numberAt(au, f.KLNEU_PRCN)};
    return h;
}

std::optional<OrderEdit> newOrder(ChainBill& cb, const std::string& kdnr, const std::string& delivAdr,
                                  const std::string& brokerId) {
    // The number comes first because there is no order without one. Nothing is written to the head
    // table here; that waits for LSAVEHEAD.
    std::optional<std::string> no = CNEWAUID(cb);
    if (!no) return std::nullopt;
    OrderEdit e;
    OrderHead& h = e.head;
    h.custId = kdnr;
    h.poNo = *no;
    h.poDate = cb.today();
    h.delivDate = h.poDate + 14;
    h.emplXq = xq::left(xq::upper(cb.user.whole), cb.area("AU").fieldDef(cb.f().au.EMPL_XQ).length);
    h.delivAdr = delivAdr;
    h.brokerId = brokerId;
    xbase::Table& kd = cb.area("KD");
    common::KeepPosition keep(kd);
    // An unknown customer is no error: the contact fields just stay blank.
    if (seekCustomer(kd, kdnr)) {
        const ChainCustomerFields& k = cb.f().kd;
        h.emplCust = textAt(kd, k.INHABER);
        h.apEmail = textAt(kd, k.EMAIL);
        std::string pre = textAt(kd, k.VORWAHL);
        h.apPhone = pre + " " + textAt(kd, k.TELEFON);
        h.apFax = pre + " " + textAt(kd, k.TELEFAX);
        for (size_t i = 0; i < 4; ++i) h.zz[i] = int(numberAt(kd, k.ZZ3E[i]));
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
    e.head = readHead(cb);
    e.isNew = false;
    xbase::Table& po = cb.area("PO");
    xbase::Table& tx = cb.area("TX");
    common::KeepPosition keepPo(po);
    po.setOrder("aufnr");
    const common::ChainPosFields& f = cb.f().po;
    std::string key = xq::padr(poNo, po.fieldDef(f.PO_NO).length);
    // The key is filled up to the field's length and compared with the whole stored field, so the
    // walk along the index stops at the first position of another order. An order without
    // positions gives an empty list.
    for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && po.str(f.PO_NO) == key; po.skip()) {
        Position p;
        p.artnr = textAt(po, f.ARTNR);
        // Credit notes are stored with negative quantity and total, while the editor works with
        // positive ones: -2 is loaded as 2, and SAVEORDER puts the sign back.
        p.qty = std::fabs(numberAt(po, f.ORDER_QTY));
        p.gross = numberAt(po, f.B_PRICE);
        p.discount = numberAt(po, f.DISCNT);
        p.net = numberAt(po, f.N_PRICE);
        p.total = std::fabs(numberAt(po, f.N_TOTAL));
        p.mbCont = numberAt(po, f.MB_CONT);
        p.mbWeight = numberAt(po, f.MB_WEIGHT);
        p.mbVolume = numberAt(po, f.MB_VOLUME);
        p.mboxQty = numberAt(po, f.MBOX_QTY);
        p.recId = textAt(po, f.REC_ID);
        p.artgrp = textAt(po, f.ARTGRP);
        p.lfnr = textAt(po, f.LFNR);
        tx.setOrder("ponr");
        if (tx.seek(xq::Value(po.str(f.REC_ID)), false)) p.text = textAt(tx, cb.f().tx.TEXT);
        e.positions.push_back(std::move(p));
    }
    e.takeReference();
    OrderHead& h = e.head;
    // An invoiced order keeps the fee it was numbered with, and a credit note has none to compute.
    if (!h.creditNote && !h.invoiced()) {
        FlatFee fee = AGET_CN_PAUSCHALE(e.positions, h.currency, currentRates(cb));
        // Differences under half a cent are rounding: 12.00 stored against 12.004 computed is left
        // alone, 12.01 is written. The editor gets the new fee even if the lock is given up and
        // the record keeps the old one.
        if (std::fabs(fee.total - h.fee.total) >= 0.005) {
            h.fee = fee;
            if (seekHead(cb, poNo) && common::waitRecordLock(au)) {
                const common::ChainHeadFields& hf = cb.f().au;
                au.putNum(hf.KLNEU_ANZ, fee.count);
                au.putNum(hf.KLNEU_INCN, fee.unitFee);
                au.putNum(hf.KLNEU_PRCN, fee.total);
                au.commit();
                au.unlock();
            }
        }
    }
    return e;
}

}  // namespace xq::chainbill
