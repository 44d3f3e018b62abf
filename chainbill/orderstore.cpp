/*
 * Saves, deletes and cancels orders across the head, position and text tables. saveOrder writes
 * the head first, since SAVEORDER needs the credit-note flag and the rate settled there, then come
 * the positions, the supplier mails and the deletion of removed lines. Lines that could not be
 * stored or deleted stay in the OrderEdit, which remains modified for another save. Deleting runs
 * the other way, positions before head, and each position is logged before it goes. AUFCANCEL
 * sends its mails and then hands over to AUFDEL. Record changes here follow one pattern: lock or
 * append, write, commit, unlock.
 */
#include "chainbill/orderstore.h"

#include <QCheckBox>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "chainbill/invoice.h"
#include "chainbill/lookups.h"
#include "chainbill/revmails.h"
#include "chainbill/tables.h"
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


using common::textAt;

std::string padTo(const xbase::Table& t, int field, const std::string& v) { return xq::padr(v, t.fieldDef(field).length); }

// Leaves the position table on the hit with ponr active, so a walk by order number has to set
// aufnr again first. Callers read or lock the current record right after a true result.
bool seekPosition(ChainBill& cb, const std::string& recId) {
    xbase::Table& po = cb.area("PO");
    po.setOrder("ponr");
    return po.seek(xq::Value(padTo(po, cb.f().po.REC_ID, recId)), false);
}

// The customer's sales area as one digit (xkd.VERTR).
std::string salesAreaOf(ChainBill& cb, const std::string& kdnr) {
    xbase::Table& kd = cb.area("KD");
    kd.setOrder("xkdnum");
    if (!kd.seek(xq::Value(xq::padr(kdnr, 6)), false)) return "";
    return xq::left(xq::alltrim(xq::str(common::numberAt(kd, cb.f().kd.VERTR), 1)), 1);
}

// A number of the record differs from the entry's value at the field's decimals.
bool differs(const xbase::Table& t, int f, double v) {
    int dec = t.fieldDef(f).decimals;
    // Both sides are rounded before comparing, and the limit is half a unit of the last decimal.
    // With two decimals that is 0.005: 10.004 against 10.00 counts as equal, 10.01 against 10.00
    // as changed.
    return std::fabs(xq::round(t.num(f), dec) - xq::round(v, dec)) > 0.5 * std::pow(10.0, -dec);
}

// Only quantity, total and EUR value take the sign; prices and discount stay as entered. A credit
// note line of 2 pieces with a total of 100 at a rate of 0.9 is stored as quantity -2, total -100
// and EUR value -90.
void writeAmounts(xbase::Table& po, const common::ChainPosFields& f, const Position& p, double sign, double rate) {
    po.putNum(f.ORDER_QTY, sign * p.qty);
    po.putNum(f.B_PRICE, p.gross);
    po.putNum(f.DISCNT, p.discount);
    po.putNum(f.N_PRICE, p.net);
    po.putNum(f.N_TOTAL, sign * p.total);
    po.putNum(f.VAL_EURO, sign * p.total * rate);
    po.putNum(f.MB_CONT, p.mbCont);
    po.putNum(f.MB_WEIGHT, p.mbWeight);
    po.putNum(f.MB_VOLUME, p.mbVolume);
    po.putNum(f.MBOX_QTY, p.mboxQty);
}

// Nothing is written when the append is given up, and the caller then lists the article as
// unsaved. The record takes the id the position already holds, by which a later save finds it
// again.
bool appendPosition(ChainBill& cb, const OrderHead& h, const Position& p, double sign, const std::string& area) {
    xbase::Table& po = cb.area("PO");
    const common::ChainPosFields& f = cb.f().po;
    if (!common::LNETADDREC(po)) return false;
    po.putStr(f.CUST_ID, h.custId);
    po.putStr(f.PO_NO, h.poNo);
    po.putStr(f.REC_ID, p.recId);
    po.putDate(f.SUB_DATE, cb.today());
    po.putStr(f.ARTNR, p.artnr);
    po.putStr(f.CURRENCY, h.currency);
    po.putNum(f.EXCHG_RATE, h.exchgRate);
    writeAmounts(po, f, p, sign, h.exchgRate);
    po.putStr(f.LFNR, p.lfnr);
    po.putStr(f.ARTGRP, p.artgrp);
    po.putStr(f.SALES_AREA, area);
    po.commit();
    po.unlock();
    return true;
}

// A non-empty text replaces the stored one or is appended; an emptied text leaves the stored one.
void storeText(ChainBill& cb, const OrderHead& h, const Position& p) {
    if (xq::empty(p.text)) return;
    xbase::Table& tx = cb.area("TX");
    tx.setOrder("ponr");
    const common::ChainTextFields& f = cb.f().tx;
    bool found = tx.seek(xq::Value(padTo(tx, f.REC_ID, p.recId)), false);
    // A given-up lock or append skips the text.
    if (!lockOrAppend(tx, found, {{f.CUST_ID, h.custId}, {f.REC_ID, p.recId}})) return;
    tx.putStr(f.TEXT, p.text);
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

SaveAs INV_GS(QWidget* parent) {
    int choice = winui::msgChoice(QStringLiteral("Save this order for a later"), QStringLiteral(" Please Define"),
                                  {QStringLiteral("&Invoice"), QStringLiteral(" C&reditnote"), QStringLiteral("&Cancel")},
                                  0, parent);
    return choice == 2 ? SaveAs::Cancelled : choice == 1 ? SaveAs::CreditNote : SaveAs::Invoice;
}

bool LSAVEHEAD(ChainBill& cb, OrderEdit& e) {
    OrderHead& h = e.head;
    xbase::Table& au = cb.area("AU");
    const common::ChainHeadFields& f = cb.f().au;
    if (e.isNew) {
        // The question comes before the append, so that cancelling leaves no empty head record
        // behind.
        SaveAs choice = INV_GS(cb.parent);
        if (choice == SaveAs::Cancelled) return false;
        h.creditNote = choice == SaveAs::CreditNote;
        if (!common::LNETADDREC(au)) return false;
        au.putStr(f.CUST_ID, h.custId);
        au.putStr(f.PO_NO, h.poNo);
    } else {
        if (!seekHead(cb, h.poNo) || !common::waitRecordLock(au)) return false;
        // The confirmation and supplier-mail dates belong to those actions: the record's own
        // (perhaps set after the editor read it) win over the editor's copy.
        if (!common::dateAt(au, f.CONF2CUST).empty()) h.conf2cust = common::dateAt(au, f.CONF2CUST);
        if (!common::dateAt(au, f.MAIL2CHN).empty()) h.mail2chn = common::dateAt(au, f.MAIL2CHN);
    }
    Totals t = CALCALLVALS(e.positions);
    // Once the order carries an invoice number, its rate and EUR value stay as numbered.
    bool frozen = !xq::empty(textAt(au, f.INV_NO));
    // The invoice number is read from the record, not from the editor's copy, so an invoice made
    // after loading counts too. A record just appended has no number yet and takes the current
    // rate: goods of 100 at 0.9 give 90 EUR.
    if (!frozen) {
        h.exchgRate = NGETEXRATE(currentRates(cb), h.currency);
        h.valEuro = t.value * h.exchgRate;
    } else {
        h.exchgRate = common::numberAt(au, f.EXCHG_RATE);
        h.valEuro = common::numberAt(au, f.VAL_EURO);
    }
    h.fee = h.creditNote ? FlatFee{} : AGET_CN_PAUSCHALE(e.positions, h.currency, currentRates(cb));
    au.putLogical(f.CREDITNOTE, h.creditNote);
    au.putDate(f.PO_DATE, h.poDate);
    au.putStr(f.PO_VIA, h.poVia);
    au.putDate(f.CONF2CUST, h.conf2cust);
    au.putDate(f.MAIL2CHN, h.mail2chn);
    au.putStr(f.CURRENCY, h.currency);
    au.putNum(f.EXCHG_RATE, h.exchgRate);
    au.putNum(f.VAL_GOODS, t.value);
    au.putNum(f.VAL_EURO, h.valEuro);
    au.putNum(f.KLNEU_ANZ, h.fee.count);
    au.putNum(f.KLNEU_INCN, h.fee.unitFee);
    au.putNum(f.KLNEU_PRCN, h.fee.total);
    au.putDate(f.DELIV_DATE, h.delivDate);
    au.putStr(f.DELIV_ADR, h.delivAdr);
    au.putStr(f.BROKER_ID, h.brokerId);
    au.putStr(f.EMPL_XQ, h.emplXq);
    au.putStr(f.EMPL_CUST, h.emplCust);
    au.putStr(f.AP_PHONE, h.apPhone);
    au.putStr(f.AP_FAX, h.apFax);
    au.putStr(f.AP_EMAIL, h.apEmail);
    au.putStr(f.DESCR1, h.descr[0]);
    au.putStr(f.DESCR2, h.descr[1]);
    au.putStr(f.DESCR3, h.descr[2]);
    au.putStr(f.PO_NO_CUST, h.poNoCust);
    au.putNum(f.VOLUME_CBM, t.volume);
    au.putNum(f.WEIGHT_KG, t.weight);
    au.putStr(f.CONTAINER, h.container);
    // f.zz counts from 1 and the array from 0, so i = 1 takes h.zz[0] and i = 4 takes h.zz[3].
    for (int i = 1; i <= 4; ++i) au.putNum(f.zz(i), h.zz[size_t(i - 1)]);
    au.commit();
    au.unlock();
    return true;
}

// ---- the positions ---------------------------------------------------------------------------------------

SaveResult SAVEORDER(ChainBill& cb, OrderEdit& e) {
    SaveResult r;
    const OrderHead& h = e.head;
    // LSAVEHEAD must have run first: the sign depends on the credit-note choice, and the EUR
    // amounts on the rate it put into the head.
    double sign = h.creditNote ? -1 : 1;
    std::string area = salesAreaOf(cb, h.custId);
    xbase::Table& po = cb.area("PO");
    const common::ChainPosFields& f = cb.f().po;
    // A new order has no stored lines to compare with and no supplier to inform of a revision, so
    // its lines are simply appended, without a trace or a change list.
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
        // The record id decides between update and append. A line whose append failed in an
        // earlier save has no record, so the next save lands in the append branch and tries it
        // again.
        if (seekPosition(cb, p.recId)) {
            trace.line({"   SaveOrder() schon gesp. Pos. ", textAt(po, f.REC_ID), " ist ", p.recId});
            // The signed quantity is compared because credit notes are stored negative: 2 in the
            // editor matches -2 in the record.
            bool changed = differs(po, f.ORDER_QTY, sign * p.qty) || differs(po, f.B_PRICE, p.gross) ||
                           differs(po, f.DISCNT, p.discount) || differs(po, f.N_PRICE, p.net) ||
                           differs(po, f.MB_CONT, p.mbCont) || differs(po, f.MB_WEIGHT, p.mbWeight) ||
                           differs(po, f.MB_VOLUME, p.mbVolume) || differs(po, f.MBOX_QTY, p.mboxQty);
            if (changed && common::waitRecordLock(po)) {
                writeAmounts(po, f, p, sign, h.exchgRate);
                po.commit();
                po.unlock();
                r.changes.push_back({p.lfnr, 'E', p.recId});
            } else {
                if (!changed) trace.line({"   SaveOrder() unveränderte ", textAt(po, f.REC_ID), " ist ", p.recId});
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
    // The supplier number is read from the stored position, so this has to run before DELRECS. An
    // id without a record, such as a line added and removed again before any save, gives no entry.
    for (const auto& id : e.removed)
        if (seekPosition(cb, id)) r.changes.push_back({textAt(po, f.LFNR), 'G', id});
    bool positionsChanged = std::any_of(r.changes.begin(), r.changes.end(), [](const Change& c) { return c.kind != 'U'; });
    HeadChanges hc = headChanges(e);
    if (positionsChanged) {
        bool yes = askYes(cb.parent, "Send emails to inform the supplier(s)\r\nabout this revised order ?", " ATTENTION");
        writeQuestionRecord(cb, h.poNo, yes);
        if (yes) {
            MAKEREVMAILS(cb, e, r.changes, trace);
            r.mailed = true;
        }
        // Deletion follows whatever the answer was, but only after the mails, so the removed
        // records still exist while MAKEREVMAILS runs.
        r.undeleted = DELRECS(cb, e.removed, h.currency);
        savedBox(cb, r);
    } else if (hc.any()) {
        // No removed record can be waiting here: an id that still had one would have given a G
        // entry and led into the branch above. That is why DELRECS is not called from this point
        // on.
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
    // SAVEORDER still reads isNew, so the flag is cleared only afterwards, and its old value is
    // kept for the reference check.
    bool wasNew = e.isNew;
    SaveResult r = SAVEORDER(cb, e);
    e.isNew = false;
    // The suppliers now know these values: a later save compares with them, so the same change is
    // never mailed twice.
    if (wasNew || r.mailed) e.takeReference();
    // Only ids whose records are still there stay on the list for the next save. The true returned
    // below means that the head was stored; callers learn of leftover lines from the modified
    // mark.
    e.removed = r.undeleted;
    e.modified = !r.unsaved.empty() || !r.undeleted.empty();
    if (e.head.invoiced()) {
        // An invoiced order's EUR value follows its value of goods at the frozen rate, and the
        // customer's turnover by the difference.
        InvoiceSaveResult f = followInvoicedValue(cb, e.head.poNo);
        if (!f.message.empty()) winui::msgStop(mt(f.message), QStringLiteral(" ATTENTION"), cb.parent);
        // The EUR value is followed up in the stored head, so the editor's copy is read back from
        // there.
        if (seekHead(cb, e.head.poNo)) e.head.valEuro = common::numberAt(cb.area("AU"), cb.f().au.VAL_EURO);
    }
    return true;
}

// ---- deleting --------------------------------------------------------------------------------------------

bool AUDELPROT(ChainBill& cb, const std::string& currency) {
    // Reads the position record the table stands on. It returns false when no log record could be
    // appended, which makes the caller keep the position.
    xbase::Table& po = cb.area("PO");
    xbase::Table& log = cb.area("AUDEL");
    const common::ChainPosFields& p = cb.f().po;
    const common::DeletionLogFields& l = cb.f().audel;
    if (!common::LNETADDREC(log)) return false;
    // The clock is read once, so the entry's date and time belong to the same moment, also around
    // midnight.
    Moment m = cb.clock();
    log.putStr(l.KDNR, textAt(po, p.CUST_ID));
    log.putDate(l.AUF_VOM, common::dateAt(po, p.SUB_DATE));
    log.putStr(l.AUF_ART, "fx ");
    // The log's order number holds five characters: the last five of the chain-order number keep
    // it recognisable (its leading digit is a zero for the first 99,999 orders).
    log.putStr(l.AUF_NR, xq::right(textAt(po, p.PO_NO), log.fieldDef(l.AUF_NR).length));
    log.putStr(l.VKNR, "10");
    log.putStr(l.ARTNR, textAt(po, p.ARTNR));
    double qty = common::numberAt(po, p.ORDER_QTY);
    // One character is kept for the minus sign. With a field length of 5, say, the limit is 10^4 -
    // 1 = 9999, so a quantity of -12000 is logged as -9999, which still fits.
    double widest = std::pow(10.0, int(log.fieldDef(l.ANZ).length) - 1) - 1;
    log.putNum(l.ANZ, std::clamp(qty, -widest, widest));
    log.putNum(l.RABATT, common::numberAt(po, p.DISCNT));
    log.putNum(l.GESAMT, common::numberAt(po, p.N_TOTAL));
    log.putDate(l.FAKT_DATUM, common::dateAt(po, p.INV_DATE));
    log.putStr(l.FAKT_NR, textAt(po, p.INV_NO));
    log.putStr(l.ARTGRP, textAt(po, p.ARTGRP));
    log.putStr(l.CURR, currency);
    log.putStr(l.BEARB, cb.code());
    log.putDate(l.DELDATE, m.today);
    log.putStr(l.DELTIME, m.hhmmss());
    log.putStr(l.NAT, "FX");
    log.commit();
    log.unlock();
    return true;
}

void DELPOTEXT(ChainBill& cb, const std::string& recId) {
    xbase::Table& tx = cb.area("TX");
    tx.setOrder("ponr");
    if (!tx.seek(xq::Value(padTo(tx, cb.f().tx.REC_ID, recId)), false)) return;
    if (!common::waitRecordLock(tx)) return;
    tx.deleteRecord();
    tx.commit();
    tx.unlock();
}

namespace {

// Deletes the current position: under its lock, after its log record. false when it stays.
bool deleteCurrentPosition(ChainBill& cb, const std::string& currency) {
    xbase::Table& po = cb.area("PO");
    // The id is read now because the text is looked up by it after the position has gone.
    std::string recId = textAt(po, cb.f().po.REC_ID);
    uint32_t recno = po.recno();
    // The order is lock, log, delete: with the lock taken first, no log entry arises for a
    // position whose lock was given up.
    if (!common::waitRecordLock(po)) return false;
    if (!AUDELPROT(cb, currency)) {
        po.unlock();
        return false;   // a position without its log record is kept
    }
    // Goes back to the remembered record, so the delete does not depend on where the table stands
    // after logging.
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
        // An id without a record needs no deletion and does not count as kept.
        if (!seekPosition(cb, id)) continue;
        if (!deleteCurrentPosition(cb, currency)) kept.push_back(id);
    }
    return kept;
}

bool AUFDEL(ChainBill& cb, bool withoutQuestion) {
    xbase::Table& au = cb.area("AU");
    if (au.eof()) return false;
    // The head is copied because the number, the currency and the invoiced state are still needed
    // after the tables have moved.
    OrderHead h = readHead(cb);
    const int PO_NO = cb.f().po.PO_NO;
    if (!withoutQuestion) {
        std::string text = "Delete Complete Order No. " + h.poNo +
                           " ?\r\n\r\nNo email to Supplier(s) will be send.\r\n\r\nIf you want to inform the supplier( s "
                           ")\r\nuse the 'Storno' Button\r\n\r\nContinue to delete this order?\r\n";
        if (!askYes(cb.parent, text, " ATTENTION", false)) return false;
    }
    xbase::Table& po = cb.area("PO");
    po.setOrder("aufnr");
    std::string key = padTo(po, PO_NO, h.poNo);
    std::vector<uint32_t> recnos;
    // The record numbers are gathered before the first deletion, because deleting while skipping
    // along the index could upset the walk.
    for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && po.str(PO_NO) == key; po.skip())
        recnos.push_back(po.recno());
    int kept = 0;
    // A record that cannot be reached counts as remaining, like one whose lock or log entry was
    // given up. The others are still deleted, and a repeated call deals with the rest.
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
    d.setObjectName(QStringLiteral("CANCEL_QUESTION"));
    d.setClientSize(330, 200);
    QLabel* l = d.addLabel(10, mt(text), QRect(20, 10, 290, 80));
    l->setAlignment(Qt::AlignCenter);
    d.addCheckBox(20, QStringLiteral(" Send cancellation mail to customer"), QRect(30, 100, 280, 22));
    d.addCheckBox(30, QStringLiteral(" Send cancellation mail to supplier( s )"), QRect(30, 125, 280, 22));
    // The ticks start as the caller passes them; AUFCANCEL presets each one when the head carries
    // the date of that confirmation or supplier mail.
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
    OrderHead h = readHead(cb);
    if (h.invoiced()) return false;   // an invoiced order is not cancelled
    CancelChoice c = ask(h.poNo, !h.conf2cust.empty(), !h.mail2chn.empty());
    if (!c.yes) return false;
    // The mails come before the deletion, while the order and its positions still exist; a call
    // that is not set is skipped.
    if (c.mailCustomer && cb.calls.cancellationDocument) cb.calls.cancellationDocument(h.poNo);
    if (c.mailSuppliers) {
        std::vector<std::string> suppliers;
        xbase::Table& po = cb.area("PO");
        po.setOrder("aufnr");
        const common::ChainPosFields& f = cb.f().po;
        std::string key = padTo(po, f.PO_NO, h.poNo);
        for (bool ok = po.seek(xq::Value(key), false); ok && !po.eof() && po.str(f.PO_NO) == key; po.skip()) {
            std::string lf = textAt(po, f.LFNR);
            // Each supplier is listed once, in order of first appearance: positions from 7, 3 and
            // 7 give 7, 3.
            if (std::find(suppliers.begin(), suppliers.end(), lf) == suppliers.end()) suppliers.push_back(lf);
        }
        // The list is complete before the first call, so a call that moves the position table
        // cannot cut the walk short.
        for (const auto& lf : suppliers)
            if (cb.calls.supplierCancelMail) cb.calls.supplierCancelMail(cb, h.poNo, lf);
    }
    // A confirmed cancellation always removes the order, whichever boxes were ticked: a cancelled
    // order must not stay invoiceable.
    if (!seekHead(cb, h.poNo)) return false;
    // AUFDEL deletes the head the table stands on, hence the seek just above. Its own question is
    // skipped because the user has already confirmed.
    return AUFDEL(cb, true);
}

}  // namespace xq::chainbill
