/*
 * Sums quantities and euro turnover of order lines and export chain positions for two periods into
 * rows keyed by product group, model or article. GETDATA drives a run: OPENDBF turns the market
 * into open tables with known fields, a Builder finds the row key of each accepted record and adds
 * to that row, and finish() computes the changes and sorts. The choice texts in the query select
 * the key mode, and their codes are cut out by position, so the functions that build the choice
 * lists must keep the code at the same place. Tables opened for a run are closed by closeSources,
 * while tables the session already held stay open.
 */
#include "stats/repboard/repstats.h"

#include <algorithm>
#include <unordered_map>

#include "common/catalogue.h"
#include "common/linescan.h"
#include "common/valuehelpers.h"
#include "platform/settings/pathmap.h"

namespace xq::repboard {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// Only the ASCII letters a to z change; other bytes, such as those of umlauts, pass through
// whatever the locale.
std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}
// Reads the leading digits after trimming and stops at the first other character: "70A12" gives
// 70, while an empty text or "A1" gives 0.
long numberOf(std::string_view s) {
    long v = 0;
    for (char c : common::trimRaw(s)) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}
// The result has exactly n characters, cut or filled with blanks: pad("4711", 6) is "4711  ". Row
// keys and model codes rely on this fixed width when they are compared.
std::string pad(std::string_view s, size_t n) {
    std::string out(s.substr(0, std::min(n, s.size())));
    out.resize(n, ' ');
    return out;
}

}  // namespace

// ---- markets ---------------------------------------------------------------------------------------

const std::vector<Market>& markets() {
    static const std::vector<Market> all = {
        {10, 1, "Germay", "Deutschland", MarketData::Home, ""},
        {11, 2, "Austria", "Österreich", MarketData::Home, ""},
        {12, 3, "Switzerland", "Schweiz", MarketData::Home, ""},
        {17, 8, "deutsche Endorser", "deutsche Endorser", MarketData::Home, ""},
        {13, 4, "Czech Republic", "Tschechien", MarketData::Branch, "CZ"},
        {14, 5, "Poland", "Polen", MarketData::Branch, "PL"},
        {15, 6, "England", "England", MarketData::Branch, "UK"},
        {18, 9, "Benelux", "Benelux", MarketData::Branch, "BN"},
        {16, 7, "Export", "Export", MarketData::Export, "X"},
    };
    return all;
}

// The pointer leads into the static list and stays valid for the whole program. An unknown number
// gives nullptr, which OPENDBF turns into an error text.
const Market* marketOf(int number) {
    for (const auto& m : markets())
        if (m.number == number) return &m;
    return nullptr;
}

// For these markets GETDATA checks the customer of each order line with LKDISNAT; for the others
// it takes the lines of the market's tables without that check.
bool filtersCustomers(int number) { return number == 1 || number == 2 || number == 3 || number == 8; }

// The position in the array is the market number minus 1, so 4 gives "CZ" and 8 gives "ED"; the
// order must not change. These codes are compared with those of customerMarket and differ from the
// table suffixes: Export has "XP" here but "X" as its suffix.
std::string marketCode(int number) {
    static const char* codes[] = {"DE", "AT", "CH", "CZ", "PL", "UK", "XP", "ED", "BN"};
    return number >= 1 && number <= 9 ? codes[number - 1] : "";
}

// Decides in three steps, and the first hit wins: single numbers, then text ranges, then two
// numeric ranges. A number that none of them holds gives an empty code.
std::string customerMarket(std::string_view kdnrIn) {
    struct Exception {
        const char* kdnr;
        const char* code;
    };
    // These must be tested before the ranges, because several lie inside a range with another
    // code: "011633" falls into 011001 to 014457 (DE) but counts as XP, and "031600" falls into an
    // XP range but counts as DE.
    static constexpr Exception kExceptions[] = {
        {"031600", "DE"}, {"075202", "DE"}, {"900000", "DE"}, {"025102", "CH"}, {"011633", "XP"}, {"011415", "XP"},
        {"025951", "XP"}, {"051904", "XP"}, {"058000", "XP"}, {"075600", "XP"}, {"091034", "XP"}, {"091078", "XP"},
        {"002500", "UK"}, {"061411", "UK"}, {"065800", "UK"}, {"066700", "UK"}, {"065400", "UK"}, {"061418", "UK"}};
    // Both ends belong to the range. Text order matches number order only for six digits with
    // leading zeros: "040500" is found as CZ, but "40500" sorts behind all these ranges and is
    // not.
    struct Range {
        const char* from;
        const char* to;
        const char* code;
    };
    // Compared as texts, the first range that holds the number wins.
    static constexpr Range kRanges[] = {
        {"080000", "081999", "PL"}, {"040000", "041999", "CZ"}, {"042000", "045000", "CZ"},
        {"060000", "065800", "UK"}, {"031000", "031907", "XP"}, {"032001", "032907", "XP"},
        {"033000", "033310", "XP"}, {"011001", "014457", "DE"}, {"070000", "070089", "DE"},
        {"091000", "091234", "DE"}, {"024000", "025100", "CH"}, {"025103", "025953", "CH"},
        {"021000", "023201", "AT"}};
    const std::string_view kdnr = common::trimRaw(kdnrIn);
    if (kdnr.empty()) return {};
    for (const auto& e : kExceptions)
        if (kdnr == e.kdnr) return e.code;
    for (const auto& r : kRanges)
        if (kdnr >= r.from && kdnr <= r.to) return r.code;
    // Reached only when neither table decided, so the ranges above take precedence: "070050" is
    // already DE, while "070090" gets here and becomes ED.
    const long n = numberOf(kdnr);
    if (n >= 70000 && n < 80000) return "ED";
    if (n >= 56000 && n < 59999) return "BN";
    return {};
}

// A customer without a code belongs to no market. Without the test for empty, such a customer
// would match a market number outside 1 to 9, whose code is empty as well.
bool LKDISNAT(std::string_view kdnr, int market) {
    const std::string code = customerMarket(kdnr);
    return !code.empty() && code == marketCode(market);
}

// ---- rates -----------------------------------------------------------------------------------------

common::StatisticsRatesResult loadRates(const fs::path& rateTable, const common::ConfigRecord* config) {
    const std::optional<common::StatisticsRates> read = common::readStatisticsRates(rateTable);
    common::StatisticsRatesResult r =
        common::applyStatisticsRules(read, common::StatisticsRateRules::withFallback(false), config);
    // RMB converts with its statistics rate as it stands; there is no fallback for it.
    r.rates.convertsRmb = true;
    // Set after the rules were applied, so that the value read from the table is the one that
    // counts. 0 stands for a missing rate, also when the table gave no rates, and CONV2EURO
    // refuses to convert with it.
    r.rates.rmb = read ? read->rmb : 0;
    return r;
}

// No value comes back only for RMB without a rate, even if the amount is 0; the caller then has to
// stop instead of counting the line as nothing. Trailing blanks of the currency field are ignored
// for this test.
std::optional<double> CONV2EURO(double amount, std::string_view currency, const common::StatisticsRates& rates) {
    if (common::rtrimRaw(currency) == "RMB" && rates.rmb == 0) return std::nullopt;
    return common::NCOMPEURO(amount, currency, rates);
}

// ---- product groups and models ---------------------------------------------------------------------

std::vector<std::string> AGETARTGRPS(const common::GroupLookups& groups) {
    // The sort field travels with the text because the list is ordered by it and not by what is
    // shown.
    struct Entry {
        std::string sfeld, text;
    };
    std::vector<Entry> entries;
    std::map<std::string, bool> seen;
    for (const std::string& g : groups.knownGroups()) {
        const std::string master = groups.CGETGRPNUM(g);
        // Several known groups can lead to the same master group; only the first of them adds an
        // entry.
        if (!seen.emplace(master, true).second) continue;
        // The text has to begin with the master code, since groupCodeOf later takes its first
        // three characters as the group.
        entries.push_back({groups.CGETAGSFELD(master),
                           std::string(common::rtrimRaw(master)) + " - " + groups.CGETAGNAME(master, kUnknownGroup)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sfeld < b.sfeld; });
    // The entry for all groups goes in after the sort, so it stays first whatever the sort fields
    // are.
    std::vector<std::string> out{std::string(kAllGroups)};
    for (auto& e : entries) out.push_back(std::move(e.text));
    return out;
}

// Only artgrp is mapped to its master group; code is merely normalised. It must therefore already
// be a master code, as in the entries of AGETARTGRPS.
bool LISINGRP(const common::GroupLookups& groups, std::string_view artgrp, std::string_view code) {
    return groups.CGETGRPNUM(artgrp) == common::GroupLookups::key(code);
}

// Accepts the three codes themselves as well as their master groups. In GroupModels mode the
// answer decides whether rows are formed per model name or per article.
bool isInstrumentGroup(const common::GroupLookups& groups, std::string_view code) {
    const std::string k = common::GroupLookups::key(code);
    for (const char* g : {"001", "002", "005"})
        if (k == g || k == groups.CGETGRPNUM(g)) return true;
    return false;
}

const std::vector<std::string>& stringChoices() {
    // The last character is what counts: modelKeyOf keeps '7' of "  7", '0' of " 10" and '2' of "
    // 12", and these marks are compared with the fourth character of the article number.
    static const std::vector<std::string> all = {"All", "  4", "  5", "  6", "  7", "  8", " 10", " 12"};
    return all;
}

const settings::Setting kModelTableSetting{"repboard", "model_table", "modell.dbf",
                                           "the instrument model table of the customer statistics (a path "
                                           "relative to the data root, or absolute)"};

fs::path modelTableFile(const fs::path& dataRoot, const settings::Settings& s) {
    const fs::path named(s.str(kModelTableSetting));
    // An absolute path is used as it stands; a relative one is looked up below the data root by
    // findNoCase.
    if (named.is_absolute()) return named;
    return settings::findNoCase(dataRoot, named.string());
}

Models Models::read(const fs::path& file) {
    xbase::TableOptions o;
    o.readOnly = true;
    std::unique_ptr<Table> t;
    try {
        t = Table::open(file, o);
    } catch (const std::exception& e) {
        // Whatever stops the table from opening is reported as Missing, with the original message
        // kept as the detail.
        throw common::OpenError(common::OpenError::Kind::Missing, file.string(), e.what());
    }
    // Resolved outside the try block, so a failure here is not reported as a missing file.
    const ModelFields f(*t);
    std::vector<Model> list;
    for (t->goTop(); !t->eof(); t->skip())
        list.push_back({std::string(common::rtrimRaw(t->str(f.CODE))), std::string(common::rtrimRaw(t->str(f.DESCR))),
                        std::string(common::rtrimRaw(t->str(f.DESCRLONG)))});
    return Models(std::move(list));
}

std::vector<std::string> Models::choices() const {
    std::vector<std::string> items;
    for (const auto& m : list_) items.push_back(m.code + " - " + m.descrLong);
    // Sorting comes before the insertion, so that the entry for all models stays at the top.
    std::sort(items.begin(), items.end());
    items.insert(items.begin(), std::string(kAllModels));
    return items;
}

// The list is searched once per code and the answer is cached, including the "unknown Model" text
// for a code not found. The search ignores trailing blanks, so "AB " finds "AB", and the first of
// several equal codes wins.
const std::string& Models::CGETINSTNAME(std::string_view code) const {
    auto it = cache_.find(code);
    if (it != cache_.end()) return it->second;
    std::string name = "unknown Model " + std::string(code);
    for (const auto& m : list_)
        if (common::rtrimRaw(m.code) == common::rtrimRaw(code)) {
            name = m.descr;
            break;
        }
    return cache_.emplace(std::string(code), std::move(name)).first->second;
}

// ---- the run ---------------------------------------------------------------------------------------

std::string groupCodeOf(const RepQuery& q) {
    // A choice such as "001 - Name" gives "001". "ALL" is the marker that keyModeOf tests for.
    if (q.groupChoice == kAllGroups) return "ALL";
    return q.groupChoice.substr(0, std::min<size_t>(3, q.groupChoice.size()));
}

// Joins the first three characters of the model choice, in capitals, with one character for the
// strings: "abc - Name" and "  7" give "ABC7". The Builder takes it apart again and expects the
// strings mark at the end.
std::string modelKeyOf(const RepQuery& q) {
    const std::string model = upper(q.modelChoice.substr(0, std::min<size_t>(3, q.modelChoice.size())));
    // "All" ends in 'l', which becomes the mark 'L' below; an empty choice gets the same mark.
    const char strings = q.stringsChoice.empty() ? 'L' : q.stringsChoice.back();
    return model + char(strings == 'l' ? 'L' : strings);
}

// All groups overrides the model and strings choices, which then have no effect. Otherwise the two
// choices give four combinations, and the final return is the one for all models with certain
// strings.
KeyMode keyModeOf(const RepQuery& q) {
    if (groupCodeOf(q) == "ALL") return KeyMode::Groups;
    const bool allModels = q.modelChoice == kAllModels;
    const bool allStrings = q.stringsChoice == kAllStrings;
    if (allModels && allStrings) return KeyMode::GroupModels;
    if (!allModels && allStrings) return KeyMode::ModelArticles;
    if (!allModels) return KeyMode::ModelStrings;
    return KeyMode::GroupStrings;
}

namespace {

// Dates stored as "YYYYMMDD" compared as texts; a blank date is in no period.
bool inPeriod(std::string_view raw, const std::string& from, const std::string& to) {
    // Both end days count: "20240331" still lies in a period that ends on 31 March 2024.
    return !raw.empty() && raw[0] != ' ' && raw >= from && raw <= to;
}

// Collects the rows of one run. It keeps references to the context and the query, so both must
// outlive it. Feed it through line() and chain(), then call finish() once, since that hands the
// rows away.
class Builder {
public:
    Builder(const RepContext& ctx, const RepQuery& q)
        : ctx_(ctx), q_(q), mode_(keyModeOf(q)), group_(groupCodeOf(q)), model_(modelKeyOf(q)) {
        // Kept without trailing blanks, so ModelArticles compares just the length of the code;
        // ModelStrings pads it to three characters again.
        modelCode_ = std::string(common::rtrimRaw(model_.substr(0, 3)));
        strings_ = model_.back();
    }

    // An order line; false when the run must stop (a missing RMB rate).
    bool line(std::string_view artnr, std::string_view artgrp, double qty, double amount, std::string_view curr,
              Date date, bool lastYear) {
        std::string key;
        // A line outside the selection is passed over before its amount is converted, so a missing
        // RMB rate stops the run only when a selected line needs it.
        if (!keyOf(artnr, artgrp, key)) return true;
        std::optional<double> eur = CONV2EURO(amount, curr, *ctx_.rates);
        if (!eur) return false;
        add(key, artgrp, qty, *eur, date, lastYear);
        return true;
    }
    // The amounts arrive in euro already, so there is nothing to convert and no way to fail,
    // unlike line().
    void chain(std::string_view artnr, std::string_view artgrp, double qty, double eur, Date date, bool lastYear) {
        std::string key;
        if (keyOf(artnr, artgrp, key)) add(key, artgrp, qty, eur, date, lastYear);
    }

    std::vector<RepRow> finish() {
        // The changes can be computed only now, when both years of each row are complete.
        for (auto& r : rows_) {
            r.qtyDiff = common::DIFFPROZ(r.qtyTy, r.qtyLy);
            r.toDiff = common::DIFFPROZ(r.toTy, r.toLy);
        }
        // The rows of one sort key keep the order in which they were added.
        std::stable_sort(rows_.begin(), rows_.end(), [](const RepRow& a, const RepRow& b) { return a.sfeld < b.sfeld; });
        return std::move(rows_);
    }

private:
    // Builds the row key for the mode; false means that the record is outside the selection and
    // must not be counted.
    bool keyOf(std::string_view artnrIn, std::string_view artgrp, std::string& key) {
        const std::string_view artnr = common::rtrimRaw(artnrIn);
        // Article numbers starting with "SON" are left out in every mode.
        if (artnr.substr(0, 3) == "SON") return false;
        const common::GroupLookups& g = *ctx_.groups;
        switch (mode_) {
            case KeyMode::Groups:
                // The key is the name and not the code, so groups whose names agree in the first
                // 20 characters share one row.
                key = pad(g.CGETAGNAME(g.CGETGRPNUM(artgrp), kUnknownGroup), 20);
                return true;
            case KeyMode::GroupModels: {
                if (!LISINGRP(g, artgrp, group_)) return false;
                // The first three characters of the article number serve as the model code, so all
                // articles of a model fall into one row; other groups get a row per article.
                if (isInstrumentGroup(g, group_))
                    key = pad(ctx_.models->CGETINSTNAME(pad(artnr.substr(0, std::min<size_t>(3, artnr.size())), 3)), 20);
                else
                    key = pad(artnr, 20);
                return true;
            }
            case KeyMode::ModelArticles:
                if (!LISINGRP(g, artgrp, group_) || artnr.substr(0, modelCode_.size()) != modelCode_) return false;
                key = pad(artnr, 20);
                return true;
            case KeyMode::ModelStrings: {
                // The fourth character of an article number is its strings mark: model "AB" with
                // mark '7' asks for numbers starting with "AB 7". The padding keeps the mark in
                // that place for short codes.
                const std::string prefix = pad(modelCode_, 3) + strings_;
                if (artnr.substr(0, 4) != prefix) return false;
                key = pad(artnr, 20);
                return true;
            }
            case KeyMode::GroupStrings:
                // The length is tested first because the strings mark is read at index 3, which
                // shorter article numbers do not have.
                if (!LISINGRP(g, artgrp, group_) || artnr.size() < 4 || artnr[3] != strings_) return false;
                key = pad(ctx_.models->CGETINSTNAME(pad(artnr.substr(0, 3), 3)), 20);
                return true;
        }
        return false;
    }

    void add(const std::string& key, std::string_view artgrp, double qty, double eur, Date date, bool lastYear) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            const common::GroupLookups& g = *ctx_.groups;
            RepRow r;
            r.key = key;
            // The first record of a key fixes the group and sort field of its row; later records
            // only add to the sums. The order in which sources are read can therefore show in the
            // result.
            r.artgrp = g.CGETGRPNUM(artgrp);
            r.sfeld = g.CGETAGSFELD(r.artgrp);
            rows_.push_back(std::move(r));
            it = index_.emplace(key, rows_.size() - 1).first;
        }
        RepRow& r = rows_[it->second];
        (lastYear ? r.qtyLy : r.qtyTy) += qty;
        (lastYear ? r.toLy : r.toTy) += eur;
        // Keeps the latest date over both periods, whichever source is read first; an empty date
        // never replaces a known one.
        if (!date.empty() && (r.lastDate.empty() || date > r.lastDate)) r.lastDate = date;
    }

    const RepContext& ctx_;
    const RepQuery& q_;
    KeyMode mode_;
    std::string group_, model_, modelCode_;
    char strings_ = 'L';
    std::vector<RepRow> rows_;
    // Maps a key to a position in rows_, not to a pointer, because the vector may move its rows as
    // it grows.
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace

// Gives an error text, or nothing on success. The contents of out are overwritten at the start, so
// it must not still hold tables that need closing. After an error the tables opened here are
// closed again.
std::optional<std::string> OPENDBF(const RepContext& ctx, const RepQuery& q, RepSources& out) {
    out = RepSources{};
    const Market* m = marketOf(q.market);
    if (!m) return "Unknown market " + std::to_string(q.market);
    const common::Catalogue& cat = common::catalogueOf("repboard");
    std::optional<std::string> error;
    auto open = [&](const std::string& alias) -> Table* {
        const common::TableDef* def = cat.findAlias(alias);
        if (!def) {
            error = "The table " + alias + " is not configured.";
            return nullptr;
        }
        // A table the session already holds is reused and not noted in opened, so that
        // closeSources leaves it open for its other users.
        if (Table* t = ctx.session->find(def->alias)) return t;
        try {
            common::OpenOptions o;
            o.readOnly = true;
            Table& t = common::openTable(*ctx.session, ctx.place, *def, o);
            // Noted only once the table is open, so the list names just what this run has to
            // close.
            out.opened.push_back(def->alias);
            return &t;
        } catch (const std::exception& e) {
            error = "The table " + common::tableFile(ctx.place, *def).string() + " cannot be opened:\r\n" + e.what();
        }
        return nullptr;
    };
    try {
        const std::string suffix = m->suffix;
        // CPOS supplies last year's lines and CAUF this year's; the suffix "PL" gives the aliases
        // CPOSPL and CAUFPL. Looking up the fields here lets a missing one end the run before
        // anything is summed.
        if (Table* t = open("CPOS" + suffix)) out.sources.push_back({t, true, common::OrderLineFields(*t), {}});
        if (!error)
            if (Table* t = open("CAUF" + suffix)) out.sources.push_back({t, false, common::OrderLineFields(*t), {}});
        const KeyMode mode = keyModeOf(q);
        // Chain positions count only for Export, and only while neither a model nor a strings
        // choice narrows the selection.
        if (!error && m->data == MarketData::Export && (mode == KeyMode::Groups || mode == KeyMode::GroupModels))
            if (Table* t = open("FXP")) {
                // Last year's chain positions after last year's lines, this year's after this year's.
                const common::ChainPosFields f(*t);
                // The same table is entered twice, once per year, which gives the order CPOS, FXP,
                // CAUF, FXP. Inserting at position 1 is valid because CPOS has been added by the
                // time this is reached without an error.
                out.sources.insert(out.sources.begin() + 1, RepSource{t, true, {}, f});
                out.sources.push_back({t, false, {}, f});
            }
    } catch (const common::UnknownFieldError& e) {
        error = std::string(e.what()) + "\r\nNothing was computed.";
    }
    if (error) closeSources(ctx, out);
    return error;
}

void closeSources(const RepContext& ctx, RepSources& s) {
    // Asks the session first, as a table may have been closed in the meantime. The reset
    // afterwards drops the table pointers and makes a second call harmless.
    for (const auto& a : s.opened)
        if (ctx.session->find(a)) ctx.session->close(a);
    s = RepSources{};
}

// Returns either rows or an error text. On a cancel or a missing rate the sums gathered so far are
// dropped, so a partial statistic is not shown.
RepOutcome GETDATA(const RepContext& ctx, const RepQuery& q) {
    RepOutcome out;
    // Every source and its fields before anything is summed.
    RepSources src;
    if (auto error = OPENDBF(ctx, q, src)) {
        out.error = *error;
        return out;
    }
    Builder b(ctx, q);
    long total = 0, done = 0;
    // Counts all records, not just matching ones, and a table listed for both years counts twice
    // because it is read twice; done grows in the same way.
    for (const auto& s : src.sources) total += long(s.table->lastRec());
    const std::string tyF = dtos(q.tyFrom), tyT = dtos(q.tyTo), lyF = dtos(q.lyFrom), lyT = dtos(q.lyTo);
    const bool byMarket = filtersCustomers(q.market);
    const std::string customer = std::string(common::trimRaw(q.kdnr));
    // Whether a customer counts in the market, once per customer (the lines come mixed by customer).
    common::CustomerCache belongs;
    for (const auto& s : src.sources) {
        Table& t = *s.table;
        // OPENDBF fills exactly one of the two field sets per source; the choices below map both
        // layouts to the same set of field numbers.
        const bool chain = s.chain.has_value();
        const std::string& from = s.lastYear ? lyF : tyF;
        const std::string& to = s.lastYear ? lyT : tyT;
        const int date = chain ? s.chain->INV_DATE : s.line->FAKT_DATUM;
        const int kdnr = chain ? s.chain->CUST_ID : s.line->KDNR;
        const int artnr = chain ? s.chain->ARTNR : s.line->ARTNR;
        const int artgrp = chain ? s.chain->ARTGRP : s.line->ARTGRP;
        const int qty = chain ? s.chain->ORDER_QTY : s.line->ANZ;
        const int value = chain ? s.chain->VAL_EURO : s.line->GESAMT;
        // Chain positions have no currency field; -1 is never read, since only the line() branch
        // uses it.
        const int curr = chain ? -1 : s.line->CURR;
        // Order 0 walks the records in their physical order, independent of any index that is
        // active on a reused table.
        t.setOrder(0);
        for (t.goTop(); !t.eof(); t.skip()) {
            ++done;
            // Progress is reported every 256 records, and a false answer from the callback cancels
            // the run.
            if (ctx.progress && done % 256 == 0 && !ctx.progress(done, total)) {
                closeSources(ctx, src);
                out.cancelled = true;
                out.error = "The statistic was cancelled.";
                return out;
            }
            // The period is tested on the raw text first, so records outside it cost no customer
            // check and no conversion of numbers.
            if (!inPeriod(t.raw(date), from, to)) continue;
            const std::string_view nr = common::trimRaw(t.raw(kdnr));
            if (!q.allCustomers && nr != customer) continue;
            if (byMarket && !chain) {
                if (!belongs.get(nr, [&] { return LKDISNAT(nr, q.market) ? 1 : 0; })) continue;
            }
            if (chain) {
                b.chain(t.raw(artnr), t.raw(artgrp), t.num(qty), t.num(value), t.date(date), s.lastYear);
            } else if (!b.line(t.raw(artnr), t.raw(artgrp), t.num(qty), t.num(value), t.raw(curr), t.date(date),
                               s.lastYear)) {
                closeSources(ctx, src);
                out.error = std::string(kRmbRateMessage);
                return out;
            }
        }
    }
    // The last records after a multiple of 256 were not reported, so this brings the display to
    // its end.
    if (ctx.progress) ctx.progress(total, total);
    closeSources(ctx, src);
    out.rows = b.finish();
    return out;
}

// Change in percent: 120 after 100 gives 20. Without a base value the result is 0, whatever the
// new value is.
double footerChange(double now, double before) { return before == 0 ? 0.0 : (now - before) / before * 100.0; }

RepFooter UPDFOOTVALS(const std::vector<RepRow>& rows) {
    RepFooter f;
    for (const auto& r : rows) {
        f.qtyLy += r.qtyLy;
        f.qtyTy += r.qtyTy;
        f.toLy += r.toLy;
        f.toTy += r.toTy;
    }
    // Computed from the totals, not averaged over the rows: rows going from 10 to 20 and from 90
    // to 90 make 100 to 110, a change of 10 percent, not 50.
    f.qtyDiff = footerChange(f.qtyTy, f.qtyLy);
    f.toDiff = footerChange(f.toTy, f.toLy);
    return f;
}

// Both periods start on 1 January, and this year's ends on today's day and month in the given
// year. With 29 February 2024 as today and year 2023, the end becomes 28 February 2023.
Periods periodsFor(int year, Date today) {
    Periods p;
    p.tyFrom = Date::fromYmd(year, 1, 1);
    p.tyTo = Date::fromYmd(year, today.month(), today.day());
    // 29 February in a year without it: the last day of February.
    if (p.tyTo.empty()) p.tyTo = Date::fromYmd(year, 2, 28);
    p.lyFrom = Date::fromYmd(year - 1, 1, 1);
    // Derived from the corrected end date, so it has to follow the February step.
    p.lyTo = common::DMAKEVJ(p.tyTo);
    return p;
}

// Gives no text for the choice of all strings or a blank one. Leading blanks of the choice are
// kept: " 10" becomes " 10-str.".
std::string stringsText(std::string_view choice) {
    if (choice == kAllStrings || common::trimRaw(choice).empty()) return {};
    return std::string(choice) + "-str.";
}

std::string printTitle(const RepQuery& q, std::string_view customerName) {
    const DateFormat f{"dd.mm.yyyy", 2000};
    // The customer name matters only when a single customer was chosen.
    std::string title = "Sales to " + (q.allCustomers ? std::string("All Customers") : std::string(common::trimRaw(customerName)));
    title += " Period " + dtoc(q.tyFrom, f) + "-" + dtoc(q.tyTo, f) + " to " + dtoc(q.lyFrom, f) + "-" + dtoc(q.lyTo, f);
    title += " " + std::string(common::trimRaw(q.groupChoice)) + ", " + q.modelChoice + " " + q.stringsChoice;
    // Only a certain strings choice gets the ending, so the choice of all strings stands in the
    // title as it is.
    if (q.stringsChoice != kAllStrings) title += "-str.";
    return title;
}

}  // namespace xq::repboard
