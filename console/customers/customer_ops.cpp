/*
 * Finds customer records by number and creates, marks, links and deletes them in a table that
 * several desks write at once. The searches hold a KeepPosition and hand back a record number, so
 * a caller goes to that record itself before reading or writing it. Changes to an existing record
 * are made under a lock from heldWaitingLock, and a refused lock leaves the record as it was.
 * Creation instead locks the whole table, because its number check and its append have to count as
 * one step.
 */
#include "console/customers/customer_ops.h"

#include <algorithm>

#include "common/desk_fields.h"
#include "common/orders.h"
#include "console/customers/customer_rules.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace xq::customers {
namespace fs = std::filesystem;
using xbase::Table;

// ---- positions -------------------------------------------------------------------------------------

namespace {

// Makes key expressions comparable whatever their case and outer blanks: " kdnr " and "KDNR" both
// become "KDNR". Blanks inside an expression still count.
std::string normalKey(std::string_view k) { return xq::upper(xq::alltrim(k)); }

// The key as the index holds it: the text in the table's code page.
bool seekText(Table& t, std::string_view utf8, bool soft = false) {
    return t.seek(xq::Value(fromUtf8(utf8, t.codePage())), soft);
}

}  // namespace

// Looks an index up by its key expression, because its place among the table's orders may differ.
// The first match without a FOR condition wins; a filtered index could hide records. Otherwise the
// fallback number is used if the table has that many orders: fallback 3 with two orders gives 0,
// which tells callers to scan.
int fullOrder(Table& kd, std::string_view key, int fallback) {
    std::string want = normalKey(key);
    for (int n = 1; n <= kd.orderCount(); ++n) {
        const auto& info = kd.orderAt(n).info();
        if (info.forExpr.empty() && normalKey(info.keyExpr) == want) return n;
    }
    return fallback <= kd.orderCount() ? fallback : 0;
}

// The record number is read before `keep` goes out of scope, so the caller gets the result while
// the table returns to its former place. An empty number finds nothing.
std::optional<uint32_t> findCustomerRecord(Table& kd, std::string_view kdnr) {
    const int KDNR = common::FieldResolver(kd)("KDNR");
    KeepPosition keep(kd);
    std::string nr = xq::alltrim(kdnr);
    if (nr.empty()) return std::nullopt;
    int order = fullOrder(kd, "kdnr", kOrderNumber);
    if (order > 0) {
        kd.setOrder(order);
        // The whole field is compared after the seek, so a key that merely begins with the wanted
        // number, such as 100001 for 1000, is not taken as a hit.
        if (seekText(kd, nr) && xq::trim(kd.str(KDNR)) == nr) return kd.recno();
        return std::nullopt;
    }
    // No usable index: every record is read in natural order until the first match.
    kd.setOrder(common::orders::NATURAL);
    for (kd.goTop(); !kd.eof(); kd.skip(1))
        if (xq::trim(kd.str(KDNR)) == nr) return kd.recno();
    return std::nullopt;
}

// Unlike findCustomerRecord, this keeps no position: the table stays in number order, wherever the
// seek ended.
bool gotoCustomer(Table& kd, std::string_view kdnr) {
    kd.setOrder(kOrderNumber);
    return seekText(kd, xq::alltrim(kdnr));
}

// `owner` is written only when the number is taken. An empty number counts as free, since the
// search finds nothing for it.
bool kdnrFree(Table& kd, std::string_view kdnr, std::string* owner) {
    const int NAME1 = common::FieldResolver(kd)("NAME1");
    auto rec = findCustomerRecord(kd, kdnr);
    if (!rec) return true;
    if (owner) {
        KeepPosition keep(kd);
        kd.goTo(*rec);
        *owner = xq::trim(kd.str(NAME1));
    }
    return false;
}

// ---- creating ---------------------------------------------------------------------------------------

NewCustomerResult appendCustomer(Table& kd, std::string_view kdnr, Date today, common::LockUi& ui) {
    const common::CustomerFields c(kd);
    NewCustomerResult r;
    // The whole table is locked from the number check to the written number: a second desk that
    // checked the same number a moment ago finds it taken when its own turn comes.
    for (;;) {
        if (common::FILLOCK(2, kd, ui)) break;
        // Answer 1 tries the lock again; any other answer ends the creation before anything is
        // written.
        if (ui.ask(common::appendQuestion()) != 1) {
            r.status = NewCustomer::GivenUp;
            return r;
        }
    }
    // The guard takes over the lock FILLOCK has just obtained, so the early returns below need no
    // unlocking of their own.
    common::TableLock lock(&kd);
    std::string owner;
    if (!kdnrFree(kd, kdnr, &owner)) {
        r.status = NewCustomer::NumberTaken;
        r.owner = owner;
        return r;
    }
    // The caller's order is put back before the result is looked at, so a failed append does not
    // leave the table in natural order.
    int order = kd.order();
    kd.setOrder(common::orders::NATURAL);
    bool appended = kd.append();
    kd.setOrder(order);
    if (!appended) {
        r.status = NewCustomer::GivenUp;
        return r;
    }
    kd.putStr(c.KDNR, xq::alltrim(kdnr));
    kd.putDate(c.ERFASSTAM, today);
    kd.commit();
    r.status = NewCustomer::Appended;
    // The lock travels to the caller inside the result. Only the number and the entry date are
    // written so far, and the caller can fill in the other fields before another desk gets its
    // turn.
    r.lock = std::move(lock);
    return r;
}

// ---- order-work mark ----------------------------------------------------------------------------------

MarkResult takeOrderMark(Table& kd, std::string_view userCode, common::LockUi& ui) {
    const int AUFAKTVON = common::FieldResolver(kd)("AUFAKTVON");
    MarkResult r;
    common::TableLock lock = common::heldWaitingLock(kd, ui);
    if (!lock) return r;   // GivenUp
    // The lock has re-read the record: what stands there now is what other desks wrote.
    std::string holder = xq::trim(kd.str(AUFAKTVON));
    std::string me = xq::trim(userCode);
    // A mark that is already ours counts as taken again, so repeating the call does no harm. Both
    // sides are trimmed, since the field is padded with blanks.
    if (holder.empty() || holder == me) {
        kd.putStr(AUFAKTVON, me);
        lock.release();
        r.status = MarkStatus::Taken;
        return r;
    }
    // The foreign mark stays untouched, and its holder is returned so that the caller can name the
    // other desk.
    r.status = MarkStatus::Busy;
    r.holder = holder;
    return r;
}

// False means only that the lock was refused. A record number past the end and a mark held by
// someone else both return true, because nothing of ours is left to remove.
bool releaseOrderMark(Table& kd, uint32_t recno, std::string_view userCode, common::LockUi& ui) {
    const int AUFAKTVON = common::FieldResolver(kd)("AUFAKTVON");
    KeepPosition keep(kd);
    kd.goTo(recno);
    if (kd.eof()) return true;
    common::TableLock lock = common::heldWaitingLock(kd, ui);
    if (!lock) return false;
    // Only our own mark is removed: a mark another desk holds is that desk's to clear.
    if (xq::trim(kd.str(AUFAKTVON)) == xq::trim(userCode)) kd.putStr(AUFAKTVON, "");
    lock.release();
    return true;
}

// ---- head-office links --------------------------------------------------------------------------------

bool writeParent(Table& kd, std::string_view parentNo, common::LockUi& ui) {
    // Required here: a link written to a table without head offices would be lost.
    const int PARENT_NO = common::FieldResolver(kd)("PARENT_NO");
    // Past the end there is no record to lock or write.
    if (kd.eof()) return false;
    common::TableLock lock = common::heldWaitingLock(kd, ui);
    if (!lock) return false;
    kd.putStr(PARENT_NO, parentNo);
    lock.release();
    return true;
}

// A head office is marked by carrying its own number as parent: customer 100001 gets PARENT_NO
// 100001. False stands for an unknown number as well as for a refused lock.
bool SETASBOSS(Table& kd, std::string_view h, common::LockUi& ui) {
    KeepPosition keep(kd);
    auto rec = findCustomerRecord(kd, h);
    if (!rec) return false;
    kd.goTo(*rec);
    return writeParent(kd, xq::alltrim(h), ui);
}

// Leaves out the current record, so the table must already stand on the customer whose own link is
// not to count.
bool LISBOSS(Table& kd, std::string_view h) { return LISBOSS(kd, h, kd.recno()); }

// Tells whether a record other than `except` names `h` as its parent. The exception is needed
// because a head office points to itself: if records 5 and 9 both carry 100001 and 5 is the head
// office, only 9 makes the answer true.
bool LISBOSS(Table& kd, std::string_view h, uint32_t except) {
    // Without the head-office field (the export table) no customer is anyone's branch.
    const int PARENT_NO = common::FieldResolver(kd).optional("PARENT_NO");
    KeepPosition keep(kd);
    std::string boss = xq::alltrim(h);
    // Customers without a head office have a blank parent field, so an empty number would match
    // all of them.
    if (boss.empty()) return false;
    int order = fullOrder(kd, "parent_no", kOrderBoss);
    kd.setOrder(order);
    if (order > 0) {
        // Equal parents stand together in this order, so the loop can stop at the first different
        // one.
        for (bool ok = seekText(kd, boss); ok && !kd.eof() && xq::trim(common::textAt(kd, PARENT_NO)) == boss;
             kd.skip(1))
            if (kd.recno() != except) return true;
        return false;
    }
    for (kd.goTop(); !kd.eof(); kd.skip(1))
        if (kd.recno() != except && xq::trim(common::textAt(kd, PARENT_NO)) == boss) return true;
    return false;
}

// Clears the head office's link to itself, but only when no other customer still points to it.
// False covers an unknown number, remaining branches and a refused lock.
bool REMBOSS(Table& kd, std::string_view h, common::LockUi& ui) {
    KeepPosition keep(kd);
    auto rec = findCustomerRecord(kd, h);
    if (!rec) return false;
    if (LISBOSS(kd, h, *rec)) return false;
    kd.goTo(*rec);
    return writeParent(kd, "", ui);
}

std::vector<std::string> branchLines(Table& kd, std::string_view h, uint32_t except) {
    const common::CustomerFields c(kd);   // without PARENT_NO (the export table): no branches
    KeepPosition keep(kd);
    std::vector<std::string> lines;
    std::string boss = xq::alltrim(h);
    kd.setOrder(kOrderBoss);
    for (bool ok = seekText(kd, boss); ok && !kd.eof() && xq::trim(common::textAt(kd, c.PARENT_NO)) == boss;
         kd.skip(1)) {
        // Passes over the excepted record, usually needed for the head office, whose own link puts
        // it among its branches.
        if (kd.recno() == except) continue;
        lines.push_back(padChars(xq::trim(kd.str(c.NAME1)) + ", " + xq::trim(kd.str(c.ORT)), 62));
    }
    return lines;
}

// ---- lookups ------------------------------------------------------------------------------------------

namespace {
// The semicolon separates name and town in the caller's text, so one inside a field would add a
// false part: "A;B" becomes "AB".
std::string withoutSemicolons(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ';'), s.end());
    return s;
}
}  // namespace

// Gives, for example, "Musikhaus Klang;Berlin". An unknown number yields a message in the same
// string, not an empty result.
std::string CGETKDNAMORT(Table& kd, std::string_view kdnr) {
    const common::CustomerFields c(kd);
    KeepPosition keep(kd);
    auto rec = findCustomerRecord(kd, kdnr);
    if (!rec) return "Kunde zur Kunden-Nr. ;'" + std::string(kdnr) + "';nicht vorhanden !!!";
    kd.goTo(*rec);
    return withoutSemicolons(xq::alltrim(kd.str(c.NAME1))) + ";" + withoutSemicolons(xq::alltrim(kd.str(c.ORT)));
}

// Without `nameAndTown` the name comes back as the field holds it, untrimmed. With `stay` the
// table remains on the customer found; for an unknown number it returns to its old place either
// way.
std::string CGETKDDATEN(Table& kd, std::string_view kdnr, bool nameAndTown, bool stay, int townWidth) {
    const common::CustomerFields c(kd);
    KeepPosition keep(kd);
    auto rec = findCustomerRecord(kd, kdnr);
    if (!rec) return "Kunde zur Kunden-Nr. " + std::string(kdnr) + " nicht vorhanden !!!";
    if (stay) {
        keep.dismiss();
        gotoCustomer(kd, kdnr);
        // The seek may miss a record that was found by scanning or through another index, so the
        // record number decides.
        if (kd.eof() || kd.recno() != *rec) kd.goTo(*rec);
    } else {
        kd.goTo(*rec);
    }
    std::string name = kd.str(c.NAME1);
    if (!nameAndTown) return name;
    return cutChars(name, 20) + " " + cutChars(kd.str(c.ORT), townWidth);
}

// ---- deletion -------------------------------------------------------------------------------------------

bool deleteCurrentCustomer(Table& kd, common::LockUi& ui) {
    if (kd.eof()) return false;
    {
        // The inner block ends the lock while the table still stands on the deleted record, before
        // the skip below moves it.
        common::TableLock lock = common::heldWaitingLock(kd, ui);
        if (!lock) return false;
        kd.deleteRecord();
        lock.release();
    }
    // Rest on a neighbour: the next customer, or the last one when the deleted one was the last.
    kd.skip(1);
    if (kd.eof()) kd.goBottom();
    return true;
}

// Builds the text from the contacts while they are still there, so it has to be called before
// DELKDTELRECS. The result is never empty: without contacts it is a fixed message.
std::string CTEXT_KDTEL(Table& tel, std::string_view kdnr, const DateFormat& df) {
    const common::FieldResolver f(tel);
    const struct {
        int KDNR, AP_NAME, GEBDAT, AP_FUER, EMAIL;
    } c{f("KDNR"), f("AP_NAME"), f("GEBDAT"), f("AP_FUER"), f("EMAIL")};
    KeepPosition keep(tel);
    std::string nr = xq::alltrim(kdnr);
    std::string lines;
    tel.setOrder(common::orders::TEL_CUSTOMER);
    for (bool ok = seekText(tel, nr); ok && !tel.eof() && xq::trim(tel.str(c.KDNR)) == nr; tel.skip(1)) {
        lines += tel.str(c.KDNR) + "  " + xq::trim(tel.str(c.AP_NAME)) + "  " + xq::dtoc(tel.date(c.GEBDAT), df) +
                 "  " + xq::trim(tel.str(c.AP_FUER)) + "  " + xq::trim(tel.str(c.EMAIL)) + "\r\n";
    }
    if (lines.empty()) return "Contact no found !";
    return "Delete contact:\r\n" + lines;
}

int DELKDTELRECS(Table& tel, std::string_view kdnr, common::LockUi& ui) {
    const int KDNR = common::FieldResolver(tel)("KDNR");
    KeepPosition keep(tel);
    std::string nr = xq::alltrim(kdnr);
    int n = 0;
    tel.setOrder(common::orders::TEL_CUSTOMER);
    // Each deletion takes the record out of the order: seek again from the start every time.
    while (seekText(tel, nr) && !tel.eof() && xq::trim(tel.str(KDNR)) == nr) {
        common::TableLock lock = common::heldWaitingLock(tel, ui);
        // A refused lock ends the loop. Contacts deleted so far stay deleted, and the count
        // returned covers just those.
        if (!lock) break;
        tel.deleteRecord();
        lock.release();
        ++n;
    }
    return n;
}

}  // namespace xq::customers
