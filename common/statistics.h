#pragma once
// What the statistics programs and the sales-target program share: the statistics rates of the
// rate history, the article-group look-ups, the previous-year date and the run-log line.
//
//   StatisticsRateRules rules = StatisticsRateRules::stopOnZero();        // salesboard, grandtally
//   StatisticsRatesResult r = loadStatisticsRates(dataRoot, rules);
//   if (!r.message.empty()) { msgStop(r.message); return; }
//   double eur = NCOMPEURO(line.gesamt, line.curr, r.rates);
//
//   GroupLookups groups = GroupLookups::read(map, ag);                    // both tables read once
//   std::string master = groups.CGETGRPNUM(line.artgrp);
//   if (groups.LIS4STAT(master)) ...
//
// The rates are units of a currency per euro: an amount is converted by dividing it by its rate.
// Each program decides what a rate of 0 in the rate history means (stop with a message, take the
// configuration record's CONST_ rate, or keep it, so that the amount converts to 0).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::common {

// ---- statistics rates ------------------------------------------------------------------------------

// The six rates of the last record of the rate history (STAT_SFR .. STAT_RMB).
struct StatisticsRates {
    double sfr = 0, czk = 0, pln = 0, usd = 0, gbp = 0, rmb = 0;
    // Whether "RMB" is converted; the programs that know five rates leave RMB amounts unchanged.
    bool convertsRmb = true;
    bool operator==(const StatisticsRates&) const = default;
};

struct StatisticsRateRules {
    enum class OnZero {
        Stop,       // the first zero rate (checked SFR, CZK, PLN, GBP, USD, RMB) is an error
        Fallback,   // a zero rate is taken from the configuration record (CONST_SFR .. CONST_RMB)
        Keep,       // a zero rate stays 0: amounts in that currency convert to 0
    };
    OnZero onZero = OnZero::Stop;
    bool convertsRmb = true;

    // The sales and overall statistics: six rates, a zero rate stops the program.
    static StatisticsRateRules stopOnZero() { return {OnZero::Stop, true}; }
    // The sales-target program: six rates, zeros from the configuration record.
    static StatisticsRateRules withFallback(bool rmb = true) { return {OnZero::Fallback, rmb}; }
    // The revenue list: five rates as they stand.
    static StatisticsRateRules asTheyStand() { return {OnZero::Keep, false}; }
};

struct StatisticsRatesResult {
    StatisticsRates rates;
    // Empty when the rates may be used; else the text for the user, after which the program ends:
    // "XQ_Kurse - Kurs für <currency> prüfen !" for a zero rate, or a text naming the rate history
    // when it cannot be read (a missing or empty rate history has no rates to check).
    std::string message;
    bool ok() const { return message.empty(); }
};

// The six STAT_ fields of the physically last (not deleted) record of the rate history at `table`;
// fields the file lacks read as 0. nullopt when it cannot be opened or holds no record.
std::optional<StatisticsRates> readStatisticsRates(const std::filesystem::path& table);

// The rate history of a data root: "XQ_CURR.DBF" in it, found without regard to case.
std::filesystem::path statisticsRateTable(const std::filesystem::path& dataRoot);

// The statistics rates under a program's rules (LGETKURSE / GETKURSE). `config` is needed by the
// fallback rule only: without it a zero rate stays 0. A rate history that cannot be read gives,
// under the fallback rule, the configuration record's rates; under the others a message.
StatisticsRatesResult loadStatisticsRates(const std::filesystem::path& table, const StatisticsRateRules& rules,
                                          const ConfigRecord* config = nullptr);
// The same from its parts, for callers that read the rate history themselves.
StatisticsRatesResult applyStatisticsRules(std::optional<StatisticsRates> read, const StatisticsRateRules& rules,
                                           const ConfigRecord* config = nullptr);

// An amount in euros: divided by the rate of "USD", "GBP", "SFR", "CZK", "PLN" (and "RMB" when the
// rates convert it); "EUR" and every other code unchanged. The code is compared without trailing
// blanks. A rate of 0 gives 0 (a division by zero counts as 0).
double NCOMPEURO(double amount, std::string_view currency, const StatisticsRates& rates);

// ---- article groups -------------------------------------------------------------------------------

// The group look-ups over the master-group map (atgrpmap) and the article groups (atgrpneu), read
// once. Groups are compared as the tables store them: three characters, a shorter text padded with
// blanks. Where a table holds a key twice, the first record in the table wins (as an exact seek
// finds it).
class GroupLookups {
public:
    struct MapEntry {
        std::string master;   // MASTER_GRP, three characters
    };
    struct Master {
        std::string descr;    // DESCR without trailing blanks
        std::string sfeld;    // SFELD without trailing blanks
    };
    struct Group {
        std::string name;     // NAME without trailing blanks
        std::string sfeld;    // SFELD without trailing blanks
        bool noStat = false;  // NO_STAT
    };

    GroupLookups() = default;
    // Reads every visible record of both tables; either may be null (no entries then). The
    // tables' positions are left where the reading ended.
    static GroupLookups read(xbase::Table* map, xbase::Table* groups);

    // Entries added by hand (tests and callers that have their own source).
    void addMap(std::string_view artgrp, std::string_view master, std::string_view descr, std::string_view sfeld);
    void addGroup(std::string_view artgrp, std::string_view name, std::string_view sfeld, bool noStat);

    // The master group of an article group, or the article group itself when it has no map entry.
    std::string CGETGRPNUM(std::string_view artgrp) const;
    // The description of a master group; "" when the map has none.
    std::string CGETMASTERGRP(std::string_view master) const;
    // The sort key of a master group; "" when the map has none.
    std::string CGETSORTMASTER(std::string_view master) const;
    // False when the group exists among the article groups with NO_STAT set.
    bool LIS4STAT(std::string_view group) const;
    // The article group of that code in the article groups; nullptr when there is none.
    const Group* articleGroup(std::string_view group) const;
    // Whether the map holds the article group.
    bool mapped(std::string_view artgrp) const;
    // Every article group the two tables know (the map's and the article groups'), in code order.
    std::vector<std::string> knownGroups() const;
    // The master description, else the article group's name, else `unknown`.
    std::string CGETAGNAME(std::string_view group, std::string_view unknown = kUnknownName) const;
    // The master sort key, else the article group's sort key, else "999".
    std::string CGETAGSFELD(std::string_view group) const;

    // The sales statistics' text for a group without name.
    static constexpr std::string_view kUnknownName = "unbekannt   ";

    // A group as the tables store it: cut or padded to three characters.
    static std::string key(std::string_view group);

private:
    std::map<std::string, MapEntry, std::less<>> byArtgrp_;
    std::map<std::string, Master, std::less<>> byMaster_;
    std::map<std::string, Group, std::less<>> groups_;
};

// ---- dates and the run log ------------------------------------------------------------------------

// The same day one year earlier; 29 February gives 28 February. An empty date stays empty.
Date DMAKEVJ(Date date);

// The run-log line of a statistics run: today "dd.mm.yyyy", two blanks, "HH:MM", a blank, the whole
// user name (XQ_NAME), a blank, the program file name padded to 24 characters, the run time
// "HH:MM:SS" (now minus the start time of day), CR LF.
std::string statisticsLogLine(Date today, std::string_view nowTime, std::string_view userWhole,
                              std::string_view programFile, std::string_view startTime);

// Appends the line for a run started at `startTime` ("HH:MM:SS") to "log/Stat_Prgr.log" below
// `folder`. A missing "log" folder only loses the line: false then (the folder is not created).
bool appendStatisticsLog(const std::filesystem::path& folder, std::string_view userWhole,
                         std::string_view programFile, std::string_view startTime);

}  // namespace xq::common
