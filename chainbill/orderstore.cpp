#include "chainbill/orderstore.h"

#include <QCheckBox>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "chainbill/invoice.h"
#include "chainbill/lookups.h"
#include "chainbill/revmails.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/dialog.h"
#include "platform/winui/msgbox.h"
#include "platform/winui/scripted.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {
QString mt(std::string_view s, winui::LineBreaks b = winui::LineBreaks::CrLf) { return winui::messageText(s, b); }
}  // namespace

namespace {


std::string trimmed(const xbase::Table& t, const char* f) { return xq::trim(common::fieldText(t, f)); }

std::string padTo(const xbase::Table& t, const char* field, const std::string& v) {
    return xq::padr(v, size_t(common::fieldWidth(t, field)));
}

bool seekPosition(ChainBill& cb, const std::string& recId) {
    xbase::Table& po = cb.area("PO");
    po.setOrder("ponr");
    return po.seek(xq::Value(padTo(po, "REC_ID", recId)), false);
}

// The customer's sales area as one digit (xkd.VERTR).
std::string salesAreaOf(ChainBill& cb, const std::string& kdnr) {
    xbase::Table& kd = cb.area("KD");
    kd.setOrder("xkdnum");
    if (!kd.seek(xq::Value(xq::padr(kdnr, 6)), false)) return "";
    return xq::left(xq::alltrim(xq::str(common::fieldNum(kd, "VERTR"), 1)), 1);
}

// A number of the record differs from the entry's value at the field's decimals.
bool differs(const xbase::Table& t, const char* field, double v) {
    int f = t.field(field);
    int dec = t.fieldDef(f).decimals;
    return std::fabs(xq::round(t.num(f), dec) - xq::round(v, dec)) > 0.5 * std::pow(10.0, -dec);
}

void writeAmounts(xbase::Table& po, const Position& p, double sign, double rate) {
    common::putNumber(po, "ORDER_QTY", sign * p.qty);
    common::putNumber(po, "B_PRICE", p.gross);
    common::putNumber(po, "DISCNT", p.discount);
    common::putNumber(po, "N_PRICE", p.net);
    common::putNumber(po, "N_TOTAL", sign * p.total);
    common::putNumber(po, "VAL_EURO", sign * p.total * rate);
    common::putNumber(po, "MB_CONT", p.mbCont);
    common::putNumber(po, "MB_WEIGHT", p.mbWeight);
    common::putNumber(po, "MB_VOLUME", p.mbVolume);
    common::putNumber(po, "MBOX_QTY", p.mboxQty);
}

bool appendPosition(ChainBill& cb, const OrderHead& h, const Position& p, double sign, const std::string& area) {
    xbase::Table& po = cb.area("PO");
    if (!common::LNETADDREC(po)) return false;
    common::putText(po, "CUST_ID", h.custId);
    common::putText(po, "PO_NO", h.poNo);
    common::putText(po, "REC_ID", p.recId);
    common::putDay(po, "SUB_DATE", cb.today());
    common::putText(po, "ARTNR", p.artnr);
    common::putText(po, "CURRENCY", h.currency);
    common::putNumber(po, "EXCHG_RATE", h.exchgRate);
    writeAmounts(po, p, sign, h.exchgRate);
    common::putText(po, "LFNR", p.lfnr);
    common::putText(po, "ARTGRP", p.artgrp);
    common::putText(po, "SALES_AREA", area);
    po.commit();
    po.unlock();
    return true;
}

// A non-empty text replaces the stored one or is appended; an emptied text leaves the stored one.
void storeText(ChainBill& cb, const OrderHead& h, const Position& p) {
    if (xq::empty(p.text)) return;
    xbase::Table& tx = cb.area("TX");
    tx.setOrder("ponr");
    bool found = tx.seek(xq::Value(padTo(tx, "REC_ID", p.recId)), false);
    // A given-up lock or append skips the text.
    if (!lockOrAppend(tx, found, {{"CUST_ID", h.custId}, {"REC_ID", p.recId}})) return;
    common::putText(tx, "TEXT", p.text);
    tx.commit();
    tx.unlock();
}

void savedBox(ChainBill& cb, const SaveResult& r) {
    if (r.unsaved.empty() && r.undeleted.empty()) {
        winui::msgInfo(QStringLiteral("Order has been saved."), QStringLiteral(" INFO"), cb.parent);
        return;
    }
    std::string text;
    if (!r.unsaved.empty()) {
        text += "These lines could not be stored:\r\n";
        for (const auto& a : r.unsaved) text += "   " + a + "\r\n";
    }
    if (!r.undeleted.empty()) {
        text += "These removed lines are still in the order:\r\n";
        for (const auto& id : r.undeleted) text += "   Pos. " + id + "\r\n";
    }
    text += "\r\nThe order is still modified. Please save it again.";
    winui::msgStop(mt(text), QStringLiteral(" ATTENTION"), cb.parent);
}

}  // namespace

// ---- the head --------------------------------------------------------------------------------------------

bool LSAVEHEAD(ChainBill& cb, OrderEdit& e) {
    OrderHead& h = e.head;
    xbase::Table& au = cb.area("AU");
    if (e.isNew) {
        int choice = winui::msgChoice(QStringLiteral("Save this order for a later"), QStringLiteral(" Please Define"),
                                      {QStringLiteral("&Invoice"), QStringLiteral(" C&reditnote"), QStringLiteral("&Cancel")},
                                      0, cb.parent);
        if (choice == 2) return false;
        h.creditNote = choice == 1;
        if (!common::LNETADDREC(au)) return false;
        common::putText(au, "CUST_ID", h.custId);
        common::putText(au, "PO_NO", h.poNo);
    } else {
        if (!seekHead(cb, h.poNo) || !common::waitRecordLock(au)) return false;
        // The confirmation and supplier-mail dates belong to those actions: the record's own
        // (perhaps set after the editor read it) win over the editor's copy.
        if (!common::fieldDate(au, "CONF2CUST").empty()) h.conf2cust = common::fieldDate(au, "CONF2CUST");
        if (!common::fieldDate(au, "MAIL2CHN").empty()) h.mail2chn = common::fieldDate(au, "MAIL2CHN");
    }
    Totals t = CALCALLVALS(e.positions);
    // Once the order carries an invoice number, its rate and EUR value stay as numbered.
    bool frozen = !xq::empty(trimmed(au, "INV_NO"));
    if (!frozen) {
        h.exchgRate = NGETEXRATE(currentRates(cb), h.currency);
        h.valEuro = t.value * h.exchgRate;
    } else {
        h.exchgRate = common::fieldNum(au, "EXCHG_RATE");
        h.valEuro = common::fieldNum(au, "VAL_EURO");
    }
    h.fee = h.creditNote ? FlatFee{} : AGET_CN_PAUSCHALE(e.positions, h.currency, currentRates(cb));
    common::putFlag(au, "CREDITNOTE", h.creditNote);
    common::putDay(au, "PO_DATE", h.poDate);
    common::putText(au, "PO_VIA", h.poVia);
    common::putDay(au, "CONF2CUST", h.conf2cust);
    common::putDay(au, "MAIL2CHN", h.mail2chn);
    common::putText(au, "CURRENCY", h.currency);
    common::putNumber(au, "EXCHG_RATE", h.exchgRate);
    common::putNumber(au, "VAL_GOODS", t.value);
    common::putNumber(au, "VAL_EURO", h.valEuro);
    common::putNumber(au, "KLNEU_ANZ", h.fee.count);
    common::putNumber(au, "KLNEU_INCN", h.fee.unitFee);
    common::putNumber(au, "KLNEU_PRCN", h.fee.total);
    common::putDay(au, "DELIV_DATE", h.delivDate);
    common::putText(au, "DELIV_ADR", h.delivAdr);
    common::putText(au, "BROKER_ID", h.brokerId);
    common::putText(au, "EMPL_XQ", h.emplXq);
    common::putText(au, "EMPL_CUST", h.emplCust);
    common::putText(au, "AP_PHONE", h.apPhone);
    common::putText(au, "AP_FAX", h.apFax);
    common::putText(au, "AP_EMAIL", h.apEmail);
    common::putText(au, "DESCR1", h.descr[0]);
    common::putText(au, "DESCR2", h.descr[1]);
    common::putText(au, "DESCR3", h.descr[2]);
    common::putText(au, "PO_NO_CUST", h.poNoCust);
    common::putNumber(au, "VOLUME_CBM", t.volume);
    common::putNumber(au, "WEIGHT_KG", t.weight);
    common::putText(au, "CONTAINER", h.container);
    for (int i = 0; i < 4; ++i) common::putNumber(au, "ZZ" + std::to_string(i + 1), h.zz[size_t(i)]);
    au.commit();
    au.unlock();
    return true;
}

// ---- the positions ---------------------------------------------------------------------------------------

SaveResult SAVEORDER(ChainBill& cb, OrderEdit& e) {
    SaveResult r;
    const OrderHead& h = e.head;
    double sign = h.creditNote ? -1 : 1;
    std::string area = salesAreaOf(cb, h.custId);
    xbase::Table& po = cb.area("PO");
    if (e.isNew) {
        for (const auto& p : e.positions) {
            if (p.placeholder()) continue;
            if (!appendPosition(cb, h, p, sign, area)) {
                r.unsaved.push_back(p.artnr);
                continue;
            }
            storeText(cb, h, p);
        }
        savedBox(cb, r);
        return r;
    }

    SaveTrace trace(cb.workDir, h.poNo, cb.clock);
    trace.line({"in SaveOrder()"});
    trace.line({"aWrkAuftrag ist"});
    trace.list(e.positions);
    for (const auto& p : e.positions) {
        if (p.placeholder()) continue;
        if (seekPosition(cb, p.recId)) {
            trace.line({"   SaveOrder() schon gesp. Pos. ", trimmed(po, "REC_ID"), " ist ", p.recId});
            bool changed = differs(po, "ORDER_QTY", sign * p.qty) || differs(po, "B_PRICE", p.gross) ||
                           differs(po, "DISCNT", p.discount) || differs(po, "N_PRICE", p.net) ||
                           differs(po, "MB_CONT", p.mbCont) || differs(po, "MB_WEIGHT", p.mbWeight) ||
                           differs(po, "MB_VOLUME", p.mbVolume) || differs(po, "MBOX_QTY", p.mboxQty);
            if (changed && common::waitRecordLock(po)) {
                writeAmounts(po, p, sign, h.exchgRate);
                po.commit();
                po.unlock();
                r.changes.push_back({p.lfnr, 'E', p.recId});
            } else {
                if (!changed) trace.line({"   SaveOrder() unveränderte ", trimmed(po, "REC_ID"), " ist ", p.recId});
                r.changes.push_back({p.lfnr, 'U', p.recId});
            }
        } else {
            trace.line({"   SaveOrder() neue Pos. ", " mit  ", p.recId});
            if (!appendPosition(cb, h, p, sign, area)) {
                r.unsaved.push_back(p.artnr);
                continue;
            }
            r.changes.push_back({p.lfnr, 'N', p.recId});
        }
        storeText(cb, h, p);
    }

    if (h.mail2chn.empty()) {
        // Not yet sent to the suppliers: the changes are stored silently.
        r.undeleted = DELRECS(cb, e.removed, h.currency);
        savedBox(cb, r);
        trace.off();
        return r;
    }
    for (const auto& id : e.removed)
        if (seekPosition(cb, id)) r.changes.push_back({trimmed(po, "LFNR"), 'G', id});
    bool positionsChanged = std::any_of(r.changes.begin(), r.changes.end(), [](const Change& c) { return c.kind != 'U'; });
    HeadChanges hc = headChanges(e);
    if (positionsChanged) {
        bool yes = askYes(cb.parent, "Send emails to inform the supplier(s)\r\nabout this revised order ?", " ATTENTION");
        writeQuestionRecord(cb, h.poNo, yes);
        if (yes) {
            MAKEREVMAILS(cb, e, r.changes, trace);
            r.mailed = true;
        }
        r.undeleted = DELRECS(cb, e.removed, h.currency);
        savedBox(cb, r);
    } else if (hc.any()) {
        bool yes = askYes(cb.parent, "Send emails to inform the supplier(s) about\r\nrevised" + hc.what() + "?", " ATTENTION");
        if (yes) r.mailed = MAKESMALLREVMAILS(cb, e, r.changes, hc);
        if (!yes || !r.unsaved.empty()) savedBox(cb, r);
    } else {
        savedBox(cb, r);
    }
    trace.off();
    return r;
}

bool saveOrder(ChainBill& cb, OrderEdit& e) {
    if (!LSAVEHEAD(cb, e)) return false;
    bool wasNew = e.isNew;
    SaveResult r = SAVEORDER(cb, e);
    e.isNew = false;
    // The suppliers now know these values: a later save compares with them, so the same change is
    // never mailed twice.
    if (wasNew || r.mailed) e.takeReference();
    e.removed = r.undeleted;
    e.modified = !r.unsaved.empty() || !r.undeleted.empty();
    if (e.head.invoiced()) {
        // An invoiced order's EUR value follows its value of goods at the frozen rate, and the
        // customer's turnover by the difference.
        InvoiceSaveResult f = followInvoicedValue(cb, e.head.poNo);
        if (!f.message.empty()) winui::msgStop(mt(f.message), QStringLiteral(" ATTENTION"), cb.parent);
        if (seekHead(cb, e.head.poNo)) e.head.valEuro = common::fieldNum(cb.area("AU"), "VAL_EURO");
    }
    return true;
}

// ---- deleting --------------------------------------------------------------------------------------------

bool AUDELPROT(ChainBill& cb, const std::string& currency) {
    xbase::Table& po = cb.area("PO");
    xbase::Table& log = cb.area("AUDEL");
    if (!common::LNETADDREC(log)) return false;
    Moment m = cb.clock();
    common::putText(log, "KDNR", trimmed(po, "CUST_ID"));
    common::putDay(log, "AUF_VOM", common::fieldDate(po, "SUB_DATE"));
    common::putText(log, "AUF_ART", "fx ");
    // The log's order number holds five characters: the last five of the chain-order number keep
    // it recognisable (its leading digit is a zero for the first 99,999 orders).
    common::putText(log, "AUF_NR", xq::right(trimmed(po, "PO_NO"), size_t(common::fieldWidth(log, "AUF_NR"))));
    common::putText(log, "VKNR", "10");
    common::putText(log, "ARTNR", trimmed(po, "ARTNR"));
    double qty = common::fieldNum(po, "ORDER_QTY");
    double widest = std::pow(10.0, common::fieldWidth(log, "ANZ") - 1) - 1;
    common::putNumber(log, "ANZ", std::clamp(qty, -widest, widest));
    common::putNumber(log, "RABATT", common::fieldNum(po, "DISCNT"));
    common::putNumber(log, "GESAMT", common::fieldNum(po, "N_TOTAL"));
    common::putDay(log, "FAKT_DATUM", common::fieldDate(po, "INV_DATE"));
    common::putText(log, "FAKT_NR", trimmed(po, "INV_NO"));
    common::putText(log, "ARTGRP", trimmed(po, "ARTGRP"));
    common::putText(log, "CURR", currency);
    common::putText(log, "BEARB", cb.code());
    common::putDay(log, "DELDATE", m.today);
    common::putText(log, "DELTIME", m.hhmmss());
    common::putText(log, "NAT", "FX");
    log.commit();
    log.unlock();
    return true;
}

void DELPOTEXT(ChainBill& cb, const std::string& recId) {
    xbase::Table& tx = cb.area("TX");
    tx.setOrder("ponr");
    if (!tx.seek(xq::Value(padTo(tx, "REC_ID", recId)), false)) return;
    if (!common::waitRecordLock(tx)) return;
    tx.deleteRecord();
    tx.commit();
    tx.unlock();
}

namespace {

// Deletes the current position: under its lock, after its log record. false when it stays.
bool deleteCurrentPosition(ChainBill& cb, const std::string& currency) {
    xbase::Table& po = cb.area("PO");
    std::string recId = trimmed(po, "REC_ID");
    uint32_t recno = po.recno();
    if (!common::waitRecordLock(po)) return false;
    if (!AUDELPROT(cb, currency)) {
        po.unlock();
        return false;   // a position without its log record is kept
    }
    po.goTo(recno);
    po.deleteRecord();
    po.commit();
    po.unlock();
    DELPOTEXT(cb, recId);
    return true;
}

}  // namespace

std::vector<std::string> DELRECS(ChainBill& cb, const std::vector<std::string>& ids, const std::string& currency) {
    std::vector<std::string> kept;
    for (const auto& id : ids) {
        if (!seekPosition(cb, id)) continue;
        if (!deleteCurrentPosition(cb, currency)) kept.push_back(id);
    }
    return kept;
}

bool AUFDEL(ChainBill& cb, bool withoutQuestion) {
    xbase::Table& au = cb.area("AU");
    if (au.eof()) return false;
    OrderHead h = readHead(au);
    if (!withoutQuestion) {
        std::string text = "Delete Complete Order No. " + h.poNo +
                           " ?\r\n\r\nNo email to Supplier(s) will be send.\r\n\r\nIf you want to inform the supplier( s "
                           ")\r\nuse the 'Storno' Button\r\n\r\nContinue to delete this order?\r\n";
        if (!askYes(cb.parent, text, " ATTENTION", false)) return false;
    }
    xbase::Table& po = cb.area("PO");
    po.setOrder("aufnr");
    std::string key = padTo(po, "PO_NO", h.poNo);
    std::vector<uint32_t> recnos;
    for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && common::fieldText(po, "PO_NO") == key; po.skip())
        recnos.push_back(po.recno());
    int kept = 0;
    for (uint32_t n : recnos)
        if (!po.goTo(n) || !deleteCurrentPosition(cb, h.currency)) ++kept;
    if (kept > 0) {
        // The head stays while positions of it remain: no position is left without its order.
        winui::msgStop(mt("Order No. " + h.poNo + " could not be deleted completely:\r\n" +
                                          std::to_string(kept) + " position(s) remain. Please try again."),
                       QStringLiteral(" ATTENTION"), cb.parent);
        return false;
    }
    if (h.invoiced()) {
        // The customer gets the invoiced value back in the same booking that removes the head.
        std::string why;
        bool gone = deleteInvoicedHead(cb, h.poNo, why);
        if (!why.empty()) winui::msgStop(mt(why), QStringLiteral(" ATTENTION"), cb.parent);
        return gone;
    }
    if (!seekHead(cb, h.poNo) || !common::waitRecordLock(au)) return false;
    au.deleteRecord();
    au.commit();
    au.unlock();
    return true;
}

CancelChoice askCancel(QWidget* parent, const std::string& poNo, bool customer, bool suppliers) {
    std::string text = "\r\nCancel Complete Order No.\r\n\r\n" + poNo + " ?";
    if (winui::scripted()) {
        // Scripted runs cancel nothing: the safe answer.
        winui::scriptNote("CANCEL_QUESTION: " + poNo + " -> &No");
        return {};
    }
    winui::Dialog d(QStringLiteral(" Please Select"), parent);
    d.setClientSize(330, 200);
    QLabel* l = d.addLabel(10, mt(text), QRect(20, 10, 290, 80));
    l->setAlignment(Qt::AlignCenter);
    d.addCheckBox(20, QStringLiteral(" Send cancellation mail to customer"), QRect(30, 100, 280, 22));
    d.addCheckBox(30, QStringLiteral(" Send cancellation mail to supplier( s )"), QRect(30, 125, 280, 22));
    d.setChecked(20, customer);
    d.setChecked(30, suppliers);
    d.addButton(winui::kIdOk, QStringLiteral("&Yes"), QRect(60, 160, 90, 26));
    d.addButton(winui::kIdCancel, QStringLiteral("&No"), QRect(180, 160, 90, 26), true);
    int r = d.exec();
    return {r == winui::kIdOk, d.isChecked(20), d.isChecked(30)};
}

bool AUFCANCEL(ChainBill& cb, const CancelQuestion& ask) {
    xbase::Table& au = cb.area("AU");
    if (au.eof()) return false;
    OrderHead h = readHead(au);
    if (h.invoiced()) return false;   // an invoiced order is not cancelled
    CancelChoice c = ask(h.poNo, !h.conf2cust.empty(), !h.mail2chn.empty());
    if (!c.yes) return false;
    if (c.mailCustomer && cb.calls.cancellationDocument) cb.calls.cancellationDocument(h.poNo);
    if (c.mailSuppliers) {
        std::vector<std::string> suppliers;
        xbase::Table& po = cb.area("PO");
        po.setOrder("aufnr");
        std::string key = padTo(po, "PO_NO", h.poNo);
        for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && common::fieldText(po, "PO_NO") == key; po.skip()) {
            std::string lf = trimmed(po, "LFNR");
            if (std::find(suppliers.begin(), suppliers.end(), lf) == suppliers.end()) suppliers.push_back(lf);
        }
        for (const auto& lf : suppliers)
            if (cb.calls.supplierCancelMail) cb.calls.supplierCancelMail(cb, h.poNo, lf);
    }
    // A confirmed cancellation always removes the order, whichever boxes were ticked: a cancelled
    // order must not stay invoiceable.
    if (!seekHead(cb, h.poNo)) return false;
    return AUFDEL(cb, true);
}

}  // namespace xq::chainbill
