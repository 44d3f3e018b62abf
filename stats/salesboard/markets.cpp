/*
 * Decides which market a salesperson or a customer number belongs to, and reads and writes the
 * users' rights to the markets. A right is one bit of the number in STATRIGHTS, and the position
 * of a market in markets() ties its code to that bit. The user functions share one table through
 * Users: seekUser places it on a record, which AGETRIGHTS and NSAVERIGHTS then read or write,
 * while the list functions walk through all records. Customer numbers are sorted by fixed tables
 * alone, without any file access. The default salesperson numbers per market can be written to an
 * ini file when there is none.
 */
#include "stats/salesboard/markets.h"

#include <algorithm>
#include <fstream>

#include "common/fields.h"
#include "common/linescan.h"
#include "common/orders.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"

namespace xq::salesboard {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// Drops zero bytes as well as blanks from the end, so a field padded with either compares equal to
// the plain text. Leading blanks stay.
std::string rtrim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return std::string(s);
}

// The numeric value of a salesperson number (leading digits, as VAL); nullopt when empty.
std::optional<int> numberOf(std::string_view vknr) {
    // "12A" gives 12. Text that starts with a letter gives 0 rather than nullopt, so only a blank
    // number counts as having no value.
    std::string_view s = common::ltrimRaw(vknr);
    if (rtrim(s).empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// The second column is the bit in the rights mask and must equal the row's position: LGET_RIGHT4C
// shifts by the bit, whereas rightsOfMask and maskOfRights use the index. The last column matches
// the section names written by ensureSalesboardIni; the export has no section.
const std::array<MarketInfo, kMarketCount>& markets() {
    static const std::array<MarketInfo, kMarketCount> m = {{
        {"DE", 0, 10, 21, " Deutschland", "Deutschland", "Deutsche Verkäufe auswerten", "innerdeutsch ", "VK-Nummern DE"},
        {"CH", 1, 20, 22, " Schweiz", "Schweiz", "Schweiz-Verkäufe auswerten", "Schweiz ", "VK-Nummern CH"},
        {"AU", 2, 30, 23, " Österreich", "Österreich", "Verkäufe Österreich auswerten", "Österreich ", "VK-Nummern AU"},
        {"XP", 3, 40, 24, " Export", "Export", "Export-Verkäufe auswerten", "", ""},
        {"UK", 4, 60, 25, " England", "England", "England-Verkäufe auswerten", "England ", "VK-Nummern UK"},
        {"CZ", 5, 70, 26, " Tschechien", "Tschechien", "Tschechische Verkäufe auswerten", "Tschechien ", "VK-Nummern CZ"},
        {"SA", 6, 50, 27, " Südamerika", "Südamerika", "Südamerika-Verkäufe auswerten", "Südamerika ", "VK-Nummern SA"},
        {"PL", 7, 80, 28, " Polen", "Polen", "Polnische Verkäufe auswerten", "Polen ", "VK-Nummern PL"},
        {"BN", 8, 90, 29, " BeNeLux", "BeNeLux", "Verkäufe 'BeNeLux' auswerten", "BeNeLux ", "VK-Nummern BN"},
    }};
    return m;
}

// Returns a pointer into the static table, valid for the whole run of the program, or nullptr for
// an unknown code. Case matters: "de" is not found.
const MarketInfo* marketByCode(std::string_view code) {
    for (const auto& m : markets())
        if (code == m.code) return &m;
    return nullptr;
}

// Numbers below 20 count in every market handled here except SA. The other ranges overlap, so one
// number can serve several markets: 51 belongs to BN and UK, 65 to PL and UK. XP and unknown codes
// have no numbers at all.
bool vknrInMarket(std::string_view vknr, std::string_view market) {
    std::optional<int> n = numberOf(vknr);
    if (!n) return false;
    const int v = *n;
    const bool home = v < 20;
    if (market == "DE") return home;
    if (market == "AU") return v < 30;
    if (market == "CH") return home || (v >= 30 && v <= 39);
    if (market == "CZ") return home || (v >= 40 && v <= 49);
    if (market == "PL") return home || (v >= 60 && v <= 69);
    if (market == "BN") return home || v == 70 || v == 51 || v == 53;
    if (market == "UK") return home || (v >= 50 && v <= 69);
    if (market == "SA") return v >= 70 && v <= 79;
    return false;
}

// Tests one bit of the mask. With mask 5, binary 101, DE (bit 0) and AU (bit 2) are granted and CH
// (bit 1) is not. An unknown market is refused.
bool LGET_RIGHT4C(std::string_view, std::string_view market, int64_t mask) {
    const MarketInfo* m = marketByCode(market);
    return m && (mask >> m->bit) & 1;
}

Rights rightsOfMask(int64_t mask) {
    Rights r{};
    for (int i = 0; i < kMarketCount; ++i) r[size_t(i)] = (mask >> i) & 1;
    return r;
}

// The inverse of rightsOfMask for the bits of the listed markets. Higher bits have no place in
// Rights, so they do not survive a round trip through both functions.
int64_t maskOfRights(const Rights& r) {
    int64_t m = 0;
    for (int i = 0; i < kMarketCount; ++i)
        if (r[size_t(i)]) m |= int64_t(1) << i;
    return m;
}

namespace {

// Positions the users table on the user's record (exact seek on the user code); false when absent.
bool seekUser(Users& u, std::string_view userCode) {
    Table& sec = u.sec;
    if (!sec.setOrder("sec_usr")) {
        // Without the order: a scan in natural order.
        for (sec.goTop(); !sec.eof(); sec.skip())
            if (xq::upper(rtrim(sec.str(u.f.USR_NAME))) == xq::upper(rtrim(userCode))) return true;
        return false;
    }
    std::string key(userCode);
    // The key is filled with blanks to the field's width, because the index holds the full field.
    // A longer code is cut to that width.
    key.resize(size_t(sec.fieldDef(u.f.USR_NAME).length), ' ');
    return sec.seek(xq::Value(key), false);
}

}  // namespace

Users::Users(Table& t) : sec(t), f(t) {
    // The results are dropped: the calls serve only to check that these fields exist before any
    // record is read through them.
    const common::FieldResolver need(t);
    need("VKNR");
    need("FULLNAME");
    need("STATRIGHTS");
}

// A user who is not in the table gets no rights, not an error.
Rights AGETRIGHTS(Users& u, std::string_view userCode) {
    if (!seekUser(u, userCode)) return rightsOfMask(0);
    return rightsOfMask(int64_t(u.sec.num(u.f.STATRIGHTS)));
}

// Returns the mask in every case, stored or not. Whether it reached the table is told by written
// alone, which may be null if the caller does not care.
int64_t NSAVERIGHTS(Users& u, std::string_view userCode, const Rights& rights, bool* written, common::LockUi& ui) {
    Table& sec = u.sec;
    const int64_t mask = maskOfRights(rights);
    // Set to false up front so that both early exits, user not found and lock not obtained, report
    // correctly.
    if (written) *written = false;
    if (!seekUser(u, userCode)) return mask;
    if (!common::waitRecordLock(sec, ui)) return mask;
    sec.putNum(u.f.STATRIGHTS, double(mask));
    // Committed while the lock is still held, so another station cannot lock the record before the
    // new value is written.
    sec.commit();
    sec.unlock();
    if (written) *written = true;
    return mask;
}

std::vector<RightsRow> rightsRows(Users& u) {
    std::vector<RightsRow> out;
    Table& sec = u.sec;
    const int fv = u.f.VKNR, fu = u.f.USR_NAME, ff = u.f.FULLNAME, fr = u.f.STATRIGHTS;
    const int keep = sec.order();
    // Natural order visits every record whatever index was active. The previous order is restored
    // after the loop but the record position is not, so callers have to seek again. The numbers
    // are later sorted as text, and equal ones stay in table order.
    sec.setOrder(common::orders::NATURAL);
    for (sec.goTop(); !sec.eof(); sec.skip()) {
        std::string vknr = rtrim(sec.str(fv));
        if (vknr.empty()) continue;
        out.push_back({vknr, rtrim(sec.str(fu)), rtrim(sec.str(ff)), int64_t(sec.num(fr))});
    }
    sec.setOrder(keep);
    // In the order of the salesperson numbers, as the old list was indexed.
    std::stable_sort(out.begin(), out.end(), [](const RightsRow& a, const RightsRow& b) { return a.vknr < b.vknr; });
    return out;
}

std::vector<Salesperson> AGETVKNR(Users& u, std::string_view market) {
    std::vector<Salesperson> out;
    Table& sec = u.sec;
    const int fv = u.f.VKNR, ff = u.f.FULLNAME, fr = u.f.STATRIGHTS;
    const int keep = sec.order();
    sec.setOrder(common::orders::NATURAL);
    for (sec.goTop(); !sec.eof(); sec.skip()) {
        std::string vknr = sec.str(fv);
        if (rtrim(vknr).empty() || !vknrInMarket(vknr, market)) continue;
        Salesperson p;
        // The tick comes from the rights stored in the salesperson's own record, not from those of
        // the user at the screen.
        p.selected = LGET_RIGHT4C(vknr, market, int64_t(sec.num(fr)));
        p.vknr = vknr;
        p.name = rtrim(sec.str(ff));
        // Blanks sort before letters, so ticked people come first and each part runs by number: a
        // ticked 15 ("  15") stands above an unticked 03 ("zz03").
        p.sortKey = (p.selected ? "  " : "zz") + vknr;
        out.push_back(std::move(p));
    }
    sec.setOrder(keep);
    std::stable_sort(out.begin(), out.end(),
                     [](const Salesperson& a, const Salesperson& b) { return a.sortKey < b.sortKey; });
    return out;
}

// Single numbers are looked up before the ranges and override them: 031600 lies in an XP range but
// belongs to DE, and 011415 lies in the DE range but belongs to XP. The result can also be SK,
// which has no entry in markets(), or empty when nothing matches, as for 025101.
std::string marketOfCustomer(std::string_view kdnr) {
    struct Exception {
        const char* kdnr;
        const char* market;
    };
    static const Exception exceptions[] = {
        {"031600", "DE"}, {"900000", "DE"}, {"900009", "DE"}, {"025102", "CH"}, {"011415", "XP"},
        {"011633", "XP"}, {"025951", "XP"}, {"051904", "XP"}, {"058000", "XP"}, {"002500", "UK"},
        {"061411", "UK"}, {"061418", "UK"}, {"065400", "UK"}, {"065800", "UK"}, {"066700", "UK"},
    };
    struct Range {
        const char* from;
        const char* to;
        const char* market;
    };
    // Compared as text; the first range that holds the number wins.
    static const Range ranges[] = {
        {"011001", "014457", "DE"}, {"021000", "023201", "AU"}, {"024000", "025100", "CH"},
        {"025103", "025953", "CH"}, {"031000", "031911", "XP"}, {"032001", "032907", "XP"},
        {"033000", "033310", "XP"}, {"040000", "041999", "CZ"}, {"042000", "045000", "SK"},
        {"056000", "059999", "BN"}, {"060000", "065800", "UK"}, {"080000", "081999", "PL"},
    };
    // Trimming is needed for the text comparison: "014457" with trailing blanks would sort after
    // the upper bound and fall out of its range. Equal length and leading zeros make text order
    // the same as numeric order.
    std::string k = rtrim(kdnr);
    for (const auto& e : exceptions)
        if (k == e.kdnr) return e.market;
    for (const auto& r : ranges)
        if (k >= r.from && k <= r.to) return r.market;
    return "";
}

// True when the customer counts for the given market. The exclusions come first and hold for all
// markets; only then is the number assigned, so 025102 is true for CH and false for DE.
bool LKDISNAT(std::string_view kdnr, std::string_view market, std::string_view ownNumbers) {
    std::string k = rtrim(kdnr);
    if (k.empty()) return false;
    // The company's own numbers and the internal accounts belong to no market.
    std::string own = std::string(ownNumbers) + ",900001,900002,900004";
    if (own.find(k) != std::string::npos) return false;
    if (k.rfind("07", 0) == 0 || k.rfind("09", 0) == 0) return false;
    return marketOfCustomer(k) == market;
}

fs::path salesboardIni(const fs::path& folder) { return settings::findNoCase(folder, "salesboard.ini"); }

// An existing file is left as it is, so numbers changed by hand survive. Otherwise the defaults
// are written, and false means that the file could not be opened or written.
bool ensureSalesboardIni(const fs::path& folder) {
    fs::path file = salesboardIni(folder);
    std::error_code ec;
    if (fs::exists(file, ec)) return true;
    struct Defaults {
        const char* section;
        std::vector<const char*> numbers;
    };
    const Defaults defaults[] = {
        {"VK-Nummern DE", {"00", "01", "02", "03", "04", "05", "15", "17", "18"}},
        {"VK-Nummern AU", {"00", "01", "02", "03", "04", "05", "15", "17", "18", "20", "21", "22"}},
        {"VK-Nummern UK", {"50", "51", "52", "53"}},
        {"VK-Nummern CZ", {"40", "41", "42", "43"}},
        {"VK-Nummern PL", {"60", "61", "62", "63"}},
        {"VK-Nummern BN", {"04", "51", "53"}},
        {"VK-Nummern CH", {"30", "31", "32"}},
        {"VK-Nummern SA", {"10"}},
    };
    std::string text;
    for (const auto& d : defaults) {
        text += std::string("[") + d.section + "]\r\n";
        // The keys count from 01 again in every section, so the UK section begins with 01=50 and
        // 02=51.
        int i = 0;
        for (const char* n : d.numbers) {
            char key[16];
            std::snprintf(key, sizeof key, "%02d", ++i);
            text += std::string(key) + "=" + n + "\r\n";
        }
        text += "\r\n";
    }
    // Binary mode keeps the line ends as composed above; in text mode Windows would add a second
    // carriage return to each.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

}  // namespace xq::salesboard
