#pragma once
// The configuration record of a data set (table xq_cnf, one record), its running numbers, and the
// rights of the current user (table secfor).
//
// Running numbers are advanced only one way: lock the record (waiting, with the question after a
// few seconds), read it again under the lock, add one, write, unlock. The new value is returned
// for the caller to format (order numbers in base 32, invoices with 6 digits, ...). Two processes
// drawing numbers from one record therefore never get the same number.
//
// Fields a file lacks read as 0, "" or false: an older configuration record or users table grants
// nothing it does not hold.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "platform/xbase/table.h"

namespace xq::common {

// The counter fields of the configuration record.
namespace counter {
constexpr std::string_view LASTUNIQUE = "LASTUNIQUE";   // orders (base 32, 5 digits)
constexpr std::string_view LASTRECHNG = "LASTRECHNG";   // invoices (6 digits)
constexpr std::string_view LASTGUTSCH = "LASTGUTSCH";   // credit notes (6 digits)
constexpr std::string_view LASTWBGRG = "LASTWBGRG";     // export and chain invoices (shared)
constexpr std::string_view LASTWBGGS = "LASTWBGGS";     // export and chain credit notes (shared)
constexpr std::string_view LAST_ARTID = "LAST_ARTID";   // article ids (11 digits)
constexpr std::string_view LASTBESTNR = "LASTBESTNR";   // purchase orders (5 digits)
constexpr std::string_view PR_CONF_NO = "PR_CONF_NO";   // order confirmations (8 digits)
}  // namespace counter

// Advances a counter of the configuration record `cnf` (its first record) and returns the new
// value; nullopt when the user gave up waiting for the lock (nothing was changed). Throws
// XbaseError when the field is missing or the value no longer fits the field.
std::optional<int64_t> advanceCounter(xbase::Table& cnf, std::string_view field, LockUi& ui = lockUi());
// The same for a counter whose numbers end at `last` (the widest number its written form holds):
// when the counter stands at `last` or above, nothing is written and CounterExhausted is thrown.
struct CounterExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};
std::optional<int64_t> advanceCounter(xbase::Table& cnf, std::string_view field, int64_t last,
                                      LockUi& ui = lockUi());
// The same with `beforeWrite(next)` called under the lock before the counter is written (a note of
// the number); when it throws, nothing is written and the exception goes on.
std::optional<int64_t> advanceCounter(xbase::Table& cnf, std::string_view field, int64_t last,
                                      const std::function<void(int64_t next)>& beforeWrite, LockUi& ui = lockUi());

// Gives a drawn number back (a document that was not booked after all): under the record's lock,
// when the counter still stands at `number` it goes back to number - 1 and true is returned. A
// number drawn meanwhile by another user stays a gap: the counter is left and false returned, as
// it is when the user gave up waiting for the lock.
bool DECRBELNUM(xbase::Table& cnf, std::string_view field, int64_t number, LockUi& ui = lockUi());

// The values of the configuration record that the programs read.
struct ConfigRecord {
    // statistics rates: units per euro (divisors)
    double constSfr = 0, constCzk = 0, constPln = 0, constGbp = 0, constSkk = 0, constUsd = 0, constRmb = 0;
    // multipliers: euros per unit
    double usdKurs = 0, rmbKurs = 0, gbpKurs = 0, yenKurs = 0, euroKurs = 0;
    double invUsd = 0;              // dollar rate of the stock-value lists
    std::string faxPfad;            // pick-up folder of the mail and fax server (legacy path, trimmed)
    std::string attachment;         // attachment folder of mail jobs (legacy path, trimmed)
    std::string iln;                // the company's location number (trimmed)
    std::string xqKdnr1;            // own customer numbers, comma-separated (trimmed)
    // running numbers as last written
    int64_t lastUnique = 0, lastRechng = 0, lastGutsch = 0, lastWbgrg = 0, lastWbggs = 0, lastArtid = 0,
            lastBestnr = 0, prConfNo = 0;
};

// The fields of the configuration record, resolved once per open table. Every field is optional:
// an older configuration record lacks later fields, and a field it lacks reads as 0 or "".
struct ConfigFields {
    explicit ConfigFields(const xbase::Table& cnf);
    int CONST_SFR, CONST_CZK, CONST_PLN, CONST_GBP, CONST_SKK, CONST_USD, CONST_RMB;
    int USD_KURS, RMB_KURS, GBP_KURS, YEN_KURS, EURO_KURS, INVUSD;
    int FAX_PFAD, ATTACHMENT, ILN, XQ_KDNR1;
    int LASTUNIQUE, LASTRECHNG, LASTGUTSCH, LASTWBGRG, LASTWBGGS, LAST_ARTID, LASTBESTNR, PR_CONF_NO;
};

// Reads the first record of the configuration table (positions the table on it). A table without
// records gives nullopt.
std::optional<ConfigRecord> readConfigRecord(xbase::Table& cnf);

// Every flag and number of the current user's record in the users table.
struct UserRights {
    std::string usrName;            // user code (trimmed)
    std::string name, vorname, fullName, email;   // trimmed
    bool female = false;
    bool telefon = false;           // works with the telephony hand-off
    std::string vknr;               // staff (seller) number, 2 digits (trimmed)
    // seller numbers per market, empty: none
    std::string vkbnrDe, vkbnrAt, vkbnrCh, vkbnrCz, vkbnrGb, vkbnrPl, vkbnrBn;
    int kdOnly = 0;                 // above 0: only customers of this class
    int kdClass = 0;                // below 9: only customers of classes below 8
    int salesArea = 0;              // export build: above 0 restricts customers to this area
    int skeyAt = 0;                 // level of the article menu's keys
    int64_t statRights = 0;         // bit set of the statistics rights
    std::string timestamp;
    bool atEdit = false, atDelete = false, atPrBrow = false, atUmbuch = false;
    bool showEk = false, showLf = false;
    bool lgFmShow = false, lgFmEdit = false, lgTsShow = false, lgTsEdit = false, lgPrShow = false, lgPrEdit = false;
    bool prVtShow = false, prVtEdit = false, prXpShow = false, prXpEdit = false, prLagwert = false;
    bool kdEdit = false, kdZahlart = false;
    bool auPreis = false, auDelete = false, auRaus = false;
    bool fkDelete = false;
};

// The fields of the users table, resolved once per open table. The user code USR_NAME is
// required (UnknownFieldError naming table and field). Every other field is optional: an older
// users table lacks later fields, and one it lacks grants nothing (flag off, number 0, name empty).
struct UserFields {
    explicit UserFields(const xbase::Table& sec);
    int USR_NAME, NAME, VORNAME, FULLNAME, FEMALE, EMAIL, TELEFON, VKNR;
    int VKBNR_DE, VKBNR_AT, VKBNR_CH, VKBNR_CZ, VKBNR_GB, VKBNR_PL, VKBNR_BN;
    int KD_ONLY, KD_CLASS, SALES_AREA, SKEY_AT, STATRIGHTS, TIMESTAMP;
    int AT_EDIT, AT_DELETE, AT_PR_BROW, AT_UMBUCH, SHOW_EK, SHOW_LF;
    int LG_FM_SHOW, LG_FM_EDIT, LG_TS_SHOW, LG_TS_EDIT, LG_PR_SHOW, LG_PR_EDIT;
    int PR_VT_SHOW, PR_VT_EDIT, PR_XP_SHOW, PR_XP_EDIT, PR_LAGWERT, KD_EDIT, KD_ZAHLART;
    int AU_PREIS, AU_DELETE, AU_RAUS, FK_DELETE;
    // The seller numbers per market in the order DE, AT, CH, CZ, GB, PL, BN (-1 where absent).
    std::array<int, 7> sellerNumbers() const {
        return {VKBNR_DE, VKBNR_AT, VKBNR_CH, VKBNR_CZ, VKBNR_GB, VKBNR_PL, VKBNR_BN};
    }
};

// The rights of the current record of the users table (all false / 0 at the end of the table).
UserRights readUserRights(const xbase::Table& sec);
UserRights readUserRights(const xbase::Table& sec, const UserFields& f);

// Looks the user up (case-insensitive on the trimmed user code) by scanning the table; positions
// the table on the record when found. nullopt when there is none.
std::optional<UserRights> findUserRights(xbase::Table& sec, std::string_view userCode);

}  // namespace xq::common
