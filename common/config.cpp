#include "common/config.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/xbase/dbf.h"

namespace xq::common {

using xbase::Table;

namespace {

std::string trimmed(std::string s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Field readers that take a missing field (or the end of the table) as empty.
struct Reader {
    const Table& t;
    int at(std::string_view name) const { return t.eof() ? -1 : t.fieldIndex(name); }
    double num(std::string_view name) const {
        int f = at(name);
        return f < 0 ? 0.0 : t.num(f);
    }
    int64_t whole(std::string_view name) const { return int64_t(std::llround(num(name))); }
    int small(std::string_view name) const { return int(whole(name)); }
    std::string str(std::string_view name) const {
        int f = at(name);
        return f < 0 ? std::string() : trimmed(t.str(f));
    }
    bool flag(std::string_view name) const {
        int f = at(name);
        return f >= 0 && t.logical(f);
    }
};

bool sameCode(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::optional<int64_t> advanceCounter(Table& cnf, std::string_view field, LockUi& ui) {
    return advanceCounter(cnf, field, std::numeric_limits<int64_t>::max(), ui);
}

std::optional<int64_t> advanceCounter(Table& cnf, std::string_view field, int64_t last, LockUi& ui) {
    int f = cnf.field(field);
    cnf.goTop();
    if (cnf.eof()) throw xbase::XbaseError(cnf.path().string() + ": the configuration record is missing");
    // The lock re-reads the record: the value is the one the last holder wrote.
    TableLock lock = heldWaitingLock(cnf, ui);
    if (!lock) return std::nullopt;
    int64_t current = int64_t(std::llround(cnf.num(f)));
    if (current >= last)
        throw CounterExhausted(std::string(field) + " has reached its last number " + std::to_string(last));
    int64_t next = current + 1;
    cnf.putNum(f, double(next));
    lock.release();
    return next;
}

std::optional<ConfigRecord> readConfigRecord(Table& cnf) {
    cnf.goTop();
    if (cnf.eof()) return std::nullopt;
    Reader r{cnf};
    ConfigRecord c;
    c.constSfr = r.num("CONST_SFR");
    c.constCzk = r.num("CONST_CZK");
    c.constPln = r.num("CONST_PLN");
    c.constGbp = r.num("CONST_GBP");
    c.constSkk = r.num("CONST_SKK");
    c.constUsd = r.num("CONST_USD");
    c.constRmb = r.num("CONST_RMB");
    c.usdKurs = r.num("USD_KURS");
    c.rmbKurs = r.num("RMB_KURS");
    c.gbpKurs = r.num("GBP_KURS");
    c.yenKurs = r.num("YEN_KURS");
    c.euroKurs = r.num("EURO_KURS");
    c.invUsd = r.num("INVUSD");
    c.faxPfad = r.str("FAX_PFAD");
    c.attachment = r.str("ATTACHMENT");
    c.iln = r.str("ILN");
    c.xqKdnr1 = r.str("XQ_KDNR1");
    c.lastUnique = r.whole(counter::LASTUNIQUE);
    c.lastRechng = r.whole(counter::LASTRECHNG);
    c.lastGutsch = r.whole(counter::LASTGUTSCH);
    c.lastWbgrg = r.whole(counter::LASTWBGRG);
    c.lastWbggs = r.whole(counter::LASTWBGGS);
    c.lastArtid = r.whole(counter::LAST_ARTID);
    c.lastBestnr = r.whole(counter::LASTBESTNR);
    c.prConfNo = r.whole(counter::PR_CONF_NO);
    return c;
}

UserRights readUserRights(const Table& sec) {
    Reader r{sec};
    UserRights u;
    u.usrName = r.str("USR_NAME");
    u.name = r.str("NAME");
    u.vorname = r.str("VORNAME");
    u.fullName = r.str("FULLNAME");
    u.email = r.str("EMAIL");
    u.female = r.flag("FEMALE");
    u.telefon = r.flag("TELEFON");
    u.vknr = r.str("VKNR");
    u.vkbnrDe = r.str("VKBNR_DE");
    u.vkbnrAt = r.str("VKBNR_AT");
    u.vkbnrCh = r.str("VKBNR_CH");
    u.vkbnrCz = r.str("VKBNR_CZ");
    u.vkbnrGb = r.str("VKBNR_GB");
    u.vkbnrPl = r.str("VKBNR_PL");
    u.vkbnrBn = r.str("VKBNR_BN");
    u.kdOnly = r.small("KD_ONLY");
    u.kdClass = r.small("KD_CLASS");
    u.salesArea = r.small("SALES_AREA");
    u.skeyAt = r.small("SKEY_AT");
    u.statRights = r.whole("STATRIGHTS");
    u.timestamp = r.str("TIMESTAMP");
    u.atEdit = r.flag("AT_EDIT");
    u.atDelete = r.flag("AT_DELETE");
    u.atPrBrow = r.flag("AT_PR_BROW");
    u.atUmbuch = r.flag("AT_UMBUCH");
    u.showEk = r.flag("SHOW_EK");
    u.showLf = r.flag("SHOW_LF");
    u.lgFmShow = r.flag("LG_FM_SHOW");
    u.lgFmEdit = r.flag("LG_FM_EDIT");
    u.lgTsShow = r.flag("LG_TS_SHOW");
    u.lgTsEdit = r.flag("LG_TS_EDIT");
    u.lgPrShow = r.flag("LG_PR_SHOW");
    u.lgPrEdit = r.flag("LG_PR_EDIT");
    u.prVtShow = r.flag("PR_VT_SHOW");
    u.prVtEdit = r.flag("PR_VT_EDIT");
    u.prXpShow = r.flag("PR_XP_SHOW");
    u.prXpEdit = r.flag("PR_XP_EDIT");
    u.prLagwert = r.flag("PR_LAGWERT");
    u.kdEdit = r.flag("KD_EDIT");
    u.kdZahlart = r.flag("KD_ZAHLART");
    u.auPreis = r.flag("AU_PREIS");
    u.auDelete = r.flag("AU_DELETE");
    u.auRaus = r.flag("AU_RAUS");
    u.fkDelete = r.flag("FK_DELETE");
    return u;
}

std::optional<UserRights> findUserRights(Table& sec, std::string_view userCode) {
    int f = sec.fieldIndex("USR_NAME");
    if (f < 0) return std::nullopt;
    std::string code = trimmed(std::string(userCode));
    for (sec.goTop(); !sec.eof(); sec.skip(1))
        if (sameCode(trimmed(sec.str(f)), code)) return readUserRights(sec);
    return std::nullopt;
}

}  // namespace xq::common
