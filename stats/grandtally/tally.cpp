/*
 * Sums turnover from fixed source tables into one row per article group, then folds those rows
 * into the list that is displayed. MAKESTAT opens every source through openSource and has one
 * Reader pass over each, the earlier year into py and the chosen period into ry, before closing
 * the tables again. CGETDENAT and CGETUKNAT decide the column for sources that hold several
 * markets. COMPSTAT works on the finished sums alone, so it needs no open table, and totalsOf must
 * run on its result because kAll is filled there and not while reading.
 */
#include "stats/grandtally/tally.h"

#include <algorithm>
#include <optional>

#include "common/catalogue.h"
#include "common/linescan.h"
#include "common/chain_fields.h"
#include "common/desk_fields.h"

namespace xq::grandtally {

using xbase::Table;

// Indexed by Market, so the order has to follow the enum.
const std::array<const char*, kColumns> kMarketCaptions = {"XQ - DE", "XQ - OE", "XQ - CH", "XQ - CZ",
                                                           "XQ - PL", "XQ - BN", "XQ - UK", "XQ - IR",
                                                           "XQ - XP", "XQ - FX", "XQ - ALL"};

namespace {

// Reads the leading digits and stops at the first other character: "024500" gives 24500, "24A7"
// gives 24, and a blank or non-numeric text gives 0.
long numberOf(std::string_view s) {
    s = common::trimRaw(s);
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Compares trimmed text, not numbers, so "024500" and "24500" are different accounts. A blank
// customer number is never an own account, even if the list has an empty member such as
// "100,,200".
bool isOwn(std::string_view kdnr, std::string_view list) {
    kdnr = common::trimRaw(kdnr);
    if (kdnr.empty()) return false;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view member = common::trimRaw(list.substr(0, comma));
        if (member == kdnr) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

// The rules run in sequence and a later match overwrites an earlier one, so their order matters.
// "024500" is refused DE by its prefix and becomes CH by its number; "021500" ends as OE; "025102"
// is refused by all three and returns "". A blank number passes the first test and counts as DE.
std::string CGETDENAT(std::string_view kdnrIn, std::string_view ownNumbers) {
    // The company's own accounts count in no market, whatever their number.
    if (isOwn(kdnrIn, ownNumbers)) return {};
    std::string_view kdnr = common::trimRaw(kdnrIn);
    const std::string_view first3 = kdnr.substr(0, std::min<size_t>(3, kdnr.size()));
    const long n = numberOf(kdnr);
    std::string nat;
    // Prefixes are compared as text, which works because both bounds have three characters. A
    // number written without its leading zero, "24500", has prefix "245" and gets DE here, but the
    // numeric range below still turns it into CH.
    if (!(first3 >= "021" && first3 <= "025") && kdnr != "900002") nat = "DE";
    if ((n >= 24000 && n <= 25999 && kdnr != "025102") || kdnr == "900002") nat = "CH";
    if (first3 == "021" || first3 == "022" || first3 == "023") nat = "OE";
    return nat;
}

// Only an exact six-character match after trimming is Irish: "61411" without the leading zero
// counts as UK.
std::string CGETUKNAT(std::string_view kdnrIn) {
    static constexpr std::string_view kIrish[] = {"061411", "061418", "065400", "065800", "066700"};
    std::string_view kdnr = common::trimRaw(kdnrIn);
    for (auto k : kIrish)
        if (kdnr == k) return "IR";
    return "UK";
}

std::string runTitle(const Criteria& c) {
    const DateFormat f{"dd.mm.yyyy", 1990};
    return std::string(c.kind == DateKind::Invoice ? " Faktura" : " Auftragseingang") + " von " + dtoc(c.from, f) +
           " bis " + dtoc(c.to, f);
}

namespace {

// The sources in reading order: table alias, how the lines are split into markets.
enum class Split { Domestic, Britain, None, Chain };
struct Source {
    const char* previous;
    const char* current;
    Split split;
    Market market;   // for Split::None and Split::Chain
};
// FXP stands in both columns because one table holds the chain positions of both years; only the
// date range separates them. The market given for the Domestic and Britain sources is just a
// starting value that read() replaces for each line.
constexpr Source kSources[] = {
    {"POVJ", "AUF", Split::Domestic, kDE},   {"POVJUK", "AUFUK", Split::Britain, kUK},
    {"POVJCZ", "AUFCZ", Split::None, kCZ},   {"POVJPL", "AUFPL", Split::None, kPL},
    {"POVJBN", "AUFBN", Split::None, kBN},   {"XPOVJ", "XAUF", Split::None, kXP},
    {"FXP", "FXP", Split::Chain, kFX},
};

// A source table of a run with its field handles (order lines, or the chain positions).
struct Taken {
    // Not owned here: the session holds the table, and the pointer is good only until MAKESTAT
    // closes it.
    Table* table = nullptr;
    std::optional<common::OrderLineFields> line;
    std::optional<common::ChainPosFields> chain;
};

// Opens one source read-only and resolves its fields at once, so a missing field shows up before
// any summing. On failure it sets err and returns an empty Taken, which must not be passed to
// Reader::read.
Taken openSource(const TallyContext& ctx, std::string_view alias, bool chain, std::optional<TallyError>& err) {
    const common::TableDef* def = common::catalogueOf("grandtally").findAlias(alias);
    if (!def) {
        err = TallyError{"Tabelle " + std::string(alias) + " ist nicht eingerichtet."};
        return {};
    }
    Taken t;
    t.table = ctx.session->find(def->alias);   // the chain positions serve both years
    try {
        common::OpenOptions o;
        o.readOnly = true;
        if (!t.table) t.table = &common::openTable(*ctx.session, ctx.place, *def, o);
        if (chain)
            t.chain.emplace(*t.table);
        else
            t.line.emplace(*t.table);
        return t;
    } catch (const common::UnknownFieldError& e) {
        // A missing field is handled apart from the general case below, so the user isn't told
        // that the table could not be opened.
        err = TallyError{std::string(e.what()) + "\r\nEs wurde nichts berechnet."};
    } catch (const std::exception& e) {
        err = TallyError{"Die Tabelle " + common::tableFile(ctx.place, *def).string() +
                         " kann nicht geöffnet werden:\r\n" + e.what()};
    }
    return {};
}

// One Reader serves all passes of a run, so groups and customers looked up in one source are
// already known in the next, and both years of a group meet in the same row.
class Reader {
public:
    Reader(const TallyContext& ctx, TallySums& sums) : ctx_(ctx), sums_(sums) {}

    void read(const Taken& taken, const Source& src, Date from, Date to, DateKind kind, bool previousYear) {
        Table& t = *taken.table;
        const common::RawPeriod period(from, to);
        const bool chain = src.split == Split::Chain;
        const bool invoice = kind == DateKind::Invoice;
        const common::LineField artgrp(t, chain ? taken.chain->ARTGRP : taken.line->ARTGRP);
        const common::LineField date(t, chain ? taken.chain->date(invoice) : taken.line->date(invoice));
        const common::LineField value(t, chain ? taken.chain->VAL_EURO : taken.line->GESAMT);
        const std::optional<common::LineField> curr =
            chain ? std::nullopt : std::optional<common::LineField>(std::in_place, t, taken.line->CURR);
        const std::optional<common::LineField> kdnr =
            chain ? std::nullopt : std::optional<common::LineField>(std::in_place, t, taken.line->KDNR);
        // Fetched once before the loop and read again after every skip, so this relies on the
        // table keeping its current record in the same buffer.
        const char* rec = t.recordData();
        // Order 0 is the natural record order, so no index decides which records are visited.
        t.setOrder(0);
        int n = 0;
        for (t.goTop(); !t.eof(); t.skip()) {
            // The count includes lines outside the period, so the callback also runs regularly
            // through long stretches that match nothing.
            if (++n % 200 == 0 && ctx_.responsive) ctx_.responsive();
            // Tested before the row lookup: a group with no line in the period gets no row from
            // this pass.
            if (!period.contains(date.at(rec))) continue;
            TallyRow& row = rowOf(artgrp.view(rec));
            int m = src.market;
            if (src.split == Split::Domestic) {
                m = domestic(kdnr->view(rec));
            } else if (src.split == Split::Britain) {
                m = britain(kdnr->view(rec));
            }
            if (m < 0) continue;   // no market: the group's row exists all the same
            // Chain positions carry a euro value already; order lines are converted from their own
            // currency, which requires ctx.rates to be set.
            const double eur = chain ? value.number(rec)
                                     : common::NCOMPEURO(value.number(rec), curr->view(rec), *ctx_.rates);
            (previousYear ? row.py : row.ry)[size_t(m)] += eur;
        }
    }

private:
    // Pads or cuts the code to three characters, so "12" and "12 " share a row. Caching the
    // address is sound because inserting into a std::map never moves its existing elements.
    TallyRow& rowOf(std::string_view raw) {
        raw = raw.substr(0, 3);
        return *rows_.get(common::packBytes(raw), [&] {
            std::string g(raw);
            g.resize(3, ' ');
            auto it = sums_.find(g);
            if (it == sums_.end()) {
                TallyRow r;
                r.artgrp = g;
                it = sums_.emplace(g, std::move(r)).first;
            }
            return &it->second;
        });
    }
    // Own cache, separate from the British one, since the same number can give different answers:
    // "061411" is DE here but IR in britain(). The -1 for no market is cached too.
    int domestic(std::string_view kdnr) {
        auto market = [&] {
            const std::string n = CGETDENAT(kdnr, ctx_.ownCustomers);
            return n == "DE" ? kDE : n == "OE" ? kOE : n == "CH" ? kCH : -1;
        };
        return domestic_.get(kdnr, market);
    }
    int britain(std::string_view kdnr) {
        auto market = [&] { return CGETUKNAT(kdnr) == "IR" ? int(kIR) : int(kUK); };
        return britain_.get(kdnr, market);
    }

    const TallyContext& ctx_;
    TallySums& sums_;
    common::PackedCache<TallyRow*> rows_;
    common::CustomerCache domestic_, britain_;
};

}  // namespace

// Needs ctx.session set. The outcome holds either sums or an error, never both, so callers test
// error before using sums.
TallyOutcome MAKESTAT(const TallyContext& ctx, const Criteria& c) {
    TallyOutcome out;
    std::optional<TallyError> err;
    // Every source and its fields before anything is summed.
    std::vector<std::pair<Taken, Taken>> tables;   // previous, current per source
    for (const Source& s : kSources) {
        const bool chain = s.split == Split::Chain;
        // Without the comparison the first half of the pair stays empty, and the previous-year
        // pass that would use it is skipped as well.
        Taken prev = c.comparison ? openSource(ctx, s.previous, chain, err) : Taken{};
        Taken cur = err ? Taken{} : openSource(ctx, s.current, chain, err);
        if (err) break;
        tables.emplace_back(prev, cur);
    }
    auto closeAll = [&] {
        for (const Source& s : kSources) {
            // Looking up each alias first makes this work after a partly failed opening, and keeps
            // FXP, listed under both names, from being closed twice.
            if (ctx.session->find(s.previous)) ctx.session->close(s.previous);
            if (ctx.session->find(s.current)) ctx.session->close(s.current);
        }
    };
    if (err) {
        closeAll();
        out.error = err;
        return out;
    }
    TallySums sums;
    Reader reader(ctx, sums);
    if (c.comparison) {
        const Date from = common::DMAKEVJ(c.from), to = common::DMAKEVJ(c.to);
        for (size_t i = 0; i < tables.size(); ++i) reader.read(tables[i].first, kSources[i], from, to, c.kind, true);
    }
    for (size_t i = 0; i < tables.size(); ++i) reader.read(tables[i].second, kSources[i], c.from, c.to, c.kind, false);
    closeAll();
    out.sums = std::move(sums);
    return out;
}

std::vector<TallyRow> COMPSTAT(const TallySums& sums, const common::GroupLookups& groups) {
    // The rows of one master group are summed into one.
    std::map<std::string, TallyRow> merged;
    for (const auto& [g, row] : sums) {
        // A group without a mapping acts as its own master.
        const std::string master = groups.mapped(g) ? groups.CGETGRPNUM(g) : g;
        auto [it, fresh] = merged.try_emplace(master, row);
        TallyRow& m = it->second;
        m.artgrp = master;
        // A fresh entry is already a copy of the row, so adding again would double it. With groups
        // of 50 and 30 under one master, the first is copied as 50 and the second brings it to 80.
        if (!fresh)
            for (int i = 0; i < kColumns; ++i) {
                m.py[size_t(i)] += row.py[size_t(i)];
                m.ry[size_t(i)] += row.ry[size_t(i)];
            }
    }
    std::vector<TallyRow> rows;
    for (auto& [code, row] : merged) {
        // A master group whose code is an article group excluded from statistics disappears.
        if (!groups.LIS4STAT(code)) continue;
        if (const auto* ag = groups.articleGroup(code)) {
            row.agname = ag->name;
            row.sfeld = ag->sfeld;
        } else {
            row.agname = std::string(common::GroupLookups::kUnknownName);
            row.sfeld = "999";
        }
        row.py[kAll] = row.ry[kAll] = 0;
        for (int i = 0; i < kMarkets; ++i) {
            row.py[kAll] += row.py[size_t(i)];
            row.ry[kAll] += row.ry[size_t(i)];
        }
        rows.push_back(std::move(row));
    }
    // Sort keys are compared as text. Rows with equal keys, such as the "999" ones, keep the
    // ascending code order they had in the map.
    std::stable_sort(rows.begin(), rows.end(), [](const TallyRow& a, const TallyRow& b) { return a.sfeld < b.sfeld; });
    return rows;
}

Totals totalsOf(const std::vector<TallyRow>& rows) {
    Totals t;
    for (const auto& r : rows)
        for (int i = 0; i < kColumns; ++i) {
            // Runs through kAll as well, so the grand total is the sum of the row totals.
            t.py[size_t(i)] += r.py[size_t(i)];
            t.ry[size_t(i)] += r.ry[size_t(i)];
        }
    return t;
}

}  // namespace xq::grandtally
