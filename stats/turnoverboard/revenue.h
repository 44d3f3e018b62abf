#pragma once
// The revenue list: invoiced revenue of a date range per sales area, one row per invoice or
// credit note in the per-user work table "ums_<usr>", converted to euros with the statistics rates.
//
//   RevenueList list;                                   // session, place, rates
//   if (std::string bad = openWorkTable(list, userCode); !bad.empty()) { msgStop(bad); return; }
//   RunResult r = NGETFKTVALS(list, {from, to, switches, goodsOnly});
//   if (!r.error.empty()) msgStop(r.error);             // no totals then, the work table is empty
//
// The areas: the domestic register split by the customer's nation into DE, CH, AU; the registers
// of the Czech, Polish, UK and Benelux branch folders; the export register; the chain-sales heads.
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/desk_fields.h"
#include "common/chain_fields.h"
#include "common/fields.h"
#include "common/register_fields.h"
#include "common/statistics.h"
#include "common/tableopen.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

namespace xq::turnoverboard {

struct Area {
    const char* code;      // NAT of the work table
    const char* sortKey;   // S_NAT, "01" .. "09"
    const char* name;      // on the printout
};
inline constexpr int kAreaCount = 9;
extern const std::array<Area, kAreaCount> kAreas;
// The printout's name of an area code; " ???" for a code not in the table.
std::string areaName(std::string_view code);
// The index (0-based) of an area code; 0 (DE) for a code not in the table.
int areaIndex(std::string_view code);

// The message shown when the work table is held by another start under the same user code.
inline constexpr std::string_view kInUseMessage =
    "Das Programm 'turnoverboard.exe' wird gerade von jemand anderem benutzt!; ";
// The alias of the work table.
inline constexpr std::string_view kWorkAlias = "STAT";

// The fields the list reads, resolved once when a run takes the table: a table that lacks one stops
// the run before anything is summed or shown, naming the table and the field.

// The work table "ums_<usr>" (made by openWorkTable).
struct WorkFields {
    int KDNR, KUNDE, NAT, S_NAT, DOCNO, VALUE, CURR, EURO, DATUM;
    explicit WorkFields(const xbase::Table& t) : WorkFields(common::FieldResolver(t)) {}
    explicit WorkFields(const common::FieldResolver& f)
        : KDNR(f("KDNR")), KUNDE(f("KUNDE")), NAT(f("NAT")), S_NAT(f("S_NAT")), DOCNO(f("DOCNO")), VALUE(f("VALUE")),
          CURR(f("CURR")), EURO(f("EURO")), DATUM(f("DATUM")) {}
};

// The customers of a register (kunden, the branch folders' kunden, xkd) with their handles; empty
// when there is none.
using Customers = common::TableIfAny<common::CustomerFields>;

struct RevenueList {
    xbase::Session session;
    common::Place place;               // the data root
    common::StatisticsRates rates;     // five rates and RMB, as the rate history has them
    RevenueList();
    xbase::Table* work() { return session.find(kWorkAlias); }
};

// The rates of the last record of the rate history, kept as they stand (GETKURSE). Empty when they
// could be read; else the message naming the rate history.
std::string GETKURSE(RevenueList& list);

// The work table's file for a user code: "ums_" + the code in lower case, in the data root.
std::filesystem::path workTablePath(const std::filesystem::path& folder, std::string_view userCode);

// Recreates the work table (its compound index file deleted first), opens it exclusively under
// STAT and builds and selects the tag "nat" (area, date as DTOS, document number). Empty on
// success; kInUseMessage when another start holds it; else a message naming the file.
std::string openWorkTable(RevenueList& list, std::string_view userCode);

// Area number 1 (DE: "DE", "LU", any other nation, customer not found), 2 ("CH") or 3 ("AT") from
// the customer's NATION. `customers` is positioned on the customer (order "kdnum"); none: 1.
int NKDNAT(const Customers& customers, std::string_view kdnr);

// Trimmed NAME1 + ", " + trimmed ORT of the customer, cut to 50 characters; "Kunde Nr. " + number
// + " nicht zu finden !" when not found.
std::string CFINDKD(const Customers& customers, std::string_view kdnr);

// The euro amount under the revenue list's rules (RMB converted with its rate). A currency whose
// rate is 0 gives nullopt: the run stops with the rate message then.
std::optional<double> toEuro(double amount, std::string_view currency, const common::StatisticsRates& rates);
// "XQ_Kurse - Kurs für <code> prüfen !"
std::string zeroRateMessage(std::string_view currency);

struct RunInput {
    Date from, to;
    std::array<bool, kAreaCount> on{true, true, true, true, true, true, true, true, true};
    bool goodsOnly = false;    // WARENWERT; else GESBETRAG
};

struct RunResult {
    std::array<double, kAreaCount> areaTotals{};
    double grandTotal = 0;
    std::string error;          // a source that cannot be opened or a zero rate; totals 0 then
    bool ok() const { return error.empty(); }
};

// Fills the work table for the period and returns the totals. Every table the switched-on areas
// need is opened and its fields resolved first: one that cannot be opened or lacks a field stops
// the run before the work table is touched or a total is shown, with the message naming it.
// `areaChanged(i, total)` is told each new area total (the window's displays); `sourceStarted(i)`
// each register before it is read, with its first area (0 for the domestic register, which serves
// areas 0 to 2). On an error the work table is left empty and the totals are 0.
RunResult NGETFKTVALS(RevenueList& list, const RunInput& in,
                      const std::function<void(int, double)>& areaChanged = {},
                      const std::function<void(int)>& sourceStarted = {});

// The registers a run with these switches reads (the domestic one once for its three areas).
int sourcesToRead(const std::array<bool, kAreaCount>& on);

}  // namespace xq::turnoverboard
