// Editing and delivery confirmation of purchase orders.
#include "orderpad/editing.h"

#include <cmath>

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

namespace {

// Quantity still to come on the current BP record, in pieces. With 100 ordered it gives 100 while
// GET_ANZ is 0, and 80 once 80 are confirmed. deleteLine takes this amount off SUPPBO, so it must
// read it while the record still exists.
double openQuantity(const xbase::Table& bp, const common::SupplierLineFields& l) {
    double g = common::numberAt(bp, l.GET_ANZ);
    return g != 0 ? g : common::numberAt(bp, l.BESTANZ);
}

// On success BP stands on `recno`, and the callers read and lock the current record straight
// afterwards without another goTo. Record 0, a deleted record and a booked line are refused.
bool editableLine(OrderPad& p, uint32_t recno) {
    xbase::Table& bp = p.area("BP");
    return recno != 0 && bp.goTo(recno) && !bp.deleted() && !common::flagAt(bp, p.fields.bp().ENTREEDONE);
}

}  // namespace

// `change` is in pieces, SUPPBO in supplier units. ART gets its position back when the inner block
// ends, before the completeness check runs.
void UPDATEART(OrderPad& p, const std::string& artnr, double change, const std::string& bestnr) {
    xbase::Table& art = p.area("ART");
    {
        common::KeepPosition keep(art);
        art.setOrder("artnr");
        const common::ArticleFields& a = p.fields.art();
        if (art.seek(xq::Value(artnr), false)) {
            // A unit below 1, such as an empty field, counts as 1, which also keeps the division
            // from dividing by zero.
            double unit = std::max(1.0, common::numberAt(art, a.LF_UNIT));
            // trunc cuts towards zero on both sides, so a change and its reverse cancel out: with
            // unit 10, -25 gives -2 and 25 gives 2. A change of 5 gives 0, and the article is then
            // neither locked nor written.
            double units = std::trunc(change / unit);
            if (units != 0 && common::waitRecordLock(art)) {
                art.putNum(a.SUPPBO, common::numberAt(art, a.SUPPBO) + units);
                art.commit();
                art.unlock();
            }
        }
    }
    // Runs even if the article was not found or no whole unit changed, because the caller may have
    // removed a line all the same.
    if (!bestnr.empty()) CHECKIFCOMPLETE(p, bestnr);
}

// Walks the order's lines and leaves at the first unbooked one, before the header is touched. An
// order without lines gets through the walk too and is marked complete. BP and BS both get their
// positions back.
void CHECKIFCOMPLETE(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bp = p.area("BP");
    xbase::Table& bs = p.area("BS");
    const common::SupplierLineFields& l = p.fields.bp();
    const common::SupplierOrderFields& h = p.fields.bs();
    {
        common::KeepPosition keep(bp);
        bp.setOrder("bsnr");
        if (bp.seek(xq::Value(bestnr), false))
            for (; !bp.eof() && common::textAt(bp, l.BESTNR) == bestnr; bp.skip())
                if (!common::flagAt(bp, l.ENTREEDONE)) return;
    }
    common::KeepPosition keep(bs);
    bs.setOrder("bestnr");
    // The flag is tested before the lock, so a header that is already complete costs no waiting.
    if (bs.seek(xq::Value(bestnr), false) && !common::flagAt(bs, h.COMPLETE) && common::waitRecordLock(bs)) {
        bs.putLogical(h.COMPLETE, true);
        bs.commit();
        bs.unlock();
    }
}

// The "bestart" order brings the article's lines from all purchase orders together. Lines of
// `bestnr` itself are passed over, and the first foreign line with an empty ERLEDIGTAM decides. An
// article without lines gives false.
bool LOTHERBESTOPEN(OrderPad& p, const std::string& bestnr, const std::string& artnr) {
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    common::KeepPosition keep(bp);
    bp.setOrder("bestart");
    if (bp.seek(xq::Value(artnr), false))
        for (; !bp.eof() && common::textAt(bp, l.ARTNR) == artnr; bp.skip())
            if (common::textAt(bp, l.BESTNR) != bestnr && common::dateAt(bp, l.ERLEDIGTAM).empty()) return true;
    return false;
}

bool BSDELETE(OrderPad& p, const std::string& bestnr, bool withoutQuestion) {
    if (!withoutQuestion &&
        !winui::msgYesNo(winui::messageText("soll die Bestellung mit der\r\nPO-Nr. " + bestnr + "\r\ngelöscht werden ?"),
                         QStringLiteral(" ACHTUNG"), false, p.window))
        return false;
    xbase::Table& bs = p.area("BS");
    xbase::Table& bp = p.area("BP");
    common::KeepPosition keepBs(bs);
    bs.setOrder("bestnr");
    if (!bs.seek(xq::Value(bestnr), false)) return false;
    // Done while the lines and the header still exist; an order with ERLEDIGTAM set leaves SUPPBO
    // alone.
    if (common::dateAt(bs, p.fields.bs().ERLEDIGTAM).empty()) UPDART(p, bestnr, true);
    {
        common::KeepPosition keep(bp);
        bp.setOrder("bsnr");
        // Seeks the order number afresh on each pass instead of skipping on from a record just
        // deleted. The loop relies on a deleted line no longer being found by the seek; otherwise
        // it would meet the same line for ever.
        while (bp.seek(xq::Value(bestnr), false) && common::textAt(bp, p.fields.bp().BESTNR) == bestnr) {
            if (!common::waitRecordLock(bp)) return false;
            bp.deleteRecord();
            bp.commit();
            bp.unlock();
        }
    }
    // The header goes last: a lock given up in the loop returns before this point, so no line is
    // left without its header.
    if (!bs.seek(xq::Value(bestnr), false) || !common::waitRecordLock(bs)) return false;
    bs.deleteRecord();
    bs.commit();
    bs.unlock();
    return true;
}

bool editOrdered(OrderPad& p, uint32_t recno, double newQty) {
    if (!editableLine(p, recno)) return false;
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    // Both values are taken before the write, since the old quantity is needed for the difference.
    // From 100 to 120 with unit 10, SUPPBO rises by 2.
    double old = common::numberAt(bp, l.BESTANZ);
    std::string artnr = common::textAt(bp, l.ARTNR);
    if (!common::waitRecordLock(bp)) return false;
    bp.putNum(l.BESTANZ, newQty);
    bp.commit();
    bp.unlock();
    // The empty PO number leaves out the completeness check: a changed quantity books no line.
    UPDATEART(p, artnr, newQty - old, "");
    bp.goTo(recno);
    return true;
}

bool editConfirmed(OrderPad& p, uint32_t recno, double newQty) {
    if (!editableLine(p, recno)) return false;
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    double old = common::numberAt(bp, l.GET_ANZ);
    double ordered = common::numberAt(bp, l.BESTANZ);
    std::string artnr = common::textAt(bp, l.ARTNR);
    if (!common::waitRecordLock(bp)) return false;
    bp.putNum(l.GET_ANZ, newQty);
    bp.commit();
    bp.unlock();
    // The difference between the open quantity after and before, where 0 confirmed means that the
    // whole ordered quantity is open. With 100 ordered: 0 to 80 gives -20, 80 to 90 gives 10, 80
    // back to 0 gives 20, and 0 to 0 gives 0.
    double change = newQty == 0 ? (old == 0 ? 0 : ordered - old) : (old == 0 ? newQty - ordered : newQty - old);
    UPDATEART(p, artnr, change, "");
    // ASK4BO works on the current BP record, so BP must stand on the edited line here.
    bp.goTo(recno);
    ASK4BO(p, ordered, newQty);
    bp.goTo(recno);
    return true;
}

void ASK4BO(OrderPad& p, double ordered, double confirmed) {
    double missing = ordered - confirmed;
    // Nothing is split when all or more was confirmed, nor when the confirmation is 0, since the
    // line then stays open with its full ordered quantity.
    if (missing <= 0 || confirmed <= 0) return;
    if (!winui::msgYesNo(winui::messageText("Sollen die fehlenden " + xq::alltrim(xq::str(missing, 10, 0)) +
                                            " Stück\r\nin Rückstand genommen werden ?"),
                         QStringLiteral(" ACHTUNG"), true, p.window))
        return;
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    const uint32_t current = bp.recno();
    // The values are copied out because the append below makes the new record the current one, and
    // reading the fields after that would no longer give the old line's values.
    struct {
        std::string artnr, bestnr, lfnr, lfbestnr, curr;
        Date bestam;
        double aktbestand, ek;
    } line{common::textAt(bp, l.ARTNR),    common::textAt(bp, l.BESTNR),     common::textAt(bp, l.LFNR),
           common::textAt(bp, l.LFBESTNR), common::textAt(bp, l.EK_CURR),    common::dateAt(bp, l.BESTAM),
           common::numberAt(bp, l.AKTBESTAND), common::numberAt(bp, l.EK_SINGLE)};
    if (!common::waitRecordLock(bp)) return;
    // With 100 ordered and 80 confirmed this leaves 80 on the line, and the new line takes the
    // other 20, so the two together still make 100.
    bp.putNum(l.BESTANZ, common::numberAt(bp, l.BESTANZ) - missing);
    bp.commit();
    bp.unlock();
    if (!common::LNETADDREC(bp)) {
        bp.goTo(current);
        return;   // given up: the line keeps its lowered quantity
    }
    bp.putStr(l.ARTNR, line.artnr);
    bp.putDate(l.BESTAM, line.bestam);
    bp.putNum(l.BESTANZ, missing);
    // 0 marks the new line as unconfirmed, so its open quantity is its BESTANZ. LF_TERMIN is not
    // carried over either.
    bp.putNum(l.GET_ANZ, 0.0);
    bp.putNum(l.AKTBESTAND, line.aktbestand);
    bp.putStr(l.BESTNR, line.bestnr);
    bp.putStr(l.LFNR, line.lfnr);
    bp.putStr(l.LFBESTNR, line.lfbestnr);
    bp.putNum(l.EK_SINGLE, line.ek);
    bp.putStr(l.EK_CURR, line.curr);
    bp.commit();
    bp.unlock();
    // The split-off pieces are still on order: what the confirmation took off SUPPBO comes back,
    // as the nightly rebuild from the open lines counts it.
    UPDATEART(p, line.artnr, missing, "");
    bp.goTo(current);
}

bool deleteLine(OrderPad& p, uint32_t recno) {
    if (!editableLine(p, recno)) return false;
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    std::string artnr = common::textAt(bp, l.ARTNR), bestnr = common::textAt(bp, l.BESTNR);
    double open = openQuantity(bp, l);
    if (!common::waitRecordLock(bp)) return false;
    bp.deleteRecord();
    bp.commit();
    bp.unlock();
    // The PO number is passed on here, unlike in the quantity edits: the deleted line may have
    // been the last unbooked one, which completes the order.
    UPDATEART(p, artnr, -open, bestnr);
    return true;
}

void PUTQUANTS(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (!bp.seek(xq::Value(bestnr), false)) return;
    for (; !bp.eof() && common::textAt(bp, l.BESTNR) == bestnr; bp.skip()) {
        // A booked line, or one whose lock is given up, is left as it is, and the walk goes on
        // with the next.
        if (common::flagAt(bp, l.ENTREEDONE) || !common::waitRecordLock(bp)) continue;
        bp.putNum(l.GET_ANZ, common::numberAt(bp, l.BESTANZ));
        bp.commit();
        bp.unlock();
    }
}

// With `allLines` the record number is ignored; without it the PO number is, and BP stays on
// `recno` afterwards. An article with two written lines appears twice in the result, and a line
// that was skipped adds nothing.
std::vector<std::string> setDeliveryDate(OrderPad& p, const std::string& bestnr, uint32_t recno, Date d,
                                         bool allLines) {
    std::vector<std::string> articles;
    xbase::Table& bp = p.area("BP");
    const common::SupplierLineFields& l = p.fields.bp();
    // Works on whichever record BP stands on, so both branches below share the booked test and the
    // lock.
    auto write = [&] {
        if (common::flagAt(bp, l.ENTREEDONE) || !common::waitRecordLock(bp)) return;
        bp.putDate(l.LF_TERMIN, d);
        bp.commit();
        bp.unlock();
        articles.push_back(common::textAt(bp, l.ARTNR));
    };
    if (!allLines) {
        if (bp.goTo(recno) && !bp.deleted()) write();
        return articles;
    }
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (bp.seek(xq::Value(bestnr), false))
        for (; !bp.eof() && common::textAt(bp, l.BESTNR) == bestnr; bp.skip()) write();
    return articles;
}

void BP2WRK(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bp = p.area("BP");
    xbase::Table& wrk = p.area("WRK");
    const common::SupplierLineFields& l = p.fields.bp();
    const common::SupplierLineFields& w = p.fields.wrk();
    // Emptied before the seek, so an order without lines leaves an empty work table and not the
    // rows of an earlier one.
    wrk.zap();
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (!bp.seek(xq::Value(bestnr), false)) return;
    // Booked lines are copied as well. BESTANZ is taken, not the confirmed quantity, and a failed
    // append ends the copy with the rows written so far.
    for (; !bp.eof() && common::textAt(bp, l.BESTNR) == bestnr; bp.skip()) {
        if (!wrk.append()) return;
        wrk.putStr(w.ARTNR, common::textAt(bp, l.ARTNR));
        wrk.putNum(w.BESTANZ, common::numberAt(bp, l.BESTANZ));
        wrk.putStr(w.LFNR, common::textAt(bp, l.LFNR));
        wrk.putStr(w.LFBESTNR, common::textAt(bp, l.LFBESTNR));
        wrk.putNum(w.EK_SINGLE, common::numberAt(bp, l.EK_SINGLE));
        wrk.putStr(w.EK_CURR, common::textAt(bp, l.EK_CURR));
        wrk.commit();
    }
}

}  // namespace xq::orderpad
