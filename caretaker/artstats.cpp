/*
 * Recomputes the sales, backorder, revenue and delivery fields of an article table. Each of the
 * two entry functions at the end builds one Run, which reads the currency rates and the articles,
 * adds order lines and supplier lines to the figures in memory, and writes the articles as its
 * last step. The rates must be read before the first order pass and the articles before any pass,
 * because the passes look both up in the Run. A step with a code other than 0 ends the run, so a
 * failure in an earlier pass leaves the article table unwritten.
 */
#include "caretaker/artstats.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "caretaker/fields.h"
#include "caretaker/keyindex.h"
#include "common/catalogue.h"
#include "common/config.h"
#include "common/desk_fields.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "platform/values/number.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// The values index the counter arrays in Figures and MarketCounters, so kMarkets has to stay last
// as their count.
enum Market { GER, EXP, UK, CZ, PL, BE, FX, kMarkets };

// The sales and backorder counters of the article table, by market.
struct MarketCounters {
    // Field numbers, not counts. The initialisers below must keep the order of Market, or one
    // market's figures land in another's fields.
    int vk[kMarkets], bo[kMarkets];
    explicit MarketCounters(const common::ArticleFields& f)
        : vk{f.ANZ_VK_GER, f.ANZ_VK_EXP, f.ANZ_VK_UK, f.ANZ_VK_CZ, f.ANZ_VK_PL, f.ANZ_VK_BE, f.ANZ_VK_FX},
          bo{f.ANZ_BO_GER, f.ANZ_BO_EXP, f.ANZ_BO_UK, f.ANZ_BO_CZ, f.ANZ_BO_PL, f.ANZ_BO_BE, f.ANZ_BO_FX} {}
};

// Returns a copy of its own, unlike rtrimView below; a string of blanks gives an empty one.
std::string rtrim(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// The result points into the caller's characters and is valid only as long as they are.
std::string_view rtrimView(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// Cuts blanks on both sides, so an order number stored as "  H1 " is matched as "H1".
std::string_view trimView(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    return b == std::string_view::npos ? std::string_view() : rtrimView(s.substr(b));
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// What a run computes for one article.
struct Figures {
    // Quantities are doubles as the table delivers them; vk counts invoiced pieces and bo those
    // not yet invoiced.
    double vk[kMarkets]{};
    double bo[kMarkets]{};
    double ums = 0;
    // The open supplier quantity in delivery units, not in pieces.
    double suppbo = 0;
    // Stays empty when the article has no open supplier line or none with a confirmed date.
    Date next;
    double nextQty = 0;
};

// Clears the sixteen figures a run writes of an article (the sales and backorder counters of every
// market, the year's revenue, the supplier backorder): every article starts the run cleared, so an
// article that no line names is written back with its figures at 0.
void FLDS2ZERO(Figures& f) {
    // Only the sums are reset here. The next delivery and its quantity keep their initial empty
    // date and 0 until supplierPasses sets them.
    for (int m = 0; m < kMarkets; ++m) f.vk[m] = f.bo[m] = 0;
    f.ums = 0;
    f.suppbo = 0;
}

// One record of the article table with its figures. The record number leads writeArticles back to
// it, and the code lets it check that the record still holds the same article.
struct Article {
    uint32_t recno;
    std::string code;       // ARTCODE as stored, trailing blanks cut
    // Pieces per delivery unit, the divisor for supplier quantities; values below 1 are raised to
    // 1 where it is used.
    double lfUnit;
    Figures f;
};

// The articles in record order and an index from code to position in that list. A code that occurs
// twice is in the list twice but leads to its first record only.
struct Articles {
    std::vector<Article> list;
    KeyIndex byCode;

    // Null for a blank or unknown code. The pointer goes into the list, so it holds only while
    // nothing is appended, which is the case once readArticles is done.
    Article* find(std::string_view rawCode) {
        std::string_view k = rtrimView(rawCode);
        if (k.empty()) return nullptr;
        uint32_t i = byCode.find(k);
        return i == KeyIndex::kNone ? nullptr : &list[i];
    }
};

// One open supplier line of an article.
struct OpenLine {
    Date date;
    std::string order;
    double qty;
};

// The state of one run: rates, articles and the session of the tables opened for writing. Every
// public step returns a Result whose code 0 means go on.
class Run {
public:
    Run(RunContext& ctx, const ArtStatsOptions& opt, std::string marketOfCnf, std::string catalogue)
        : ctx_(ctx), opt_(opt), cnfMarket_(std::move(marketOfCnf)), catalogue_(std::move(catalogue)) {
        // Only the year is used, to decide which invoiced chain sales count.
        today_ = opt.today.empty() ? Date::today() : opt.today;
    }

    // Opens a table shared for reading; sets `r` to the Part's text when it is missing or refused.
    std::unique_ptr<Table> open(const fs::path& folder, const std::string& file, const std::string& market,
                                Result& r) {
        fs::path p = folder / file;
        // Tested first so that a missing file gets its own text; whatever fails in opening an
        // existing one is reported by the handler below.
        if (!Table::exists(p)) {
            r = {1, shown(file, market) + "  nicht gefunden !"};
            return nullptr;
        }
        try {
            xbase::TableOptions o;
            o.readOnly = true;
            return Table::open(p, o);
        } catch (const std::exception& e) {
            r = {1, shown(file, market) + "  -  " + openFailure(e, "NetError !")};
            return nullptr;
        }
    }

    // Opens a table shared for writing with every index the order desk keeps on it (some of their
    // conditions read the fields written here), as the catalogue lists them.
    Table* openForWriting(const fs::path& folder, const std::string& file, const std::string& market,
                          const std::string& table, Result& r) {
        // The table is opened in session_ under the alias given in `table`, so callers do not
        // delete the pointer but close it by that name. Null means that `r` holds the message.
        try {
            const common::TableDef& def = common::catalogueOf(catalogue_).table(table);
            common::OpenOptions o;
            o.alias = table;
            return &common::openTable(session_, common::Place{folder, &ctx_.paths}, def, o);
        } catch (const common::OpenError& e) {
            r = {1, shown(file, market) + (e.kind == common::OpenError::Kind::Missing
                                               ? "  nicht gefunden !"
                                               : "  -  " + openFailure(e, "NetError !"))};
        } catch (const std::exception& e) {
            r = {1, shown(file, market) + "  -  " + openFailure(e, "NetError !")};
        }
        return nullptr;
    }

    // Takes the rates from the first record only. An empty table is no error: all rates stay 0,
    // and amounts in the currencies with a rate then count as 0.
    Result readConfiguration(const fs::path& folder) {
        Result r;
        auto cnf = open(folder, "XQ_CNF.DBF", cnfMarket_, r);
        if (!cnf) return r;
        // A rate an older configuration record lacks counts as 0.
        const common::ConfigFields f(*cnf);
        cnf->goTop();
        if (!cnf->eof()) {
            // The values below fill CnfRates by position, so their order must be that of its
            // members.
            auto num = [&](int field) { return common::numberAt(*cnf, field); };
            rates_ = {num(f.CONST_USD), num(f.CONST_RMB), num(f.CONST_GBP), num(f.CONST_SFR),
                      num(f.CONST_CZK), num(f.CONST_SKK), num(f.CONST_PLN)};
        }
        return {};
    }

    Result readArticles(const fs::path& folder) {
        Result r;
        // Kept for writeArticles, which opens the same table again, this time for writing.
        articleFolder_ = folder;
        auto art = open(folder, "ARTIKEL.DBF", cnfMarket_, r);
        if (!art) return r;
        // Every field the run writes is resolved here, before anything is written.
        const common::ArticleFields f(*art);
        const int code = f.ARTCODE, lf = f.LF_UNIT;
        for (art->goTop(); !art->eof(); art->skip()) {
            Article a{art->recno(), rtrim(art->raw(code)), art->num(lf), {}};
            // A record without a code is not listed and therefore never written.
            if (a.code.empty()) continue;
            FLDS2ZERO(a.f);
            // The first record of a code gets the figures, as an exact seek in the article index
            // finds it; a second record of the code is written with cleared figures.
            articles_.byCode.insert(a.code, uint32_t(articles_.list.size()));
            // The list grows for every record, also for a repeated code. The index entry above was
            // given the size before this append, which is the position the article gets here.
            articles_.list.push_back(std::move(a));
        }
        return {};
    }

    // One pass over customer order lines into the market's fields.
    Result orderPass(const fs::path& folder, const std::string& file, const std::string& market, Market m,
                     bool depot, const std::string& logLine) {
        // Logged before the table is opened, so the last log line names the pass in which a run
        // stopped.
        ctx_.log.log(logLine);
        Result r;
        auto t = open(folder, file, market, r);
        if (!t) return r;
        const common::OrderLineFields f(*t);
        const int artnr = f.ARTNR, anz = f.ANZ, fakt = f.FAKT_NR, total = f.GESAMT, curr = f.CURR;
        // The lines are read ahead in batches and their articles looked up together, so that the
        // lookups wait for memory at once rather than one after the other.
        struct Line {
            // A copy, because the lookup happens after the table has moved on to later records.
            std::string code;
            uint32_t hash;
            // Position in the article list, or kNone when no article has the code.
            uint32_t article;
            bool invoiced;
            double qty, euro;
        };
        constexpr size_t kBatch = 64;
        Line batch[kBatch];
        size_t n = 0;
        // Works off the batch in two rounds: the first looks up every article and requests its
        // figures from memory, the second adds the amounts. Lines of unknown articles are dropped.
        auto flush = [&] {
            for (size_t i = 0; i < n; ++i) {
                batch[i].article = articles_.byCode.find(batch[i].code, batch[i].hash);
                if (batch[i].article != KeyIndex::kNone) __builtin_prefetch(&articles_.list[batch[i].article].f);
            }
            for (size_t i = 0; i < n; ++i) {
                const Line& l = batch[i];
                if (l.article == KeyIndex::kNone) continue;
                Figures& f = articles_.list[l.article].f;
                if (!l.invoiced) {
                    // Not invoiced yet, so the quantity is a backorder and brings no revenue.
                    f.bo[m] += l.qty;
                } else {
                    f.ums += l.euro;
                    f.vk[m] += l.qty;
                }
            }
            // Makes the batch reusable; without it the next flush would add the same lines again.
            n = 0;
        };
        for (t->goTop(); !t->eof(); t->skip()) {
            const std::string_view code = rtrimView(t->raw(artnr));
            if (code.empty()) continue;
            const bool invoiced = !blank(t->raw(fakt));
            if (invoiced && depot) continue;   // an invoiced depot line counts nowhere
            Line& l = batch[n++];
            l.code.assign(code);
            l.hash = KeyIndex::hashOf(code);
            // The index slot is requested now and read in flush, up to 64 lines later.
            articles_.byCode.prefetch(l.hash);
            l.invoiced = invoiced;
            l.qty = t->num(anz);
            // Converted while the record is current. For a line without an invoice the amount is
            // never read.
            l.euro = invoiced ? NCOMPEURO(t->num(total), t->raw(curr), rates_) : 0;
            // At once, since with 64 lines filled the next one would be stored past the end of the
            // array.
            if (n == kBatch) flush();
        }
        // The last lines, fewer than 64, still wait in the batch; 250 counted lines make three
        // full batches and 58 here.
        flush();
        return {};
    }

    // Adds the chain sales to the FX counters. Positions without an invoice number count as
    // backorder whatever their date; invoiced ones count only when the invoice date lies in the
    // year of the run.
    Result chainPass(const fs::path& folder) {
        ctx_.log.log(" Dreiecksverkäufe beim Artikel kumulieren\r\n");
        Result r;
        auto t = open(folder, "FX_POS.DBF", "", r);
        if (!t) return r;
        const common::ChainPosFields f(*t);
        const int artnr = f.ARTNR, qty = f.ORDER_QTY, inv = f.INV_NO, invDate = f.INV_DATE, euro = f.VAL_EURO;
        for (t->goTop(); !t->eof(); t->skip()) {
            Article* a = articles_.find(t->raw(artnr));
            if (!a) continue;
            if (blank(t->raw(inv))) {
                a->f.bo[FX] += t->num(qty);
            } else if (t->date(invDate).year() == today_.year()) {
                // Taken as it stands, without NCOMPEURO, since the field already holds the value
                // in euro.
                a->f.ums += t->num(euro);
                a->f.vk[FX] += t->num(qty);
            }
        }
        return {};
    }

    // Completes finished lines from their heads, finds lines without a head and gathers the open
    // lines of every article. `notice` becomes the code-2 result when heads are missing.
    Result supplierPasses(const fs::path& folder, const std::string& noticeHead, Result& notice) {
        ctx_.log.log("\r\n Lieferanten-Rückstände beim Artikel kumulieren\r\n");
        Result r;
        Table* pos = openForWriting(folder, "BESTPOS.DBF", "", "bestpos", r);
        if (!pos) return r;
        const common::SupplierLineFields p(*pos);
        // The indexes are attached so that writes keep them up to date; the pass itself goes
        // through the records in file order.
        pos->setOrder(common::orders::NATURAL);
        ctx_.log.log("\r\n Bestellpositionen aktualisieren\r\n");
        // The heads by their trimmed number; of two heads of a number the first counts.
        KeyIndex headIndex;
        // Completion dates by head; headIndex holds the positions in this vector.
        std::vector<Date> heads;
        {
            // The inner scope closes the head table before any order line is written.
            auto sys = open(folder, "BESTSYS.DBF", "", r);
            if (!sys) return r;
            const common::SupplierOrderFields f(*sys);
            const int nr = f.BESTNR, done = f.ERLEDIGTAM;
            for (sys->goTop(); !sys->eof(); sys->skip())
                if (headIndex.insert(trimView(sys->raw(nr)), uint32_t(heads.size())) == heads.size())
                    heads.push_back(sys->date(done));
        }
        ctx_.log.log("    Satzanzahl gesamt:  " + str(double(pos->lastRec()), 6) + "\r\n");

        const int nr = p.BESTNR, artnr = p.ARTNR, anz = p.BESTANZ, conf = p.CONF_DATE, entered = p.ENTREEDONE,
                  done = p.ERLEDIGTAM;
        // Gathered during the pass and written after it, so no record is locked while the table is
        // being read.
        std::vector<std::pair<uint32_t, Date>> complete;
        // A set, so an order with several lines is named once and the names come out sorted.
        std::set<std::string> orphans;
        // Keyed by the article's position in the list. An entry arises only together with its
        // first line, so no group is ever empty.
        std::map<size_t, std::vector<OpenLine>> open;
        // Sorts lines without a confirmed date behind the dated ones and is turned back into an
        // empty date at the end.
        const Date farAway = Date::fromYmd(2050, 12, 31);
        for (pos->goTop(); !pos->eof(); pos->skip()) {
            const std::string_view order = trimView(pos->raw(nr));
            Date finished = pos->date(done);
            const uint32_t head = headIndex.find(order);
            if (head != KeyIndex::kNone) {
                const Date headDone = heads[head];
                // All three must hold: the line is marked as entered, has no completion date of
                // its own, and its head has one.
                if (pos->logical(entered) && finished.empty() && !headDone.empty()) {
                    complete.emplace_back(pos->recno(), headDone);
                    // From here on the line counts as finished in this run too, so it does not
                    // enter the open quantity below.
                    finished = headDone;
                }
            } else if (finished.empty()) {
                // Only unfinished lines without a head are reported. They still count as open for
                // their article further down.
                orphans.emplace(order);
            }
            if (!finished.empty()) continue;
            Article* a = articles_.find(pos->raw(artnr));
            if (!a) continue;
            Date d = pos->date(conf);
            // Whole delivery units only: 30 pieces at 12 per unit give 2, and 36 give 3. The lower
            // bound of 1 keeps a unit of 0 from being a divisor.
            double qty = std::trunc(pos->num(anz) / std::max(1.0, a->lfUnit));
            // The pointer from find lies inside the list, so the difference to its start is the
            // article's position.
            open[size_t(a - articles_.list.data())].push_back({d.empty() ? farAway : d, std::string(order), qty});
        }
        for (const auto& [recno, date] : complete) {
            // Ends the run before any article is written; lines completed earlier in this loop
            // keep their new date.
            if (!lock(*pos, recno)) return {1, " Bestellposition Satz " + std::to_string(recno) + " gesperrt !"};
            pos->goTo(recno);
            pos->putDate(done, date);
            pos->commit();
            pos->unlock();
        }
        session_.close("bestpos");
        if (!orphans.empty()) {
            std::string text = noticeHead;
            for (const std::string& o : orphans) text += "\r\n      " + o;
            // Handed out through the parameter instead of the return value, because a returned
            // code other than 0 would stop the run before the articles are written.
            notice = {2, text};
            ctx_.log.log("\r\n\r\n" + text);
        }
        ctx_.log.log("\r\n.\r\n Bestellte Positionen  Artikeln zuordnen\r\n");
        for (auto& [i, lines] : open) {
            // Equal dates in order of their purchase orders, so the next delivery does not depend
            // on where a line happens to lie in the file.
            std::stable_sort(lines.begin(), lines.end(), [](const OpenLine& x, const OpenLine& y) {
                // Lines with the same date and the same order keep their file order through the
                // stable sort.
                return x.date != y.date ? x.date < y.date : x.order < y.order;
            });
            Figures& f = articles_.list[i].f;
            for (const OpenLine& l : lines) f.suppbo += l.qty;
            f.next = lines.front().date == farAway ? Date() : lines.front().date;
            // The quantity of the first line alone, set even when its date is unconfirmed. Two
            // undated lines of 5 and 1 give an empty date, a quantity of 5 and a supplier
            // backorder of 6.
            f.nextQty = lines.front().qty;
        }
        return {};
    }

    // Writes every article whose stored figures differ, each under its record lock.
    Result writeArticles() {
        Result r;
        Table* art = openForWriting(articleFolder_, "ARTIKEL.DBF", cnfMarket_, "artikel", r);
        if (!art) return r;
        // The comparison below walks table and list side by side and needs rising record numbers,
        // which an index order would not give.
        art->setOrder(common::orders::NATURAL);
        const common::ArticleFields f(*art);
        const MarketCounters counters(f);
        const int* vk = counters.vk;
        const int* bo = counters.bo;
        const int code = f.ARTCODE, ums = f.UMS_LFDJ, supp = f.SUPPBO, next = f.NXT_DELIV, nextQty = f.NXT_LF_QTY;
        // The revenue is compared after rounding to two decimals, as the sum may carry more digits
        // than are kept; without that the article would count as changed in every run.
        auto differs = [&](const Article& a) {
            for (int m = 0; m < kMarkets; ++m) {
                if (art->num(vk[m]) != a.f.vk[m]) return true;
                if (art->num(bo[m]) != a.f.bo[m]) return true;
            }
            return art->num(ums) != round(a.f.ums, 2) || art->num(supp) != a.f.suppbo || art->date(next) != a.f.next ||
                   art->num(nextQty) != a.f.nextQty;
        };
        // One read through the table finds the articles whose stored figures differ (the list is
        // in record order); only those are read again and written, each under its lock.
        std::vector<const Article*> changed;
        {
            size_t i = 0;
            for (art->goTop(); !art->eof() && i < articles_.list.size(); art->skip()) {
                while (i < articles_.list.size() && articles_.list[i].recno < art->recno()) ++i;
                // Records that readArticles skipped, or that were added since, have no partner in
                // the list and are passed over.
                if (i < articles_.list.size() && articles_.list[i].recno == art->recno() && differs(articles_.list[i]))
                    changed.push_back(&articles_.list[i]);
            }
        }
        for (const Article* p : changed) {
            const Article& a = *p;
            // A record still locked after the time allowed stops the run; articles written before
            // it keep their new figures.
            if (!lock(*art, a.recno)) return {1, " Artikel '" + a.code + "' gesperrt !"};
            // Read again under the lock, since a user may have changed the record after the
            // comparison pass.
            art->goTo(a.recno);
            // Renamed or deleted by a user meanwhile: the figures belong to no article any more.
            if (art->deleted() || rtrim(art->raw(code)) != a.code) {
                // Skipping is not a failure; the lock is given back and the remaining articles
                // follow.
                art->unlock();
                continue;
            }
            // Each field whose value changes (or that is still blank) is written; the others keep
            // their bytes.
            auto put = [&](int field, double v, double stored) {
                // `stored` is the value the field would show after writing, `v` the one handed
                // over. They differ only for the revenue: with a sum of 33.333 a field holding
                // 33.33 is left alone.
                if (art->num(field) != stored || blank(art->raw(field))) art->putNum(field, v);
            };
            for (int m = 0; m < kMarkets; ++m) {
                put(vk[m], a.f.vk[m], a.f.vk[m]);
                put(bo[m], a.f.bo[m], a.f.bo[m]);
            }
            put(ums, a.f.ums, round(a.f.ums, 2));
            put(supp, a.f.suppbo, a.f.suppbo);
            // The second half catches a date field that reads as empty although its bytes are not
            // blank; it is then cleared.
            if (art->date(next) != a.f.next || (a.f.next.empty() && !blank(art->raw(next))))
                art->putDate(next, a.f.next);
            put(nextQty, a.f.nextQty, a.f.nextQty);
            // Before the unlock, so the record is written out while others are still kept from
            // changing it.
            art->commit();
            art->unlock();
        }
        session_.close("artikel");
        return {};
    }

private:
    static std::string shown(const std::string& file, const std::string& market) {
        // Gives "Tabelle 'AU_DEPOT.DBF' / CZ", or the name alone when the market is empty.
        return "Tabelle '" + file + "'" + (market.empty() ? "" : " / " + market);
    }

    // Tries at least once, then every 50 ms until the budget is used up. The time starts anew for
    // each record, so a run may wait longer in total than the budget.
    bool lock(Table& t, uint32_t recno) {
        const auto end = std::chrono::steady_clock::now() + opt_.lockBudget;
        for (;;) {
            if (t.lockRecord(recno)) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Context and options are held by reference and must outlive the Run.
    RunContext& ctx_;
    const ArtStatsOptions& opt_;
    std::string cnfMarket_;
    std::string catalogue_;
    xbase::Session session_;
    Date today_;
    CnfRates rates_;
    Articles articles_;
    fs::path articleFolder_;
};

// Runs a step and turns an engine failure (a damaged file, a value too wide) into an abort.
template <typename F>
Result guarded(F&& f) {
    // The steps report expected failures through their Result; only what they throw arrives here
    // and becomes code 1.
    try {
        return f();
    } catch (const std::exception& e) {
        return {1, " Artikeldaten / " + std::string(e.what()) + " !"};
    }
}

// Returns from the enclosing function or lambda on any code other than 0. The do-while form makes
// it a single statement, so it can be the body of a loop without braces.
#define XQ_STEP(expr)               \
    do {                            \
        Result r_ = (expr);         \
        if (r_.code != 0) return r_; \
    } while (0)

}  // namespace

double NCOMPEURO(double amount, std::string_view currency, const CnfRates& rates) {
    // Only the first three characters count, and case and blanks matter: "EP " is matched with its
    // trailing blank, while "EP" alone falls through to the unchanged amount.
    const std::string_view c = currency.substr(0, 3);
    double rate;
    if (c == "USD") rate = rates.usd;
    else if (c == "RMB") rate = rates.rmb;
    else if (c == "GBP" || c == "EP ") rate = rates.gbp;
    else if (c == "SFR") rate = rates.sfr;
    else if (c == "CZK") rate = rates.czk;
    else if (c == "SKK") rate = rates.skk;
    else if (c == "PLN") rate = rates.pln;
    else return amount;
    // With a rate of 2, 100 USD become 50. The test for 0 avoids the division and lets a currency
    // without a rate add nothing.
    return rate == 0 ? 0 : amount / rate;
}

Result AUPDARTDATA_GER(RunContext& ctx, const ArtStatsOptions& opt) {
    return guarded([&]() -> Result {
        Run run(ctx, opt, "GER", "deskhome");
        const fs::path home = ctx.local("XQ93\\");
        XQ_STEP(run.readConfiguration(home));
        XQ_STEP(run.readArticles(home));
        ctx.log.log("\r\n Artikeldaten mit VK-Zahlen aktualisieren\r\n");
        struct Pass {
            const char* folder;
            const char* file;
            const char* market;
            Market m;
            bool depot;
            const char* log;
        };
        // The order decides the order of the log and which missing table is reported first.
        // `market` is the text for messages and `m` selects the counters, so "BN" goes with BE and
        // "ENG" with UK.
        const Pass passes[] = {
            {"XQ93\\", "AUFTRAG.DBF", "GER", GER, false, " Rückstände deutscher Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\", "AU_DEPOT.DBF", "GER", GER, true, " Depot - Rückstände der Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_ENG\\", "AUFTRAG.DBF", "ENG", UK, false, " Rückstände der England-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_ENG\\", "AU_DEPOT.DBF", "ENG", UK, true,
             " Depot-Rückstände der England-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_CZ\\", "AUFTRAG.DBF", "CZ", CZ, false, " Rückstände der Tschechien-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_CZ\\", "AU_DEPOT.DBF", "CZ", CZ, true,
             " Depot-Rückstände der Czechien-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_PL\\", "AUFTRAG.DBF", "PL", PL, false, " Rückstände der Polen-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_PL\\", "AU_DEPOT.DBF", "PL", PL, true, " Depot-Rückstände der Polen-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_BN\\", "AUFTRAG.DBF", "BN", BE, false, " Rückstände der BeNeLux-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\XQ_BN\\", "AU_DEPOT.DBF", "BN", BE, true,
             " Depot-Rückstände der BeNeLux-Kunden beim Artikel kumulieren\r\n"},
            {"XQ93\\", "XAUFTRAG.DBF", "EXP", EXP, false, " Rückstände von Export-Kunden beim Artikel kumulieren\r\n"},
        };
        for (const Pass& p : passes) XQ_STEP(run.orderPass(ctx.local(p.folder), p.file, p.market, p.m, p.depot, p.log));
        XQ_STEP(run.chainPass(home));
        Result notice;
        XQ_STEP(run.supplierPasses(home, "  BO_GER - Folgende PO(s) haben keinen Kopfsatz:", notice));
        // The only step that writes articles, so it must follow every pass that adds to the
        // figures.
        XQ_STEP(run.writeArticles());
        // Code 2 can therefore come back although all figures were written; it only names the
        // orders without a head.
        return notice;
    });
}

// Uses the same steps on the US folder, without a chain pass. The counters of the other markets
// are still written, with 0.
Result AUPDARTDATA_US(RunContext& ctx, const ArtStatsOptions& opt) {
    return guarded([&]() -> Result {
        Run run(ctx, opt, "US", "deskusa");
        const fs::path us = ctx.local("XQ93\\XQ_US\\");
        XQ_STEP(run.readConfiguration(us));
        XQ_STEP(run.readArticles(us));
        ctx.log.log("\r\n Artikeldaten mit VK-Zahlen aktualisieren\r\n");
        // The US data set keeps its own sales and backorders in the GER counters of its article
        // table.
        XQ_STEP(run.orderPass(us, "AUFTRAG.DBF", "US", GER, false, " Rückstände Kunden beim Artikel kumulieren\r\n"));
        XQ_STEP(run.orderPass(us, "AU_DEPOT.DBF", "US", GER, true,
                              " Depot-Rückstände der Kunden beim Artikel kumulieren\r\n"));
        Result notice;
        XQ_STEP(run.supplierPasses(us, "  BO_US - Folgende PO(s) haben keinen Kopfsatz:", notice));
        XQ_STEP(run.writeArticles());
        return notice;
    });
}

}  // namespace xq::caretaker
