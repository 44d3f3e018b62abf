#include "stats/salesboard/building.h"

#include <algorithm>
#include <unordered_map>

#include "common/catalogue.h"
#include "common/orders.h"

namespace xq::salesboard {

using xbase::Table;

namespace {

std::string_view rtrimView(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

int numberOf(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The fields of an order line, resolved once per table.
struct LineFields {
    int kdnr, vknr, artgrp, anz, gesamt, curr, provision, faktDatum, aufVom;
    explicit LineFields(const Table& t)
        : kdnr(t.field("KDNR")), vknr(t.field("VKNR")), artgrp(t.field("ARTGRP")), anz(t.field("ANZ")),
          gesamt(t.field("GESAMT")), curr(t.field("CURR")), provision(t.field("PROVISION")),
          faktDatum(t.field("FAKT_DATUM")), aufVom(t.field("AUF_VOM")) {}
    int date(DateKind k) const { return k == DateKind::Invoice ? faktDatum : aufVom; }
};

struct ChainFields {
    int custId, artgrp, valEuro, invDate, subDate, salesArea;
    explicit ChainFields(const Table& t)
        : custId(t.field("CUST_ID")), artgrp(t.field("ARTGRP")), valEuro(t.field("VAL_EURO")),
          invDate(t.field("INV_DATE")), subDate(t.field("SUB_DATE")), salesArea(t.field("SALES_AREA")) {}
    int date(DateKind k) const { return k == DateKind::Invoice ? invDate : subDate; }
};

// Opens a table of the catalogue shared, read only; the error names it.
Table* openSource(const RunContext& ctx, std::string_view table, std::string_view alias, std::optional<RunError>& err) {
    const common::Catalogue& cat = common::catalogueOf("salesboard");
    const common::TableDef* def = cat.findAlias(alias);
    if (!def) {
        err = RunError{"Tabelle " + std::string(table) + " ist nicht eingerichtet."};
        return nullptr;
    }
    if (ctx.session->find(def->alias)) ctx.session->close(def->alias);
    try {
        common::OpenOptions o;
        o.readOnly = true;
        return &common::openTable(*ctx.session, ctx.place, *def, o);
    } catch (const common::OpenError& e) {
        err = RunError{"Die Tabelle " + common::tableFile(ctx.place, *def).string() +
                       " kann nicht geöffnet werden:\r\n" + e.what()};
    } catch (const std::exception& e) {
        err = RunError{"Die Tabelle " + std::string(table) + " kann nicht geöffnet werden:\r\n" + e.what()};
    }
    return nullptr;
}

void closeSource(const RunContext& ctx, Table* t) {
    if (!t) return;
    std::string alias = t->alias();   // the table goes away with its area
    ctx.session->close(alias);
}

// Calls the responsiveness hook every 20 records.
struct Pulse {
    const RunContext& ctx;
    int n = 0;
    void operator()() {
        if (++n % 20 == 0 && ctx.responsive) ctx.responsive();
    }
};

// LKDISNAT with the answers kept per customer number for the run.
class CustomerMarket {
public:
    CustomerMarket(std::string market, std::string own) : market_(std::move(market)), own_(std::move(own)) {}
    bool operator()(std::string_view kdnr) {
        uint64_t k = 0;
        for (char c : kdnr.substr(0, 8)) k = (k << 8) | uint8_t(c);
        auto it = cache_.find(k);
        if (it != cache_.end()) return it->second;
        bool b = LKDISNAT(kdnr, market_, own_);
        cache_.emplace(k, b);
        return b;
    }

private:
    std::string market_, own_;
    std::unordered_map<uint64_t, bool> cache_;
};

}  // namespace

// ---- the sums ---------------------------------------------------------------------------------------

Sums& Aggregation::at(const std::string& group, const std::string& key, const std::string& sfeld) {
    std::string k = group + '\x01' + key;
    auto it = sums_.find(k);
    if (it == sums_.end()) {
        Sums s;
        s.group = group;
        s.key = key;
        s.sfeld = sfeld;
        it = sums_.emplace(std::move(k), std::move(s)).first;
    }
    return it->second;
}

const Sums* Aggregation::find(std::string_view group, std::string_view key) const {
    std::string k = std::string(group) + '\x01' + std::string(key);
    auto it = sums_.find(k);
    return it == sums_.end() ? nullptr : &it->second;
}

void Aggregation::dropEmpty() {
    for (auto it = sums_.begin(); it != sums_.end();) {
        const Sums& s = it->second;
        if ((s.salesPy == 0 && s.salesRy == 0) || rtrimView(s.group).empty())
            it = sums_.erase(it);
        else
            ++it;
    }
}

std::vector<std::string> Aggregation::groups() const {
    std::vector<std::string> out;
    for (const auto& [k, s] : sums_)
        if (out.empty() || out.back() != s.group) out.push_back(s.group);
    return out;
}

std::vector<RunSeller> tickedSellers(const std::vector<Salesperson>& list) {
    std::vector<RunSeller> out;
    for (const auto& p : list)
        if (p.selected) out.push_back({p.vknr, p.name});
    std::stable_sort(out.begin(), out.end(), [](const RunSeller& a, const RunSeller& b) { return a.vknr < b.vknr; });
    return out;
}

namespace {

// The sums a market line adds to: its master group and salesperson key; nullptr for a group
// excluded from statistics.
Sums* marketSums(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp,
                 const std::vector<RunSeller>& sellers, std::string_view vknr, bool summary) {
    std::string group = groups.CGETGRPNUM(artgrp);
    if (!groups.LIS4STAT(group)) return nullptr;
    std::string key;
    if (summary) {
        key = "ZZ";
    } else {
        key = "99";
        std::string v(vknr.substr(0, 2));
        v.resize(2, ' ');
        for (const auto& s : sellers)
            if (s.vknr == v) {
                key = v;
                break;
            }
    }
    return &agg.at(group, key, groups.CGETAGSFELD(group));
}

Sums* exportSums(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp, std::string_view kdnr) {
    std::string group = common::GroupLookups::key(artgrp);
    if (!groups.LIS4STAT(group)) return nullptr;
    return &agg.at(group, std::string(kdnr), groups.CGETAGSFELD(group));
}

void addTo(Sums* s, double value, bool previousYear, double quantity) {
    if (!s) return;
    if (previousYear) {
        s->salesPy += value;
        s->qtyPy += quantity;
    } else {
        s->salesRy += value;
        s->qtyRy += quantity;
    }
}

// Up to eight bytes as one number (the raw field bytes of a group, a salesperson or a customer).
uint64_t pack(std::string_view a, std::string_view b = {}) {
    uint64_t k = 0;
    for (char c : a) k = (k << 8) | uint8_t(c);
    for (char c : b) k = (k << 8) | uint8_t(c);
    return k;
}

// The look-ups of GETVK_EU done once per article group and salesperson of a run.
class MarketSink {
public:
    MarketSink(Aggregation& agg, const common::GroupLookups& groups, const std::vector<RunSeller>& sellers,
               bool summary)
        : agg_(agg), groups_(groups), sellers_(sellers), summary_(summary) {}
    void add(std::string_view artgrp, std::string_view vknr, double value, bool previousYear, double quantity) {
        const uint64_t k = pack(artgrp.substr(0, 3), vknr.substr(0, 2));
        auto it = cache_.find(k);
        if (it == cache_.end()) it = cache_.emplace(k, marketSums(agg_, groups_, artgrp, sellers_, vknr, summary_)).first;
        addTo(it->second, value, previousYear, quantity);
    }

private:
    Aggregation& agg_;
    const common::GroupLookups& groups_;
    const std::vector<RunSeller>& sellers_;
    bool summary_;
    std::unordered_map<uint64_t, Sums*> cache_;
};

class ExportSink {
public:
    ExportSink(Aggregation& agg, const common::GroupLookups& groups, std::string key)
        : agg_(agg), groups_(groups), key_(std::move(key)) {}
    void add(std::string_view artgrp, double value, bool previousYear) {
        const uint64_t k = pack(artgrp.substr(0, 3));
        auto it = cache_.find(k);
        if (it == cache_.end()) it = cache_.emplace(k, exportSums(agg_, groups_, artgrp, key_)).first;
        addTo(it->second, value, previousYear, 0);
    }

private:
    Aggregation& agg_;
    const common::GroupLookups& groups_;
    std::string key_;
    std::unordered_map<uint64_t, Sums*> cache_;
};

// A date field's stored text "YYYYMMDD" within a period given as the same texts; blank is never.
bool inRawPeriod(std::string_view raw, const std::string& from, const std::string& to) {
    return raw[0] != ' ' && raw >= from && raw <= to;
}

}  // namespace

void GETVK_EU(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp,
              const std::vector<RunSeller>& sellers, std::string_view vknr, double value, bool previousYear,
              double quantity, bool summary) {
    addTo(marketSums(agg, groups, artgrp, sellers, vknr, summary), value, previousYear, quantity);
}

void PUTVK_XP(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp, std::string_view kdnr,
              double value, bool previousYear) {
    addTo(exportSums(agg, groups, artgrp, kdnr), value, previousYear, 0);
}

MarketSources sourcesOf(std::string_view market) {
    if (market == "DE" || market == "CH" || market == "AU") return {"posvorj", "auftrag", "", true, false};
    if (market == "UK" || market == "CZ" || market == "PL" || market == "BN")
        return {"posvorj", "auftrag", std::string(market), false, false};
    if (market == "SA") return {"xposvorj", "xauftrag", "X", false, true};
    return {};
}

namespace {

// Periods longer than this are read as one sequential pass over the current table: fetching most
// of a table record by record in date order costs many times what reading it in place does.
constexpr int kSequentialDays = 45;

// Calls `line` for every record of the current table whose date field (stored "YYYYMMDD") lies in
// the period: along the date order from the first day for a short period, else in one pass.
template <class F>
void forPeriod(const RunContext& ctx, Table& t, int dateField, const std::string& order, Date from, Date to, F&& line) {
    const std::string f = xq::dtos(from), l = xq::dtos(to);
    Pulse pulse{ctx};
    if (to - from > kSequentialDays || order.empty() || !t.setOrder(order)) {
        t.setOrder(common::orders::NATURAL);
        for (t.goTop(); !t.eof(); t.skip()) {
            pulse();
            if (inRawPeriod(t.raw(dateField), f, l)) line();
        }
        return;
    }
    t.seek(xq::Value(from), true);
    for (; !t.eof(); t.skip()) {
        pulse();
        std::string_view d = t.raw(dateField);
        if (d[0] != ' ' && d > l) break;
        if (inRawPeriod(d, f, l)) line();
    }
}

// The chain-sale positions of the South American sales area in a period, to the first salesperson
// of the market's list.
void addChainSales(const RunContext& ctx, Table& fx, MarketSink& sink, const std::string& firstSeller, Date from,
                   Date to, DateKind kind, bool previousYear) {
    const ChainFields f(fx);
    const int df = f.date(kind);
    const std::string first = xq::dtos(from), last = xq::dtos(to);
    Pulse pulse{ctx};
    fx.setOrder(common::orders::NATURAL);
    for (fx.goTop(); !fx.eof(); fx.skip()) {
        pulse();
        if (rtrimView(fx.raw(f.salesArea)) != "5") continue;
        if (!inRawPeriod(fx.raw(df), first, last)) continue;
        sink.add(fx.raw(f.artgrp), firstSeller, fx.num(f.valEuro), previousYear, 0);
    }
}

}  // namespace

MarketOutcome STAT_EU(const RunContext& ctx, const std::vector<Salesperson>& list, std::string_view market,
                      const Criteria& c) {
    MarketOutcome out;
    MarketRun run;
    run.sellers = tickedSellers(list);
    if (run.sellers.empty()) return out;
    const MarketSources src = sourcesOf(market);
    const bool sa = market == "SA";
    int lowest = 0, highest = 0;
    if (sa) {
        lowest = numberOf(run.sellers.front().vknr);
        highest = lowest;
        for (const auto& s : run.sellers) {
            lowest = std::min(lowest, numberOf(s.vknr));
            highest = std::max(highest, numberOf(s.vknr));
        }
    }
    run.sellers.push_back({"99", "Sonstige VK-Nr."});
    const std::string firstSeller = list.empty() ? std::string("99") : list.front().vknr;

    // Every source is opened before anything is summed: a missing one stops the run.
    std::optional<RunError> err;
    std::string prevAlias = (sa ? "XPOVJ" : "POVJ" + src.alias);
    std::string curAlias = (sa ? "XAUF" : "AUF" + src.alias);
    Table* prev = c.comparison ? openSource(ctx, src.previous, prevAlias, err) : nullptr;
    Table* cur = err ? nullptr : openSource(ctx, src.current, curAlias, err);
    Table* fx = (!err && sa) ? openSource(ctx, "fx_pos", "FXP", err) : nullptr;
    if (err) {
        closeSource(ctx, prev);
        closeSource(ctx, cur);
        out.error = err;
        return out;
    }

    CustomerMarket customerOk(std::string(market), ctx.ownCustomers);
    auto lineCounts = [&](Table& t, const LineFields& f) {
        if (c.commissionOnly && !t.logical(f.provision)) return false;
        if (sa) {
            int v = numberOf(t.raw(f.vknr));
            if (v < lowest || v > highest) return false;
        }
        if (src.customerCondition && !customerOk(t.raw(f.kdnr))) return false;
        return true;
    };

    MarketSink sink(run.sums, *ctx.groups, run.sellers, c.summary);
    // The previous year: the whole table, read once.
    if (prev) {
        const Date from = previousFrom(c), to = previousTo(c);
        const LineFields f(*prev);
        const int df = f.date(c.kind);
        const std::string first = xq::dtos(from), last = xq::dtos(to);
        Pulse pulse{ctx};
        prev->setOrder(common::orders::NATURAL);
        for (prev->goTop(); !prev->eof(); prev->skip()) {
            pulse();
            if (!inRawPeriod(prev->raw(df), first, last) || !lineCounts(*prev, f)) continue;
            sink.add(prev->raw(f.artgrp), prev->raw(f.vknr),
                     common::NCOMPEURO(prev->num(f.gesamt), prev->raw(f.curr), *ctx.rates), true, 0);
        }
        if (fx) addChainSales(ctx, *fx, sink, firstSeller, from, to, c.kind, true);
    }

    // The chosen period along the date order (or in one pass, see forPeriod).
    {
        const LineFields f(*cur);
        const int df = f.date(c.kind);
        const common::TableDef* def = common::catalogueOf("salesboard").findAlias(curAlias);
        const std::string order = (def && def->indexes.size() >= 2)
                                      ? def->indexes[c.kind == DateKind::Invoice ? 0 : 1].name
                                      : std::string();
        forPeriod(ctx, *cur, df, order, c.from, c.to, [&] {
            if (!lineCounts(*cur, f)) return;
            sink.add(cur->raw(f.artgrp), cur->raw(f.vknr),
                     common::NCOMPEURO(cur->num(f.gesamt), cur->raw(f.curr), *ctx.rates), false, cur->num(f.anz));
        });
        if (fx) addChainSales(ctx, *fx, sink, firstSeller, c.from, c.to, c.kind, false);
    }
    closeSource(ctx, prev);
    closeSource(ctx, cur);
    closeSource(ctx, fx);
    run.sums.dropEmpty();
    out.run = std::move(run);
    return out;
}

ExportOutcome STAT_XP(const RunContext& ctx, std::string_view kdnrIn, ChainMode chain, const Criteria& c) {
    ExportOutcome out;
    Aggregation agg;
    const bool all = c.allCustomers;
    std::string kdnr(kdnrIn.substr(0, 6));
    kdnr.resize(6, ' ');
    const std::string key = all ? std::string("999999") : kdnr;
    std::optional<RunError> err;
    Table* prev = nullptr;
    Table* cur = nullptr;
    Table* fx = nullptr;
    if (chain != ChainMode::Only) {
        if (c.comparison) prev = openSource(ctx, "xposvorj", "XPOVJ", err);
        if (!err) cur = openSource(ctx, "xauftrag", "XAUF", err);
    }
    if (!err && chain != ChainMode::Without) fx = openSource(ctx, "fx_pos", "FXP", err);
    if (err) {
        closeSource(ctx, prev);
        closeSource(ctx, cur);
        out.error = err;
        return out;
    }
    ExportSink sink(agg, *ctx.groups, key);
    if (prev) {
        const LineFields f(*prev);
        const int df = f.date(c.kind);
        const std::string first = xq::dtos(previousFrom(c)), last = xq::dtos(previousTo(c));
        Pulse pulse{ctx};
        auto take = [&] {
            if (inRawPeriod(prev->raw(df), first, last))
                sink.add(prev->raw(f.artgrp), common::NCOMPEURO(prev->num(f.gesamt), prev->raw(f.curr), *ctx.rates),
                         true);
        };
        if (all) {
            prev->setOrder(common::orders::NATURAL);
            for (prev->goTop(); !prev->eof(); prev->skip()) {
                pulse();
                take();
            }
        } else if (prev->setOrder("xpovkdnr")) {
            for (prev->seek(xq::Value(kdnr), false); !prev->eof() && prev->raw(f.kdnr) == kdnr; prev->skip()) {
                pulse();
                take();
            }
        }
    }
    if (cur) {
        const LineFields f(*cur);
        const int df = f.date(c.kind);
        forPeriod(ctx, *cur, df, c.kind == DateKind::Invoice ? "xaufkdat" : "xaudatum", c.from, c.to, [&] {
            if (!all && cur->raw(f.kdnr) != kdnr) return;
            sink.add(cur->raw(f.artgrp), common::NCOMPEURO(cur->num(f.gesamt), cur->raw(f.curr), *ctx.rates), false);
        });
    }
    if (fx) {
        const ChainFields f(*fx);
        const int df = f.date(c.kind);
        const std::string pfrom = xq::dtos(previousFrom(c)), pto = xq::dtos(previousTo(c));
        const std::string from = xq::dtos(c.from), to = xq::dtos(c.to);
        Pulse pulse{ctx};
        auto take = [&] {
            std::string_view d = fx->raw(df);
            if (c.comparison && inRawPeriod(d, pfrom, pto)) sink.add(fx->raw(f.artgrp), fx->num(f.valEuro), true);
            if (inRawPeriod(d, from, to)) sink.add(fx->raw(f.artgrp), fx->num(f.valEuro), false);
        };
        if (all) {
            fx->setOrder(common::orders::NATURAL);
            for (fx->goTop(); !fx->eof(); fx->skip()) {
                pulse();
                take();
            }
        } else if (fx->setOrder("cust_id")) {
            for (fx->seek(xq::Value(kdnr), false); !fx->eof() && fx->raw(f.custId) == kdnr; fx->skip()) {
                pulse();
                take();
            }
        }
    }
    closeSource(ctx, prev);
    closeSource(ctx, cur);
    closeSource(ctx, fx);
    agg.dropEmpty();
    out.sums = std::move(agg);
    return out;
}

}  // namespace xq::salesboard
