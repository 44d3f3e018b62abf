#include "stats/turnoverboard/revenue.h"

#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include <system_error>

#include "common/catalogue.h"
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
        // A start under the same user code holds the table exclusively: leave its files alone.
        if (xbase::Table::exists(dbf)) {
            list.session.open(dbf, o);
            list.session.close(kWorkAlias);
        }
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

bool seekCustomer(xbase::Table* customers, std::string_view kdnr) {
    if (!customers) return false;
    return customers->seek(Value(xq::padr(kdnr, 6)), false) && !customers->eof();
}

std::string fieldText(const xbase::Table& t, std::string_view name) {
    int f = t.fieldIndex(name);
    return f < 0 ? std::string() : xq::alltrim(t.str(f));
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

}  // namespace

namespace {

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

CustomerFacts customerFacts(xbase::Table* customers, std::string_view kdnr) {
    if (!seekCustomer(customers, kdnr)) return {1, "Kunde Nr. " + std::string(kdnr) + " nicht zu finden !"};
    return {areaOfNation(xq::upper(fieldText(*customers, "NATION"))),
            cutChars(fieldText(*customers, "NAME1") + ", " + fieldText(*customers, "ORT"), 50)};
}

}  // namespace

int NKDNAT(xbase::Table* customers, std::string_view kdnr) {
    if (!seekCustomer(customers, kdnr)) return 1;
    return areaOfNation(xq::upper(fieldText(*customers, "NATION")));
}

std::string CFINDKD(xbase::Table* customers, std::string_view kdnr) { return customerFacts(customers, kdnr).text; }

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

struct Source {
    const char* register_;   // alias of the register in the catalogue
    const char* customers;   // alias of its customers
    int area;                // 0: by the customer's nation (1..3)
};

const common::TableDef& def(std::string_view alias) {
    for (const auto& t : common::catalogueOf("turnoverboard").tables)
        if (t.alias == alias) return t;
    throw std::logic_error("turnoverboard: no table " + std::string(alias));
}

xbase::Table& openSource(RevenueList& list, std::string_view alias) {
    const common::TableDef& d = def(alias);
    if (list.session.find(d.alias)) list.session.close(d.alias);
    try {
        common::OpenOptions o;
        o.readOnly = true;
        return common::openTable(list.session, list.place, d, o);
    } catch (const std::exception& e) {
        throw Stop{"Die Tabelle " + common::tableFile(list.place, d).string() + " kann nicht geöffnet werden !;" +
                   e.what()};
    }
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
    const int kdnr = w.field("KDNR"), kunde = w.field("KUNDE"), nat = w.field("NAT"), snat = w.field("S_NAT"),
              docno = w.field("DOCNO"), value = w.field("VALUE"), curr = w.field("CURR"), euro = w.field("EURO"),
              datum = w.field("DATUM");
    for (const Row& r : rows) {
        w.append();
        w.putStr(kdnr, r.kdnr);
        w.putStr(kunde, r.kunde);
        w.putStr(nat, kAreas[r.area].code);
        w.putStr(snat, kAreas[r.area].sortKey);
        w.putStr(docno, r.docno);
        w.putNum(value, xq::round(r.value, 2));
        w.putStr(curr, r.curr);
        w.putNum(euro, xq::round(r.euro, 2));
        w.putDate(datum, r.datum);
    }
    w.commit();
    w.createIndex(workIndex(cdx));
    w.setOrder(std::string_view("nat"));
}

class Runner {
public:
    Runner(RevenueList& l, const RunInput& in, const std::function<void(int, double)>& cb, RunResult& res)
        : list_(l), in_(in), changed_(cb), res_(res) {}

    // An invoice register: `area` < 0 takes the area from the customer's nation.
    void invoices(const char* reg, const char* cust, int area) {
        xbase::Table& f = openSource(list_, reg);
        xbase::Table& k = openSource(list_, cust);
        const int fNum = f.field("BELEGNUM"), fArt = f.field("BELEGART"), fKd = f.field("KDNR"),
                  fDat = f.field("DATUM"), fCur = f.field("CURRENCY"),
                  fVal = f.field(in_.goodsOnly ? "WARENWERT" : "GESBETRAG");
        customers_.clear();
        f.seek(Value(in_.from), true);
        for (; !f.eof() && f.date(fDat) <= in_.to; f.skip()) {
            Row r;
            r.kdnr = f.str(fKd);
            const CustomerFacts& c = customer(k, r.kdnr);
            r.area = area >= 0 ? area : c.area - 1;
            if (!in_.on[r.area]) continue;
            const double sign = xq::trim(f.str(fArt)) == "R" ? 1 : -1;
            r.curr = f.str(fCur);
            r.value = f.num(fVal) * sign;
            r.euro = euro(f.num(fVal), r.curr) * sign;
            r.kunde = c.text;
            r.docno = f.str(fNum);
            r.datum = f.date(fDat);
            add(r);
        }
        list_.session.close(f.alias());
        list_.session.close(k.alias());
    }

    void chainSales() {
        xbase::Table& k = openSource(list_, "XKD");
        xbase::Table& h = openSource(list_, "FXH");
        const int fCust = h.field("CUST_ID"), fNo = h.field("INV_NO"), fDat = h.field("INV_DATE"),
                  fCur = h.field("CURRENCY"), fGoods = h.field("VAL_GOODS"), fEuro = h.field("VAL_EURO"),
                  fCredit = h.field("CREDITNOTE");
        customers_.clear();
        h.seek(Value(in_.from), true);
        for (; !h.eof() && h.date(fDat) <= in_.to; h.skip()) {
            Row r;
            const double sign = h.logical(fCredit) ? -1 : 1;
            r.kdnr = h.str(fCust);
            r.area = 8;
            r.kunde = customer(k, r.kdnr).text;
            r.docno = h.str(fNo);
            r.value = h.num(fGoods) * sign;
            r.curr = h.str(fCur);
            r.euro = h.num(fEuro) * sign;
            r.datum = h.date(fDat);
            add(r);
        }
        list_.session.close(h.alias());
        list_.session.close(k.alias());
    }

    // The rows found, in the order they were read: written by writeRows() when every source is read.
    const std::vector<Row>& rows() const { return rows_; }

private:
    // A customer of the source being read, looked up once however many documents name it.
    const CustomerFacts& customer(xbase::Table& k, const std::string& kdnr) {
        auto it = customers_.find(kdnr);
        if (it == customers_.end()) it = customers_.emplace(kdnr, customerFacts(&k, kdnr)).first;
        return it->second;
    }

    double euro(double amount, const std::string& curr) {
        std::optional<double> e = toEuro(amount, curr, list_.rates);
        if (!e) throw Stop{zeroRateMessage(xq::trim(curr))};
        return *e;
    }

    void add(const Row& r) {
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
    std::unordered_map<std::string, CustomerFacts> customers_;
};

}  // namespace

int sourcesToRead(const std::array<bool, kAreaCount>& on) {
    int n = (on[0] || on[1] || on[2]) ? 1 : 0;
    for (int i = 3; i < kAreaCount; ++i) n += on[size_t(i)] ? 1 : 0;
    return n;
}

RunResult NGETFKTVALS(RevenueList& list, const RunInput& in, const std::function<void(int, double)>& areaChanged,
                      const std::function<void(int)>& sourceStarted) {
    auto started = [&](int area) {
        if (sourceStarted) sourceStarted(area);
    };
    RunResult res;
    xbase::Table* w = list.work();
    if (!w) {
        res.error = "Die Arbeitstabelle ist nicht geöffnet !";
        return res;
    }
    w->zap();
    Runner run(list, in, areaChanged, res);
    try {
        if (in.on[0] || in.on[1] || in.on[2]) {
            started(0);
            run.invoices("FAKT", "KD", -1);
        }
        const char* branches[][2] = {{"FAKTCZ", "KDCZ"}, {"FAKTPL", "KDPL"}, {"FAKTUK", "KDUK"}, {"FAKTBN", "KDBN"}};
        for (int i = 0; i < 4; ++i)
            if (in.on[3 + i]) {
                started(3 + i);
                run.invoices(branches[i][0], branches[i][1], 3 + i);
            }
        if (in.on[7]) {
            started(7);
            run.invoices("XFAKT", "XKD", 7);
        }
        if (in.on[8]) {
            started(8);
            run.chainSales();
        }
        writeRows(*w, run.rows());
    } catch (const Stop& s) {
        for (const char* a : {"FAKT", "KD", "FAKTCZ", "KDCZ", "FAKTPL", "KDPL", "FAKTUK", "KDUK", "FAKTBN", "KDBN",
                              "XFAKT", "XKD", "FXH"})
            if (list.session.find(a)) list.session.close(a);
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
