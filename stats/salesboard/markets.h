#pragma once
// The markets of the sales statistics, the users' market rights, the salesperson list of a market
// and the market of a home customer. No Qt here: the windows are in windows.h.
//
// A user's rights are the bit mask STATRIGHTS of the users table, one bit per market:
//   bit 0 DE  1 CH  2 AU  3 XP  4 UK  5 CZ  6 SA  7 PL  8 BN
// The same mask on a salesperson's own record marks the markets in which that salesperson is
// pre-selected in the criteria window.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/netlock.h"
#include "common/config.h"
#include "platform/xbase/table.h"

namespace xq::salesboard {

inline constexpr int kMarketCount = 9;

struct MarketInfo {
    const char* code;          // "DE", "CH", ...
    int bit;                   // bit of STATRIGHTS
    int button;                // start-window button
    int rightsBox;             // check box of the rights window
    const char* rightsCaption; // " Deutschland"
    const char* caption;       // under the start-window button
    const char* hint;          // the button's hint
    const char* titleWord;     // the result window's market word ("innerdeutsch ")
    const char* iniSection;    // section of salesboard.ini; "" for the export
};

// The nine markets in bit order.
const std::array<MarketInfo, kMarketCount>& markets();
// By code; nullptr for an unknown one.
const MarketInfo* marketByCode(std::string_view code);

// Whether a salesperson number belongs to a market by its numeric value (empty: never).
bool vknrInMarket(std::string_view vknr, std::string_view market);

// Whether the mask has the market's bit; false for an unknown market code.
bool LGET_RIGHT4C(std::string_view vknr, std::string_view market, int64_t mask);

using Rights = std::array<bool, kMarketCount>;   // index = bit
Rights rightsOfMask(int64_t mask);
int64_t maskOfRights(const Rights& r);

// The users table with the fields the statistics use, resolved once when the program takes the
// table. The users-table handles of common/ leave VKNR, FULLNAME and STATRIGHTS optional (an older
// users table lacks them and grants nothing); the rights window writes STATRIGHTS and the
// salesperson lists read the three, so here a table without one of them is refused
// (common::UnknownFieldError naming table and field).
struct Users {
    xbase::Table& sec;
    common::UserFields f;
    explicit Users(xbase::Table& t);
};

// The users table is opened with the order "sec_usr" (user code) active for these.
// The rights of a user (all false when the user has no record).
Rights AGETRIGHTS(Users& users, std::string_view userCode);
// Writes the mask of `rights` into STATRIGHTS of the user, under the record lock (waiting, with the
// question after a few seconds). Returns the mask; `written` tells whether it was stored (a missing
// user, or a lock the user gave up on, writes nothing).
int64_t NSAVERIGHTS(Users& users, std::string_view userCode, const Rights& rights, bool* written = nullptr,
                    common::LockUi& ui = common::lockUi());

// A row of the rights window: every user with a salesperson number.
struct RightsRow {
    std::string vknr, user, fullName;
    int64_t mask = 0;
};
std::vector<RightsRow> rightsRows(Users& users);

// An entry of a market's salesperson list.
struct Salesperson {
    bool selected = false;
    std::string vknr;   // two characters
    std::string name;   // FULLNAME, trimmed
    std::string sortKey;
};

// The salesperson list of a market: every user whose salesperson number falls into the market's
// range, pre-selected when its own mask has the market's bit; pre-selected first, each group by
// number. Reads the table in natural order (it sorts itself).
std::vector<Salesperson> AGETVKNR(Users& users, std::string_view market);

// Whether a customer of the main data set belongs to the market. `ownNumbers` is XQ_KDNR1 of the
// configuration record (the company's own customer numbers, comma-separated).
bool LKDISNAT(std::string_view kdnr, std::string_view market, std::string_view ownNumbers);

// The market a customer number belongs to by the exceptions and ranges alone ("" none); the own
// numbers and the "07"/"09" rule are LKDISNAT's.
std::string marketOfCustomer(std::string_view kdnr);

// "salesboard.ini" in `folder`, created with the default salesperson lists when missing. Returns
// false when it had to be created and could not be.
bool ensureSalesboardIni(const std::filesystem::path& folder);
std::filesystem::path salesboardIni(const std::filesystem::path& folder);

}  // namespace xq::salesboard
