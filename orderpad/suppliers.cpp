// The supplier administration's table work.
#include "orderpad/suppliers.h"

#include <vector>

#include "common/keepposition.h"
#include "common/netlock.h"
#include "orderpad/editing.h"
#include "orderpad/formats.h"
#include "orderpad/tables.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

namespace {

const std::string kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void hideHidden(xbase::Table& lf) {
    lf.setFilter([](const xbase::Table& t) { return !logical(t, "HIDE_BUY"); });
}

// The highest supplier number of the table, hidden suppliers included.
std::string highestNumber(xbase::Table& lf) {
    common::KeepPosition keep(lf);
    lf.clearFilter();
    lf.setOrder("lfnr");
    lf.goBottom();
    std::string nr = lf.eof() ? std::string() : text(lf, "LFNR");
    hideHidden(lf);
    return nr;
}

void writeValues(xbase::Table& lf, const SupplierValues& v) {
    put(lf, "NAME1", v.name1);
    put(lf, "NAME2", v.name2);
    put(lf, "STRASSE", v.strasse);
    put(lf, "ZIP", v.zip);
    put(lf, "ORT", v.ort);
    put(lf, "LAND", v.land);
    put(lf, "PHONE", v.phone);
    put(lf, "FAX", v.fax);
    put(lf, "AP", v.ap);
    for (int i = 0; i < 5; ++i) put(lf, "EMAIL" + std::to_string(i + 1), v.email[i]);
    put(lf, "ANREDE1", v.anrede1);
    put(lf, "ANREDE2", v.anrede2);
    put(lf, "ENDETXT1", v.endetxt1);
    put(lf, "ENDETXT2", v.endetxt2);
    put(lf, "COPY2BUY", v.copy2buy);
    put(lf, "COPY2CHN", v.copy2chn);
    put(lf, "COPY2PTN", v.copy2ptn);
}

void tell(OrderPad& p, const std::string& text) {
    winui::msgOk(winui::messageText(text), QStringLiteral(" ATTENTION"), p.window);
}

const char* kNoNumberLeft = "No supplier number is left: 0ZZ has been given.\r\nThe supplier has not been saved.";

}  // namespace

std::string nextSupplierNumber(std::string_view highest) {
    std::string h = xq::upper(xq::trim(highest));
    size_t second = h.size() == 3 ? kDigits.find(h[1]) : std::string::npos;
    size_t third = h.size() == 3 ? kDigits.find(h[2]) : std::string::npos;
    if (second == std::string::npos || third == std::string::npos) second = third = 0;
    if (++third == kDigits.size()) {
        third = 0;
        if (++second == kDigits.size()) return "!!!";
    }
    return std::string("0") + kDigits[second] + kDigits[third];
}

std::string CMAKENEWLFNR(OrderPad& p) { return nextSupplierNumber(highestNumber(p.area("LF"))); }

SupplierValues HGETSUPLDATA(OrderPad& p, bool isNew) {
    SupplierValues v;
    if (isNew) {
        v.lfnr = CMAKENEWLFNR(p);
        v.copy2buy = true;
        return v;
    }
    xbase::Table& lf = p.area("LF");
    if (lf.eof() || lf.recno() == 0) return v;
    v.lfnr = text(lf, "LFNR");
    v.name1 = text(lf, "NAME1");
    v.name2 = text(lf, "NAME2");
    v.strasse = text(lf, "STRASSE");
    v.zip = text(lf, "ZIP");
    v.ort = text(lf, "ORT");
    v.land = text(lf, "LAND");
    v.phone = text(lf, "PHONE");
    v.fax = text(lf, "FAX");
    v.ap = text(lf, "AP");
    for (int i = 0; i < 5; ++i) v.email[i] = text(lf, "EMAIL" + std::to_string(i + 1));
    v.anrede1 = text(lf, "ANREDE1");
    v.anrede2 = text(lf, "ANREDE2");
    v.endetxt1 = text(lf, "ENDETXT1");
    v.endetxt2 = text(lf, "ENDETXT2");
    v.copy2buy = logical(lf, "COPY2BUY");
    v.copy2chn = logical(lf, "COPY2CHN");
    v.copy2ptn = logical(lf, "COPY2PTN");
    return v;
}

std::string supplierValuesProblem(const SupplierValues& v) {
    if (xq::trim(v.name1).empty()) return "Please enter the supplier's name.";
    if (xq::trim(v.strasse).empty()) return "Please enter the street.";
    if (xq::trim(v.zip).empty()) return "Please enter the postcode.";
    if (xq::trim(v.ort).empty()) return "Please enter the town.";
    for (const auto& m : v.email)
        if (!xq::trim(m).empty() && !LVALIDEMAIL(m)) return "> " + xq::trim(m) + " <\r\nist keine gültige E-Mail-Adresse!";
    return "";
}

std::optional<std::string> SUPLSAVE(OrderPad& p, const SupplierValues& v, bool isNew) {
    xbase::Table& lf = p.area("LF");
    common::KeepPosition keep(lf);
    if (!isNew) {
        lf.clearFilter();
        lf.setOrder("lfnr");
        bool found = lf.seek(xq::Value(v.lfnr), false);
        hideHidden(lf);
        if (!found || !common::waitRecordLock(lf)) return std::nullopt;
        writeValues(lf, v);
        lf.commit();
        lf.unlock();
        return v.lfnr;
    }
    std::string shown = v.lfnr;
    for (;;) {
        // Drawn and appended under the file lock: a second buyer's save waits and then draws the
        // number after this one.
        std::string drawn;
        {
            common::TableLock lock = common::heldFileLock(lf);
            if (!lock) return std::nullopt;
            drawn = CMAKENEWLFNR(p);
            if (drawn == "!!!") {
                lock.release();
                tell(p, kNoNumberLeft);
                return std::nullopt;
            }
            if (drawn == shown) {
                if (!lf.append()) return std::nullopt;
                put(lf, "LFNR", drawn);
                writeValues(lf, v);
                lock.release();
                keep.dismiss();
                return drawn;
            }
        }
        // The number shown was taken meanwhile: ask without holding the lock, then draw again.
        if (!winui::msgYesNo(winui::messageText("In the meanwhile a new supplier\r\n\r\n" + shown + ", " +
                                                CGETLFNAME(p, shown) + "\r\n\r\nhas been created.\r\nContinue anyhow?"),
                             QStringLiteral(" PLEASE CONFIRM"), false, p.window))
            return std::nullopt;
        shown = drawn;
    }
}

bool LFDEL(OrderPad& p, const std::string& lfnr) {
    xbase::Table& bs = p.area("BS");
    std::vector<std::string> orders;
    bool open = false;
    {
        common::KeepPosition keep(bs);
        bs.clearScope();
        bs.setOrder("liefnr");
        if (bs.seek(xq::Value(xq::padr(lfnr, 3)), false))
            for (; !bs.eof() && text(bs, "LFNR") == lfnr; bs.skip()) {
                orders.push_back(text(bs, "BESTNR"));
                if (date(bs, "ERLEDIGTAM").empty()) open = true;
            }
    }
    if (open && !winui::msgYesNo(winui::messageText(std::string(
                                     "There are open backorders\r\nfor this supplier !\r\n\r\nDelete this supplier ?")),
                                 QStringLiteral(" PLEASE CONFIRM"), true, p.window))
        return false;
    for (const auto& nr : orders) BSDELETE(p, nr, true);
    xbase::Table& lf = p.area("LF");
    lf.clearFilter();
    lf.setOrder("lfnr");
    bool found = lf.seek(xq::Value(lfnr), false);
    bool deleted = false;
    if (found && common::waitRecordLock(lf)) {
        lf.deleteRecord();
        lf.commit();
        lf.unlock();
        deleted = true;
    }
    hideHidden(lf);
    lf.goTop();
    return deleted;
}

}  // namespace xq::orderpad
