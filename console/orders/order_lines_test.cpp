/*
 * Checks order-number text and issue, month arithmetic, the choice of backorder counter, missing
 * text-table fields and the counter's balance over a line's life. The tests run small case tables
 * against the order functions, from plain calculations up to whole entry, deletion and credit-note
 * runs. Tests that change desk state build a new desk for each case; the numbering test instead
 * shares one desk and rewrites LASTUNIQUE before each call, because its last step needs the
 * counter left at its end.
 */
#include "console/orders/order_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/fields_testsupport.h"

#include "common/orders.h"
#include "console/orders/deletion.h"
#include "console/orders/invoicing_testsupport.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;

// The digits run 0-9 then A-V, so 31 is the last one-digit value and 32 carries to "00010". Five
// digits end at 32^5 - 1 = 33554431, which is "VVVVV".
TEST(OrderNumbers, AreFiveBase32Digits) {
    struct Case {
        int64_t n;
        const char* text;
    } cases[] = {{1, "00001"}, {31, "0000V"}, {32, "00010"}, {1024, "00100"}, {kLastOrderNumber, "VVVVV"}};
    for (const auto& c : cases) EXPECT_EQ(orderNumberText(c.n), c.text) << c.n;
}

TEST(OrderNumbers, AdvanceTheCounterAndStopAfterTheLastNumber) {
    OrderDesk od;
    xbase::Table& cnf = od.area("CNF");
    // LASTUNIQUE holds the number issued last, not the next one: a stored 30 yields 31, written
    // "0000V".
    struct Case {
        int64_t counter;
        const char* next;
    } cases[] = {{30, "0000V"}, {31, "00010"}, {33'554'430, "VVVVV"}};
    for (const auto& c : cases) {
        cnf.goTop();
        testing::setFields(cnf, {{"LASTUNIQUE", std::to_string(c.counter).c_str()}});
        auto nr = NEUAUFNUM(od.d());
        ASSERT_TRUE(nr) << c.counter;
        EXPECT_EQ(*nr, c.next);
    }
    // past "VVVVV": a message, no number, nothing written
    od.screen.keyboard(std::vector<int>{tui::key::kEnter});
    // The loop's last case left the counter at 33554431. The queued Enter answers the message that
    // this refused call puts up.
    EXPECT_FALSE(NEUAUFNUM(od.d()));
    cnf.goTop();
    EXPECT_EQ(cnf.num(cnf.field("LASTUNIQUE")), double(kLastOrderNumber));
}

// January 31 plus two months gives March 31, not March 29: the day is cut to the month's length
// only in the target month, never in the months between. February 2024 has 29 days, February 2025
// has 28.
TEST(OrderLines, ScheduledDeliveryDatesKeepTheDayOrTakeTheMonthsLast) {
    struct Case {
        Date from;
        int months;
        Date want;
    } cases[] = {{Date::fromYmd(2024, 1, 15), 1, Date::fromYmd(2024, 2, 15)},
                 {Date::fromYmd(2024, 1, 31), 1, Date::fromYmd(2024, 2, 29)},
                 {Date::fromYmd(2024, 1, 31), 2, Date::fromYmd(2024, 3, 31)},
                 {Date::fromYmd(2023, 11, 30), 3, Date::fromYmd(2024, 2, 29)},
                 {Date::fromYmd(2024, 12, 31), 2, Date::fromYmd(2025, 2, 28)}};
    for (const auto& c : cases) EXPECT_EQ(addMonths(c.from, c.months), c.want) << dtos(c.from) << "+" << c.months;
}

// The desk program alone settles the field for customer 100001, while under deskusa the customer
// number decides. An empty name, as for 8000, means that no counter applies.
TEST(OrderLines, BackorderCounterOfTheBuild) {
    struct Case {
        const char* program;
        const char* kdnr;
        const char* field;
    } cases[] = {{"deskhome", "100001", "ANZ_BO_GER"}, {"deskexport", "100001", "ANZ_BO_EXP"},
                 {"deskpoland", "100001", "ANZ_BO_PL"}, {"deskbenelux", "100001", "ANZ_BO_BE"},
                 {"deskbritain", "100001", "ANZ_BO_UK"}, {"deskczech", "100001", "ANZ_BO_CZ"},
                 {"deskusa", "1000", "ANZ_BO_GER"},      {"deskusa", "7999", "ANZ_BO_EXP"},
                 {"deskusa", "9001", "ANZ_BO_UK"},       {"deskusa", "8000", ""}};
    for (const auto& c : cases) {
        OrderDesk od(c.program);
        EXPECT_EQ(backorderField(od.d(), c.kdnr), c.field) << c.program << " " << c.kdnr;
    }
}

// The order texts' fields are resolved when a function takes the table: a text table lacking one
// stops the reading and the writing of a line's text naming table and field, and nothing is
// appended.
TEST(OrderLines, ATextTableLackingAFieldStopsNamingTableAndField) {
    const std::pair<const char*, std::function<void(Desk&)>> cases[] = {
        {"reading", [](Desk& d) { CGETAUFTXT(d, "100001", "00001"); }},
        {"writing", [](Desk& d) { PUTAUFTXT(d, "Bitte vor 10 Uhr liefern"); }}};
    for (const auto& [name, take] : cases) {
        SCOPED_TRACE(name);
        OrderDesk od;
        od.dropField("AUTXT", "TEXT");
        // PUTAUFTXT is given no order number, so an order line is put in place before either
        // function runs.
        testing::addRecord(od.area("AUF"), {{"KDNR", "100001"}, {"AUF_NR", "00001"}});
        common::testing::expectUnknownField([&] { take(od.d()); }, "AUTXT", "TEXT");
        EXPECT_EQ(od.area("AUTXT").lastRec(), 0u);
    }
}

// The backorder counter is a plain sum of what entry, deletion and invoicing add: from 0, a
// credit-note line (-4) and whatever takes it back end at 0 again; only the reservation of an
// invoicing run is kept at or above 0.
TEST(OrderLines, TheBackorderCounterEndsWhereItBeganFromZero) {
    using invoicetest::InvoiceDesk;
    struct Case {
        const char* name;
        int reason;
        bool rebook;
        // after entry: takes back the lines the entry wrote
        std::function<void(InvoiceDesk&, const std::vector<std::string>&)> after;
        double afterEntry;
    };
    // removeOrderLine takes no number and works on the current AUF record, hence the seek before
    // each call. A failed ASSERT here leaves only the lambda, so the counter check after it still
    // runs.
    auto deleteLines = [](InvoiceDesk& x, const std::vector<std::string>& nrs) {
        for (const auto& nr : nrs) {
            xbase::Table& auf = x.t("AUF");
            auf.setOrder(common::orders::AUF_ORDER_NO);
            ASSERT_TRUE(auf.seek(xq::Value(nr)));
            ASSERT_TRUE(removeOrderLine(x.d(), false, ""));
        }
    };
    auto creditNote = [](InvoiceDesk& x, const std::vector<std::string>& nrs) {
        InvoiceDraft dr = invoicetest::draftOfLines(x, DocKind::CreditNote, {nrs.front()});
        CommitResult r = commitInvoice(x.d(), dr);
        ASSERT_TRUE(r.booked) << r.message;
    };
    // Entry uses quantity 4, so a credit line alone brings the counter to -4. With rebooking a
    // second line adds 4 and entry already ends at 0; deleting both lines adds 4 and takes 4 away
    // again.
    const Case cases[] = {
        {"credit line entered, then deleted", 1, false, deleteLines, -4},
        {"credit line entered, then credited", 1, false, creditNote, -4},
        {"credit line put back on backorder (reason 7)", 7, true, nullptr, 0},
        {"both lines of reason 7 deleted", 7, true, deleteLines, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the desk so that it is destroyed after it: the folder must outlive the
        // tables opened inside.
        xq::testkit::TempFolder dir{"counters"};
        InvoiceDesk x(dir.path());
        testing::addRecord(x.t("KD"), {{"KDNR", "100001"}, {"NAME1", "Musikhaus Demo"}, {"ORT", "Köln"}});
        testing::addRecord(x.t("ART"), {{"ARTCODE", "EG 100"}, {"ARTGRP", "001"}, {"AKTBESTAND", "10"}});
        // Seeks the article anew at each call, because the bookings between two readings may move
        // the table.
        auto counter = [&] {
            xbase::Table& art = x.t("ART");
            art.setOrder(common::orders::ART_CODE);
            EXPECT_TRUE(art.seek(xq::Value(std::string("EG 100"))));
            art.skip(0);
            return art.num(art.field("ANZ_BO_GER"));
        };
        std::vector<std::string> nrs = invoicetest::enterLine(x, "EG 100", "001", 4, 12.5, true, c.reason, c.rebook);
        EXPECT_DOUBLE_EQ(counter(), c.afterEntry);
        if (c.after) c.after(x, nrs);
        EXPECT_DOUBLE_EQ(counter(), 0);
    }
}

}  // namespace
}  // namespace xq::orders
