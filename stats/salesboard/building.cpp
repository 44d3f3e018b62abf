#include "stats/salesboard/building.h"

#include <algorithm>
#include <unordered_map>

#include "common/catalogue.h"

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

bool inPeriod(Date d, Date from, Date to) { return !d.empty() && d >= from && d <= to; }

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
        auto it = cache_.find(std::string(kdnr));
        if (it != cache_.end()) return it->second;
        bool b = LKDISNAT(kdnr, market_, own_);
        cache_.emplace(std::string(kdnr), b);
        return b;
    }

private:
    std::string market_, own_;
    std::unordered_map<std::string, bool> cache_;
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

void GETVK_EU(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp,
              const std::vector<RunSeller>& sellers, std::string_view vknr, double value, bool previousYear,
              double quantity, bool summary) {
    std::string group = groups.CGETGRPNUM(artgrp);
    if (!groups.LIS4STAT(group)) return;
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
    Sums& s = agg.at(group, key, groups.CGETAGSFELD(group));
    if (previousYear) {
        s.salesPy += value;
        s.qtyPy += quantity;
    } else {
        s.salesRy += value;
        s.qtyRy += quantity;
    }
}

void PUTVK_XP(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp, std::string_view kdnr,
              double value, bool previousYear) {
    std::string group = common::GroupLookups::key(artgrp);
    if (!groups.LIS4STAT(group)) return;
    Sums& s = agg.at(group, std::string(kdnr), groups.CGETAGSFELD(group));
    (previousYear ? s.salesPy : s.salesRy) += value;
}

MarketSources sourcesOf(std::string_view market) {
    if (market == "DE" || market == "CH" || market == "AU") return {"posvorj", "auftrag", "", true, false};
    if (market == "UK" || market == "CZ" || market == "PL" || market == "BN")
        return {"posvorj", "auftrag", std::string(market), false, false};
    if (market == "SA") return {"xposvorj", "xauftrag", "X", false, true};
    return {};
}

namespace {

// The chain-sale positions of the South American sales area in a period, to the first salesperson
// of the market's list.
void addChainSales(const RunContext& ctx, Table& fx, MarketRun& run, const std::string& firstSeller, Date from,
                   Date to, DateKind kind, bool previousYear, bool summary) {
    const ChainFields f(fx);
    const int df = f.date(kind);
    Pulse pulse{ctx};
    const int keep = fx.order();
    fx.setOrder(0);
    for (fx.goTop(); !fx.eof(); fx.skip()) {
        pulse();
        if (rtrimView(fx.raw(f.salesArea)) != "5") continue;
        if (!inPeriod(fx.date(df), from, to)) continue;
        GETVK_EU(run.sums, *ctx.groups, fx.raw(f.artgrp), run.sellers, firstSeller, fx.num(f.valEuro), previousYear,
                 0, summary);
    }
    fx.setOrder(keep);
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

    // The previous year: the whole table, read once.
    if (prev) {
        const Date from = previousFrom(c), to = previousTo(c);
        const LineFields f(*prev);
        const int df = f.date(c.kind);
        Pulse pulse{ctx};
        prev->setOrder(0);
        for (prev->goTop(); !prev->eof(); prev->skip()) {
            pulse();
            if (!inPeriod(prev->date(df), from, to) || !lineCounts(*prev, f)) continue;
            GETVK_EU(run.sums, *ctx.groups, prev->raw(f.artgrp), run.sellers, prev->raw(f.vknr),
                     common::NCOMPEURO(prev->num(f.gesamt), prev->raw(f.curr), *ctx.rates), true, 0, c.summary);
        }
        if (fx) addChainSales(ctx, *fx, run, firstSeller, from, to, c.kind, true, c.summary);
    }

    // The chosen period along the date order.
    {
        const LineFields f(*cur);
        const int df = f.date(c.kind);
        const common::TableDef* def = common::catalogueOf("salesboard").findAlias(curAlias);
        const std::string order = (def && def->indexes.size() >= 2)
                                      ? def->indexes[c.kind == DateKind::Invoice ? 0 : 1].name
                                      : std::string();
        Pulse pulse{ctx};
        if (!order.empty() && cur->setOrder(order)) {
            cur->seek(xq::Value(c.from), true);
            for (; !cur->eof(); cur->skip()) {
                pulse();
                Date d = cur->date(df);
                if (d > c.to) break;
                if (d.empty() || d < c.from || !lineCounts(*cur, f)) continue;
                GETVK_EU(run.sums, *ctx.groups, cur->raw(f.artgrp), run.sellers, cur->raw(f.vknr),
                         common::NCOMPEURO(cur->num(f.gesamt), cur->raw(f.curr), *ctx.rates), false,
                         cur->num(f.anz), c.summary);
            }
        }
        if (fx) addChainSales(ctx, *fx, run, firstSeller, c.from, c.to, c.kind, false, c.summary);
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
    if (prev) {
        const Date from = previousFrom(c), to = previousTo(c);
        const LineFields f(*prev);
        const int df = f.date(c.kind);
        Pulse pulse{ctx};
        auto take = [&] {
            if (inPeriod(prev->date(df), from, to))
                PUTVK_XP(agg, *ctx.groups, prev->raw(f.artgrp), key,
                         common::NCOMPEURO(prev->num(f.gesamt), prev->raw(f.curr), *ctx.rates), true);
        };
        if (all) {
            prev->setOrder(0);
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
        Pulse pulse{ctx};
        if (cur->setOrder(c.kind == DateKind::Invoice ? "xaufkdat" : "xaudatum")) {
            cur->seek(xq::Value(c.from), true);
            for (; !cur->eof(); cur->skip()) {
                pulse();
                Date d = cur->date(df);
                if (d > c.to) break;
                if (d.empty() || d < c.from) continue;
                if (!all && cur->raw(f.kdnr) != kdnr) continue;
                PUTVK_XP(agg, *ctx.groups, cur->raw(f.artgrp), key,
                         common::NCOMPEURO(cur->num(f.gesamt), cur->raw(f.curr), *ctx.rates), false);
            }
        }
    }
    if (fx) {
        const ChainFields f(*fx);
        const int df = f.date(c.kind);
        const Date pfrom = previousFrom(c), pto = previousTo(c);
        Pulse pulse{ctx};
        auto take = [&] {
            Date d = fx->date(df);
            if (c.comparison && inPeriod(d, pfrom, pto))
                PUTVK_XP(agg, *ctx.groups, fx->raw(f.artgrp), key, fx->num(f.valEuro), true);
            if (inPeriod(d, c.from, c.to)) PUTVK_XP(agg, *ctx.groups, fx->raw(f.artgrp), key, fx->num(f.valEuro), false);
        };
        if (all) {
            fx->setOrder(0);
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
