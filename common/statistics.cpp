#include "common/statistics.h"

#include <array>
#include <fstream>

#include "common/fields.h"
#include "common/orders.h"
#include "common/timehelpers.h"
#include "platform/settings/pathmap.h"

namespace xq::common {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

std::string_view rtrim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

bool blank(std::string_view s) { return rtrim(s).empty(); }

}  // namespace

// ---- statistics rates ------------------------------------------------------------------------------

fs::path statisticsRateTable(const fs::path& dataRoot) { return settings::findNoCase(dataRoot, "XQ_CURR.DBF"); }

std::optional<StatisticsRates> readStatisticsRates(const fs::path& table) {
    std::unique_ptr<Table> t;
    try {
        xbase::TableOptions o;
        o.readOnly = true;
        t = Table::open(table, o);
        // The physically last record holds the rates in force.
        t->goBottom();
        if (t->eof()) return std::nullopt;
        // Every rate history has the six rates: one that lacks a field stops with the table and
        // the field named (UnknownFieldError), never reading as a rate of 0.
        const FieldResolver f(*t);
        StatisticsRates r;
        r.sfr = t->num(f("STAT_SFR"));
        r.czk = t->num(f("STAT_CZK"));
        r.pln = t->num(f("STAT_PLN"));
        r.usd = t->num(f("STAT_USD"));
        r.gbp = t->num(f("STAT_GBP"));
        r.rmb = t->num(f("STAT_RMB"));
        return r;
    } catch (const xbase::XbaseError&) {
        return std::nullopt;
    }
}

StatisticsRatesResult applyStatisticsRules(std::optional<StatisticsRates> read, const StatisticsRateRules& rules,
                                           const ConfigRecord* config) {
    using OnZero = StatisticsRateRules::OnZero;
    StatisticsRatesResult res;
    if (!read && rules.onZero != OnZero::Fallback) {
        res.message = "Die Kurstabelle XQ_CURR.DBF kann nicht gelesen werden !";
        res.rates.convertsRmb = rules.convertsRmb;
        return res;
    }
    res.rates = read.value_or(StatisticsRates{});
    StatisticsRates& r = res.rates;
    r.convertsRmb = rules.convertsRmb;
    if (!rules.convertsRmb) r.rmb = 0;
    // The order in which the rates are checked (and the first zero one named).
    struct Slot {
        const char* code;
        double* rate;
        double fallback;
    };
    const ConfigRecord none{};
    const ConfigRecord& c = config ? *config : none;
    std::array<Slot, 6> order = {{{"SFR", &r.sfr, c.constSfr},
                                  {"CZK", &r.czk, c.constCzk},
                                  {"PLN", &r.pln, c.constPln},
                                  {"GBP", &r.gbp, c.constGbp},
                                  {"USD", &r.usd, c.constUsd},
                                  {"RMB", &r.rmb, c.constRmb}}};
    for (auto& s : order) {
        if (!rules.convertsRmb && std::string_view(s.code) == "RMB") continue;
        if (*s.rate != 0) continue;
        if (rules.onZero == OnZero::Stop) {
            res.message = std::string("XQ_Kurse - Kurs für ") + s.code + " prüfen !";
            return res;
        }
        if (rules.onZero == OnZero::Fallback) *s.rate = s.fallback;
    }
    return res;
}

StatisticsRatesResult loadStatisticsRates(const fs::path& table, const StatisticsRateRules& rules,
                                          const ConfigRecord* config) {
    return applyStatisticsRules(readStatisticsRates(table), rules, config);
}

double NCOMPEURO(double amount, std::string_view currency, const StatisticsRates& rates) {
    std::string_view c = rtrim(currency);
    double rate;
    if (c == "USD")
        rate = rates.usd;
    else if (c == "GBP")
        rate = rates.gbp;
    else if (c == "SFR")
        rate = rates.sfr;
    else if (c == "CZK")
        rate = rates.czk;
    else if (c == "PLN")
        rate = rates.pln;
    else if (c == "RMB" && rates.convertsRmb)
        rate = rates.rmb;
    else
        return amount;
    return rate == 0 ? 0.0 : amount / rate;
}

// ---- article groups -------------------------------------------------------------------------------

std::string GroupLookups::key(std::string_view group) {
    std::string k(group.substr(0, 3));
    k.resize(3, ' ');
    return k;
}

void GroupLookups::addMap(std::string_view artgrp, std::string_view master, std::string_view descr,
                          std::string_view sfeld) {
    byArtgrp_.try_emplace(key(artgrp), MapEntry{key(master)});
    byMaster_.try_emplace(key(master), Master{std::string(rtrim(descr)), std::string(rtrim(sfeld))});
}

void GroupLookups::addGroup(std::string_view artgrp, std::string_view name, std::string_view sfeld, bool noStat) {
    groups_.try_emplace(key(artgrp), Group{std::string(rtrim(name)), std::string(rtrim(sfeld)), noStat});
}

GroupLookups GroupLookups::read(Table* map, Table* groups) {
    GroupLookups g;
    if (map) {
        const FieldResolver f(*map);
        const int fa = f("ARTGRP"), fm = f("MASTER_GRP"), fd = f("DESCR"), fs = f("SFELD");
        // Natural order: of two records with one key the first one is what an exact seek finds.
        const int keep = map->order();
        map->setOrder(orders::NATURAL);
        for (map->goTop(); !map->eof(); map->skip())
            g.addMap(map->str(fa), map->str(fm), map->str(fd), map->str(fs));
        map->setOrder(keep);
    }
    if (groups) {
        const FieldResolver f(*groups);
        const int fa = f("ARTGRP"), fn = f("NAME"), fs = f("SFELD"), fx = f("NO_STAT");
        const int keep = groups->order();
        groups->setOrder(orders::NATURAL);
        for (groups->goTop(); !groups->eof(); groups->skip())
            g.addGroup(groups->str(fa), groups->str(fn), groups->str(fs), groups->logical(fx));
        groups->setOrder(keep);
    }
    return g;
}

std::string GroupLookups::CGETGRPNUM(std::string_view artgrp) const {
    auto it = byArtgrp_.find(key(artgrp));
    return it == byArtgrp_.end() ? key(artgrp) : it->second.master;
}

std::string GroupLookups::CGETMASTERGRP(std::string_view master) const {
    auto it = byMaster_.find(key(master));
    return it == byMaster_.end() ? std::string() : it->second.descr;
}

std::string GroupLookups::CGETSORTMASTER(std::string_view master) const {
    auto it = byMaster_.find(key(master));
    return it == byMaster_.end() ? std::string() : it->second.sfeld;
}

const GroupLookups::Group* GroupLookups::articleGroup(std::string_view group) const {
    auto it = groups_.find(key(group));
    return it == groups_.end() ? nullptr : &it->second;
}

bool GroupLookups::mapped(std::string_view artgrp) const { return byArtgrp_.count(key(artgrp)) > 0; }

std::vector<std::string> GroupLookups::knownGroups() const {
    std::map<std::string, bool, std::less<>> all;
    for (const auto& [k, v] : byArtgrp_) all.emplace(k, true);
    for (const auto& [k, v] : groups_) all.emplace(k, true);
    std::vector<std::string> out;
    out.reserve(all.size());
    for (const auto& [k, v] : all) out.push_back(k);
    return out;
}

bool GroupLookups::LIS4STAT(std::string_view group) const {
    auto it = groups_.find(key(group));
    return it == groups_.end() || !it->second.noStat;
}

std::string GroupLookups::CGETAGNAME(std::string_view group, std::string_view unknown) const {
    std::string m = CGETMASTERGRP(group);
    if (!blank(m)) return m;
    auto it = groups_.find(key(group));
    if (it != groups_.end() && !blank(it->second.name)) return it->second.name;
    return std::string(unknown);
}

std::string GroupLookups::CGETAGSFELD(std::string_view group) const {
    std::string m = CGETSORTMASTER(group);
    if (!blank(m)) return m;
    auto it = groups_.find(key(group));
    if (it != groups_.end() && !blank(it->second.sfeld)) return it->second.sfeld;
    return "999";
}

// ---- dates and the run log ------------------------------------------------------------------------

Date DMAKEVJ(Date date) {
    if (date.empty()) return date;
    int day = date.day();
    if (date.month() == 2 && day == 29) day = 28;
    return Date::fromYmd(date.year() - 1, date.month(), day);
}

std::string statisticsLogLine(Date today, std::string_view nowTime, std::string_view userWhole,
                              std::string_view programFile, std::string_view startTime) {
    char day[16];
    std::snprintf(day, sizeof day, "%02d.%02d.%04d", today.day(), today.month(), today.year());
    std::string program(programFile);
    if (program.size() < 24) program.resize(24, ' ');
    std::string line = day;
    line += "  ";
    line += nowTime.substr(0, 5);
    line += ' ';
    line += userWhole;
    line += ' ';
    line += program;
    line += CTIME_DIFF(nowTime, startTime);
    line += "\r\n";
    return line;
}

bool appendStatisticsLog(const fs::path& folder, std::string_view userWhole, std::string_view programFile,
                         std::string_view startTime) {
    std::error_code ec;
    fs::path dir = settings::findNoCase(folder, "log");
    if (!fs::is_directory(dir, ec)) return false;
    fs::path file = settings::findNoCase(dir, "Stat_Prgr.log");
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return false;
    out << statisticsLogLine(Date::today(), timeOfDay(), userWhole, programFile, startTime);
    return bool(out);
}

}  // namespace xq::common
