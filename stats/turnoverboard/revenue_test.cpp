#include "stats/turnoverboard/revenue.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "platform/print/document.h"
#include "platform/values/golden_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "stats/turnoverboard/listprint.h"

namespace xq::turnoverboard {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

struct Doc {
    std::string no, kind, kdnr;
    Date date;
    double goods = 0, total = 0;
    std::string curr = "EUR";
};
struct Head {
    std::string no, cust;
    Date date;
    double goods = 0, euro = 0;
    bool credit = false;
    std::string curr = "USD";
};

// A data root with every table of the revenue list, filled by hand.
class Root {
public:
    Root() {
        for (const auto& t : common::catalogueOf("turnoverboard").tables)
            if (!t.folder.empty()) fs::create_directories(folder_.path() / t.folder);
        rates(1.5, 25, 4, 0.8, 1.1, 7.5);
    }
    const fs::path& path() const { return folder_.path(); }

    std::unique_ptr<Table> open(const std::string& alias) {
        const common::TableDef& def = *common::catalogueOf("turnoverboard").findAlias(alias);
        fs::path file = common::tableFile({path(), nullptr}, def);
        if (!fs::exists(file)) common::createTable(file, *common::tableLayout(def.layoutName()));
        xbase::TableOptions o;
        o.mode = xbase::OpenMode::Exclusive;
        return Table::open(file, o);
    }
    void rates(double sfr, double czk, double pln, double gbp, double usd, double rmb) {
        Table::create(path() / "XQ_CURR.DBF",
                      "STAT_SFR,N,10,4;STAT_CZK,N,10,4;STAT_PLN,N,10,4;STAT_GBP,N,10,4;STAT_USD,N,10,4;STAT_RMB,N,10,4");
        auto t = Table::open(path() / "XQ_CURR.DBF");
        t->append();
        const std::pair<const char*, double> v[] = {{"STAT_SFR", sfr}, {"STAT_CZK", czk}, {"STAT_PLN", pln},
                                                    {"STAT_GBP", gbp}, {"STAT_USD", usd}, {"STAT_RMB", rmb}};
        for (const auto& [f, x] : v) t->putNum(t->field(f), x);
        t->commit();
    }
    void customer(const std::string& alias, const std::string& kdnr, const std::string& name, const std::string& ort,
                  const std::string& nation) {
        auto t = open(alias);
        t->append();
        t->putStr(t->field("KDNR"), kdnr);
        t->putStr(t->field("NAME1"), name);
        t->putStr(t->field("ORT"), ort);
        t->putStr(t->field("NATION"), nation);
        t->commit();
    }
    void invoices(const std::string& alias, const std::vector<Doc>& docs) {
        auto t = open(alias);
        for (const auto& x : docs) {
            t->append();
            t->putStr(t->field("BELEGNUM"), x.no);
            t->putStr(t->field("BELEGART"), x.kind);
            t->putStr(t->field("KDNR"), x.kdnr);
            t->putDate(t->field("DATUM"), x.date);
            t->putNum(t->field("WARENWERT"), x.goods);
            t->putNum(t->field("GESBETRAG"), x.total);
            t->putStr(t->field("CURRENCY"), x.curr);
            t->commit();
        }
    }
    void chain(const std::vector<Head>& heads) {
        auto t = open("FXH");
        for (const auto& h : heads) {
            t->append();
            t->putStr(t->field("INV_NO"), h.no);
            t->putStr(t->field("CUST_ID"), h.cust);
            t->putDate(t->field("INV_DATE"), h.date);
            t->putNum(t->field("VAL_GOODS"), h.goods);
            t->putNum(t->field("VAL_EURO"), h.euro);
            t->putLogical(t->field("CREDITNOTE"), h.credit);
            t->putStr(t->field("CURRENCY"), h.curr);
            t->commit();
        }
    }
    // Creates the tables still missing and builds their orders.
    void finish() {
        for (const auto& def : common::catalogueOf("turnoverboard").tables) {
            auto t = open(def.alias);
            for (const auto& i : def.indexes) {
                if (def.driver == common::Driver::Cdx)
                    t->ensureIndex({def.table + ".cdx", i.name, i.key, i.condition, i.unique, i.descending});
                else
                    t->ensureIndex({i.name + ".ntx", "", i.key, i.condition, i.unique, i.descending});
            }
        }
    }

private:
    testkit::TempFolder folder_;
};

// The domestic register: a DE invoice, a credit note, an LU customer, a missing customer, CH in
// francs and AT; a Czech document of a German customer; an export invoice in pounds; chain heads.
void fill(Root& r) {
    r.customer("KD", "100001", "Musikhaus Nord", "Hamburg", "DE");
    r.customer("KD", "100002", "Luxton Music", "Luxemburg", "LU");
    r.customer("KD", "100003", "Alpen Sound AG", "Zürich", "CH");
    r.customer("KD", "100004", "Wiener Klang GmbH", "Wien", "AT");
    r.invoices("FAKT", {{"500010", "R", "100001", d(2026, 3, 2), 1000, 1190},
                        {"500002", "R", "100001", d(2026, 1, 15), 500, 595},
                        {"500011", "G", "100001", d(2026, 3, 2), 100, 119},
                        {"500012", "R", "100002", d(2026, 3, 3), 300, 300},
                        {"500013", "R", "999999", d(2026, 3, 4), 50, 50},
                        {"500014", "R", "100003", d(2026, 3, 5), 150, 150, "SFR"},
                        {"500015", "R", "100004", d(2026, 3, 6), 400, 400},
                        {"500099", "R", "100001", d(2026, 5, 1), 999, 999}});
    r.customer("KDCZ", "200001", "Praha Hudba", "Praha", "DE");
    r.invoices("FAKTCZ", {{"700001", "R", "200001", d(2026, 2, 1), 2500, 3000, "CZK"}});
    r.customer("XKD", "300001", "London Sounds Ltd", "London", "GB");
    r.invoices("XFAKT", {{"800001", "R", "300001", d(2026, 2, 10), 80, 80, "GBP"}});
    r.chain({{"900001", "300001", d(2026, 2, 20), 1100, 1000, false},
             {"900002", "300001", d(2026, 2, 21), 220, 200, true}});
    r.finish();
}

struct Opened {
    RevenueList list;
    explicit Opened(const Root& r, const std::string& user = "TST") {
        list.place.folder = r.path();
        EXPECT_EQ(GETKURSE(list), "");
        EXPECT_EQ(openWorkTable(list, user), "");
    }
};

RunInput period() {
    RunInput in;
    in.from = d(2026, 1, 1);
    in.to = d(2026, 3, 31);
    return in;
}

struct WorkRow {
    std::string nat, docno, kunde;
    double value, euro;
};
std::vector<WorkRow> rowsOf(Table& w) {
    std::vector<WorkRow> out;
    for (w.goTop(); !w.eof(); w.skip())
        out.push_back({w.str(w.field("NAT")), w.str(w.field("DOCNO")), xq::trim(w.str(w.field("KUNDE"))),
                       w.num(w.field("VALUE")), w.num(w.field("EURO"))});
    return out;
}

TEST(RevenueList, NationsAndNames) {
    Root r;
    fill(r);
    auto kd = r.open("KD");
    kd->attachIndex(r.path() / "kdnum.ntx");
    struct Case {
        const char* kdnr;
        int area;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"100001", 1, "Musikhaus Nord, Hamburg"},
                                           {"100002", 1, "Luxton Music, Luxemburg"},
                                           {"100003", 2, "Alpen Sound AG, Zürich"},
                                           {"100004", 3, "Wiener Klang GmbH, Wien"},
                                           {"999999", 1, "Kunde Nr. 999999 nicht zu finden !"}}) {
        EXPECT_EQ(NKDNAT(kd.get(), c.kdnr), c.area) << c.kdnr;
        EXPECT_EQ(CFINDKD(kd.get(), c.kdnr), c.name) << c.kdnr;
    }
    EXPECT_EQ(NKDNAT(nullptr, "100003"), 1);
}

TEST(RevenueList, RunListsEveryAreaInOrder) {
    Root r;
    fill(r);
    Opened o(r);
    std::vector<std::pair<int, double>> seen;
    RunResult res = NGETFKTVALS(o.list, period(), [&](int i, double t) { seen.emplace_back(i, t); });
    ASSERT_TRUE(res.ok()) << res.error;
    auto rows = rowsOf(*o.list.work());
    std::vector<std::string> order;
    for (const auto& w : rows) order.push_back(w.nat + "-" + w.docno);
    // Area, then date, then number: 15.01 comes before 02.03; the May invoice is outside.
    EXPECT_EQ(order, (std::vector<std::string>{"DE-500002", "DE-500010", "DE-500011", "DE-500012", "DE-500013",
                                               "CH-500014", "AU-500015", "CZ-700001", "XP-800001", "FX-900001",
                                               "FX-900002"}));
    // The credit note: -119.00 (total amount) in both columns.
    EXPECT_DOUBLE_EQ(rows[2].value, -119);
    EXPECT_DOUBLE_EQ(rows[2].euro, -119);
    EXPECT_EQ(rows[4].kunde, "Kunde Nr. 999999 nicht zu finden !");
    EXPECT_DOUBLE_EQ(rows[5].euro, 100);      // 150 SFR at 1.5
    EXPECT_DOUBLE_EQ(rows[7].euro, 120);      // 3000 CZK at 25, a German customer of the Czech branch
    EXPECT_DOUBLE_EQ(rows[8].euro, 100);      // 80 GBP at 0.8
    EXPECT_DOUBLE_EQ(rows[9].value, 1100);    // chain heads: goods in their currency, VAL_EURO in euros
    EXPECT_DOUBLE_EQ(rows[9].euro, 1000);
    EXPECT_DOUBLE_EQ(rows[10].value, -220);
    EXPECT_DOUBLE_EQ(rows[10].euro, -200);
    const std::array<double, kAreaCount> want{595 + 1190 - 119 + 300 + 50, 100, 400, 120, 0, 0, 0, 100, 800};
    EXPECT_EQ(res.areaTotals, want);
    EXPECT_DOUBLE_EQ(res.grandTotal, 2016 + 100 + 400 + 120 + 100 + 800);
    EXPECT_EQ(seen.back(), (std::pair<int, double>{8, 800}));
}

TEST(RevenueList, GoodsValueAndSwitchedOffAreas) {
    Root r;
    fill(r);
    Opened o(r);
    RunInput in = period();
    in.goodsOnly = true;
    in.on = {true, false, false, false, false, false, false, false, true};
    RunResult res = NGETFKTVALS(o.list, in);
    ASSERT_TRUE(res.ok());
    // Goods values; the credit note of 100.00 lowers Germany by 100; chain heads keep VAL_EURO.
    EXPECT_DOUBLE_EQ(res.areaTotals[0], 500 + 1000 - 100 + 300 + 50);
    EXPECT_DOUBLE_EQ(res.areaTotals[1], 0);
    EXPECT_DOUBLE_EQ(res.areaTotals[8], 800);
    auto rows = rowsOf(*o.list.work());
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(rows[2].value, -100);
    EXPECT_DOUBLE_EQ(rows[2].euro, -100);
}

TEST(RevenueList, AllAreasOffPrintsTheTotalsPageOnly) {
    Root r;
    fill(r);
    Opened o(r);
    RunInput in = period();
    in.on.fill(false);
    RunResult res = NGETFKTVALS(o.list, in);
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(res.grandTotal, 0);
    EXPECT_TRUE(rowsOf(*o.list.work()).empty());
    print::Document doc = DOPRINT(*o.list.work(), res.areaTotals, in.on, 0, {in.from, in.to, "17.12.26 10:00 Tester"},
                                  o.list.rates);
    EXPECT_EQ(doc.pageCount(), 1);
    bool gesamt = false;
    for (const auto& t : doc.texts()) gesamt |= t.text == "Gesamt";
    EXPECT_TRUE(gesamt);
}

TEST(RevenueList, SourceThatCannotBeOpenedGivesNoTotals) {
    Root r;
    fill(r);
    const common::TableDef& pl = *common::catalogueOf("turnoverboard").findAlias("FAKTPL");
    fs::remove(common::tableFile({r.path(), nullptr}, pl));
    Opened o(r);
    RunResult res = NGETFKTVALS(o.list, period());
    EXPECT_NE(res.error.find("Die Tabelle "), std::string::npos);
    EXPECT_NE(res.error.find("xq_pl"), std::string::npos) << res.error;
    EXPECT_EQ(res.grandTotal, 0);
    EXPECT_EQ(res.areaTotals, (std::array<double, kAreaCount>{}));
    EXPECT_TRUE(rowsOf(*o.list.work()).empty());
}

TEST(RevenueList, ZeroRateStopsOnlyARunThatMeetsIt) {
    struct Case {
        double sfr, rmb;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{{1.5, 0, ""}, {0, 7.5, "XQ_Kurse - Kurs für SFR prüfen !"}}) {
        Root r;
        fill(r);
        r.rates(c.sfr, 25, 4, 0.8, 1.1, c.rmb);
        Opened o(r);
        RunResult res = NGETFKTVALS(o.list, period());
        EXPECT_EQ(res.error, c.error);
        if (!res.ok()) {
            EXPECT_TRUE(rowsOf(*o.list.work()).empty());
        }
    }
    common::StatisticsRates rates{1, 1, 1, 1, 1, 8};
    EXPECT_EQ(toEuro(80, "RMB", rates), 10.0);
    EXPECT_EQ(toEuro(80, "YEN", rates), 80.0);
    rates.rmb = 0;
    EXPECT_EQ(toEuro(80, "RMB", rates), std::nullopt);
}

TEST(RevenueList, SecondStartUnderTheSameUserIsRefused) {
    Root r;
    fill(r);
    Opened first(r, "TST");
    RevenueList second;
    second.place.folder = r.path();
    EXPECT_EQ(openWorkTable(second, "TST"), kInUseMessage);
    RevenueList other;
    other.place.folder = r.path();
    EXPECT_EQ(openWorkTable(other, "ABC"), "");
    EXPECT_TRUE(fs::exists(r.path() / "ums_tst.dbf"));
    EXPECT_TRUE(fs::exists(r.path() / "ums_tst.cdx"));
}

TEST(RevenueList, PrintedListMatchesGolden) {
    Root r;
    fill(r);
    Opened o(r);
    RunInput in = period();
    RunResult res = NGETFKTVALS(o.list, in);
    ASSERT_TRUE(res.ok());
    o.list.work()->goTo(3);
    print::Document doc = DOPRINT(*o.list.work(), res.areaTotals, in.on, res.grandTotal,
                                  {in.from, in.to, "17.12.26 10:00 Tester Name"}, o.list.rates);
    EXPECT_EQ(o.list.work()->recno(), 3u);
    EXPECT_EQ(doc.name(), "UmsList");
    EXPECT_EQ(doc.pageCount(), 7);   // DE, CH, AU, CZ, XP, FX, totals
    testkit::expectGoldenFile(fs::path(XQ_SOURCE_DIR) / "stats/turnoverboard/testdata/umslist.txt",
                              print::dumpDocument(doc));
}

}  // namespace
}  // namespace xq::turnoverboard
