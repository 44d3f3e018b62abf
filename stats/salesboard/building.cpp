/*
 * Sums order lines in euros per article group and per salesperson or customer, for a chosen period
 * and, on request, the year before. Both runs open their source tables first and give up with an
 * error if one fails, then read the records, pass the matching ones to a sink, close the tables
 * and drop the empty sums. The sinks cache their group look-ups and add through pointers into the
 * Aggregation, so no sum may be erased while a sink is still adding. Field handles read straight
 * from a table's record buffer, which changes with each skip.
 */
#include "stats/salesboard/building.h"

#include <algorithm>

#include "common/catalogue.h"
#include "common/linescan.h"
#include "common/orders.h"
#include "common/chain_fields.h"
#include "common/desk_fields.h"

namespace xq::salesboard {

using xbase::Table;

namespace {

int numberOf(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

using common::LineField;

// The fields of an order line, resolved when the run took the table (common::OrderLineFields) and
// read from its record buffer.
struct LineFields {
    // Taken once, before the first record is read, and used for the whole loop; this relies on the
    // table loading each record into the same buffer.
    const char* rec;
    LineField kdnr, vknr, artgrp, anz, gesamt, curr, provision, date;
    // The date handle is chosen here once, by invoice or order date, so the loops read one date
    // without asking which kind applies.
    LineFields(const Table& t, const common::OrderLineFields& f, DateKind k)
        : rec(t.recordData()), kdnr(t, f.KDNR), vknr(t, f.VKNR), artgrp(t, f.ARTGRP), anz(t, f.ANZ),
          gesamt(t, f.GESAMT), curr(t, f.CURR), provision(t, f.PROVISION), date(t, f.date(k == DateKind::Invoice)) {}
};

struct ChainFields {
    const char* rec;
    LineField custId, artgrp, valEuro, date, salesArea;
    ChainFields(const Table& t, const common::ChainPosFields& f, DateKind k)
        : rec(t.recordData()), custId(t, f.CUST_ID), artgrp(t, f.ARTGRP), valEuro(t, f.VAL_EURO),
          date(t, f.date(k == DateKind::Invoice)), salesArea(t, f.SALES_AREA) {}
};

// A source table of a run with its field handles.
template <class Fields>
struct Source {
    Table* table = nullptr;
    std::optional<Fields> f;
    explicit operator bool() const { return table != nullptr; }
};

// Opens a table of the catalogue shared, read only, and resolves its fields; the error names the
// table (and the field it lacks).
template <class Fields>
Source<Fields> openSource(const RunContext& ctx, std::string_view table, std::string_view alias,
                          std::optional<RunError>& err) {
    const common::Catalogue& cat = common::catalogueOf("salesboard");
    const common::TableDef* def = cat.findAlias(alias);
    if (!def) {
        err = RunError{"Tabelle " + std::string(table) + " ist nicht eingerichtet."};
        return {};
    }
    if (ctx.session->find(def->alias)) ctx.session->close(def->alias);
    Source<Fields> s;
    try {
        common::OpenOptions o;
        o.readOnly = true;
        s.table = &common::openTable(*ctx.session, ctx.place, *def, o);
        // s.table is already set when this throws for a lacking field, so the handlers can tell
        // that the table is open and must be closed again.
        s.f.emplace(*s.table);
        return s;
    } catch (const common::UnknownFieldError& e) {
        if (s.table) ctx.session->close(def->alias);
        err = RunError{std::string(e.what()) + "\r\nEs wurde nichts berechnet."};
        return {};
    } catch (const common::OpenError& e) {
        err = RunError{"Die Tabelle " + common::tableFile(ctx.place, *def).string() +
                       " kann nicht geöffnet werden:\r\n" + e.what()};
    } catch (const std::exception& e) {
        err = RunError{"Die Tabelle " + std::string(table) + " kann nicht geöffnet werden:\r\n" + e.what()};
    }
    if (s.table) ctx.session->close(def->alias);
    return {};
}

using LineSource = Source<common::OrderLineFields>;
using ChainSource = Source<common::ChainPosFields>;

// Sources that were not opened pass through here too, which lets the error paths close them
// without asking. The Source keeps its old pointer, so it must not be used after this call.
template <class Fields>
void closeSource(const RunContext& ctx, const Source<Fields>& s) {
    if (!s.table) return;
    std::string alias = s.table->alias();   // the table goes away with its area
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
        return cache_.get(kdnr, [&] { return LKDISNAT(kdnr, market_, own_) ? 1 : 0; }) != 0;
    }

private:
    std::string market_, own_;
    common::CustomerCache cache_;
};

}  // namespace

// ---- the sums ---------------------------------------------------------------------------------------

Sums& Aggregation::at(const std::string& group, const std::string& key, const std::string& sfeld) {
    // The separator sorts below any printable character, so the map runs by group and then by key,
    // and "AB" + "C" cannot meet "A" + "BC". find() must build the same text.
    std::string k = group + '\x01' + key;
    auto it = sums_.find(k);
    if (it == sums_.end()) {
        Sums s;
        s.group = group;
        s.key = key;
        s.sfeld = sfeld;
        it = sums_.emplace(std::move(k), std::move(s)).first;
    }
    // std::map nodes stay where they are when others are added, so the sinks may keep this address
    // until the sum is erased.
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
        // Quantities do not count here: sales of 100 and -100 in the same year add up to 0, and
        // the sum goes if the other year is 0 as well, whatever its quantity.
        if ((s.salesPy == 0 && s.salesRy == 0) || common::rtrimRaw(s.group).empty())
            it = sums_.erase(it);
        else
            ++it;
    }
}

std::vector<std::string> Aggregation::groups() const {
    std::vector<std::string> out;
    // Comparing with the last entry is enough, because the map order puts the sums of one group
    // next to each other.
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

// Unlike the market sums, the article group is not replaced by its master group; the customer
// number takes the place of the salesperson key.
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

// The look-ups of GETVK_EU done once per article group and salesperson of a run: the master group
// and the salesperson key resolve separately, their sums sit in a small grid.
class MarketSink {
public:
    // The columns of the grid are fixed here, so the sellers must be complete, with any added
    // entry, before the sink is built. The sink keeps references to them and to the sums and must
    // not outlive either.
    MarketSink(Aggregation& agg, const common::GroupLookups& groups, const std::vector<RunSeller>& sellers,
               bool summary)
        : agg_(agg), groups_(groups), sellers_(sellers), summary_(summary) {
        if (summary) {
            keys_.push_back("ZZ");
            return;
        }
        // A number listed twice gets one column, and "99" gets one even if the caller did not list
        // it, because keyOf falls back on it.
        for (const auto& s : sellers)
            if (std::find(keys_.begin(), keys_.end(), s.vknr) == keys_.end()) keys_.push_back(s.vknr);
        if (std::find(keys_.begin(), keys_.end(), "99") == keys_.end()) keys_.push_back("99");
    }
    void add(std::string_view artgrp, std::string_view vknr, double value, bool previousYear, double quantity) {
        const int g = groupCache_.get(common::packBytes(artgrp.substr(0, 3)), [&] { return masterOf(artgrp); });
        if (g < 0) return;
        const int k = summary_ ? 0 : keyCache_.get(common::packBytes(vknr.substr(0, 2)), [&] { return keyOf(vknr); });
        // One row per master group, one column per key: with 4 keys, group 2 and key 1 meet at 2 *
        // 4 + 1 = 9. The sum is created at the first value, so combinations without lines leave no
        // entry.
        Sums*& s = grid_[size_t(g) * keys_.size() + size_t(k)];
        if (!s) s = &agg_.at(masters_[size_t(g)].first, keys_[size_t(k)], masters_[size_t(g)].second);
        addTo(s, value, previousYear, quantity);
    }

private:
    // The master group's place in the grid; -1 for a group excluded from statistics.
    int masterOf(std::string_view artgrp) {
        std::string group = groups_.CGETGRPNUM(artgrp);
        if (!groups_.LIS4STAT(group)) return -1;
        // Several article groups can share one master group; they then get the same row, and their
        // values meet in the same sums.
        for (size_t i = 0; i < masters_.size(); ++i)
            if (masters_[i].first == group) return int(i);
        std::string sfeld = groups_.CGETAGSFELD(group);
        masters_.emplace_back(std::move(group), std::move(sfeld));
        // New rows go at the end and the number of columns stays fixed after construction, so the
        // places handed out before stay right.
        grid_.resize(masters_.size() * keys_.size(), nullptr);
        return int(masters_.size() - 1);
    }
    // A ticked salesperson's key, else "99".
    int keyOf(std::string_view vknr) const {
        std::string v(vknr.substr(0, 2));
        v.resize(2, ' ');
        bool ticked = false;
        for (const auto& s : sellers_)
            if (s.vknr == v) ticked = true;
        const std::string key = ticked ? v : std::string("99");
        // The search cannot miss: the constructor put the number of each seller and "99" into
        // keys_.
        return int(std::find(keys_.begin(), keys_.end(), key) - keys_.begin());
    }

    Aggregation& agg_;
    const common::GroupLookups& groups_;
    const std::vector<RunSeller>& sellers_;
    bool summary_;
    std::vector<std::string> keys_;
    std::vector<std::pair<std::string, std::string>> masters_;   // code, sort field
    std::vector<Sums*> grid_;
    common::PackedCache<int> groupCache_, keyCache_;
};

class ExportSink {
public:
    ExportSink(Aggregation& agg, const common::GroupLookups& groups, std::string key)
        : agg_(agg), groups_(groups), key_(std::move(key)) {}
    void add(std::string_view artgrp, double value, bool previousYear) {
        // The customer key is the same for the whole sink, so the article group alone finds the
        // sum. A null for an excluded group is cached as well, and addTo skips it.
        Sums* s = cache_.get(common::packBytes(artgrp.substr(0, 3)),
                             [&] { return exportSums(agg_, groups_, artgrp, key_); });
        addTo(s, value, previousYear, 0);
    }

private:
    Aggregation& agg_;
    const common::GroupLookups& groups_;
    std::string key_;
    common::PackedCache<Sums*> cache_;
};

}  // namespace

// Applies the rules of MarketSink::add to a single value, with the look-ups done on each call; a
// change to the grouping or to the fallback key has to be made in both.
void GETVK_EU(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp,
              const std::vector<RunSeller>& sellers, std::string_view vknr, double value, bool previousYear,
              double quantity, bool summary) {
    addTo(marketSums(agg, groups, artgrp, sellers, vknr, summary), value, previousYear, quantity);
}

void PUTVK_XP(Aggregation& agg, const common::GroupLookups& groups, std::string_view artgrp, std::string_view kdnr,
              double value, bool previousYear) {
    addTo(exportSums(agg, groups, artgrp, kdnr), value, previousYear, 0);
}

// The order is previous table, current table, alias suffix, customer condition, chain sales. For
// "UK" STAT_EU builds the aliases POVJUK and AUFUK; DE, CH and AU read the same two tables, so the
// customer condition has to tell their lines apart.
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
void forPeriod(const RunContext& ctx, Table& t, const LineField& date, const std::string& order, Date from, Date to,
               F&& line) {
    const common::RawPeriod period(from, to);
    const char* rec = t.recordData();
    Pulse pulse{ctx};
    // From 1 January to 15 February is 45 days and still goes by the index; one day more reads the
    // whole table. setOrder comes last in the test, so an order that cannot be set also ends in
    // the full pass.
    if (to - from > kSequentialDays || order.empty() || !t.setOrder(order)) {
        t.setOrder(common::orders::NATURAL);
        for (t.goTop(); !t.eof(); t.skip()) {
            pulse();
            if (period.contains(date.at(rec))) line();
        }
        return;
    }
    t.seek(xq::Value(from), true);
    for (; !t.eof(); t.skip()) {
        pulse();
        // In date order the first record after the period ends the loop; an earlier one is merely
        // passed over by the next test.
        if (period.after(date.at(rec))) break;
        if (period.contains(date.at(rec))) line();
    }
}

// The chain-sale positions of the South American sales area in a period, to the first salesperson
// of the market's list.
void addChainSales(const RunContext& ctx, const ChainSource& src, MarketSink& sink, const std::string& firstSeller, Date from,
                   Date to, DateKind kind, bool previousYear) {
    Table& fx = *src.table;
    const ChainFields f(fx, *src.f, kind);
    const common::RawPeriod period(from, to);
    Pulse pulse{ctx};
    fx.setOrder(common::orders::NATURAL);
    for (fx.goTop(); !fx.eof(); fx.skip()) {
        pulse();
        if (common::rtrimRaw(f.salesArea.view(f.rec)) != "5") continue;
        if (!period.contains(f.date.at(f.rec))) continue;
        // Goes through the same key rules as an order line: outside summary mode, if the first
        // salesperson of the list is not ticked, the value lands under "99". The amount is taken
        // as it stands, without currency conversion, and no quantity is counted.
        sink.add(f.artgrp.view(f.rec), firstSeller, f.valEuro.number(f.rec), previousYear, 0);
    }
}

}  // namespace

MarketOutcome STAT_EU(const RunContext& ctx, const std::vector<Salesperson>& list, std::string_view market,
                      const Criteria& c) {
    MarketOutcome out;
    MarketRun run;
    run.sellers = tickedSellers(list);
    // With nobody ticked the outcome holds neither a run nor an error, and the caller has to
    // expect that.
    if (run.sellers.empty()) return out;
    const MarketSources src = sourcesOf(market);
    const bool sa = market == "SA";
    int lowest = 0, highest = 0;
    if (sa) {
        lowest = numberOf(run.sellers.front().vknr);
        highest = lowest;
        for (const auto& s : run.sellers) {
            // The sellers are sorted as text, so the ends of the list need not be the lowest and
            // highest numbers.
            lowest = std::min(lowest, numberOf(s.vknr));
            highest = std::max(highest, numberOf(s.vknr));
        }
    }
    // Added after the range is taken, or 99 would count as the highest number.
    run.sellers.push_back({"99", "Sonstige VK-Nr."});
    const std::string firstSeller = list.empty() ? std::string("99") : list.front().vknr;

    // Every source is opened before anything is summed: a missing one stops the run.
    std::optional<RunError> err;
    std::string prevAlias = (sa ? "XPOVJ" : "POVJ" + src.alias);
    std::string curAlias = (sa ? "XAUF" : "AUF" + src.alias);
    // Once err is set, the later opens are skipped. The chain table comes last, so on an error it
    // is not open and needs no closing below.
    LineSource prev = c.comparison ? openSource<common::OrderLineFields>(ctx, src.previous, prevAlias, err) : LineSource{};
    LineSource cur = err ? LineSource{} : openSource<common::OrderLineFields>(ctx, src.current, curAlias, err);
    ChainSource fx = (!err && sa) ? openSource<common::ChainPosFields>(ctx, "fx_pos", "FXP", err) : ChainSource{};
    if (err) {
        closeSource(ctx, prev);
        closeSource(ctx, cur);
        out.error = err;
        return out;
    }

    CustomerMarket customerOk(std::string(market), ctx.ownCustomers);
    auto lineCounts = [&](const LineFields& f) {
        if (c.commissionOnly && !f.provision.logical(f.rec)) return false;
        if (sa) {
            // With 12 and 15 ticked, a line of 13 passes and, outside summary mode, is summed
            // under "99", while a line of 20 is dropped.
            int v = numberOf(f.vknr.view(f.rec));
            if (v < lowest || v > highest) return false;
        }
        if (src.customerCondition && !customerOk(f.kdnr.view(f.rec))) return false;
        return true;
    };

    MarketSink sink(run.sums, *ctx.groups, run.sellers, c.summary);
    // The previous year: the whole table, read once.
    if (prev) {
        const Date from = previousFrom(c), to = previousTo(c);
        const LineFields f(*prev.table, *prev.f, c.kind);
        const common::RawPeriod period(from, to);
        Pulse pulse{ctx};
        prev.table->setOrder(common::orders::NATURAL);
        for (prev.table->goTop(); !prev.table->eof(); prev.table->skip()) {
            pulse();
            if (!period.contains(f.date.at(f.rec)) || !lineCounts(f)) continue;
            // The quantity is passed as 0, so a market run leaves qtyPy at 0.
            sink.add(f.artgrp.view(f.rec), f.vknr.view(f.rec),
                     common::NCOMPEURO(f.gesamt.number(f.rec), f.curr.view(f.rec), *ctx.rates), true, 0);
        }
        if (fx) addChainSales(ctx, fx, sink, firstSeller, from, to, c.kind, true);
    }

    // The chosen period along the date order (or in one pass, see forPeriod).
    {
        const LineFields f(*cur.table, *cur.f, c.kind);
        const common::TableDef* def = common::catalogueOf("salesboard").findAlias(curAlias);
        // The first index of the catalogue entry is taken as the invoice date, the second as the
        // order date. With fewer than two the name stays empty, and forPeriod reads the whole
        // table.
        const std::string order = (def && def->indexes.size() >= 2)
                                      ? def->indexes[c.kind == DateKind::Invoice ? 0 : 1].name
                                      : std::string();
        forPeriod(ctx, *cur.table, f.date, order, c.from, c.to, [&] {
            if (!lineCounts(f)) return;
            sink.add(f.artgrp.view(f.rec), f.vknr.view(f.rec),
                     common::NCOMPEURO(f.gesamt.number(f.rec), f.curr.view(f.rec), *ctx.rates), false,
                     f.anz.number(f.rec));
        });
        if (fx) addChainSales(ctx, fx, sink, firstSeller, c.from, c.to, c.kind, false);
    }
    closeSource(ctx, prev);
    closeSource(ctx, cur);
    closeSource(ctx, fx);
    // Comes after the last add, because it erases sums the sink still points to.
    run.sums.dropEmpty();
    out.run = std::move(run);
    return out;
}

ExportOutcome STAT_XP(const RunContext& ctx, std::string_view kdnrIn, ChainMode chain, const Criteria& c) {
    ExportOutcome out;
    Aggregation agg;
    const bool all = c.allCustomers;
    // Brought to six characters, since the record fields are compared with it exactly: "1234" gets
    // two trailing blanks.
    std::string kdnr(kdnrIn.substr(0, 6));
    kdnr.resize(6, ' ');
    const std::string key = all ? std::string("999999") : kdnr;
    std::optional<RunError> err;
    LineSource prev, cur;
    ChainSource fx;
    if (chain != ChainMode::Only) {
        if (c.comparison) prev = openSource<common::OrderLineFields>(ctx, "xposvorj", "XPOVJ", err);
        if (!err) cur = openSource<common::OrderLineFields>(ctx, "xauftrag", "XAUF", err);
    }
    if (!err && chain != ChainMode::Without) fx = openSource<common::ChainPosFields>(ctx, "fx_pos", "FXP", err);
    if (err) {
        closeSource(ctx, prev);
        closeSource(ctx, cur);
        out.error = err;
        return out;
    }
    ExportSink sink(agg, *ctx.groups, key);
    if (prev) {
        const LineFields f(*prev.table, *prev.f, c.kind);
        const common::RawPeriod period(previousFrom(c), previousTo(c));
        Pulse pulse{ctx};
        auto take = [&] {
            if (period.contains(f.date.at(f.rec)))
                sink.add(f.artgrp.view(f.rec),
                         common::NCOMPEURO(f.gesamt.number(f.rec), f.curr.view(f.rec), *ctx.rates), true);
        };
        if (all) {
            prev.table->setOrder(common::orders::NATURAL);
            for (prev.table->goTop(); !prev.table->eof(); prev.table->skip()) {
                pulse();
                take();
            }
        } else if (prev.table->setOrder("xpovkdnr")) {
            // The order puts the records of one customer together, so the loop can end at the
            // first other number.
            for (prev.table->seek(xq::Value(kdnr), false); !prev.table->eof() && f.kdnr.view(f.rec) == kdnr; prev.table->skip()) {
                pulse();
                take();
            }
        }
    }
    if (cur) {
        const LineFields f(*cur.table, *cur.f, c.kind);
        forPeriod(ctx, *cur.table, f.date, c.kind == DateKind::Invoice ? "xaufkdat" : "xaudatum", c.from, c.to, [&] {
            // The index runs by date, not by customer, so the lines of other customers in the
            // period are read and dropped here.
            if (!all && f.kdnr.view(f.rec) != kdnr) return;
            sink.add(f.artgrp.view(f.rec), common::NCOMPEURO(f.gesamt.number(f.rec), f.curr.view(f.rec), *ctx.rates),
                     false);
        });
    }
    if (fx) {
        const ChainFields f(*fx.table, *fx.f, c.kind);
        const common::RawPeriod previous(previousFrom(c), previousTo(c)), period(c.from, c.to);
        Pulse pulse{ctx};
        auto take = [&] {
            const char* d = f.date.at(f.rec);
            // One pass serves both years. The tests are independent: with a period longer than a
            // year, a record can lie in both periods and is then added to each side. The
            // comparison is asked here because the table is opened without it too.
            if (c.comparison && previous.contains(d)) sink.add(f.artgrp.view(f.rec), f.valEuro.number(f.rec), true);
            if (period.contains(d)) sink.add(f.artgrp.view(f.rec), f.valEuro.number(f.rec), false);
        };
        if (all) {
            fx.table->setOrder(common::orders::NATURAL);
            for (fx.table->goTop(); !fx.table->eof(); fx.table->skip()) {
                pulse();
                take();
            }
        } else if (fx.table->setOrder("cust_id")) {
            for (fx.table->seek(xq::Value(kdnr), false); !fx.table->eof() && f.custId.view(f.rec) == kdnr; fx.table->skip()) {
                pulse();
                take();
            }
        }
    }
    closeSource(ctx, prev);
    closeSource(ctx, cur);
    closeSource(ctx, fx);
    agg.dropEmpty();
    // Set even when no sums remain, so an empty result differs from a failed open, which sets only
    // the error.
    out.sums = std::move(agg);
    return out;
}

}  // namespace xq::salesboard
