#include "stats/turnoverboard/revenue.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include <system_error>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::turnoverboard {

namespace fs = std::filesystem;

const std::array<Area, kAreaCount> kAreas = {{{"DE", "01", "Deutschland"},
                                              {"CH", "02", "Schweiz"},
                                              {"AU", "03", "Österreich"},
                                              {"CZ", "04", "Tschechien"},
                                              {"PL", "05", "Polen"},
                                              {"UK", "06", "Großbritanien"},
                                              {"BN", "07", "BeNeLux"},
                                              {"XP", "08", "Export"},
                                              {"FX", "09", "Dreieck"}}};

std::string areaName(std::string_view code) {
    for (const auto& a : kAreas)
        if (code == a.code) return a.name;
    return " ???";
}

int areaIndex(std::string_view code) {
    for (int i = 0; i < kAreaCount; ++i)
        if (code == kAreas[i].code) return i;
    return 0;
}

RevenueList::RevenueList() {
    session.setDeletedHidden(true);
    session.setSoftSeek(true);
    session.setDateFormat({"dd.mm.yyyy", 1990});
}

std::string GETKURSE(RevenueList& list) {
    common::StatisticsRateRules rules{common::StatisticsRateRules::OnZero::Keep, true};
    common::StatisticsRatesResult r = common::loadStatisticsRates(common::statisticsRateTable(list.place.folder), rules);
    if (!r.ok()) return r.message;
    list.rates = r.rates;
    return {};
}

namespace {

// The work table's order: area, date, document number.
xbase::IndexSpec workIndex(const fs::path& cdx) { return {cdx, "nat", "s_nat + dtos( datum ) + docno", "", false, false}; }

}  // namespace

fs::path workTablePath(const fs::path& folder, std::string_view userCode) {
    return folder / ("ums_" + xq::lower(userCode) + ".dbf");
}

std::string openWorkTable(RevenueList& list, std::string_view userCode) {
    const fs::path dbf = workTablePath(list.place.folder, userCode);
    fs::path cdx = dbf;
    cdx.replace_extension(".cdx");
    if (list.session.find(kWorkAlias)) list.session.close(kWorkAlias);
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    o.alias = std::string(kWorkAlias);
    try {
        common::requireWorkTableFree(dbf);
        std::error_code ec;
        fs::remove(cdx, ec);
        xbase::Table::create(dbf,
                             "KDNR,C,6,0;KUNDE,C,50,0;NAT,C,2,0;S_NAT,C,2,0;DOCNO,C,6,0;VALUE,N,10,2;CURR,C,3,0;"
                             "EURO,N,10,2;DATUM,D,8,0");
        xbase::Table& t = list.session.open(dbf, o);
        t.createIndex(workIndex(cdx));
        t.setOrder(std::string_view("nat"));
        return {};
    } catch (const xbase::TableInUseError&) {
        return std::string(kInUseMessage);
    } catch (const std::exception& e) {
        if (list.session.find(kWorkAlias)) list.session.close(kWorkAlias);
        return "Die Tabelle " + dbf.string() + " kann nicht angelegt werden !;" + e.what();
    }
}

namespace {

bool seekCustomer(const Customers& customers, std::string_view kdnr) {
    if (!customers) return false;
    return customers.table->seek(Value(xq::padr(kdnr, 6)), false) && !customers.table->eof();
}

// The first `n` characters of a UTF-8 text.
std::string cutChars(const std::string& s, size_t n) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

// What the list needs of a customer: its area by nation and the text of the KUNDE column.
struct CustomerFacts {
    int area = 1;
    std::string text;
};

int areaOfNation(const std::string& nation) {
    if (nation == "CH") return 2;
    if (nation == "AT") return 3;
    return 1;
}

int areaOfCustomer(const Customers& c) {
    return areaOfNation(xq::upper(common::trimmedAt(*c.table, c.f->NATION)));
}

CustomerFacts customerFacts(const Customers& c, std::string_view kdnr) {
    if (!seekCustomer(c, kdnr)) return {1, "Kunde Nr. " + std::string(kdnr) + " nicht zu finden !"};
    const xbase::Table& t = *c.table;
    return {areaOfCustomer(c), cutChars(common::trimmedAt(t, c.f->NAME1) + ", " + common::trimmedAt(t, c.f->ORT), 50)};
}

}  // namespace

int NKDNAT(const Customers& customers, std::string_view kdnr) {
    if (!seekCustomer(customers, kdnr)) return 1;
    return areaOfCustomer(customers);
}

std::string CFINDKD(const Customers& customers, std::string_view kdnr) { return customerFacts(customers, kdnr).text; }

std::string zeroRateMessage(std::string_view currency) {
    return "XQ_Kurse - Kurs für " + std::string(currency) + " prüfen !";
}

std::optional<double> toEuro(double amount, std::string_view currency, const common::StatisticsRates& rates) {
    const std::string code = xq::trim(currency);
    const std::pair<const char*, double> known[] = {{"USD", rates.usd}, {"GBP", rates.gbp}, {"SFR", rates.sfr},
                                                    {"CZK", rates.czk}, {"PLN", rates.pln}, {"RMB", rates.rmb}};
    for (const auto& [c, rate] : known)
        if (code == c && rate == 0) return std::nullopt;
    common::StatisticsRates r = rates;
    r.convertsRmb = true;
    return common::NCOMPEURO(amount, code, r);
}

namespace {

struct Stop {
    std::string message;
};

const common::TableDef& def(std::string_view alias) {
    for (const auto& t : common::catalogueOf("turnoverboard").tables)
        if (t.alias == alias) return t;
    throw std::logic_error("turnoverboard: no table " + std::string(alias));
}

xbase::Table& openSource(RevenueList& list, std::string_view alias) {
    const common::TableDef& d = def(alias);
    // The export customers serve the export register and the chain-sales heads alike.
    if (xbase::Table* open = list.session.find(d.alias)) return *open;
    try {
        common::OpenOptions o;
        o.readOnly = true;
        return common::openTable(list.session, list.place, d, o);
    } catch (const std::exception& e) {
        throw Stop{"Die Tabelle " + common::tableFile(list.place, d).string() + " kann nicht geöffnet werden !;" +
                   e.what()};
    }
}

// A table of the run, opened and its fields resolved; a missing field stops the run naming both.
template <class Fields>
common::Opened<Fields> take(RevenueList& list, std::string_view alias) {
    xbase::Table& t = openSource(list, alias);
    try {
        return {t, Fields(t)};
    } catch (const common::UnknownFieldError& e) {
        throw Stop{std::string(e.what()) + ";Die Liste wurde nicht erstellt."};
    }
}

Customers customersOf(RevenueList& list, std::string_view alias) {
    auto c = take<common::CustomerFields>(list, alias);
    Customers out;
    out.table = &c.table;
    out.f.emplace(c.fields);
    return out;
}

struct Row {
    std::string kdnr, kunde, docno, curr;
    int area = 0;   // 0-based
    double value = 0, euro = 0;
    Date datum;
};

// Writes the rows into the emptied work table at once: its order is set aside while they are
// appended and built once from them at the end (one sort instead of an index change per row).
void writeRows(xbase::Table& w, const std::vector<Row>& rows) {
    const fs::path cdx = w.indexPath(fs::path(w.path()).replace_extension(".cdx"));
    w.closeIndexes();
    const WorkFields f(w);
    for (const Row& r : rows) {
        w.append();
        w.putStr(f.KDNR, r.kdnr);
        w.putStr(f.KUNDE, r.kunde);
        w.putStr(f.NAT, kAreas[r.area].code);
        w.putStr(f.S_NAT, kAreas[r.area].sortKey);
        w.putStr(f.DOCNO, r.docno);
        w.putNum(f.VALUE, r.value);
        w.putStr(f.CURR, r.curr);
        w.putNum(f.EURO, r.euro);
        w.putDate(f.DATUM, r.datum);
    }
    w.commit();
    w.createIndex(workIndex(cdx));
    w.setOrder(std::string_view("nat"));
}

// An invoice register of the run with its customers; `area` < 0 takes the area from the
// customer's nation.
struct RegisterSource {
    std::optional<common::Opened<common::RegisterFields>> reg;
    Customers customers;
    int area = -1;
    int started = 0;   // the area told to sourceStarted
};

// The chain-sales heads with the export customers for the names.
struct ChainSource {
    std::optional<common::Opened<common::ChainHeadFields>> heads;
    Customers customers;
};

// How many moves through a register (or seeks among its customers) one read lock covers: a
// writer of another process waits at most for one such run, well under a millisecond.
constexpr int kMovesPerRun = 256;

// A document as its register has it, before its customer is looked up.
struct Document {
    std::string kdnr, docno, curr;
    double value = 0, euro = 0;
    bool credit = false;
    Date datum;
};

// Where a source keeps what the list takes of a document.
struct DocumentFields {
    int kdnr, docno, curr, value, datum;
    std::function<bool(const xbase::Table&)> credit;
    int euro = -1;   // the chain heads carry the euro value; a register's is converted from its currency
};

// Reads the documents of `t` from the current position up to the date `to`. The order's read lock
// is held for a run of moves at a time and let go between runs, so that no other lock is ever
// taken under it.
std::vector<Document> documentsUpTo(xbase::Table& t, const DocumentFields& f, Date to) {
    std::vector<Document> docs;
    bool more = true;
    while (more) {
        const xbase::Table::ReadRun run(t);
        for (int i = 0; i < kMovesPerRun; ++i) {
            if (t.eof() || t.date(f.datum) > to) {
                more = false;
                break;
            }
            Document d;
            d.kdnr = t.str(f.kdnr);
            d.docno = t.str(f.docno);
            d.curr = t.str(f.curr);
            d.value = t.num(f.value);
            if (f.euro >= 0) d.euro = t.num(f.euro);
            d.credit = f.credit(t);
            d.datum = t.date(f.datum);
            docs.push_back(std::move(d));
            t.skip();
        }
    }
    return docs;
}

class Runner {
public:
    Runner(RevenueList& l, const RunInput& in, const std::function<void(int, double)>& cb, RunResult& res)
        : list_(l), in_(in), changed_(cb), res_(res) {}

    void invoices(const RegisterSource& src) {
        const common::RegisterFields& h = src.reg->fields;
        const int kind = h.BELEGART;
        DocumentFields f{h.KDNR, h.BELEGNUM, h.CURRENCY, in_.goodsOnly ? h.WARENWERT : h.GESBETRAG, h.DATUM,
                         [kind](const xbase::Table& t) { return xq::trim(t.str(kind)) != "R"; }};
        read(src.reg->table, f, src.customers, src.area);
    }

    void chainSales(const ChainSource& src) {
        const common::ChainHeadFields& h = src.heads->fields;
        const int credit = h.CREDITNOTE;
        DocumentFields f{h.CUST_ID, h.INV_NO, h.CURRENCY, h.VAL_GOODS, h.INV_DATE,
                         [credit](const xbase::Table& t) { return t.logical(credit); }, h.VAL_EURO};
        read(src.heads->table, f, src.customers, 8);
    }

    // The rows found, in the order they were read: written by writeRows() when every source is read.
    const std::vector<Row>& rows() const { return rows_; }

private:
    // The documents of the period from `t` (by its date order), their customers from `k`, then
    // the rows of the switched-on areas in the order read. `area` < 0 takes the area from the
    // customer's nation.
    void read(xbase::Table& t, const DocumentFields& f, const Customers& k, int area) {
        t.seek(Value(in_.from), true);
        const std::vector<Document> docs = documentsUpTo(t, f, in_.to);
        const std::vector<uint32_t> customerOf = lookUpCustomers(k, docs);
        for (size_t i = 0; i < docs.size(); ++i) {
            const Document& d = docs[i];
            const CustomerFacts& c = facts_[customerOf[i]];
            Row r;
            r.area = area >= 0 ? area : c.area - 1;
            if (!in_.on[r.area]) continue;
            const double sign = d.credit ? -1 : 1;
            r.kdnr = d.kdnr;
            r.kunde = c.text;
            r.docno = d.docno;
            r.curr = d.curr;
            r.value = d.value * sign;
            r.euro = (f.euro >= 0 ? d.euro : euro(d.value, r.curr)) * sign;
            r.datum = d.datum;
            add(r);
        }
    }

    // The customer of every document: each customer looked up once, in the order of their numbers
    // (the index's order), a run of seeks under one read lock. Returns an index into facts_ per
    // document.
    std::vector<uint32_t> lookUpCustomers(const Customers& k, const std::vector<Document>& docs) {
        // The numbers sorted by their first eight bytes as one integer, the rest compared only
        // where those are equal: the same order as comparing the texts.
        struct Named {
            uint64_t head;
            uint32_t doc;
        };
        auto headOf = [](const std::string& s) {
            uint64_t h = 0;
            for (size_t i = 0; i < 8; ++i) h = (h << 8) | (i < s.size() ? uint8_t(s[i]) : 0);
            return h;
        };
        std::vector<Named> byNumber(docs.size());
        for (uint32_t i = 0; i < docs.size(); ++i) byNumber[i] = {headOf(docs[i].kdnr), i};
        std::sort(byNumber.begin(), byNumber.end(), [&](const Named& a, const Named& b) {
            if (a.head != b.head) return a.head < b.head;
            return docs[a.doc].kdnr < docs[b.doc].kdnr;
        });
        std::vector<uint32_t> of(docs.size());
        facts_.clear();
        for (size_t i = 0; i < byNumber.size();) {
            std::optional<xbase::Table::ReadRun> run;
            if (k) run.emplace(*k.table);
            for (int seeks = 0; seeks < kMovesPerRun && i < byNumber.size(); ++seeks) {
                const std::string& kdnr = docs[byNumber[i].doc].kdnr;
                facts_.push_back(customerFacts(k, kdnr));
                for (; i < byNumber.size() && docs[byNumber[i].doc].kdnr == kdnr; ++i)
                    of[byNumber[i].doc] = uint32_t(facts_.size() - 1);
            }
        }
        return of;
    }

    double euro(double amount, const std::string& curr) {
        std::optional<double> e = toEuro(amount, curr, list_.rates);
        if (!e) throw Stop{zeroRateMessage(xq::trim(curr))};
        return *e;
    }

    // A row is listed in whole cents, and the totals add up what is listed: the printed subtotal
    // of an area is the sum of its printed rows.
    void add(Row r) {
        r.value = xq::round(r.value, 2);
        r.euro = xq::round(r.euro, 2);
        rows_.push_back(r);
        res_.areaTotals[r.area] += r.euro;
        res_.grandTotal += r.euro;
        if (changed_) changed_(r.area, res_.areaTotals[r.area]);
    }

    RevenueList& list_;
    const RunInput& in_;
    const std::function<void(int, double)>& changed_;
    RunResult& res_;
    std::vector<Row> rows_;
    std::vector<CustomerFacts> facts_;   // of the source being read
};

constexpr const char* kSourceAliases[] = {"FAKT",   "KD",   "FAKTCZ", "KDCZ", "FAKTPL", "KDPL", "FAKTUK",
                                          "KDUK",   "FAKTBN", "KDBN", "XFAKT",  "XKD",  "FXH"};

}  // namespace

int sourcesToRead(const std::array<bool, kAreaCount>& on) {
    int n = (on[0] || on[1] || on[2]) ? 1 : 0;
    for (int i = 3; i < kAreaCount; ++i) n += on[size_t(i)] ? 1 : 0;
    return n;
}

RunResult NGETFKTVALS(RevenueList& list, const RunInput& in, const std::function<void(int, double)>& areaChanged,
                      const std::function<void(int)>& sourceStarted) {
    RunResult res;
    xbase::Table* w = list.work();
    if (!w) {
        res.error = "Die Arbeitstabelle ist nicht geöffnet !";
        return res;
    }
    auto closeSources = [&] {
        for (const char* a : kSourceAliases)
            if (list.session.find(a)) list.session.close(a);
    };
    Runner run(list, in, areaChanged, res);
    try {
        // Every table of the switched-on areas first, with its fields: nothing is summed or shown
        // before all of them are there.
        std::vector<RegisterSource> registers;
        auto reg = [&](const char* r, const char* k, int area, int started) {
            RegisterSource s;
            s.reg.emplace(take<common::RegisterFields>(list, r));
            s.customers = customersOf(list, k);
            s.area = area;
            s.started = started;
            registers.push_back(std::move(s));
        };
        if (in.on[0] || in.on[1] || in.on[2]) reg("FAKT", "KD", -1, 0);
        const char* branches[][2] = {{"FAKTCZ", "KDCZ"}, {"FAKTPL", "KDPL"}, {"FAKTUK", "KDUK"}, {"FAKTBN", "KDBN"}};
        for (int i = 0; i < 4; ++i)
            if (in.on[3 + i]) reg(branches[i][0], branches[i][1], 3 + i, 3 + i);
        if (in.on[7]) reg("XFAKT", "XKD", 7, 7);
        std::optional<ChainSource> chain;
        if (in.on[8]) {
            chain.emplace();
            chain->customers = customersOf(list, "XKD");
            chain->heads.emplace(take<common::ChainHeadFields>(list, "FXH"));
        }

        w->zap();
        for (const RegisterSource& s : registers) {
            if (sourceStarted) sourceStarted(s.started);
            run.invoices(s);
        }
        if (chain) {
            if (sourceStarted) sourceStarted(8);
            run.chainSales(*chain);
        }
        closeSources();
        writeRows(*w, run.rows());
    } catch (const Stop& s) {
        closeSources();
        w->zap();
        RunResult failed;
        failed.error = s.message;
        if (areaChanged)
            for (int i = 0; i < kAreaCount; ++i) areaChanged(i, 0);
        return failed;
    }
    w->goTop();
    return res;
}

}  // namespace xq::turnoverboard
