/*
 * Supplies the order part of the program with order numbers, kinds, backorder counting, line texts
 * and date steps. What differs between builds comes from the desk's profile, and tables come from
 * its session: `area` where the work cannot go on without the table, `find` where a missing one
 * has an answer of its own, such as blanks or false. The article, text and dispatch searches put
 * the table back where it stood, so they can be called in the middle of a walk. GETAUFTXT and
 * PUTAUFTXT take customer and order number from the record AUF stands on, so the caller positions
 * it first.
 */
#include "console/orders/order_lines.h"

#include "common/orders.h"

#include <algorithm>
#include <array>

#include "common/config.h"
#include "common/keepposition.h"
#include "common/protocol.h"
#include "console/core/buildprofile.h"
#include "console/core/kit_box.h"
#include "console/orders/orders.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orders {

xbase::Table& orderTable(Desk& d) { return d.session.area(kOrderAlias); }

// ---- order numbers ------------------------------------------------------------------------------------

std::string orderNumberText(int64_t n) {
    static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    // Starting from five zeros gives the leading zeros, and 0 or less stays "00000". 100 is 3 * 32
    // + 4, so it becomes "00034". Digits beyond the fifth are dropped, which is why callers must
    // stay at or below kLastOrderNumber.
    std::string out(5, '0');
    for (int i = 4; i >= 0 && n > 0; --i) {
        out[size_t(i)] = kDigits[n % 32];
        n /= 32;
    }
    return out;
}

std::optional<std::string> NEUAUFNUM(Desk& d, common::LockUi& ui) {
    try {
        // The limit goes into the counter step itself, so a number too long for five digits is
        // never formatted.
        auto n = common::advanceCounter(d.session.area("CNF"), common::counter::LASTUNIQUE, kLastOrderNumber, ui);
        if (!n) return std::nullopt;
        return orderNumberText(*n);
    } catch (const common::CounterExhausted&) {
        bool en = !d.profile.german;
        desk::NMYALERT(d.kit,
                       en ? "All order numbers up to VVVVV are used.;No new order line can be saved !;"
                          : "Alle Auftragsnummern bis VVVVV sind vergeben.;Es kann kein neuer Auftrag gespeichert werden !;",
                       {"OK"});
        return std::nullopt;
    }
}

// ---- order kinds ----------------------------------------------------------------------------------------

std::vector<OrderKind> orderKinds(const Desk& d) {
    std::vector<OrderKind> v;
    for (const auto& k : d.profile.orders.kinds)
        v.push_back({k.code, xq::padr(k.label.empty() ? d.settings.str(kDigLabel) : k.label, 17)});
    return v;
}

std::string kindLabel(const Desk& d, std::string_view code) {
    // Only the code passed in is trimmed, so a blank-padded table field can be given directly.
    for (const auto& k : orderKinds(d))
        if (k.code == xq::trim(code)) return k.label;
    bool en = !d.profile.german;
    return en ? "Order Type ???   " : "Auftragsart ???  ";
}

std::string depotKind(const Desk& d) { return d.profile.orders.depotKind; }
std::string promotionKind(const Desk& d) { return d.profile.orders.promotionKind; }

// ---- backorder counters -------------------------------------------------------------------------------------

std::string backorderField(const Desk& d, std::string_view kdnr) { return backorderField(d.profile, kdnr); }

std::string backorderField(std::string_view program, std::string_view kdnr) {
    const desk::BuildProfile* p = desk::buildProfile(program);
    return p ? backorderField(*p, kdnr) : std::string();
}

std::string backorderField(const desk::BuildProfile& p, std::string_view kdnr) {
    // A counter fixed in the profile wins, and the customer number is then not looked at.
    if (!p.orders.backorderCounter.empty()) return p.orders.backorderCounter;
    // the US build: by the range of the customer number
    long n = long(xq::val(kdnr));
    // The ranges leave gaps: 7500 gives "ANZ_BO_EXP", while 8000 and 9000 give an empty name.
    if (n >= 1000 && n <= 6999) return "ANZ_BO_GER";
    if (n >= 7000 && n <= 7999) return "ANZ_BO_EXP";
    if (n >= 9001 && n <= 9999) return "ANZ_BO_UK";
    return {};
}

bool addToArticle(xbase::Table& art, std::string_view artnr, std::string_view field, double delta, CounterFloor floor) {
    return addToArticle(art, artnr, common::FieldResolver(art)(field), delta, floor);
}

bool addToArticle(xbase::Table& art, std::string_view artnr, int f, double delta, CounterFloor floor) {
    // Must come before the order is changed, so that both returns restore order and record.
    common::KeepPosition keep(art);
    art.setOrder(common::orders::ART_CODE);
    if (!art.seek(xq::Value(std::string(artnr)), false)) return false;
    while (!common::RECLOCK(0, art)) {
    }
    // Read with the lock held, or a change made by another desk in between would be overwritten.
    // With 5 in the field and a delta of -8, None writes -3 and Zero writes 0.
    const double value = art.num(f) + delta;
    art.putNum(f, floor == CounterFloor::Zero ? std::max(0.0, value) : value);
    // Committed before the unlock, so the next desk to get the lock adds to the new value.
    art.commit();
    art.unlock();
    return true;
}

void addToBackorder(Desk& d, std::string_view artnr, std::string_view kdnr, double delta) {
    std::string field = backorderField(d, kdnr);
    xbase::Table* art = d.session.find("ART");
    // A zero delta returns here without taking the record lock.
    if (field.empty() || !art || delta == 0) return;
    addToArticle(*art, artnr, field, delta);
}

bool isInstrumentGroup(std::string_view artgrp) {
    static constexpr std::array<std::string_view, 6> kGroups = {"001", "005", "028", "044", "045", "126"};
    std::string g = xq::alltrim(artgrp);
    return std::find(kGroups.begin(), kGroups.end(), g) != kGroups.end();
}

// ---- texts and direct-dispatch addresses --------------------------------------------------------------------

std::string CGETAUFTXT(Desk& d, std::string_view kdnr, std::string_view aufNr) {
    xbase::Table* t = d.session.find("AUTXT");
    if (!t) return std::string(62, ' ');
    const OrderTextFields f(*t);
    common::KeepPosition keep(*t);
    t->setOrder(common::orders::AUTXT_LINE);
    // The key is the customer padded to 6 and the order number padded to 5, as in "10000100034";
    // unpadded parts would shift it.
    if (!t->seek(xq::Value(xq::padr(kdnr, 6) + xq::padr(aufNr, 5)), false)) return std::string(62, ' ');
    return xq::padr(t->str(f.TEXT), 62);
}

std::string GETAUFTXT(Desk& d) {
    xbase::Table& auf = orderTable(d);
    if (auf.eof()) return std::string(62, ' ');
    const LineFields f(auf);
    return CGETAUFTXT(d, auf.str(f.KDNR), auf.str(f.AUF_NR));
}

bool PUTAUFTXT(Desk& d, std::string_view text, common::LockUi& ui) {
    xbase::Table& auf = orderTable(d);
    LineFields f(auf);
    xbase::Table& t = d.session.area("AUTXT");
    const OrderTextFields tf(t);
    std::string kdnr = auf.str(f.KDNR), nr = auf.str(f.AUF_NR);
    // An empty lock means the user gave up, and no field has been written by then. Otherwise it is
    // held until all three fields are filled.
    common::TableLock lock = common::heldAppend(t, ui);
    if (!lock) return false;
    t.putStr(tf.KDNR, kdnr);
    t.putStr(tf.AUF_NR, nr);
    t.putStr(tf.TEXT, text);
    lock.release();
    return true;
}

bool LAUFISDV(Desk& d, std::string_view aufNr) {
    xbase::Table* t = d.session.find("AV");
    if (!t || xq::alltrim(aufNr).empty()) return false;
    common::KeepPosition keep(*t);
    t->setOrder(common::orders::AV_ORDER_NO);
    return t->seek(xq::Value(std::string(aufNr)), false);
}

// ---- dates ---------------------------------------------------------------------------------------------------

Date addMonths(Date d, int months) {
    if (d.empty()) return d;
    // Counts months from year 0 with January as 0, so year ends carry over: December 2024 plus 1
    // is 24300, which is January 2025.
    int m = d.year() * 12 + (d.month() - 1) + months;
    int year = m / 12, month = m % 12 + 1;
    // Tries the day, then earlier ones down to 28, which every month has: 31 January 2024 plus 1
    // fails on 31 and 30 and takes 29 February. Days below 28 skip the loop.
    for (int day = d.day(); day >= 28; --day)
        if (Date r = Date::fromYmd(year, month, day); !r.empty()) return r;
    return Date::fromYmd(year, month, d.day());
}

std::string lineTimestamp() {
    // Date and time come from one stamp, so they cannot fall on either side of midnight. 31
    // January 2024, 09:05:07 becomes "240131 090507".
    common::Stamp s = common::stampNow();
    std::string t = s.time;
    t.erase(std::remove(t.begin(), t.end(), ':'), t.end());
    return xq::dtos(s.date).substr(2) + " " + t;
}

}  // namespace xq::orders
