#include "console/orders/order_entry.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders_testsupport.h"
#include "console/orders/stock.h"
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

// No order line written and no order number drawn (the counter stands at the desk's 100).
void expectNothingSaved(OrderDesk& od) {
    xbase::Table& auf = od.area("AUF");
    auf.goTop();
    EXPECT_TRUE(auf.eof()) << "a line was written";
    xbase::Table& cnf = od.area("CNF");
    cnf.goTop();
    EXPECT_EQ(cnf.num(cnf.field("LASTUNIQUE")), 100) << "a number was drawn";
}

// A table that lacks a field the save writes stops it before a number is drawn or a line written,
// naming table and field; an endorser needs a line table that can hold it.
TEST(EntryFields, ATableLackingAFieldTheSaveWritesStopsItNamingTableAndField) {
    struct Case {
        const char* alias;
        const char* field;
        bool direct;
        const char* endorser;
    };
    const Case cases[] = {{"AUF", "GSART", false, ""}, {"KD", "VERTR", false, ""}, {"AV", "LAND", true, ""},
                          {"AUF", "ENDOID", false, "00000000001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        OrderDesk od;
        od.addCustomer({{"KDNR", "100001"}});
        od.dropField(c.alias, c.field);
        if (std::string(c.alias) != "KD") od.selectCustomer("100001");
        OrderVisit v;
        resetVisit(od.d(), v);
        v.kdnr = "100001";
        EntryPass p;
        p.aufVom = od.d().today;
        p.artnr = "GIT-100";
        p.direct = c.direct;
        p.endoId = c.endorser;
        p.price.quantity = 1;
        try {
            saveLines(od.d(), p, v);
            ADD_FAILURE() << "saved";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_EQ(e.table.rfind(c.alias, 0), 0u) << e.table;
        }
        expectNothingSaved(od);
    }
    // Without an endorser a line table from before the endorsers takes the line.
    OrderDesk od;
    od.addCustomer({{"KDNR", "100001"}});
    od.dropField("AUF", "ENDOID");
    OrderVisit v;
    resetVisit(od.d(), v);
    v.kdnr = "100001";
    EntryPass p;
    p.aufVom = od.d().today;
    p.price.quantity = 1;
    EXPECT_EQ(saveLines(od.d(), p, v).lines.size(), 1u);
}

// The pass takes the customer's and the article's fields before its mask opens, the quantity check
// the article's and the delivery-address text the address table's: a table lacking one stops them
// naming table and field, before anything is asked or written.
TEST(EntryFields, ATableLackingAFieldTheMaskReadsStopsThePassBeforeAnythingIsWritten) {
    struct Case {
        const char* alias;
        const char* field;
        std::function<void(Desk&, OrderVisit&)> take;
    };
    auto pass = [](Desk& d, OrderVisit& v) { AUFNEU(d, v); };
    auto quantity = [](Desk& d, OrderVisit&) { LNOCHAUFLAGER(d, {3, "TEL", "00", "100001", false, false}); };
    auto address = [](Desk& d, OrderVisit&) { deliveryAddressText(d, "100001", "01"); };
    const Case cases[] = {{"KD", "SKONTO", pass},       {"ART", "NOSPEDGOOD", pass},   {"ART", "LTD", pass},
                          {"ART", "ANZ_BO_UK", quantity}, {"ART", "ANZ_BO_PL", quantity}, {"ADR", "CITY", address}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        OrderDesk od;
        od.dropField(c.alias, c.field);
        od.addCustomer({{"KDNR", "100001"}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "1"}});
        od.selectCustomer("100001");
        od.selectArticle("GIT-100");
        OrderVisit v;
        resetVisit(od.d(), v);
        v.kdnr = "100001";
        od.screen.keyboard(std::vector<int>{});
        common::testing::expectUnknownField([&] { od.runUntilWaiting([&] { c.take(od.d(), v); }); }, c.alias, c.field);
        expectNothingSaved(od);
    }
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

namespace xq::orders {
namespace {

namespace key = tui::key;

std::vector<int> typed(std::string_view text) {
    std::vector<int> out;
    for (unsigned char c : text) out.push_back(c);
    return out;
}

// The whole pass on the in-memory screen, as a clerk types it: article search, kind "DIS" from
// the pick list, seller, buyer, quantity 10, no text, save, three deliveries from 31.01.2024.
TEST_F(EntryFixture, AScheduledOrderTypedIntoTheMask) {
    testing::setFields(od.area("SEC"), {{"VKNR", "11"}});
    std::vector<int> keys;
    auto add = [&](std::vector<int> k) { keys.insert(keys.end(), k.begin(), k.end()); };
    add(typed("GIT"));
    add({key::kEnter});                       // take the article
    add({key::kEnter});                       // "Position übernehmen ?" ja
    add({key::kEnter});                       // order date
    add({key::kDown, key::kDown, key::kDown, key::kEnter});   // "Dispo-Auftrag" from the list
    add(typed("99"));
    add({key::kEnter});                       // an unknown salesperson is refused
    add({key::kBackspace, key::kBackspace});
    add(typed("11"));
    add({key::kEnter, key::kEnter});          // salesperson, commission
    add({key::kEnter});                       // an empty buyer is refused
    add(typed("Frau Knapp"));
    add({key::kEnter, key::kEnter});          // buyer, main address
    add(typed("10"));
    add({key::kEnter});                       // quantity (stock 50 covers it)
    // gross, net and total are closed without the price right, the discounts for this article
    add({key::kEnter, key::kEnter, key::kEnter});   // delivery date, terms 1 and 2
    add({key::kEnter, key::kEnter});          // cash discount and its question
    add({key::kEnter});                       // customer's order number
    add({key::kEnter});                       // text question: "nein"
    add({key::kEnter});                       // "Auftrag speichern ?" ja
    add(typed("3"));
    add({key::kEnter});
    add(typed("310124"));
    add({key::kEnter, key::kEnter});          // first delivery, interval 1
    od.screen.keyboard(keys);
    bool waited = od.runUntilWaiting([&] { AUFNEU(od.d(), v); });
    ASSERT_FALSE(waited) << od.text();
    auto all = lines();
    ASSERT_EQ(all.size(), 3u) << od.text();
    std::vector<double> q;
    for (const auto& l : all) q.push_back(l.anz);
    EXPECT_EQ(q, (std::vector<double>{4, 3, 3}));
    EXPECT_EQ(all[0].termin, Date::fromYmd(2024, 1, 31));
    EXPECT_EQ(all[1].termin, Date::fromYmd(2024, 2, 29));
    EXPECT_EQ(all[2].termin, Date::fromYmd(2024, 3, 31));
    xbase::Table& auf = od.area("AUF");
    LineFields f(auf);
    auf.goTop();
    EXPECT_EQ(xq::trim(auf.str(f.AUF_ART)), "DIS");
    EXPECT_EQ(xq::trim(auf.str(f.VKNR)), "11");
    EXPECT_EQ(xq::trim(auf.str(f.EKNAME)), "Frau Knapp");
    EXPECT_EQ(v.buyer, "Frau Knapp");
    EXPECT_EQ(v.confirmation.size(), 3u);
}

// A line with the customer's table discount: passing the discount window with Enter keeps the
// discount (and so the price); Esc keeps it too; a second window discount folds into discount 1.
TEST(EntryDiscounts, TheDiscountWindowOpensOnTheLinesDiscount) {
    struct Case {
        const char* name;
        std::vector<int> window;   // keys in the discount window
        double wantR1, wantTotal;
    };
    const Case cases[] = {
        {"Enter through", {key::kEnter, key::kEnter}, 8, 920},
        {"Esc", {key::kEsc}, 8, 920},
        {"a second discount of 10", {key::kEnter, '1', '0', key::kEnter, key::kEnter}, 17.2, 828},
    };
    for (const auto& c : cases) {
        OrderDesk od;
        testing::setFields(od.area("SEC"), {{"VKNR", "11"}});
        od.addCustomer({{"KDNR", "100001"}, {"NAME1", "Musikhaus Knapp"}, {"VERTR", "3"}, {"PREISLISTE", "1"}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"AKTBESTAND", "50"}, {"RABATT", "J"},
                       {"QTY_RABATT", "J"}, {"EURO_BASIC", "500"}, {"EURO_GER", "1000"}});
        testing::addRecord(od.area("CGD"), {{"CUST_ID", "100001"}, {"ARTGRP", "010"}, {"START", "20240101"},
                                   {"END", "20241231"}, {"DISCOUNT1", "8"}, {"DISCOUNT2", "2"}});
        od.selectCustomer("100001");
        OrderVisit v;
        resetVisit(od.d(), v);
        v.kdnr = "100001";
        std::vector<int> keys;
        auto add = [&](std::vector<int> k) { keys.insert(keys.end(), k.begin(), k.end()); };
        add(typed("GIT"));
        add({key::kEnter, key::kEnter});          // the article, "Position übernehmen ?" ja
        add({key::kEnter, key::kEnter});          // order date, kind as offered
        add(typed("11"));
        add({key::kEnter, key::kEnter});          // salesperson, commission
        add(typed("Frau Knapp"));
        add({key::kEnter, key::kEnter});          // buyer, main address
        add({key::kEnter});                       // quantity 1
        add(c.window);                            // the discount window
        add({key::kEnter});                       // discount 2 as read
        add({key::kEnter, key::kEnter, key::kEnter});   // delivery date, terms 1 and 2
        add({key::kEnter, key::kEnter});          // cash discount and its question
        add({key::kEnter});                       // customer's order number
        add({key::kEnter});                       // text question: "nein"
        add({key::kEnter});                       // "Auftrag speichern ?" ja
        od.screen.keyboard(keys);
        bool waited = od.runUntilWaiting([&] { AUFNEU(od.d(), v); });
        ASSERT_FALSE(waited) << c.name << "\n" << od.text();
        xbase::Table& auf = od.area("AUF");
        LineFields f(auf);
        auf.goTop();
        ASSERT_FALSE(auf.eof()) << c.name << "\n" << od.text();
        EXPECT_NEAR(auf.num(f.RABATT), c.wantR1, 0.005) << c.name;
        EXPECT_NEAR(auf.num(f.M_RABATT), 2, 0.005) << c.name;
        // 1000 less discount 1, less discount 2 of 2 %
        EXPECT_NEAR(auf.num(f.GESAMT), c.wantTotal * 0.98, 0.01) << c.name;
    }
}

TEST_F(EntryFixture, EscapeAnywhereSavesNothing) {
    const std::vector<std::vector<int>> scripts = {
        {key::kEsc},                                             // in the article search
        {'G', key::kEnter, key::kEsc},                           // at "Position übernehmen ?"
        {'G', key::kEnter, key::kEnter, key::kEsc},              // in the mask
    };
    for (const auto& keys : scripts) {
        od.screen.keyboard(keys);
        bool waited = od.runUntilWaiting([&] { AUFNEU(od.d(), v); });
        EXPECT_FALSE(waited) << od.text();
        EXPECT_TRUE(lines().empty());
    }
}

}  // namespace
}  // namespace xq::orders
