/*
 * Hands out and takes back numbers from the counters in a configuration table, and reads that
 * table's first record and the user table's records into plain structs. Counter changes run under
 * a table lock, from reading the old value to writing the new one. The struct readers first
 * resolve column handles, then read through Reader, which turns an absent column into an empty
 * value, so tables with differing columns can share the same code.
 */
#include "common/config.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "common/fields.h"
#include "platform/xbase/dbf.h"

namespace xq::common {

using xbase::Table;

namespace {

// Strips blanks only, not tabs or other white space; a text of nothing but blanks becomes empty.
std::string trimmed(std::string s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Field readers over handles that take an absent field (-1) or the end of the table as empty.
struct Reader {
    // Reads whichever record the table stands on at the moment of the call, so the table must not
    // be moved while a struct is being filled.
    const Table& t;
    // The handle is tested first, so a -1 never reaches the table.
    double num(int f) const { return f < 0 || t.eof() ? 0.0 : t.num(f); }
    // Rounds instead of cutting off, so a stored whole number that arrives as 41.9999999 is still
    // 42.
    int64_t whole(int f) const { return int64_t(std::llround(num(f))); }
    int small(int f) const { return int(whole(f)); }
    std::string str(int f) const { return f < 0 || t.eof() ? std::string() : trimmed(t.str(f)); }
    bool flag(int f) const { return f >= 0 && !t.eof() && t.logical(f); }
};

// Compares without regard to upper and lower case. The casts are needed because toupper() is
// undefined for negative values, which a plain char can give for bytes above 127.
bool sameCode(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Counts without a limit of its own; the largest int64_t also keeps the addition of 1 from
// overflowing.
std::optional<int64_t> advanceCounter(Table& cnf, std::string_view field, LockUi& ui) {
    return advanceCounter(cnf, field, std::numeric_limits<int64_t>::max(), ui);
}

std::optional<int64_t> advanceCounter(Table& cnf, std::string_view field, int64_t last, LockUi& ui) {
    return advanceCounter(cnf, field, last, {}, ui);
}

// Takes the next number from a counter in the first record and returns it. `last` is the highest
// number that may be given out: with last 42, a counter at 41 yields 42, and the call after that
// throws CounterExhausted. An empty result means the lock was not obtained and no number was used.
std::optional<int64_t> advanceCounter(Table& cnf, std::string_view field, int64_t last,
                                      const std::function<void(int64_t next)>& beforeWrite, LockUi& ui) {
    int f = cnf.field(field);
    cnf.goTop();
    if (cnf.eof()) throw xbase::XbaseError(cnf.path().string() + ": the configuration record is missing");
    // The lock re-reads the record: the value is the one the last holder wrote.
    TableLock lock = heldWaitingLock(cnf, ui);
    if (!lock) return std::nullopt;
    // Must stay behind the lock; a value read earlier could be handed out to two stations.
    int64_t current = int64_t(std::llround(cnf.num(f)));
    if (current >= last)
        throw CounterExhausted(std::string(field) + " has reached its last number " + std::to_string(last));
    int64_t next = current + 1;
    // Runs while the lock is held and the counter still has its old value. If the callback throws,
    // the new number is not written and so remains available.
    if (beforeWrite) beforeWrite(next);
    cnf.putNum(f, double(next));
    // Released only after the write, so the next holder finds the new value.
    lock.release();
    return next;
}

// Gives back a number that was taken but not used. With the counter at 42, returning 42 sets it to
// 41, and the next advanceCounter() yields 42 again. False covers an empty table, a lock not
// obtained and a counter that has moved on; in each case nothing is written.
bool DECRBELNUM(Table& cnf, std::string_view field, int64_t number, LockUi& ui) {
    int f = cnf.field(field);
    cnf.goTop();
    if (cnf.eof()) return false;
    TableLock lock = heldWaitingLock(cnf, ui);
    if (!lock) return false;
    // If someone has meanwhile taken 43, stepping back would make 43 be issued a second time, so
    // the counter stays and 42 remains a gap.
    if (int64_t(std::llround(cnf.num(f))) != number) return false;
    cnf.putNum(f, double(number - 1));
    lock.release();
    return true;
}

// Every column is optional here, so this constructor accepts a configuration table that has just
// some of them. The handles belong to the table they were resolved from.
ConfigFields::ConfigFields(const Table& cnf) {
    const FieldResolver f(cnf);
    CONST_SFR = f.optional("CONST_SFR");
    CONST_CZK = f.optional("CONST_CZK");
    CONST_PLN = f.optional("CONST_PLN");
    CONST_GBP = f.optional("CONST_GBP");
    CONST_SKK = f.optional("CONST_SKK");
    CONST_USD = f.optional("CONST_USD");
    CONST_RMB = f.optional("CONST_RMB");
    USD_KURS = f.optional("USD_KURS");
    RMB_KURS = f.optional("RMB_KURS");
    GBP_KURS = f.optional("GBP_KURS");
    YEN_KURS = f.optional("YEN_KURS");
    EURO_KURS = f.optional("EURO_KURS");
    INVUSD = f.optional("INVUSD");
    FAX_PFAD = f.optional("FAX_PFAD");
    ATTACHMENT = f.optional("ATTACHMENT");
    ILN = f.optional("ILN");
    XQ_KDNR1 = f.optional("XQ_KDNR1");
    LASTUNIQUE = f.optional("LASTUNIQUE");
    LASTRECHNG = f.optional("LASTRECHNG");
    LASTGUTSCH = f.optional("LASTGUTSCH");
    LASTWBGRG = f.optional("LASTWBGRG");
    LASTWBGGS = f.optional("LASTWBGGS");
    LAST_ARTID = f.optional("LAST_ARTID");
    LASTBESTNR = f.optional("LASTBESTNR");
    PR_CONF_NO = f.optional("PR_CONF_NO");
}

// Moves the table to its first record and copies it; an empty table gives no result. A column the
// table lacks reads as 0 or as an empty text, so the caller cannot tell it from a stored 0 or
// blank.
std::optional<ConfigRecord> readConfigRecord(Table& cnf) {
    cnf.goTop();
    if (cnf.eof()) return std::nullopt;
    const ConfigFields f(cnf);
    Reader r{cnf};
    ConfigRecord c;
    c.constSfr = r.num(f.CONST_SFR);
    c.constCzk = r.num(f.CONST_CZK);
    c.constPln = r.num(f.CONST_PLN);
    c.constGbp = r.num(f.CONST_GBP);
    c.constSkk = r.num(f.CONST_SKK);
    c.constUsd = r.num(f.CONST_USD);
    c.constRmb = r.num(f.CONST_RMB);
    c.usdKurs = r.num(f.USD_KURS);
    c.rmbKurs = r.num(f.RMB_KURS);
    c.gbpKurs = r.num(f.GBP_KURS);
    c.yenKurs = r.num(f.YEN_KURS);
    c.euroKurs = r.num(f.EURO_KURS);
    c.invUsd = r.num(f.INVUSD);
    c.faxPfad = r.str(f.FAX_PFAD);
    c.attachment = r.str(f.ATTACHMENT);
    c.iln = r.str(f.ILN);
    c.xqKdnr1 = r.str(f.XQ_KDNR1);
    // The counters are a snapshot taken without a lock, good for showing or comparing. To obtain a
    // new number use advanceCounter().
    c.lastUnique = r.whole(f.LASTUNIQUE);
    c.lastRechng = r.whole(f.LASTRECHNG);
    c.lastGutsch = r.whole(f.LASTGUTSCH);
    c.lastWbgrg = r.whole(f.LASTWBGRG);
    c.lastWbggs = r.whole(f.LASTWBGGS);
    c.lastArtid = r.whole(f.LAST_ARTID);
    c.lastBestnr = r.whole(f.LASTBESTNR);
    c.prConfNo = r.whole(f.PR_CONF_NO);
    return c;
}

UserFields::UserFields(const Table& sec) {
    const FieldResolver f(sec);
    // The one required column, since findUserRights() identifies a user by it.
    USR_NAME = f("USR_NAME");
    NAME = f.optional("NAME");
    VORNAME = f.optional("VORNAME");
    FULLNAME = f.optional("FULLNAME");
    EMAIL = f.optional("EMAIL");
    FEMALE = f.optional("FEMALE");
    TELEFON = f.optional("TELEFON");
    VKNR = f.optional("VKNR");
    VKBNR_DE = f.optional("VKBNR_DE");
    VKBNR_AT = f.optional("VKBNR_AT");
    VKBNR_CH = f.optional("VKBNR_CH");
    VKBNR_CZ = f.optional("VKBNR_CZ");
    VKBNR_GB = f.optional("VKBNR_GB");
    VKBNR_PL = f.optional("VKBNR_PL");
    VKBNR_BN = f.optional("VKBNR_BN");
    KD_ONLY = f.optional("KD_ONLY");
    KD_CLASS = f.optional("KD_CLASS");
    SALES_AREA = f.optional("SALES_AREA");
    SKEY_AT = f.optional("SKEY_AT");
    STATRIGHTS = f.optional("STATRIGHTS");
    TIMESTAMP = f.optional("TIMESTAMP");
    AT_EDIT = f.optional("AT_EDIT");
    AT_DELETE = f.optional("AT_DELETE");
    AT_PR_BROW = f.optional("AT_PR_BROW");
    AT_UMBUCH = f.optional("AT_UMBUCH");
    SHOW_EK = f.optional("SHOW_EK");
    SHOW_LF = f.optional("SHOW_LF");
    LG_FM_SHOW = f.optional("LG_FM_SHOW");
    LG_FM_EDIT = f.optional("LG_FM_EDIT");
    LG_TS_SHOW = f.optional("LG_TS_SHOW");
    LG_TS_EDIT = f.optional("LG_TS_EDIT");
    LG_PR_SHOW = f.optional("LG_PR_SHOW");
    LG_PR_EDIT = f.optional("LG_PR_EDIT");
    PR_VT_SHOW = f.optional("PR_VT_SHOW");
    PR_VT_EDIT = f.optional("PR_VT_EDIT");
    PR_XP_SHOW = f.optional("PR_XP_SHOW");
    PR_XP_EDIT = f.optional("PR_XP_EDIT");
    PR_LAGWERT = f.optional("PR_LAGWERT");
    KD_EDIT = f.optional("KD_EDIT");
    KD_ZAHLART = f.optional("KD_ZAHLART");
    AU_PREIS = f.optional("AU_PREIS");
    AU_DELETE = f.optional("AU_DELETE");
    AU_RAUS = f.optional("AU_RAUS");
    FK_DELETE = f.optional("FK_DELETE");
}

// Resolves all handles anew on each call. When reading several records, resolve UserFields once
// and use the other overload.
UserRights readUserRights(const Table& sec) { return readUserRights(sec, UserFields(sec)); }

// Copies the record the table stands on without moving it. A missing column, or a table at its
// end, gives false, 0 or an empty text, so a flag is set only where the record really holds it.
UserRights readUserRights(const Table& sec, const UserFields& f) {
    Reader r{sec};
    UserRights u;
    u.usrName = r.str(f.USR_NAME);
    u.name = r.str(f.NAME);
    u.vorname = r.str(f.VORNAME);
    u.fullName = r.str(f.FULLNAME);
    u.email = r.str(f.EMAIL);
    u.female = r.flag(f.FEMALE);
    u.telefon = r.flag(f.TELEFON);
    u.vknr = r.str(f.VKNR);
    u.vkbnrDe = r.str(f.VKBNR_DE);
    u.vkbnrAt = r.str(f.VKBNR_AT);
    u.vkbnrCh = r.str(f.VKBNR_CH);
    u.vkbnrCz = r.str(f.VKBNR_CZ);
    u.vkbnrGb = r.str(f.VKBNR_GB);
    u.vkbnrPl = r.str(f.VKBNR_PL);
    u.vkbnrBn = r.str(f.VKBNR_BN);
    u.kdOnly = r.small(f.KD_ONLY);
    u.kdClass = r.small(f.KD_CLASS);
    u.salesArea = r.small(f.SALES_AREA);
    u.skeyAt = r.small(f.SKEY_AT);
    u.statRights = r.whole(f.STATRIGHTS);
    u.timestamp = r.str(f.TIMESTAMP);
    u.atEdit = r.flag(f.AT_EDIT);
    u.atDelete = r.flag(f.AT_DELETE);
    u.atPrBrow = r.flag(f.AT_PR_BROW);
    u.atUmbuch = r.flag(f.AT_UMBUCH);
    u.showEk = r.flag(f.SHOW_EK);
    u.showLf = r.flag(f.SHOW_LF);
    u.lgFmShow = r.flag(f.LG_FM_SHOW);
    u.lgFmEdit = r.flag(f.LG_FM_EDIT);
    u.lgTsShow = r.flag(f.LG_TS_SHOW);
    u.lgTsEdit = r.flag(f.LG_TS_EDIT);
    u.lgPrShow = r.flag(f.LG_PR_SHOW);
    u.lgPrEdit = r.flag(f.LG_PR_EDIT);
    u.prVtShow = r.flag(f.PR_VT_SHOW);
    u.prVtEdit = r.flag(f.PR_VT_EDIT);
    u.prXpShow = r.flag(f.PR_XP_SHOW);
    u.prXpEdit = r.flag(f.PR_XP_EDIT);
    u.prLagwert = r.flag(f.PR_LAGWERT);
    u.kdEdit = r.flag(f.KD_EDIT);
    u.kdZahlart = r.flag(f.KD_ZAHLART);
    u.auPreis = r.flag(f.AU_PREIS);
    u.auDelete = r.flag(f.AU_DELETE);
    u.auRaus = r.flag(f.AU_RAUS);
    u.fkDelete = r.flag(f.FK_DELETE);
    return u;
}

// Searches from the top, record by record, and returns the first match. The table is left on the
// record found, or at its end when there is none, so a caller that needs its old position has to
// restore it.
std::optional<UserRights> findUserRights(Table& sec, std::string_view userCode) {
    const UserFields f(sec);
    // Both sides are trimmed, as blanks around either code would make the length comparison in
    // sameCode() fail.
    std::string code = trimmed(std::string(userCode));
    for (sec.goTop(); !sec.eof(); sec.skip(1))
        if (sameCode(trimmed(sec.str(f.USR_NAME)), code)) return readUserRights(sec, f);
    return std::nullopt;
}

}  // namespace xq::common
