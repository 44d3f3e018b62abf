/*
 * Exercises the export conditions against real table files: the merge of surcharges into the
 * conditions, the locked append, the deletion and the keyboard path through the list. ExportDesk
 * builds the tables with their indexes and puts the desk on customer 700001, which the list
 * functions then work on. Other desks are played by forked processes or by a second session on the
 * same files. Keyboard tests feed the whole key sequence beforehand, so the order of the fed keys
 * must match the order in which the dialogs ask.
 */
#include "console/customers/export_conditions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/orders.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customers_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/children_testsupport.h"

namespace xq::customers {
namespace {

namespace fs = std::filesystem;
namespace key = tui::key;
using namespace xq::desk;
using testing::addRecord;
using testing::TestDesk;

// An export desk with the conditions, surcharges and article groups beside its customers.
struct ExportDesk {
    ExportDesk() {
        open("xkdkond", "KOND", "kdnr+artgrp");
        open("XAUFSCHL", "ASG", "kdnr+artgrp");
        open("atgrpneu", "AG", "artgrp");
        for (auto [g, n] : {std::pair{"005", "Gitarren"}, {"012", "Verstärker"}, {"020", "Kabel"}, {"030", "Taschen"}})
            addRecord(t.d().session.area("AG"), {{"ARTGRP", g}, {"NAME", n}});
        // KDKOND works on the current customer, so the record must exist and be the selected one
        // before a test runs.
        addRecord(t.kd(), {{"KDNR", "700001"}, {"SUCHWORT", "EXPORT"}, {"NAME1", "Export Music Ltd"}});
        EXPECT_TRUE(gotoCustomer(t.kd(), "700001"));
    }
    void open(const char* table, const char* alias, const char* keyExpr) {
        common::testing::openIndexedTable(t.d().session, t.dir.path(), table, alias, keyExpr);
    }
    // R2 is left unset, which is why the expected list lines show 0,00 as the second discount.
    void condition(const char* group, const char* r1, const char* preis) {
        addRecord(t.d().session.area("KOND"), {{"KDNR", "700001"}, {"ARTGRP", group}, {"R1", r1}, {"PREIS", preis}});
    }
    TestDesk t{"deskexport"};
    xbase::Table& kond() { return t.d().session.area("KOND"); }
};

// Three conditions and two surcharges give four lines, because group 012 has both and its
// surcharge line replaces the condition.
TEST(ExportConditions, SurchargeLinesTakeThePlaceOfTheirGroupsConditions) {
    ExportDesk e;
    e.condition("005", "10", "2");
    e.condition("012", "5", "1");
    e.condition("020", "3", "11");
    addRecord(e.t.d().session.area("ASG"), {{"KDNR", "700001"}, {"ARTGRP", "012"}, {"AUFSCHLAG", "1.8"}});
    addRecord(e.t.d().session.area("ASG"), {{"KDNR", "700001"}, {"ARTGRP", "030"}, {"AUFSCHLAG", "2.5"}});
    auto lines = APLUS_ASG_WERTE(e.t.d(), "700001", conditionListLines(e.t.d(), "700001"));
    ASSERT_EQ(lines.size(), 4u);
    // PREIS 2 means the second field after EURO_BASIC: field 1 is EURO_GER, field 2 is EURO_EXP.
    EXPECT_EQ(lines[0].text, "005 │ Gitarren     │     10,00 │    0,00    │  EURO_EXP");
    EXPECT_FALSE(lines[0].surcharge);
    // The condition's discount of 5 no longer shows here. A surcharge that replaces a condition is
    // expected as "1.80 USD", one for a group without a condition as "2.50_USD".
    EXPECT_EQ(lines[1].text, "012 │ Verstärker   │      0,00 │    0,00    │     1.80 USD");
    EXPECT_TRUE(lines[1].surcharge);
    EXPECT_EQ(lines[2].group, "020");
    EXPECT_NE(lines[2].text.find("OEM_EURO"), std::string::npos);
    EXPECT_EQ(lines[3].text, "030 │ Taschen      │      0,00 │    0,00    │     2.50_USD");
    EXPECT_EQ(priceFieldName(e.t.d(), 1), "EURO_GER");
    EXPECT_EQ(priceFieldName(e.t.d(), 21), "JNR_FOB_CN");
}

// Two desks store a condition of one customer and group at once: one record; the other is told.
TEST(ExportConditions, TwoProcessesAddingOneGroupStoreOneRecord) {
    ExportDesk e;
    // The fixture has already created both files, so the children only open them by path.
    fs::path table = e.t.dir.path() / "xkdkond.dbf", index = e.t.dir.path() / "KOND.ntx";
    fs::path go = e.t.dir.path() / "go";
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        // Each child opens its own session after the fork instead of using the desk inherited from
        // the parent, so the two meet only through the files and their locks.
        pid_t pid = ::fork();
        if (pid == 0) {
            // The exit code carries the result: 0 saved, 1 exists, 2 lock given up, and 9 stays
            // when an exception ends the attempt. _exit leaves without running destructors on the
            // child's copy of the fixture.
            int rc = 9;
            try {
                while (!fs::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                xbase::Session s;
                xbase::Table& kond = s.open(table, {});
                kond.attachIndex(index);
                kond.setOrder(common::orders::KOND_CUSTOMER_GROUP);
                KondAppend r = appendCondition(kond, "700001", "012", 5 + i, 0, 1);
                rc = r == KondAppend::Saved ? 0 : r == KondAppend::Exists ? 1 : 2;
            } catch (...) {
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    // Created only after both forks, so the waiting children start their appends at nearly the
    // same moment.
    std::ofstream(go) << "go";
    std::vector<int> codes;
    for (pid_t p : children) {
        int status = 0;
        ::waitpid(p, &status, 0);
        // 99 stands for a child that did not exit normally, for instance one ended by a signal.
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
    }
    // Either child may win the race, so only the sorted pair of one Saved and one Exists is fixed.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 1}));
    auto lines = conditionListLines(e.t.d(), "700001");
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_FALSE(CHKARTGRP(e.t.d(), "700001", "012"));
    EXPECT_TRUE(CHKARTGRP(e.t.d(), "700001", "005"));
}

// A condition another desk deleted meanwhile: the text, and the desk goes on.
TEST(ExportConditions, AConditionGoneAtDeletionIsToldAndTheDeskRunsOn) {
    ExportDesk e;
    e.condition("012", "5", "1");
    auto lines = conditionListLines(e.t.d(), "700001");
    ASSERT_EQ(lines.size(), 1u);
    {
        // The table holds a single record, so goTop lands on the condition that the desk still has
        // in its list.
        xbase::Session other;
        xbase::Table& k = other.open(e.t.dir.path() / "xkdkond.dbf", {});
        k.goTop();
        ASSERT_TRUE(k.lockRecord());
        k.deleteRecord();
        k.unlock();
    }
    // With just these two keys the question is answered and the desk is left waiting at the
    // message, whose text can then be checked.
    e.t.backend.feed({key::kRight, key::kEnter});   // "yes"
    bool waited = e.t.runUntilWaiting([&] { KONDDEL(e.t.d(), lines[0]); });
    EXPECT_TRUE(waited);
    EXPECT_NE(e.t.text().find("'700001012' nicht gefunden !!"), std::string::npos) << e.t.text();
    e.t.screen.closeAll();
    // The third key dismisses the message, so this time KONDDEL returns and its result can be
    // checked.
    e.t.backend.feed({key::kRight, key::kEnter, key::kEnter});
    EXPECT_FALSE(KONDDEL(e.t.d(), lines[0]));
}

// The list: Ins with a new condition, Del on it, Esc ends.
TEST(ExportConditions, TheListAddsAndDeletesConditions) {
    ExportDesk e;
    e.condition("005", "10", "2");
    auto& b = e.t.backend;
    b.feed(key::kIns);
    b.feed(key::kEsc);           // the group picker
    b.type("012");
    b.feed(key::kEnter);
    b.type("7");
    b.feed(key::kEnter);         // R1
    b.feed(key::kEnter);         // R2
    b.feed(key::kEsc);           // the price-field picker
    b.type("17");
    b.feed(key::kEnter);         // refused
    // Two backspaces clear both digits of the refused 17 before 5 is typed.
    b.feed(key::kBackspace);
    b.feed(key::kBackspace);
    b.type("5");
    b.feed(key::kEnter);         // taken
    b.feed(key::kEsc);           // the rebuilt list
    KDKOND(e.t.d());
    EXPECT_FALSE(CHKARTGRP(e.t.d(), "700001", "012"));
    auto& k = e.kond();
    k.setOrder(common::orders::KOND_CUSTOMER_GROUP);
    ASSERT_TRUE(k.seek(xq::Value(std::string("700001012"))));
    EXPECT_EQ(fieldNum(k, "PREIS"), 5);
    EXPECT_EQ(fieldNum(k, "R1"), 7);
    // No key may be left over: a dialog that was skipped or closed early would leave some in the
    // queue.
    EXPECT_EQ(b.keysLeft(), 0u);

    // The list is in key order, so one step down from 005 reaches the new 012. Right and Enter
    // confirm the question, Esc ends the list.
    b.feed({key::kDown, key::kDel, key::kRight, key::kEnter, key::kEsc});
    KDKOND(e.t.d());
    EXPECT_TRUE(CHKARTGRP(e.t.d(), "700001", "012"));
    EXPECT_EQ(b.keysLeft(), 0u);
}

TEST(ExportConditions, AConditionTableWithoutARequiredFieldFailsNamingTableAndField) {
    testing::TempFolder dir;
    for (const char* dropped : {"KDNR", "ARTGRP", "R1", "R2", "PREIS"}) {
        // Each round needs a fresh table that lacks exactly one field, so the previous round's
        // file goes first.
        fs::remove(dir.path() / "xkdkond.dbf");
        auto kond = xbase::Table::open(common::testing::createTableWithout(dir.path(), "xkdkond", dropped));
        try {
            appendCondition(*kond, "700001", "012", 5, 0, 1);
            ADD_FAILURE() << "a condition table without " << dropped << " was accepted";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, dropped);
            EXPECT_NE(std::string(e.what()).find("xkdkond.dbf"), std::string::npos) << e.what();
        }
        // The missing field has to be noticed before the append, otherwise an empty or partial
        // record would remain.
        EXPECT_EQ(kond->lastRec(), 0u) << dropped;   // nothing half written
    }
}

}  // namespace
}  // namespace xq::customers
