/*
 * Gathers the currency rates and terms that amounts are converted with, from the configuration
 * record and from the rate history table. The configuration side fills an EuroRates for the
 * conversion. The history side runs in a chain: the program's path gives the table's path, its
 * last record gives the terms of five currencies, and the one asked for is picked from them.
 */
#include "common/rates.h"

#include <array>
#include <filesystem>

#include "common/fields.h"
#include "platform/settings/settings.h"

namespace xq::common {

namespace fs = std::filesystem;
using xbase::Table;

// Fills only the const rates; the Kurs members keep the defaults of EuroRates until euroRatesOf
// adds them.
EuroRates statisticsRatesOf(const ConfigRecord& c) {
    EuroRates r;
    r.constSfr = c.constSfr;
    r.constCzk = c.constCzk;
    r.constPln = c.constPln;
    r.constGbp = c.constGbp;
    r.constSkk = c.constSkk;
    return r;
}

EuroRates euroRatesOf(const ConfigRecord& c) {
    EuroRates r = statisticsRatesOf(c);
    r.usdKurs = c.usdKurs;
    r.rmbKurs = c.rmbKurs;
    r.gbpKurs = c.gbpKurs;
    r.yenKurs = c.yenKurs;
    r.euroKurs = c.euroKurs;
    return r;
}

// Takes the const rates from `statistics` and the five Kurs values from the record `cnf` stands
// on, so the caller must have positioned it. The caller's rates are copied, not changed.
double NCOMPEURO(double amount, std::string_view currency, bool sfr, const Table& cnf, const EuroRates& statistics,
                 EuroTable table) {
    const ConfigFields f(cnf);
    EuroRates r = statistics;
    r.usdKurs = numberAt(cnf, f.USD_KURS);
    r.rmbKurs = numberAt(cnf, f.RMB_KURS);
    r.gbpKurs = numberAt(cnf, f.GBP_KURS);
    r.yenKurs = numberAt(cnf, f.YEN_KURS);
    r.euroKurs = numberAt(cnf, f.EURO_KURS);
    return NCOMPEURO(amount, currency, sfr, r, table);
}

fs::path rateHistoryTable(CurrencyTermsForm form, std::string_view programPath, const settings::PathMap& map) {
    // The US form has one fixed table and ignores programPath.
    if (form == CurrencyTermsForm::Usa) return map.map("\\brelton\\xq93\\xq_curr.dbf");
    std::string folder = rateHistoryFolder(programPath);
    if (folder.empty()) return settings::findNoCase(fs::current_path(), "XQ_CURR.DBF");
    // A legacy folder goes through the path map; a local one is taken as it is.
    fs::path dir = map.tryMap(folder).value_or(fs::path(settings::PathMap::normalize(folder)));
    return settings::findNoCase(dir, "XQ_CURR.DBF");
}

// Gives nullopt when the table cannot be opened or has no record. A missing field is looked up
// outside the try block, so its exception reaches the caller.
std::optional<RateHistoryTerms> readRateHistoryTerms(const fs::path& table) {
    std::unique_ptr<Table> t;
    try {
        xbase::TableOptions o;
        o.readOnly = true;
        t = Table::open(table, o);
    } catch (const xbase::XbaseError&) {
        return std::nullopt;
    }
    // The last record holds the values in force.
    t->goBottom();
    if (t->eof()) return std::nullopt;
    // Every rate history has the terms of the five currencies: one that lacks a field stops with
    // the table and the field named.
    const FieldResolver f(*t);
    // The order fixes the array positions: 2 is CZK, so plus[2] comes from PLUS_CZK. Code reading
    // the terms must use the same order.
    static constexpr std::array<const char*, 5> kCodes = {"EUR", "SFR", "CZK", "PLN", "GBP"};
    RateHistoryTerms r;
    for (size_t i = 0; i < kCodes.size(); ++i) {
        r.plus[i] = t->num(f(std::string("PLUS_") + kCodes[i]));
        r.minus[i] = t->num(f(std::string("MINUS_") + kCodes[i]));
        r.zziel[i] = t->num(f(std::string("ZZIEL_") + kCodes[i]));
    }
    r.abAufdat = t->date(f("AB_AUFDAT"));
    r.bisAufdat = t->date(f("BIS_AUFDAT"));
    return r;
}

std::optional<CurrencyTerms> AGETCURRVALS(std::string_view currency, CurrencyTermsForm form) {
    std::error_code ec;
    // With the error code passed, a failed read throws nothing and leaves the path empty.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    auto terms = readRateHistoryTerms(rateHistoryTable(form, exe.string(), settings::pathMap()));
    if (!terms) return std::nullopt;
    return AGETCURRVALS(currency, *terms, form);
}

}  // namespace xq::common
