// The supplier administration's table work.
#include "orderpad/suppliers.h"

#include <vector>

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "orderpad/editing.h"
#include "orderpad/formats.h"
#include "orderpad/tables.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::orderpad {

namespace {

// A character's position is its value: "A" is 10, "Z" is 35. The sequence also follows the
// character codes, so comparing two numbers as text ranks them as their values do.
const std::string kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The highest supplier number of the table, hidden suppliers included.
std::string highestNumber(OrderPad& p) {
    xbase::Table& lf = p.area("LF");
    common::KeepPosition keep(lf);
    // Hidden suppliers occupy their numbers too. With the filter on, the number of a hidden last
    // supplier would be given a second time.
    lf.clearFilter();
    lf.setOrder("lfnr");
    lf.goBottom();
    // An empty table gives an empty text, from which nextSupplierNumber() makes "001".
    std::string nr = lf.eof() ? std::string() : common::textAt(lf, p.fields.lf().LFNR);
    // Puts the filter back that was cleared above, as the dialog's list depends on it.
    hideHiddenSuppliers(p);
    return nr;
}

// Writes into the record LF stands on, so the caller must have found or appended it and hold the
// lock. The number is left out on purpose: an existing supplier keeps its own, and a new one gets
// it from SUPLSAVE().
void writeValues(xbase::Table& lf, const common::SupplierFields& f, const SupplierValues& v) {
    lf.putStr(f.NAME1, v.name1);
    lf.putStr(f.NAME2, v.name2);
    lf.putStr(f.STRASSE, v.strasse);
    lf.putStr(f.ZIP, v.zip);
    lf.putStr(f.ORT, v.ort);
    lf.putStr(f.LAND, v.land);
    lf.putStr(f.PHONE, v.phone);
    lf.putStr(f.FAX, v.fax);
    lf.putStr(f.AP, v.ap);
    for (int i = 0; i < 5; ++i) lf.putStr(f.EMAIL[i], v.email[i]);
    lf.putStr(f.ANREDE1, v.anrede1);
    lf.putStr(f.ANREDE2, v.anrede2);
    lf.putStr(f.ENDETXT1, v.endetxt1);
    lf.putStr(f.ENDETXT2, v.endetxt2);
    lf.putLogical(f.COPY2BUY, v.copy2buy);
    lf.putLogical(f.COPY2CHN, v.copy2chn);
    lf.putLogical(f.COPY2PTN, v.copy2ptn);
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
    // A wrong length or an unknown character in the last two places makes the whole number count
    // as "000". The first character isn't looked at; the result starts with "0" in any case.
    if (second == std::string::npos || third == std::string::npos) second = third = 0;
    // Adds one with a carry: "00Z" has the digits 0 and 35, the third becomes 36 and falls back to
    // 0, the second rises to 1, giving "010". From "0ZZ" both run over and no number is left.
    if (++third == kDigits.size()) {
        third = 0;
        if (++second == kDigits.size()) return "!!!";
    }
    return std::string("0") + kDigits[second] + kDigits[third];
}

// Reserves nothing: two calls without a save between them give the same number. SUPLSAVE()
// therefore draws again under the file lock.
std::string CMAKENEWLFNR(OrderPad& p) { return nextSupplierNumber(highestNumber(p)); }

SupplierValues HGETSUPLDATA(OrderPad& p, bool isNew) {
    SupplierValues v;
    if (isNew) {
        // May be "!!!", which the caller has to check before showing the values.
        v.lfnr = CMAKENEWLFNR(p);
        v.copy2buy = true;
        return v;
    }
    xbase::Table& lf = p.area("LF");
    const common::SupplierFields& f = p.fields.lf();
    // Without a current record the values stay empty, number included; deleteSupplier() takes an
    // empty number as nothing to delete.
    if (lf.eof() || lf.recno() == 0) return v;
    v.lfnr = common::textAt(lf, f.LFNR);
    v.name1 = common::textAt(lf, f.NAME1);
    v.name2 = common::textAt(lf, f.NAME2);
    v.strasse = common::textAt(lf, f.STRASSE);
    v.zip = common::textAt(lf, f.ZIP);
    v.ort = common::textAt(lf, f.ORT);
    v.land = common::textAt(lf, f.LAND);
    v.phone = common::textAt(lf, f.PHONE);
    v.fax = common::textAt(lf, f.FAX);
    v.ap = common::textAt(lf, f.AP);
    for (int i = 0; i < 5; ++i) v.email[i] = common::textAt(lf, f.EMAIL[i]);
    v.anrede1 = common::textAt(lf, f.ANREDE1);
    v.anrede2 = common::textAt(lf, f.ANREDE2);
    v.endetxt1 = common::textAt(lf, f.ENDETXT1);
    v.endetxt2 = common::textAt(lf, f.ENDETXT2);
    v.copy2buy = common::flagAt(lf, f.COPY2BUY);
    v.copy2chn = common::flagAt(lf, f.COPY2CHN);
    v.copy2ptn = common::flagAt(lf, f.COPY2PTN);
    return v;
}

// Reports the first problem found. SupplierDialog::save() picks the field to focus in the same
// sequence, so keep the two in step.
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
    const common::SupplierFields& f = p.fields.lf();
    common::KeepPosition keep(lf);
    if (!isNew) {
        // The filter would keep a hidden supplier from being found. It is set again before the
        // result is looked at, so a failed search leaves it in place too.
        lf.clearFilter();
        lf.setOrder("lfnr");
        bool found = lf.seek(xq::Value(v.lfnr), false);
        hideHiddenSuppliers(p);
        if (!found || !common::waitRecordLock(lf)) return std::nullopt;
        writeValues(lf, f, v);
        // Written out before the lock goes, so whoever locks the record next reads the new values.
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
            // Lives to the end of this block, so the question further down is asked after the lock
            // has gone.
            common::TableLock lock = common::heldFileLock(lf);
            if (!lock) return std::nullopt;
            drawn = CMAKENEWLFNR(p);
            if (drawn == "!!!") {
                // Released before the message: other buyers must not wait until this user closes
                // the box.
                lock.release();
                tell(p, kNoNumberLeft);
                return std::nullopt;
            }
            // Stores under no number the user hasn't seen: either the one shown in the dialog or
            // one accepted in an earlier round.
            if (drawn == shown) {
                if (!lf.append()) return std::nullopt;
                lf.putStr(f.LFNR, drawn);
                writeValues(lf, f, v);
                lock.release();
                // LF stays on the new supplier instead of going back to the record it stood on
                // before.
                keep.dismiss();
                return drawn;
            }
        }
        // The number shown was taken meanwhile: ask without holding the lock, then draw again.
        if (!winui::msgYesNo(winui::messageText("In the meanwhile a new supplier\r\n\r\n" + shown + ", " +
                                                CGETLFNAME(p, shown) + "\r\n\r\nhas been created.\r\nContinue anyhow?"),
                             QStringLiteral(" PLEASE CONFIRM"), false, p.window))
            return std::nullopt;
        // With 009 shown and 00A drawn, a yes makes 00A the number expected in the next round. If
        // that is drawn again it is stored; if it has gone too, the question comes once more.
        shown = drawn;
    }
}

bool LFDEL(OrderPad& p, const std::string& lfnr) {
    xbase::Table& bs = p.area("BS");
    // The order numbers are gathered before anything is deleted, as removing records during the
    // walk would change the very sequence being walked.
    std::vector<std::string> orders;
    bool open = false;
    {
        common::KeepPosition keep(bs);
        bs.clearScope();
        bs.setOrder("liefnr");
        const common::SupplierOrderFields& h = p.fields.bs();
        // The key is padded to the three characters of a supplier number. In this order the
        // supplier's purchase orders lie together, so the walk ends at the first other number.
        if (bs.seek(xq::Value(xq::padr(lfnr, 3)), false))
            for (; !bs.eof() && common::textAt(bs, h.LFNR) == lfnr; bs.skip()) {
                orders.push_back(common::textAt(bs, h.BESTNR));
                // An order without a completion date is still open; a single one is enough to ask.
                if (common::dateAt(bs, h.ERLEDIGTAM).empty()) open = true;
            }
    }
    if (open && !winui::msgYesNo(winui::messageText(std::string(
                                     "There are open backorders\r\nfor this supplier !\r\n\r\nDelete this supplier ?")),
                                 QStringLiteral(" PLEASE CONFIRM"), true, p.window))
        return false;
    for (const auto& nr : orders) BSDELETE(p, nr, true);
    xbase::Table& lf = p.area("LF");
    // A hidden supplier can be deleted as well, so the filter must be off for the search.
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
    hideHiddenSuppliers(p);
    // The record LF stood on may be gone, so the table is left on its first visible supplier. Its
    // order stays by number; a caller wanting another must set it.
    lf.goTop();
    return deleted;
}

}  // namespace xq::orderpad
