// Editing and delivery confirmation of purchase orders.
#include "orderpad/editing.h"

#include <cmath>

#include "common/keepposition.h"
#include "common/netlock.h"
#include "orderpad/purchase.h"
#include "orderpad/tables.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

namespace {

double openQuantity(const xbase::Table& bp) {
    double g = number(bp, "GET_ANZ");
    return g != 0 ? g : number(bp, "BESTANZ");
}

bool editableLine(OrderPad& p, uint32_t recno) {
    xbase::Table& bp = p.area("BP");
    return recno != 0 && bp.goTo(recno) && !bp.deleted() && !logical(bp, "ENTREEDONE");
}

}  // namespace

void UPDATEART(OrderPad& p, const std::string& artnr, double change, const std::string& bestnr) {
    xbase::Table& art = p.area("ART");
    {
        common::KeepPosition keep(art);
        art.setOrder("artnr");
        if (art.seek(xq::Value(artnr), false)) {
            double unit = std::max(1.0, number(art, "LF_UNIT"));
            double units = std::trunc(change / unit);
            if (units != 0 && common::waitRecordLock(art)) {
                put(art, "SUPPBO", number(art, "SUPPBO") + units);
                art.commit();
                art.unlock();
            }
        }
    }
    if (!bestnr.empty()) CHECKIFCOMPLETE(p, bestnr);
}

void CHECKIFCOMPLETE(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bp = p.area("BP");
    xbase::Table& bs = p.area("BS");
    {
        common::KeepPosition keep(bp);
        bp.setOrder("bsnr");
        if (bp.seek(xq::Value(bestnr), false))
            for (; !bp.eof() && text(bp, "BESTNR") == bestnr; bp.skip())
                if (!logical(bp, "ENTREEDONE")) return;
    }
    common::KeepPosition keep(bs);
    bs.setOrder("bestnr");
    if (bs.seek(xq::Value(bestnr), false) && !logical(bs, "COMPLETE") && common::waitRecordLock(bs)) {
        put(bs, "COMPLETE", true);
        bs.commit();
        bs.unlock();
    }
}

bool LOTHERBESTOPEN(OrderPad& p, const std::string& bestnr, const std::string& artnr) {
    xbase::Table& bp = p.area("BP");
    common::KeepPosition keep(bp);
    bp.setOrder("bestart");
    if (bp.seek(xq::Value(artnr), false))
        for (; !bp.eof() && text(bp, "ARTNR") == artnr; bp.skip())
            if (text(bp, "BESTNR") != bestnr && date(bp, "ERLEDIGTAM").empty()) return true;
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
    if (date(bs, "ERLEDIGTAM").empty()) UPDART(p, bestnr, true);
    {
        common::KeepPosition keep(bp);
        bp.setOrder("bsnr");
        while (bp.seek(xq::Value(bestnr), false) && text(bp, "BESTNR") == bestnr) {
            if (!common::waitRecordLock(bp)) return false;
            bp.deleteRecord();
            bp.commit();
            bp.unlock();
        }
    }
    if (!bs.seek(xq::Value(bestnr), false) || !common::waitRecordLock(bs)) return false;
    bs.deleteRecord();
    bs.commit();
    bs.unlock();
    return true;
}

bool editOrdered(OrderPad& p, uint32_t recno, double newQty) {
    if (!editableLine(p, recno)) return false;
    xbase::Table& bp = p.area("BP");
    double old = number(bp, "BESTANZ");
    std::string artnr = text(bp, "ARTNR");
    if (!common::waitRecordLock(bp)) return false;
    put(bp, "BESTANZ", newQty);
    bp.commit();
    bp.unlock();
    UPDATEART(p, artnr, newQty - old, "");
    bp.goTo(recno);
    return true;
}

bool editConfirmed(OrderPad& p, uint32_t recno, double newQty) {
    if (!editableLine(p, recno)) return false;
    xbase::Table& bp = p.area("BP");
    double old = number(bp, "GET_ANZ");
    double ordered = number(bp, "BESTANZ");
    std::string artnr = text(bp, "ARTNR");
    if (!common::waitRecordLock(bp)) return false;
    put(bp, "GET_ANZ", newQty);
    bp.commit();
    bp.unlock();
    double change = newQty == 0 ? (old == 0 ? 0 : ordered - old) : (old == 0 ? newQty - ordered : newQty - old);
    UPDATEART(p, artnr, change, "");
    bp.goTo(recno);
    ASK4BO(p, ordered, newQty);
    bp.goTo(recno);
    return true;
}

void ASK4BO(OrderPad& p, double ordered, double confirmed) {
    double missing = ordered - confirmed;
    if (missing <= 0 || confirmed <= 0) return;
    if (!winui::msgYesNo(winui::messageText("Sollen die fehlenden " + xq::alltrim(xq::str(missing, 10, 0)) +
                                            " Stück\r\nin Rückstand genommen werden ?"),
                         QStringLiteral(" ACHTUNG"), true, p.window))
        return;
    xbase::Table& bp = p.area("BP");
    const uint32_t current = bp.recno();
    struct {
        std::string artnr, bestnr, lfnr, lfbestnr, curr;
        Date bestam;
        double aktbestand, ek;
    } line{text(bp, "ARTNR"), text(bp, "BESTNR"), text(bp, "LFNR"), text(bp, "LFBESTNR"), text(bp, "EK_CURR"),
           date(bp, "BESTAM"), number(bp, "AKTBESTAND"), number(bp, "EK_SINGLE")};
    if (!common::waitRecordLock(bp)) return;
    put(bp, "BESTANZ", number(bp, "BESTANZ") - missing);
    bp.commit();
    bp.unlock();
    if (!common::LNETADDREC(bp)) {
        bp.goTo(current);
        return;   // given up: the line keeps its lowered quantity
    }
    put(bp, "ARTNR", line.artnr);
    put(bp, "BESTAM", line.bestam);
    put(bp, "BESTANZ", missing);
    put(bp, "GET_ANZ", 0.0);
    put(bp, "AKTBESTAND", line.aktbestand);
    put(bp, "BESTNR", line.bestnr);
    put(bp, "LFNR", line.lfnr);
    put(bp, "LFBESTNR", line.lfbestnr);
    put(bp, "EK_SINGLE", line.ek);
    put(bp, "EK_CURR", line.curr);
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
    std::string artnr = text(bp, "ARTNR"), bestnr = text(bp, "BESTNR");
    double open = openQuantity(bp);
    if (!common::waitRecordLock(bp)) return false;
    bp.deleteRecord();
    bp.commit();
    bp.unlock();
    UPDATEART(p, artnr, -open, bestnr);
    return true;
}

void PUTQUANTS(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bp = p.area("BP");
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (!bp.seek(xq::Value(bestnr), false)) return;
    for (; !bp.eof() && text(bp, "BESTNR") == bestnr; bp.skip()) {
        if (logical(bp, "ENTREEDONE") || !common::waitRecordLock(bp)) continue;
        put(bp, "GET_ANZ", number(bp, "BESTANZ"));
        bp.commit();
        bp.unlock();
    }
}

std::vector<std::string> setDeliveryDate(OrderPad& p, const std::string& bestnr, uint32_t recno, Date d,
                                         bool allLines) {
    std::vector<std::string> articles;
    xbase::Table& bp = p.area("BP");
    auto write = [&] {
        if (logical(bp, "ENTREEDONE") || !common::waitRecordLock(bp)) return;
        put(bp, "LF_TERMIN", d);
        bp.commit();
        bp.unlock();
        articles.push_back(text(bp, "ARTNR"));
    };
    if (!allLines) {
        if (bp.goTo(recno) && !bp.deleted()) write();
        return articles;
    }
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (bp.seek(xq::Value(bestnr), false))
        for (; !bp.eof() && text(bp, "BESTNR") == bestnr; bp.skip()) write();
    return articles;
}

void BP2WRK(OrderPad& p, const std::string& bestnr) {
    xbase::Table& bp = p.area("BP");
    xbase::Table& wrk = p.area("WRK");
    wrk.zap();
    common::KeepPosition keep(bp);
    bp.setOrder("bsnr");
    if (!bp.seek(xq::Value(bestnr), false)) return;
    for (; !bp.eof() && text(bp, "BESTNR") == bestnr; bp.skip()) {
        if (!wrk.append()) return;
        put(wrk, "ARTNR", text(bp, "ARTNR"));
        put(wrk, "BESTANZ", number(bp, "BESTANZ"));
        put(wrk, "LFNR", text(bp, "LFNR"));
        put(wrk, "LFBESTNR", text(bp, "LFBESTNR"));
        put(wrk, "EK_SINGLE", number(bp, "EK_SINGLE"));
        put(wrk, "EK_CURR", text(bp, "EK_CURR"));
        wrk.commit();
    }
}

}  // namespace xq::orderpad
