/*
 * Checks the revenue rows, the targets, the master groups and the texts of the sales-target
 * program against small tables built in code. The Revenue fixture gives each of its tests a fresh
 * folder with the same records and finished rows; the other tests fill their own TargetRoot where
 * they need one. Several tests open two TargetsData on one folder to play two users at work at the
 * same time. The expected numbers follow from the records in SetUp, so a change there moves the
 * results of several tests.
 */
#include "targets/targetsdata.h"

#include <gtest/gtest.h>

#include "platform/sheet/dump_testsupport.h"
#include "platform/values/golden_testsupport.h"
#include "targets/entry.h"
#include "targets/targets_testsupport.h"

namespace xq::targets {
namespace {

using testing::TargetRoot;

// A fixed day keeps the year columns stable: 2024 is the year before last, 2025 the last year and
// 2026 the current one.
const xq::Date kToday = xq::Date::fromYmd(2026, 6, 15);
xq::Date day(int y, int m = 3, int d = 1) { return xq::Date::fromYmd(y, m, d); }

// The pointer leads into rows() and holds only until a row is added or the table is rebuilt.
const RevenueRow* rowOf(TargetsData& d, const std::string& group) {
    for (const auto& r : d.rows())
        if (r.artgrp == group) return &r;
    return nullptr;
}

class Revenue : public ::testing::Test {
protected:
    void SetUp() override {
        root.customer("012345", "Music House Ltd");
        // A second customer, whose line further down must not reach the first one's sums.
        root.customer("099999", "Other");
        root.rates(1.25);
        // The last argument is the sort number, deliberately not in step with the group numbers,
        // so that the order test can tell the two apart.
        root.group("001", "Guitars", "005");
        root.group("010", "Drums", "001");
        root.group("011", "Cymbals", "002");
        root.group("020", "Amps", "003");
        root.group("030", "Cables", "004");
        root.group("040", "Stands", "009");
        // The head record carries the master number in both fields; the two records after it make
        // 010 and 011 its members.
        root.member("A03", "A03", "Percussion", "007");
        root.member("010", "A03", "Percussion", "007");
        root.member("011", "A03", "Percussion", "007");
        // Year before last: USD 1,000 at 1.25 -> 800.
        root.line("xauvvj", "012345", "001", 1000, "USD", day(2024));
        // Same group and year as the line above but another customer: were it counted, 001 would
        // show 5800 euros instead of 800.
        root.line("xauvvj", "099999", "001", 5000, "EUR", day(2024));
        // Last year: both members of A03.
        root.line("xposvorj", "012345", "010", 10000.10, "EUR", day(2025));
        root.line("xposvorj", "012345", "011", 2000.20, "EUR", day(2025));
        // This year invoiced, and an open line.
        root.line("xauftrag", "012345", "030", 300, "EUR", day(2026), "000777");
        // Without a date and number the line is open and goes to kdBos, beside the 300 invoiced in
        // the same group.
        root.line("xauftrag", "012345", "030", 150, "EUR", {}, "");
        // Chain positions: open, invoiced last year, invoiced three years ago.
        root.chain("012345", "001", 400, {});
        root.chain("012345", "001", 50, day(2025));
        // 2023 lies before the three years shown, so these 999 euros must appear in no column.
        root.chain("012345", "001", 999, day(2023));
        // 020 has no revenue and gets a row through its target; the target of A03 joins the row
        // its members' revenue creates.
        root.target("012345", "020", 5000);
        root.target("012345", "A03", 12000);
        // Comes after the records, since the start reads the groups and the row build reads the
        // lines.
        data = root.open("012345", "Music House Ltd", kToday);
        data->KDARTGRPUMS();
    }
    TargetRoot root;
    std::unique_ptr<TargetsData> data;
};

TEST_F(Revenue, TheRevenueTableSumsPerRowGroup) {
    EXPECT_DOUBLE_EQ(data->rates().usd, 1.25);
    EXPECT_DOUBLE_EQ(data->rates().gbp, 0.85);   // zero in the rate history: the configuration's rate
    const RevenueRow* g = rowOf(*data, "001");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->toVvj, 80000);          // 800 euros in cents
    EXPECT_EQ(g->toVorj, 5000);          // the chain position of last year
    EXPECT_EQ(g->kdBos, 40000);          // the open chain position
    EXPECT_EQ(g->agname, "Guitars");
    const RevenueRow* m = rowOf(*data, "A03");
    ASSERT_TRUE(m);
    // 10000.10 + 2000.20 is 12000.30, which the final rounding takes to 12000 euros.
    EXPECT_EQ(m->toVorj, 1200000);       // both members, summed exactly, in whole euros
    EXPECT_EQ(m->agname, "Percussion");
    EXPECT_EQ(m->sfeld, "007");
    EXPECT_EQ(m->target, 12000);
    // A member's revenue stands in its master's row, so it has none of its own.
    EXPECT_FALSE(rowOf(*data, "010"));
    const RevenueRow* c = rowOf(*data, "030");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->toLfdj, 30000);
    EXPECT_EQ(c->kdBos, 15000);
    // A target without revenue is a row of its own.
    const RevenueRow* t = rowOf(*data, "020");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->target, 5000);
    EXPECT_NE(t->targetId, 0u);
    EXPECT_EQ(t->agname, "Amps");
    EXPECT_EQ(t->toVorj, 0);
    // Display order: the sort numbers.
    std::vector<std::string> order;
    for (const auto& r : data->rows()) order.push_back(r.artgrp);
    // By sort number: 003, 004, 005 and 007.
    EXPECT_EQ(order, (std::vector<std::string>{"020", "030", "001", "A03"}));
    RevenueRow tot = data->totals();
    // 5000 cents from 001 and 1200000 from A03; the targets below are 5000 + 12000.
    EXPECT_EQ(tot.toVorj, 1205000);
    EXPECT_EQ(tot.target, 17000);
}

// The last case shows the lower limit of the divisor: 0.5 * 100 / 1 - 100 is -50, where dividing
// by 0.5 would give 0.
TEST(Targets, NMAKEDIFF) {
    struct Case {
        double a, b, want;
    } cases[] = {{5000, 0, 100}, {12000, 10000, 20}, {0, 10000, -100}, {0.5, 0.5, -50}};
    for (const auto& c : cases) EXPECT_NEAR(NMAKEDIFF(c.a, c.b), c.want, 1e-9) << c.a << " " << c.b;
}

TEST(Targets, ArgumentsAndUnknownCustomers) {
    auto a = parseArgument("012345Music House Ltd ");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kdnr, "012345");
    EXPECT_EQ(a->name, "Music House Ltd");
    auto six = parseArgument("012345");
    ASSERT_TRUE(six);
    EXPECT_EQ(six->name, "");
    EXPECT_FALSE(parseArgument("01234"));
    EXPECT_FALSE(parseArgument(""));
    TargetRoot root;
    root.customer("012345", "Music House Ltd");
    // The temporary lives to the end of the statement, so its tables are closed before the next
    // open.
    EXPECT_TRUE(root.open("012345", "", kToday)->customerExists());
    EXPECT_FALSE(root.open("054321", "Nobody", kToday)->customerExists());
    // Six characters but not six digits: refused before the seek.
    EXPECT_FALSE(root.open("01234X", "Nobody", kToday)->customerExists());
}

// index and cursor count from 0, the numbers in want from 1. The first case moves the fourth entry
// to the top, giving 4, 1, 2, 3, 5, 6 with the cursor on 0. Up on the first entry and down on the
// last change nothing.
TEST(Targets, SHIFTENTRY) {
    struct Case {
        int dir, index;
        std::vector<int> want;   // original positions in the new order
        int cursor;
    } cases[] = {{0, 3, {4, 1, 2, 3, 5, 6}, 0}, {1, 0, {1, 2, 3, 4, 5, 6}, 0}, {2, 5, {1, 2, 3, 4, 5, 6}, 5},
                 {1, 3, {1, 2, 4, 3, 5, 6}, 2}, {2, 1, {1, 3, 2, 4, 5, 6}, 2}, {3, 1, {1, 3, 4, 5, 6, 2}, 5}};
    for (const auto& c : cases) {
        std::vector<SortEntry> list;
        // The entries start with sorts 10 to 60, so finding 1 to 6 afterwards proves the
        // renumbering, even in the cases where nothing moves.
        for (int i = 1; i <= 6; ++i) list.push_back({std::to_string(i), "", i * 10, ""});
        int cursor = SHIFTENTRY(c.dir, list, c.index);
        std::vector<int> got, sorts;
        for (const auto& e : list) got.push_back(std::stoi(e.group)), sorts.push_back(e.sort);
        EXPECT_EQ(got, c.want) << c.dir << "/" << c.index;
        EXPECT_EQ(sorts, (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(cursor, c.cursor);
    }
}

TEST_F(Revenue, NEDITTARGETCases) {
    // Both references lead into rows() and are used after several edits, so the test relies on
    // NEDITTARGET adding no row.
    RevenueRow& amps = const_cast<RevenueRow&>(*rowOf(*data, "020"));
    RevenueRow& guitars = const_cast<RevenueRow&>(*rowOf(*data, "001"));
    uint32_t id = 0;
    // 0 on a row with a stored target: the record goes, the row stays.
    EXPECT_EQ(data->NEDITTARGET(amps, 0), 5000);
    EXPECT_EQ(amps.target, 0);
    EXPECT_EQ(amps.targetId, 0u);
    EXPECT_EQ(data->NGETTARGET("020", id), 0);
    // A value on a row without target: appended.
    data->NEDITTARGET(guitars, 7000);
    EXPECT_EQ(data->NGETTARGET("001", id), 7000);
    EXPECT_EQ(guitars.targetId, id);
    // A value on a row with a stored target: rewritten in place.
    data->NEDITTARGET(guitars, 7500);
    uint32_t again = 0;
    EXPECT_EQ(data->NGETTARGET("001", again), 7500);
    // The same record number as before shows that the value was rewritten and no second record
    // appended.
    EXPECT_EQ(again, id);
    // 0 on a row without target: nothing stored.
    EXPECT_EQ(data->NEDITTARGET(amps, 0), 0);
    EXPECT_EQ(data->NGETTARGET("020", id), 0);
    // A target entered elsewhere meanwhile is rewritten, not doubled.
    {
        // Opened while 020 has no target: it has no revenue either, so this user's table gets no
        // row for it.
        auto other = root.open("012345", "Music House Ltd", kToday);
        other->KDARTGRPUMS();
        data->NEDITTARGET(amps, 100);
        // The other user's row of the group was built before the target existed.
        ASSERT_FALSE(rowOf(*other, "020"));
        // A row with targetId 0 although the record exists by now. The edit has to look the group
        // up again, or it would store a second target.
        RevenueRow stale;
        stale.artgrp = "020";
        other->NEDITTARGET(stale, 200);
    }
    EXPECT_EQ(data->NGETTARGET("020", id), 200);
    int count = 0;
    xbase::Table& t = data->targetsTable();
    // Order 0 walks the records in file order, so a duplicate is counted even if an index lacked
    // it. Deleted records are hidden, so the 020 target removed earlier does not count.
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1))
        if (t.str(t.field("KDNR")) == "012345" && t.str(t.field("ARTGRP")) == "020") ++count;
    EXPECT_EQ(count, 1);
}

TEST_F(Revenue, ChoiceListAndNewAndDeletedTargets) {
    auto list = data->AGETKDTARGETS();
    std::vector<std::string> groups;
    for (const auto& e : list) groups.push_back(e.group);
    // A03 and 020 have targets; the members stand for their master.
    EXPECT_EQ(groups, (std::vector<std::string>{"030", "001", "040"}));
    EXPECT_EQ(data->NGETKDTGT("030"), 0);
    ASSERT_TRUE(data->storeNewTarget(list[0], 900));
    EXPECT_EQ(data->NGETKDTGT("030"), 900);
    EXPECT_EQ(rowOf(*data, "030")->target, 900);
    // Fetched after storeNewTarget, which may append a row and so invalidate earlier pointers.
    RevenueRow& row = const_cast<RevenueRow&>(*rowOf(*data, "030"));
    EXPECT_EQ(data->NDELTARGET(row), 900);
    EXPECT_EQ(row.target, 0);
}

TEST_F(Revenue, GoldenWorkbookOfFiveRows) {
    // A fifth row: a target for a group without revenue.
    data->storeNewTarget({"001", "Guitars", 5, ""}, 1000);
    // 001 already has a row, so the target before this one added none; 040 has neither revenue nor
    // target and brings the four rows to five.
    data->storeNewTarget({"040", "Stands", 9, ""}, 250);
    ASSERT_EQ(data->rows().size(), 5u);
    SheetApp app("dem");
    MAKEXLSFILE(*data, app);
    const auto& sh = app.workbook().sheet(0);
    ASSERT_TRUE(sh.value(9, 2));
    EXPECT_EQ(std::get<sheet::Formula>(*sh.value(9, 2)).text, "=SUM(B4:B8)");
    testkit::expectGoldenFile(std::string(XQ_SOURCE_DIR) + "/targets/testdata/targets.txt",
                              sheet::testing::dumpWorkbook(app.workbook()));
}

TEST(MasterGroups, TwoUsersGetTwoNumbersAndTheHundredthIsRefused) {
    TargetRoot root;
    root.customer("012345", "Music House Ltd");
    root.group("001", "Guitars", "041");
    // Both users start before a master group exists, so the second can only reach A02 by looking
    // in the table again when it takes the number.
    auto first = root.open("012345", "", kToday);
    auto second = root.open("012345", "", kToday);
    EXPECT_EQ(first->MAKENEWGRP("Strings"), "A01");
    EXPECT_EQ(second->MAKENEWGRP("Drums"), "A02");
    auto heads = first->heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].sfeld, "042");   // one above the highest BUY_SORT
    EXPECT_EQ(heads[1].sfeld, "043");
    std::string why;
    // A name of blanks counts as empty; the message is compared word for word.
    EXPECT_EQ(first->MAKENEWGRP("  ", &why), "");
    EXPECT_EQ(why, "Das Feld 'Name' muss ausgefüllt werden.");
    // A01 and A02 are taken, so 97 more groups use up the numbers to A99.
    for (int i = 3; i <= 99; ++i) ASSERT_FALSE(first->MAKENEWGRP("G").empty()) << i;
    EXPECT_EQ(first->MAKENEWGRP("One too many", &why), "");
    // why still held the message about the empty name, which has no 99 in it, so this also shows
    // that it was replaced.
    EXPECT_NE(why.find("99"), std::string::npos);
    EXPECT_EQ(first->heads().size(), 99u);
}

TEST(MasterGroups, MembersAndTheStoredOrder) {
    TargetRoot root;
    root.customer("012345", "Music House Ltd");
    root.group("001", "Guitars", "003");
    root.group("002", "Basses", "001");
    root.group("003", "Ukes", "002");
    root.group("004", "Drums", "004");
    auto d = root.open("012345", "", kToday);
    std::string master = d->MAKENEWGRP("Strings");
    MapRecord head = d->heads()[0];
    for (const char* g : {"001", "002", "003"}) EXPECT_TRUE(d->GRP2GRP(g, head));
    // The refusal keeps a group from standing in buy_map twice.
    EXPECT_FALSE(d->GRP2GRP("001", head));   // already a member
    EXPECT_TRUE(d->LISINGRP("002"));
    auto list = d->AGETARTGRPS();
    // The three members are represented by their master, which leaves Drums and the new group. The
    // master got a number above 004 and therefore comes second.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].group, "004");
    EXPECT_EQ(list[1].master, master);
    // Moves the master to the top: it becomes 1 and Drums 2, and WRITE2DB stores these as "001"
    // and "002".
    SHIFTENTRY(0, list, 1);
    ASSERT_TRUE(d->WRITE2DB(list));
    // Members take over the number of their master, so the three share "001".
    for (const auto& m : d->members(master)) EXPECT_EQ(m.sfeld, "001") << m.artgrp;
    EXPECT_EQ(d->heads()[0].sfeld, "001");
    xbase::Table& ag = d->groupsTable();
    // The article groups must agree with the stored list: "002" for Drums and "001" for the
    // members, whose own numbers 003, 001 and 002 are overwritten.
    for (ag.goTop(); !ag.eof(); ag.skip(1))
        EXPECT_EQ(ag.str(ag.field("BUY_SORT")), ag.str(ag.field("ARTGRP")) == "004" ? "002" : "001");
    EXPECT_TRUE(d->DELETEGRP(d->heads()[0]));
    EXPECT_FALSE(d->LISINGRP("002"));
    // Deleting the master also has to clear the member marks of the work list in memory, not just
    // the records.
    for (const auto& g : d->workGroups()) EXPECT_FALSE(g.mpfl) << g.artgrp;
}

TEST(Targets, TimingLine) {
    TargetRoot root;
    auto d = root.open("012345", "Music House Ltd Europe", kToday);
    // The steps add up to 1 + 2 + 0 + 60 + 3 + 0 = 66 seconds, shown as 01:06; the 01:10 after it
    // is the time since the start, passed in separately. The name is cut to 16 characters, which
    // leaves a blank at the end.
    BuildTimes t{{"00:00:01", "00:00:02", "00:00:00", "00:01:00", "00:00:03", "00:00:00"}};
    EXPECT_EQ(d->timingLine(t, "00:01:10", "DEMO", "09:41:07"),
              "\r\n15.06.2026  09:41  DEMO  012345:  00:01  00:02  00:00  01:00  00:03  00:00  ==> 01:06 / 01:10  Music House Ltd ");
}

}  // namespace
}  // namespace xq::targets
