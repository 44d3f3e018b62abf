#pragma once
// A small data root for the revenue list's tests: every table of its catalogue list made from the
// layouts, rates, customers, invoice registers and chain heads added by hand, the orders built.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/catalogue_testsupport.h"
#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"
#include "stats/turnoverboard/revenue.h"

namespace xq::turnoverboard::testing {

namespace fs = std::filesystem;
using xbase::Table;

inline Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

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
class Root : public common::testing::CatalogueRoot {
public:
    Root() : CatalogueRoot("turnoverboard") { rates(1.5, 25, 4, 0.8, 1.1, 7.5); }
    const fs::path& path() const { return root(); }

    void rates(double sfr, double czk, double pln, double gbp, double usd, double rmb) {
        Table::create(path() / "XQ_CURR.DBF",
                      "STAT_SFR,N,10,4;STAT_CZK,N,10,4;STAT_PLN,N,10,4;STAT_GBP,N,10,4;STAT_USD,N,10,4;STAT_RMB,N,10,4");
        common::testing::appendToFile(path() / "XQ_CURR.DBF", {{"STAT_SFR", sfr}, {"STAT_CZK", czk}, {"STAT_PLN", pln},
                                                               {"STAT_GBP", gbp}, {"STAT_USD", usd}, {"STAT_RMB", rmb}});
    }
    void customer(const std::string& alias, const std::string& kdnr, const std::string& name, const std::string& ort,
                  const std::string& nation) {
        common::testing::appendRecord(*open(alias), {{"KDNR", kdnr}, {"NAME1", name}, {"ORT", ort}, {"NATION", nation}});
    }
    void invoices(const std::string& alias, const std::vector<Doc>& docs) {
        auto t = open(alias);
        for (const auto& x : docs)
            common::testing::appendRecord(*t, {{"BELEGNUM", x.no}, {"BELEGART", x.kind}, {"KDNR", x.kdnr}, {"DATUM", x.date},
                                               {"WARENWERT", x.goods}, {"GESBETRAG", x.total}, {"CURRENCY", x.curr}});
    }
    void chain(const std::vector<Head>& heads) {
        auto t = open("FXH");
        for (const auto& h : heads)
            common::testing::appendRecord(*t, {{"INV_NO", h.no}, {"CUST_ID", h.cust}, {"INV_DATE", h.date},
                                               {"VAL_GOODS", h.goods}, {"VAL_EURO", h.euro}, {"CREDITNOTE", h.credit},
                                               {"CURRENCY", h.curr}});
    }
    // Creates the tables still missing and builds their orders.
    void finish() { buildIndexes(); }
};

// The domestic register: a DE invoice, a credit note, an LU customer, a missing customer, CH in
// francs and AT; a Czech document of a German customer; an export invoice in pounds; chain heads.
inline void fill(Root& r) {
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


inline RunInput period() {
    RunInput in;
    in.from = d(2026, 1, 1);
    in.to = d(2026, 3, 31);
    return in;
}

}  // namespace xq::turnoverboard::testing
