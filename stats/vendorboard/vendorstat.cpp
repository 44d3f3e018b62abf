#include "stats/vendorboard/vendorstat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>

#include "common/catalogue.h"
#include "common/linescan.h"
#include "common/statistics.h"
#include "common/chain_fields.h"
#include "common/desk_fields.h"
#include "platform/sheet/workbook.h"
#include "platform/values/text.h"

namespace xq::vendorboard {

using xbase::Table;

const std::array<MarketInfo, kMarkets> kMarketInfo = {{
    {" Deutsch", "DE", "POS", "AUF"},
    {" Österreich", "AU", "POS", "AUF"},
    {" Schweiz", "CH", "POS", "AUF"},
    {" UK", "UK", "POSUK", "AUFUK"},
    {" CZ", "CZ", "POSCZ", "AUFCZ"},
    {" PL", "PL", "POSPL", "AUFPL"},
    {" Export", "SUB", "XPOS", "XAUF"},
}};

namespace {

// The number the first three characters read as (leading blanks skipped, up to the first other
// character), as the run time's Val() reads them.
long leadingNumber(std::string_view s) {
    s = common::ltrimRaw(s.substr(0, std::min<size_t>(3, s.size())));
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool isAustrian(std::string_view kdnr) {
    const long n = leadingNumber(kdnr);
    return n >= 21 && n <= 23;
}

bool isSwiss(std::string_view kdnr) {
    kdnr = common::rtrimRaw(kdnr);
    return (kdnr.substr(0, 3) == "024" || kdnr.substr(0, 3) == "025") && kdnr != "025102";
}

}  // namespace

bool LKDISNAT(std::string_view kdnr, int market) {
    switch (market) {
        case kDE: return !isSwiss(kdnr) && !isAustrian(kdnr);
        case kAU: return isAustrian(kdnr);
        case kCH: return isSwiss(kdnr);
        default: return market > kCH && market < kMarkets;
    }
}

Date DMKPREVYEAR(Date date) { return common::DMAKEVJ(date); }

std::string CMAKECOL(int column) { return sheet::columnLetters(column); }

int Criteria::tickedMarkets() const {
    int n = 0;
    for (bool b : markets) n += b ? 1 : 0;
    return n;
}

// ---- groups and suppliers ---------------------------------------------------------------------------

std::vector<GroupRow> readGroups(Table& ag) {
    std::vector<GroupRow> out;
    const common::ArticleGroupFields f(ag);
    ag.setOrder("atgrpneu");
    const int fg = f.ARTGRP, fn = f.NAME;
    for (ag.goTop(); !ag.eof(); ag.skip()) {
        GroupRow r;
        r.artgrp = ag.str(fg);
        r.name = xq::trim(ag.str(fn));
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<SupplierRow> AGETLF(const std::vector<GroupRow>& groups, const Articles& articles,
                                const Suppliers& suppliers) {
    std::vector<SupplierRow> out;
    Table& art = articles.table;
    Table& lf = suppliers.table;
    art.setOrder("atgrplf");
    lf.setOrder("lfnr");
    const int fg = articles.fields.ARTGRP, fl = articles.fields.LIEFERANT;
    const int n1 = suppliers.fields.NAME1, n2 = suppliers.fields.NAME2, mail = suppliers.fields.EMAIL[0];
    for (const GroupRow& g : groups) {
        if (!g.ticked) continue;
        const std::string key = g.artgrp;
        art.seek(xq::Value(key), true);
        std::string previous;
        bool first = true;
        for (; !art.eof() && art.raw(fg) == std::string_view(key); art.skip()) {
            const std::string code(art.raw(fl));
            // The index holds one entry per group and supplier.
            if (!first && code == previous) continue;
            first = false;
            previous = code;
            if (!lf.seek(xq::Value("0" + code), false) || !lf.found()) continue;
            SupplierRow r;
            r.ticked = true;
            r.name = xq::trim(lf.str(n1)) + "\n" + xq::trim(lf.str(n2));
            r.code = art.str(fl);
            r.mail = xq::alltrim(lf.str(mail));
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::string CGETPRODS(const std::vector<GroupRow>& groups) {
    std::string s;
    for (const GroupRow& g : groups)
        if (g.ticked) s += g.name + "\r\n";
    return s;
}

std::string CGETAGNAME(const std::vector<GroupRow>& groups, std::string_view group, int position) {
    for (const GroupRow& g : groups)
        if (common::rtrimRaw(g.artgrp) == common::rtrimRaw(group))
            return std::string(position == 1 ? " " : ", ") + g.artgrp + " " + g.name;
    return {};
}

// ---- the run ------------------------------------------------------------------------------------------

namespace {

// Opens the table of an alias unless the session holds it; remembers what it opened.
class Tables {
public:
    Tables(const StatContext& ctx) : ctx_(ctx) {}
    ~Tables() {
        for (const auto& a : opened_)
            if (ctx_.session->find(a)) ctx_.session->close(a);
    }
    Table* get(std::string_view alias, std::string& error) {
        if (Table* t = ctx_.session->find(alias)) return t;
        const common::TableDef* def = common::catalogueOf("vendorboard").findAlias(alias);
        if (!def) {
            error = "Tabelle " + std::string(alias) + " ist nicht eingerichtet.";
            return nullptr;
        }
        try {
            common::OpenOptions o;
            o.readOnly = true;
            Table& t = common::openTable(*ctx_.session, ctx_.place, *def, o);
            opened_.push_back(def->alias);
            return &t;
        } catch (const std::exception& e) {
            error = "Die Tabelle " + common::tableFile(ctx_.place, *def).string() + " kann nicht geöffnet werden:\r\n" +
                    e.what();
        }
        return nullptr;
    }

private:
    const StatContext& ctx_;
    std::vector<std::string> opened_;
};

// One line table with its fields and the markets it feeds.
struct Source {
    Table* table = nullptr;
    bool previous = false;
    std::vector<int> markets;
    std::optional<common::OrderLineFields> fields;
};

// The run's articles by number, for the look-up of every line read: open addressing over the
// numbers without trailing blanks, a slot holding a tag of the hash so that most misses end
// without comparing texts. Slots, numbers and lines lie in separate arrays, the slots small enough
// to stay in the processor's cache. Two articles with one number share an entry.
class ArticleIndex {
public:
    explicit ArticleIndex(const std::vector<WorkLine>& lines) {
        size_t size = 16;
        while (size < lines.size() * 3) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string_view code = lines[i].artnr;
            const uint64_t h = hash(code);
            size_t at = place(h);
            while (slots_[at].entry && codes_[slots_[at].entry - 1] != code) at = (at + 1) & mask_;
            if (!slots_[at].entry) {
                codes_.emplace_back(code);
                lines_.emplace_back();
                slots_[at] = {uint32_t(h), uint32_t(codes_.size())};
            }
            lines_[slots_[at].entry - 1].push_back(i);
        }
    }

    // The entry of an article number (trailing blanks ignored), -1 when it is not in the run.
    long find(std::string_view code) const {
        code = common::rtrimRaw(code);
        const uint64_t h = hash(code);
        for (size_t at = place(h); slots_[at].entry; at = (at + 1) & mask_) {
            const Slot& s = slots_[at];
            if (s.tag == uint32_t(h) && codes_[s.entry - 1] == code) return long(s.entry) - 1;
        }
        return -1;
    }

    size_t size() const { return codes_.size(); }
    const std::string& code(size_t e) const { return codes_[e]; }
    const std::vector<size_t>& lines(size_t e) const { return lines_[e]; }

private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t entry = 0;   // 1-based; 0: empty
    };
    static uint64_t hash(std::string_view s) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (char c : s) h = (h ^ uint8_t(c)) * 0x100000001b3ull;
        return h;
    }
    size_t place(uint64_t h) const { return size_t((h * 0x9E3779B97F4A7C15ull) >> 32) & mask_; }

    std::vector<Slot> slots_;
    std::vector<std::string> codes_;
    std::vector<std::vector<size_t>> lines_;
    size_t mask_ = 0;
};

// The read lock of an order while its entries are walked.
class OrderReading {
public:
    explicit OrderReading(xbase::IndexOrder& o) : o_(o) { o_.lockRead(); }
    ~OrderReading() {
        try {
            o_.unlock();
        } catch (...) {
            // A read lock let go cannot fail in a way the run could mend.
        }
    }
    OrderReading(const OrderReading&) = delete;
    OrderReading& operator=(const OrderReading&) = delete;

private:
    xbase::IndexOrder& o_;
};

// Which of the three home markets a customer of the home data set counts in.
int homeMarket(std::string_view kdnr) { return isSwiss(kdnr) ? kCH : isAustrian(kdnr) ? kAU : kDE; }

class Counter {
public:
    Counter(const StatContext& ctx, std::vector<WorkLine>& lines, long articles)
        : ctx_(ctx), lines_(lines), articles_(articles), byArtnr_(lines) {}

    // Counts the lines of one table; false when the run was cancelled.
    bool count(const Source& s, Date from, Date to, long& done, long total) {
        Table& t = *s.table;
        const char* rec = t.recordData();
        const common::OrderLineFields& f = *s.fields;
        const common::LineField artnr(t, f.ARTNR), kdnr(t, f.KDNR), faktNr(t, f.FAKT_NR), faktDatum(t, f.FAKT_DATUM),
            anz(t, f.ANZ);
        const common::RawPeriod period(from, to);
        // The markets of the table: the home ones split by customer, the others take every line.
        bool home = false;
        for (int m : s.markets) home = home || m <= kCH;
        // The article units per entry and market of the table, in one small block (the work lines
        // are large and far apart); multiplied by the supplier units when the table is done.
        const size_t width = s.markets.size();
        std::vector<long long> units(byArtnr_.size() * width, 0);
        // An invoiced line of the period.
        auto counts = [&] { return period.contains(faktDatum.at(rec)) && !common::rtrimRaw(faktNr.view(rec)).empty(); };
        auto take = [&](size_t entry) {
            const long long pieces = std::llround(anz.number(rec));
            const int own = home ? customers_.get(kdnr.view(rec), [&] { return homeMarket(kdnr.view(rec)); }) : -1;
            long long* row = &units[entry * width];
            for (size_t k = 0; k < width; ++k) {
                const int m = s.markets[k];
                if (m <= kCH && m != own) continue;
                row[k] += pieces;
            }
        };
        auto book = [&] {
            for (size_t e = 0; e < byArtnr_.size(); ++e)
                for (size_t k = 0; k < width; ++k) {
                    const long long n = units[e * width + k];
                    if (n == 0) continue;
                    for (size_t i : byArtnr_.lines(e)) {
                        WorkLine& w = lines_[i];
                        (s.previous ? w.ly : w.ty)[size_t(s.markets[k])] += n * w.unit;
                    }
                }
        };
        const long records = long(t.lastRec());
        const long entries = long(byArtnr_.size());
        const char* articleOrder = s.previous ? (t.alias()[0] == 'X' ? "xposvjat" : "posvjat")
                                              : (t.alias()[0] == 'X' ? "xaufart" : "aufart");
        if (articles_ > ctx_.seekRatio * entries && t.setOrder(articleOrder)) {
            // A small share of the articles: their lines found along the article order, then read in
            // record order. The lines of one article lie all over the table, so reading them in the
            // order's sequence would jump through the file for every line.
            std::vector<std::pair<uint32_t, uint32_t>> found;   // record, entry
            xbase::IndexOrder& order = *t.currentOrder();
            std::optional<OrderReading> reading;
            for (size_t e = 0; e < byArtnr_.size(); ++e) {
                if (!tick(done += 1, total)) return false;
                const std::string key = order.encodeSeekKey(xq::Value(byArtnr_.code(e)));
                // The order's read lock is let go now and then, so that writers wait only briefly.
                if (e % 64 == 0) reading.reset();
                if (!reading) reading.emplace(order);
                for (order.seek(key); !order.eof() && order.key().substr(0, key.size()) == key; order.next())
                    found.emplace_back(order.recno(), uint32_t(e));
            }
            reading.reset();
            std::sort(found.begin(), found.end());
            t.setOrder(0);
            // Many lines: stepped to in record order, read through the table's read-ahead windows
            // (a jump costs about as much as thirty records read in a row); few: each jumped to.
            const bool stepping = found.size() * 32 > size_t(records);
            const bool hidden = t.deletedHidden();
            t.setDeletedHidden(false);   // every record counts as a step
            struct Restore {
                Table& t;
                bool hidden;
                ~Restore() { t.setDeletedHidden(hidden); }
            } restore{t, hidden};
            size_t read = 0;
            bool first = true;
            for (const auto& [recno, e] : found) {
                if (++read % 4096 == 0 && !tick(done, total)) return false;
                bool there = false;
                if (stepping && !first && !t.eof() && recno >= t.recno()) {
                    if (recno > t.recno()) t.skip(long(recno - t.recno()));
                    there = !t.eof() && t.recno() == recno;
                }
                if (!there && !t.goTo(recno)) continue;
                first = false;
                if (hidden && t.deleted()) continue;
                // The key begins with the number; a longer number beginning with it is another article.
                if (common::rtrimRaw(artnr.view(rec)) == std::string_view(byArtnr_.code(e)) && counts()) take(e);
            }
            done += records - entries;
            book();
            return true;
        }
        t.setOrder(0);
        long n = 0;
        for (t.goTop(); !t.eof(); t.skip()) {
            if (++n % 4096 == 0 && !tick(done += 4096, total)) return false;
            if (!counts()) continue;
            const long entry = byArtnr_.find(artnr.view(rec));
            if (entry >= 0) take(size_t(entry));
        }
        done += n % 4096 + (records - n);
        book();
        return tick(done, total);
    }

private:
    bool tick(long done, long total) { return !ctx_.progress || ctx_.progress(Phase::Sales, done, total); }

    const StatContext& ctx_;
    std::vector<WorkLine>& lines_;
    const long articles_;
    const ArticleIndex byArtnr_;
    common::CustomerCache customers_;
};

}  // namespace

StatOutcome DOSTAT(const StatContext& ctx, const std::vector<GroupRow>& groups,
                   const std::vector<SupplierRow>& suppliers, const Criteria& c) {
    StatOutcome out;
    Tables tables(ctx);
    std::string error;
    // Every table of the run and its fields first: a missing table or field gives no partial
    // totals.
    Table* art = tables.get("ART", error);
    std::optional<common::ArticleFields> fa;
    std::vector<Source> sources;
    auto source = [&](const char* alias, bool previous, int market) {
        Table* t = error.empty() ? tables.get(alias, error) : nullptr;
        if (!t) return;
        for (Source& s : sources)
            if (s.table == t) {
                s.markets.push_back(market);
                return;
            }
        sources.push_back({t, previous, {market}, common::OrderLineFields(*t)});
    };
    try {
        if (art) fa.emplace(*art);
        for (int m = 0; m < kMarkets; ++m) {
            if (!c.markets[size_t(m)]) continue;
            if (c.compare) source(kMarketInfo[size_t(m)].previous, true, m);
            source(kMarketInfo[size_t(m)].current, false, m);
        }
    } catch (const common::UnknownFieldError& e) {
        error = std::string(e.what()) + "\r\nEs wurde nichts berechnet.";
    }
    if (!art || !error.empty()) {
        out.error = error;
        return out;
    }

    // The articles of the ticked groups and suppliers.
    std::set<std::string, std::less<>> groupKeys, supplierKeys;
    for (const auto& g : groups)
        if (g.ticked) groupKeys.insert(std::string(common::rtrimRaw(g.artgrp)));
    for (const auto& s : suppliers)
        if (s.ticked) supplierKeys.insert(std::string(common::rtrimRaw(s.code)));
    art->setOrder("artnr");
    const int fcode = fa->ARTCODE, fg = fa->ARTGRP, fl = fa->LIEFERANT, fb = fa->LFBESTNR, fp = fa->IMPPREISLW,
              fc = fa->IMPCURR, fu = fa->LF_UNIT;
    const long articles = long(art->lastRec());
    long n = 0;
    for (art->goTop(); !art->eof(); art->skip()) {
        if (++n % 256 == 0 && ctx.progress && !ctx.progress(Phase::Articles, n, articles)) {
            out.cancelled = true;
            return out;
        }
        if (!groupKeys.count(common::rtrimRaw(art->raw(fg)))) continue;
        const std::string_view code = common::rtrimRaw(art->raw(fcode));
        if (!code.empty() && code[0] == '.') continue;
        if (!supplierKeys.count(common::rtrimRaw(art->raw(fl)))) continue;
        WorkLine w;
        w.artnr = std::string(code);
        w.lfbestnr = xq::trim(art->str(fb));
        w.price = art->num(fp);
        w.curr = xq::trim(art->str(fc));
        w.unit = std::max(1, int(std::llround(art->num(fu))));
        out.lines.push_back(std::move(w));
    }
    if (out.lines.empty()) return out;

    // The sales: each table read once for all articles and the markets it feeds.
    Counter counter(ctx, out.lines, articles);
    long total = 0;
    for (const Source& s : sources) total += long(s.table->lastRec());
    long done = 0;
    for (const Source& s : sources) {
        if (!counter.count(s, s.previous ? c.lyFrom : c.from, s.previous ? c.lyTo : c.to, done, total)) {
            out.cancelled = true;
            out.lines.clear();
            return out;
        }
    }
    return out;
}

}  // namespace xq::vendorboard
