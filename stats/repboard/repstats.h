#pragma once
// The customer statistics: for one market the invoiced quantities and euro turnover of one customer
// or of all customers, this year to date against the same part of last year, by product group, by
// instrument model or by article.
//
//   RepContext ctx{&session, place, &groups, &models, &rates};
//   RepQuery q = ...;                               // market, choices, customer, the four dates
//   RepOutcome out = GETDATA(ctx, q);               // every source opened first, then read once
//   if (out.error) { show(*out.error); return; }
//   RepFooter f = UPDFOOTVALS(out.rows);
//
// The rows are kept in memory in sort-key order (the old per-user work table held the turnover in
// N 10,2 fields, which overflowed on a market's year). A source that cannot be opened stops the
// run with a message naming it, and there are no partial totals.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fields.h"
#include "common/statistics.h"
#include "common/chain_fields.h"
#include "common/desk_fields.h"
#include "common/tableopen.h"
#include "platform/settings/settings.h"
#include "platform/values/date.h"
#include "platform/xbase/session.h"

namespace xq::repboard {

// ---- markets ---------------------------------------------------------------------------------------

enum class MarketData { Home, Branch, Export };

struct Market {
    int button;            // id of its button in the start window
    int number;            // 1 .. 9
    const char* name;      // in titles
    const char* caption;   // under its button
    MarketData data;
    const char* suffix;    // of the catalogue aliases CAUF, CPOS, CST
};

// The nine markets in the order of the start window's buttons.
const std::vector<Market>& markets();
// The market of a number; nullptr for an unknown number.
const Market* marketOf(int number);
// Whether the market's customers are those of the main data set picked by LKDISNAT (1, 2, 3, 8).
bool filtersCustomers(int number);

// The market code of a number: DE, AT, CH, CZ, PL, UK, XP, ED, BN for 1 .. 9; "" otherwise.
std::string marketCode(int number);
// The market code of a customer of the main data set: exceptions, then number ranges; "" for none.
std::string customerMarket(std::string_view kdnr);
// Whether the customer belongs to the market.
bool LKDISNAT(std::string_view kdnr, int market);

// ---- rates -----------------------------------------------------------------------------------------

// The five statistics rates (a zero one taken from the configuration record) and STAT_RMB as it
// stands: a zero RMB rate stops only a run that meets an RMB amount.
common::StatisticsRatesResult loadRates(const std::filesystem::path& rateTable, const common::ConfigRecord* config);

// An amount in euros: divided by the rate of "USD", "GBP", "SFR", "CZK", "PLN", "RMB"; "EUR" and
// every other code unchanged. nullopt for an RMB amount while the RMB rate is 0.
std::optional<double> CONV2EURO(double amount, std::string_view currency, const common::StatisticsRates& rates);

// The message of a run that met an RMB amount without an RMB rate.
inline constexpr std::string_view kRmbRateMessage = "XQ_Kurse - Kurs für RMB prüfen !";

// ---- product groups and models ---------------------------------------------------------------------

inline constexpr std::string_view kAllGroups = "All Product Groups";
inline constexpr std::string_view kAllModels = "All Models";
inline constexpr std::string_view kAllStrings = "All";

// "All Product Groups", then "<code> - <name>" per master group (an article group without map entry
// counts as its own group), without repeats, in sort-key order.
std::vector<std::string> AGETARTGRPS(const common::GroupLookups& groups);
// Whether the article group's master group (or the group itself when unmapped) equals `code`.
bool LISINGRP(const common::GroupLookups& groups, std::string_view artgrp, std::string_view code);
// The name of a row of a group: master description, else the group's name, else this text.
inline constexpr std::string_view kUnknownGroup = "unknown Product Group";

// Whether a product-group choice's code is one of the instrument groups 001, 002, 005 (or the
// master group one of them belongs to): their rows are keyed by model, and models and strings may
// be chosen for them.
bool isInstrumentGroup(const common::GroupLookups& groups, std::string_view code);

// The string choices; the last character is compared with an article number's fourth character.
const std::vector<std::string>& stringChoices();

// The fields of the model table (modell: CODE, DESCR, DESCRLONG), resolved when it is read.
struct ModelFields {
    int CODE, DESCR, DESCRLONG;
    explicit ModelFields(const xbase::Table& t) : ModelFields(common::FieldResolver(t)) {}
    explicit ModelFields(const common::FieldResolver& f)
        : CODE(f("CODE")), DESCR(f("DESCR")), DESCRLONG(f("DESCRLONG")) {}
};

// The instrument models of the model table, read once.
class Models {
public:
    struct Model {
        std::string code, descr, descrLong;   // without trailing blanks
    };
    Models() = default;
    explicit Models(std::vector<Model> list) : list_(std::move(list)) {}
    // Reads the model table at `file`; throws common::OpenError naming it when it cannot be opened,
    // common::UnknownFieldError naming table and field when it lacks one.
    static Models read(const std::filesystem::path& file);

    // "All Models", then "<CODE> - <DESCRLONG>" of every model, sorted.
    std::vector<std::string> choices() const;
    // The model's DESCR, else "unknown Model " followed by the code; answers are kept.
    const std::string& CGETINSTNAME(std::string_view code) const;
    const std::vector<Model>& list() const { return list_; }

private:
    std::vector<Model> list_;
    mutable std::map<std::string, std::string, std::less<>> cache_;
};

// The model table: "modell.dbf" in the data root unless the setting names another file.
extern const settings::Setting kModelTableSetting;
std::filesystem::path modelTableFile(const std::filesystem::path& dataRoot, const settings::Settings& s);

// ---- the run ---------------------------------------------------------------------------------------

struct RepQuery {
    int market = 1;
    std::string groupChoice = std::string(kAllGroups);
    std::string modelChoice = std::string(kAllModels);
    std::string stringsChoice = std::string(kAllStrings);
    bool allCustomers = true;
    std::string kdnr;               // the customer when not all customers
    Date tyFrom, tyTo, lyFrom, lyTo;
};

// The five ways the rows are keyed.
enum class KeyMode {
    Groups,          // all product groups: key = group name; chain positions included
    GroupModels,     // one group, all models, all strings: model name (001, 002, 005) or article
    ModelArticles,   // one group, one model, all strings: article number
    ModelStrings,    // one group, one model, one strings choice: article number
    GroupStrings,    // one group, all models, one strings choice: model name
};
KeyMode keyModeOf(const RepQuery& q);
// The group code ("ALL" for all groups) and the model key ("ALLL" for all models and strings).
std::string groupCodeOf(const RepQuery& q);
std::string modelKeyOf(const RepQuery& q);

struct RepRow {
    std::string key;      // 20 characters
    std::string artgrp;   // master group of the first line of the row
    double qtyLy = 0, qtyTy = 0, qtyDiff = 0;
    double toLy = 0, toTy = 0, toDiff = 0;
    Date lastDate;
    std::string sfeld;    // sort key of the row's group
};

struct RepContext {
    xbase::Session* session = nullptr;
    common::Place place;                          // the data root
    const common::GroupLookups* groups = nullptr;
    const Models* models = nullptr;
    const common::StatisticsRates* rates = nullptr;
    // Called with the records read so far and their total; false cancels the run.
    std::function<bool(long done, long total)> progress;
};

struct RepOutcome {
    std::vector<RepRow> rows;            // in sort-key order
    std::optional<std::string> error;    // a source not opened, a missing RMB rate, cancelled
    bool cancelled = false;
};

// A source table of a run with its field handles: order lines or chain positions.
struct RepSource {
    xbase::Table* table = nullptr;
    bool lastYear = false;
    std::optional<common::OrderLineFields> line;
    std::optional<common::ChainPosFields> chain;
};
struct RepSources {
    std::vector<RepSource> sources;   // in reading order: last year's before this year's
    std::vector<std::string> opened;  // the aliases OPENDBF opened (closed by closeSources)
};

// Opens the market's tables a run reads (last year's and this year's lines; the export market's
// chain positions in the two all-model views) and resolves their fields. The error names a table
// that cannot be opened, or the table and the field it lacks; nothing stays open then.
std::optional<std::string> OPENDBF(const RepContext& ctx, const RepQuery& q, RepSources& out);
void closeSources(const RepContext& ctx, RepSources& s);

// Fills the rows of a run: last year's lines before this year's, keyed by the choices. Every source
// and its fields are taken (OPENDBF) before anything is summed.
RepOutcome GETDATA(const RepContext& ctx, const RepQuery& q);

struct RepFooter {
    double qtyLy = 0, qtyTy = 0, qtyDiff = 0;
    double toLy = 0, toTy = 0, toDiff = 0;
};
// The sums of the quantity and turnover columns and their changes: (this - last) / last * 100,
// unbounded, 0 when last year's sum is 0.
RepFooter UPDFOOTVALS(const std::vector<RepRow>& rows);
double footerChange(double now, double before);

// The two periods of a market window for `today` in `year`: 1 January to today's day and month,
// and the same one year earlier (29 February gives 28 February).
struct Periods {
    Date tyFrom, tyTo, lyFrom, lyTo;
};
Periods periodsFor(int year, Date today);

// The strings text of titles: the choice followed by "-str.", or "" for "All".
std::string stringsText(std::string_view choice);
// The title of the printed report.
std::string printTitle(const RepQuery& q, std::string_view customerName);

}  // namespace xq::repboard
