#include "console/orders/order_entry.h"

#include <gtest/gtest.h>

#include "common/orders.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;
using namespace std::chrono_literals;

// A lock question answered "give up" at once, on a clock that only the waits move.
class GiveUpUi : public common::LockUi {
public:
    common::LockClock::time_point now() override { return t; }
    void pause(common::LockClock::duration d) override { t += d; }
    void sleep(common::LockClock::duration d) override { t += d; }
    int ask(const common::LockQuestion&) override {
        ++asked;
        return 0;
    }
    common::LockClock::time_point t{};
    int asked = 0;
};

struct Line {
    std::string nr;
    double anz, total;
    Date termin;
    int reason;
};

struct EntryFixture : ::testing::Test {
    OrderDesk od;
    OrderVisit v;
    void SetUp() override {
        od.addCustomer({{"KDNR", "100001"}, {"NAME1", "Musikhaus Knapp"}, {"VERTR", "3"}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "50"}, {"ANZ_BO_GER", "5"}});
        od.selectCustomer("100001");
        resetVisit(od.d(), v);
        v.kdnr = "100001";
    }
    EntryPass pass(double quantity, double net) {
        EntryPass p;
        p.aufVom = od.d().today;
        p.artnr = "GIT-100";
        p.artgrp = "010";
        p.buyer = "Frau Knapp";
        p.lfTermin = od.d().today;
        p.price.quantity = quantity;
        p.price.net = net;
        p.price.total = quantity * net;
        return p;
    }
    std::vector<Line> lines() {
        std::vector<Line> out;
        xbase::Table& auf = od.area("AUF");
        LineFields f(auf);
        auf.setOrder(common::orders::AUF_ORDER_NO);
        for (auf.goTop(); !auf.eof(); auf.skip())
            out.push_back({auf.str(f.AUF_NR), auf.num(f.ANZ), auf.num(f.GESAMT), auf.date(f.LFTERMIN), int(auf.num(f.GSART))});
        return out;
    }
    int count(const char* alias) {
        xbase::Table& t = od.area(alias);
        int n = 0;
        for (t.goTop(); !t.eof(); t.skip()) ++n;
        return n;
    }
    double backorder() { return od.articleNum("GIT-100", "ANZ_BO_GER"); }
};

TEST(Deliveries, TheFirstDeliveryTakesTheRemainder) {
    EXPECT_EQ(deliveryQuantities(10, 3), (std::vector<double>{4, 3, 3}));
    EXPECT_EQ(deliveryQuantities(9, 3), (std::vector<double>{3, 3, 3}));
    EXPECT_EQ(deliveryQuantities(2, 2), (std::vector<double>{1, 1}));
    EXPECT_EQ(deliveryQuantities(7, 1), (std::vector<double>{7}));
}

TEST_F(EntryFixture, AScheduledOrderGetsOneLineAndNumberPerDelivery) {
    struct Case {
        Date start;
        std::vector<Date> want;
    } cases[] = {{Date::fromYmd(2024, 1, 15), {Date::fromYmd(2024, 1, 15), Date::fromYmd(2024, 2, 15), Date::fromYmd(2024, 3, 15)}},
                 {Date::fromYmd(2024, 1, 31), {Date::fromYmd(2024, 1, 31), Date::fromYmd(2024, 2, 29), Date::fromYmd(2024, 3, 31)}}};
    for (const auto& c : cases) {
        size_t before = lines().size();
        double bo = backorder();
        EntryPass p = pass(10, 2.5);
        p.kind = "DIS";
        p.deliveries = 3;
        p.firstDelivery = c.start;
        p.interval = 1;
        p.text = "Lieferung nach Absprache";
        SaveResult r = saveLines(od.d(), p, v);
        ASSERT_FALSE(r.stopped);
        ASSERT_EQ(r.lines.size(), 3u);
        auto all = lines();
        ASSERT_EQ(all.size(), before + 3);
        std::vector<double> q;
        for (size_t i = 0; i < 3; ++i) {
            const Line& l = all[before + i];
            EXPECT_EQ(l.nr, r.lines[i]);
            EXPECT_EQ(l.termin, c.want[i]) << dtos(l.termin);
            EXPECT_DOUBLE_EQ(l.total, l.anz * 2.5);
            q.push_back(l.anz);
            EXPECT_EQ(CGETAUFTXT(od.d(), "100001", l.nr), xq::padr("Lieferung nach Absprache", 62));
        }
        EXPECT_EQ(q, (std::vector<double>{4, 3, 3}));
        EXPECT_DOUBLE_EQ(backorder(), bo + 10);
    }
}

TEST_F(EntryFixture, DirectDispatchGivesEveryLineItsAddress) {
    EntryPass p = pass(10, 1);
    p.kind = "DIS";
    p.deliveries = 3;
    p.firstDelivery = od.d().today;
    p.direct = true;
    v.dispatch.name = "Max Endkunde";
    v.dispatch.strasse = "Hauptstr. 1";
    v.dispatch.plz = "D-50667";
    v.dispatch.ort = "Köln";
    v.lineText = "Direktversand an Endkunden";
    SaveResult r = saveLines(od.d(), p, v);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(count("AV"), 3);
    for (const auto& nr : r.lines) EXPECT_TRUE(LAUFISDV(od.d(), nr)) << nr;
    EXPECT_TRUE(v.lineText.empty());
}

TEST_F(EntryFixture, ACreditNoteRebookedToBackorderLeavesTheCounterAsItWas) {
    double bo = backorder();
    EntryPass p = pass(4, 12.5);
    p.creditNote = true;
    p.reason = 7;
    int asked = 0;
    p.askRebook = [&] {
        ++asked;
        return true;
    };
    SaveResult r = saveLines(od.d(), p, v);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(asked, 1);
    auto all = lines();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_DOUBLE_EQ(all[0].anz, -4);
    EXPECT_DOUBLE_EQ(all[0].total, -50);
    EXPECT_EQ(all[0].reason, 7);
    EXPECT_DOUBLE_EQ(all[1].anz, 4);
    EXPECT_DOUBLE_EQ(all[1].total, 50);
    EXPECT_EQ(all[1].reason, 0);
    EXPECT_DOUBLE_EQ(backorder(), bo);
    EXPECT_EQ(v.confirmation, r.lines);
}

TEST_F(EntryFixture, AGivenUpAppendWritesNoTextAndCountsNothing) {
    double bo = backorder();
    long counter = 0;
    {
        xbase::Table& cnf = od.area("CNF");
        cnf.goTop();
        counter = long(cnf.num(cnf.field("LASTUNIQUE")));
    }
    // another desk holds the order table's file lock
    xbase::TableOptions o;
    o.alias = "OTHER";
    auto other = xbase::Table::open(od.area("AUF").path(), o);
    ASSERT_TRUE(other->lockFile());
    GiveUpUi ui;
    EntryPass p = pass(3, 10);
    p.text = "darf nicht erscheinen";
    od.screen.keyboard(std::vector<int>{tui::key::kEnter});
    SaveResult r = saveLines(od.d(), p, v, ui);
    other->unlock();
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.lines.empty());
    EXPECT_GE(ui.asked, 1);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(count("AUTXT"), 0);
    EXPECT_DOUBLE_EQ(backorder(), bo);
    EXPECT_TRUE(v.confirmation.empty());
    xbase::Table& cnf = od.area("CNF");
    cnf.goTop();
    EXPECT_EQ(long(cnf.num(cnf.field("LASTUNIQUE"))), counter + 1);   // the number drawn stays unused
}

}  // namespace
}  // namespace xq::orders
