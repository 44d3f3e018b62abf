#include "chainbill/lookups.h"

#include <algorithm>
#include <cmath>

#include "common/config.h"
#include "common/fields.h"
#include "common/jobfile.h"
#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/valuehelpers.h"
#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::chainbill {

namespace {

// Draws the next number of an exp_cnf counter, written to the width of the field that receives it.
std::optional<std::string> drawNumber(ChainBill& cb, std::string_view counter, const char* alias, const char* field,
                                      const char* counterAlias = "XF") {
    int width = common::fieldWidth(cb.area(alias), field);
    if (width <= 0) width = 6;
    int64_t last = int64_t(std::pow(10.0, width)) - 1;
    std::optional<int64_t> n;
    try {
        xbase::Table& cnf = cb.area(counterAlias);
        cnf.goTop();
        n = common::advanceCounter(cnf, counter, last);
    } catch (const common::CounterExhausted&) {
        throw NumbersExhausted("Die Nummern für " + std::string(field) + " sind aufgebraucht (" + std::to_string(last) +
                               ");der Zähler " + std::string(counter) + " in " +
                               xq::upper(cb.area(counterAlias).path().stem().string()) + " muss geprüft werden.");
    }
    if (!n) return std::nullopt;
    return xq::strZero(double(*n), width);
}

bool seekIn(xbase::Table& t, std::string_view order, std::string_view key) {
    t.setOrder(order);
    return t.seek(xq::Value(std::string(key)), false);
}

}  // namespace

std::optional<std::string> CNEWAUID(ChainBill& cb) { return drawNumber(cb, "FX_HEAD", "AU", "PO_NO"); }
std::optional<std::string> CNEWPOID(ChainBill& cb) { return drawNumber(cb, "FX_POS", "PO", "REC_ID"); }
std::optional<std::string> CNEWBROID(ChainBill& cb) { return drawNumber(cb, "BROKER_ID", "BRO", "BROK_ID"); }
std::optional<std::string> CNEWSHIPID(ChainBill& cb) { return drawNumber(cb, "SHIPADR_ID", "ADR", "ADR_NO"); }
std::optional<std::string> CNEWINVID(ChainBill& cb, bool isCreditNote) {
    return drawNumber(cb, isCreditNote ? common::counter::LASTWBGGS : common::counter::LASTWBGRG, "AU", "INV_NO", "CF");
}

bool lockOrAppend(xbase::Table& t, bool found, std::initializer_list<std::pair<const char*, std::string_view>> keys) {
    if (found) return common::waitRecordLock(t);
    if (!common::LNETADDREC(t)) return false;
    for (const auto& [name, value] : keys) common::putText(t, name, value);
    return true;
}

Rates currentRates(ChainBill& cb) {
    xbase::Table& cf = cb.area("CF");
    cf.goTop();
    return Rates::of(cf);
}

int NGETMINVK(ChainBill& cb, std::string_view artcode) {
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keep(at);
    if (!seekIn(at, "artnr", xq::padr(artcode, size_t(common::fieldWidth(at, "ARTCODE"))))) return 1;
    return std::max(1, int(common::fieldNum(at, "MINVK_FOB")));
}

bool LISAUTOJUNIOR(ChainBill& cb, std::string_view artgrp) {
    xbase::Table& ag = cb.area("AG");
    if (!seekIn(ag, "atgrpneu", xq::padr(artgrp, 3))) return false;
    return common::fieldFlag(ag, "AUTOJUNIOR");
}

std::string CGETSHIPADR(ChainBill& cb, std::string_view kdnr, std::string_view adrNo) {
    xbase::Table& adr = cb.area("ADR");
    if (!xq::empty(adrNo) && seekIn(adr, "adr", xq::padr(adrNo, size_t(common::fieldWidth(adr, "ADR_NO")))) &&
        xq::alltrim(common::fieldText(adr, "CUST_ID")) == xq::alltrim(kdnr))
        return xq::trim(common::fieldText(adr, "NAME1")) + ", " + xq::trim(common::fieldText(adr, "CITY"));
    return "same as of customer";
}

std::string CGETBROKER(ChainBill& cb, std::string_view brokerId) {
    xbase::Table& bro = cb.area("BRO");
    size_t width = size_t(common::fieldWidth(bro, "NAME1"));
    if (xq::empty(brokerId) || !seekIn(bro, "bronr", xq::padr(brokerId, size_t(common::fieldWidth(bro, "BROK_ID")))))
        return std::string(width, ' ');
    return common::fieldText(bro, "NAME1");
}

std::string CGETKDNAME(ChainBill& cb, std::string_view kdnr) {
    xbase::Table& kd = cb.area("KD");
    common::KeepPosition keep(kd);
    kd.setOrder("xkdnum");
    if (!kd.seek(xq::Value(xq::padr(kdnr, 6)), false)) return "unknown Customer";
    return xq::trim(common::fieldText(kd, "NAME1"));
}

std::string CGETLFNAME(ChainBill& cb, std::string_view lfnr) {
    xbase::Table& lf = cb.area("LF");
    if (xq::empty(lfnr) || !seekIn(lf, "lfnr", xq::padr(lfnr, size_t(common::fieldWidth(lf, "LFNR")))))
        return "unknown Supplier";
    return xq::trim(common::fieldText(lf, "NAME1"));
}

std::string CGETARTLFNR(ChainBill& cb, std::string_view artcode) {
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keep(at);
    if (!seekIn(at, "artnr", xq::padr(artcode, size_t(common::fieldWidth(at, "ARTCODE"))))) return "000";
    return "0" + common::fieldText(at, "LIEFERANT");
}

std::string CGET_ISN(ChainBill& cb, std::string_view artcode) {
    xbase::Table& at = cb.area("AT");
    common::KeepPosition keep(at);
    if (!seekIn(at, "artnr", xq::padr(artcode, size_t(common::fieldWidth(at, "ARTCODE"))))) return std::string(10, ' ');
    return common::fieldText(at, "ARTCODE_US");
}

std::string CGETAUFTXT(ChainBill& cb, std::string_view recId) {
    xbase::Table& tx = cb.area("TX");
    common::KeepPosition keep(tx);
    size_t width = size_t(common::fieldWidth(tx, "TEXT"));
    if (xq::empty(recId) || !seekIn(tx, "ponr", xq::padr(recId, size_t(common::fieldWidth(tx, "REC_ID")))))
        return std::string(width, ' ');
    return common::fieldText(tx, "TEXT");
}

std::filesystem::path CATTACHFILE(ChainBill& cb, std::string_view name) {
    xbase::Table& cf = cb.area("CF");
    cf.goTop();
    std::string folder = cf.eof() ? std::string() : xq::alltrim(common::fieldText(cf, "ATTACHMENT"));
    return common::pickupFolder(folder, cb.paths) / std::string(name);
}

bool LVALIDMAIL(std::string_view text) {
    return text.size() >= 5 && text.find('.') != std::string_view::npos && text.find('@') != std::string_view::npos;
}

std::string CGETONLYNUMS(std::string_view text) {
    std::string digits = common::CGETONLYNUMS(text);
    return digits.size() <= 2 ? std::string() : digits;
}

bool LVALIDUSTID(std::string_view number, bool placeholder) {
    return common::LVALIDUSTID(number, placeholder, common::VatIdRules::chain());
}

std::string noteForDisplay(std::string_view stored) {
    std::string s;
    for (char c : stored)
        if (c != '\n') s += c;
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 4, "<br>") == 0) {
            out += "\r\n";
            i += 4;
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::string CGETKDINFO(ChainBill& cb, std::string_view kdnr) {
    xbase::Table& km = cb.area("KM");
    // A memo table without the field is named, not read as an empty note.
    const int f = common::FieldResolver(km)("FX_TEXT");
    if (!seekIn(km, "xkdmemo", xq::padr(kdnr, 6))) return {};
    return noteForDisplay(km.memo(f));
}

bool SAVEKDINFO(ChainBill& cb, std::string_view kdnr, std::string_view text) {
    xbase::Table& km = cb.area("KM");
    const int f = common::FieldResolver(km)("FX_TEXT");
    if (!lockOrAppend(km, seekIn(km, "xkdmemo", xq::padr(kdnr, 6)), {{"KDNR", kdnr}})) return false;
    km.putMemo(f, text);
    km.commit();
    km.unlock();
    return true;
}

}  // namespace xq::chainbill
