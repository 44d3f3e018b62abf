/*
 * Runs the deletion of an order line against table files and checks what the tables hold
 * afterwards: the log record, the line, its text and the article's backorder counter. The
 * fixture's make() writes the records, and selectLine() must run before removeOrderLine(), which
 * works on the current records of the areas. The crash test ends a child process at each step and
 * reads the tables again in the parent, so that what reached the files is what counts. The
 * remaining tests cover the nation code, the folder of the stock journal and tables that lack a
 * field.
 */
#include "console/orders/deletion.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"
#include "console/orders/order_lines.h"
#include "console/orders/orders_testsupport.h"
#include "platform/values/children_testsupport.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;

// "at " shows that neither case nor trailing blanks matter. The empty nation and the countries
// without a code of their own, such as LU or CZ, fall to "DE".
TEST(Deletion, ProductionNationOfTheCustomer) {
    struct Case {
        const char* nation;
        const char* code;
    } cases[] = {{"AT", "AU"}, {"A", "AU"}, {"at ", "AU"}, {"", "DE"}, {"D", "DE"}, {"DE", "DE"}, {"LU", "DE"},
                 {"CZ", "DE"}, {"CH", "CH"}, {"FR", "DE"}};
    for (const auto& c : cases) EXPECT_EQ(CGETKDNAT(c.nation), c.code) << "'" << c.nation << "'";
}

// The stock journal of the build: the branch builds write the data root's, the US build its own.
TEST(Deletion, TheStockJournalOfTheBranchAndUsBuilds) {
    struct Case {
        const char* program;
        const char* folder;
        const char* journalFolder;
    } cases[] = {{"deskbritain", "xq_eng", ""}, {"deskusa", "xq_us", "xq_us"}};
    for (const Case& c : cases) {
        testkit::TempFolder root{"journal"};
        std::filesystem::path data = root.path() / c.folder;
        std::filesystem::create_directories(data);
        // An empty journalFolder adds nothing to the path: for deskbritain the journal is expected
        // in the root, one level above the data folder, for deskusa in the data folder itself.
        std::filesystem::path journal = root.path() / c.journalFolder / "sk_lager.dbf";
        // This is the one place given a journal, so the record found there shows which folder
        // changeProtocol() chose.
        common::createTable(journal, *common::tableLayout("sk_lager"));
        common::createTable(data / "artikel.dbf", *common::tableLayout("artikel"));
        tui::MemoryBackend dev{43, 80};
        tui::Screen screen{dev};
        desk::Desk d{*desk::buildProfile(c.program), screen};
        d.dataDir = data;
        d.userCode = "DEM";
        xbase::TableOptions o;
        o.alias = "ART";
        xbase::Table& art = d.session.open(data / "artikel.dbf", o);
        // PROTSTOCK() is not passed an article number; the journal's "GIT-100" comes from this
        // current ART record. The expected new stock of 7 agrees with both 10 - 3 and AKTBESTAND.
        testing::addRecord(art, {{"ARTCODE", "GIT-100"}, {"AKTBESTAND", "7"}});
        ASSERT_TRUE(changeProtocol(d).PROTSTOCK(10, -3, "Inv", "XQ-UK")) << c.program;
        auto t = xbase::Table::open(journal);
        ASSERT_EQ(t->lastRec(), 1u) << c.program;
        EXPECT_EQ(xq::alltrim(t->str(t->field("ARTNR"))), "GIT-100");
        EXPECT_EQ(t->num(t->field("STOCK_NEW")), 7);
        d.session.closeAll();
    }
}

// The customer 100001 (nation `nation`) with the open line 00A01: 3 x GIT-100, article backorder 7.
struct DeleteFixture : ::testing::Test {
    OrderDesk od;
    // Adds records without clearing earlier ones, so a second call in one test must first get the
    // old customer of the same number out of the way.
    void make(const char* nation, const char* anprod = "") {
        od.addCustomer({{"KDNR", "100001"}, {"NATION", nation}});
        od.addArticle({{"ARTCODE", "GIT-100"}, {"ARTGRP", "010"}, {"ANZ_BO_GER", "7"}});
        // AN_MGR is filled so that the empty AN_MGR expected in the log means something: the date
        // is on the line and still must not reach the log record.
        testing::addRecord(od.area("AUF"), {{"KDNR", "100001"}, {"AUF_NR", "00A01"}, {"AUF_VOM", "20240110"},
                                            {"ARTNR", "GIT-100"}, {"ARTGRP", "010"}, {"ANZ", "3"}, {"GESAMT", "30"},
                                            {"ANPROD", anprod}, {"AN_MGR", "20240112"}});
        testing::addRecord(od.area("AUTXT"), {{"KDNR", "100001"}, {"AUF_NR", "00A01"}, {"TEXT", "Text der Zeile"}});
    }
    // Selects the customer as well as the line, because the log takes the nation from KD's current
    // record. After a deletion the false result serves as the proof that the line is gone.
    bool selectLine() {
        od.selectCustomer("100001");
        xbase::Table& auf = od.area("AUF");
        auf.setOrder(common::orders::AUF_ORDER_NO);
        return auf.seek(xq::Value(std::string("00A01")), false);
    }
    // Walks the log instead of asking for its record count: the crash test marks its log records
    // deleted between steps, and those must not be counted again.
    int logged() {
        xbase::Table& log = od.area("AUDEL");
        int n = 0;
        for (log.goTop(); !log.eof(); log.skip()) ++n;
        return n;
    }
};

TEST_F(DeleteFixture, TheLogNamesNationUserAndProductionDate) {
    struct Case {
        const char* nation;
        const char* anprod;
        const char* nat;
        Date anprodLogged;
    } cases[] = {{"AT", "", "AU", Date::fromYmd(2024, 1, 15)}, {"", "20231201", "DE", Date::fromYmd(2023, 12, 1)}};
    for (const auto& c : cases) {
        make(c.nation, c.anprod);
        ASSERT_TRUE(selectLine());
        ASSERT_TRUE(removeOrderLine(od.d(), false, ""));
        xbase::Table& log = od.area("AUDEL");
        // The log keeps the record of the first case, so the newest one is read from the bottom.
        log.goBottom();
        EXPECT_EQ(log.str(log.field("NAT")), c.nat);
        EXPECT_EQ(log.date(log.field("ANPROD")), c.anprodLogged);
        EXPECT_TRUE(log.date(log.field("AN_MGR")).empty());
        EXPECT_EQ(log.str(log.field("DEL_BY")), "ABC");
        EXPECT_EQ(log.date(log.field("DELDATE")), od.d().today);
        EXPECT_EQ(log.str(log.field("AUF_NR")), "00A01");
        EXPECT_DOUBLE_EQ(log.num(log.field("ANZ")), 3);
        EXPECT_FALSE(selectLine());
        EXPECT_EQ(CGETAUFTXT(od.d(), "100001", "00A01"), std::string(62, ' '));
        // the next case brings its own customer and line of the same number
        xbase::Table& kd = od.area("KD");
        kd.goTop();
        // Renumbering the old customer keeps selectCustomer("100001") from finding it again; the
        // second case would otherwise log "AU" from the first customer where "DE" is expected.
        testing::setFields(kd, {{"KDNR", "999999"}});
    }
}

// A table lacking a field the deletion writes or reads stops it before anything is written or
// deleted, naming table and field.
TEST(DeletionFields, ATableLackingAFieldOfTheLogStopsTheDeletionNamingTableAndField) {
    const std::pair<const char*, const char*> cases[] = {{"AUDEL", "DEL_BY"}, {"AUDEL", "NAT"}, {"KD", "NATION"}};
    for (auto [alias, field] : cases) {
        OrderDesk od;
        testing::addRecord(od.area("AUF"), {{"KDNR", "100001"}, {"AUF_NR", "00A01"}, {"ARTNR", "GIT-100"}, {"ANZ", "3"}});
        // The field goes after the line has been added, so the deletion has a real line before it
        // when it meets the incomplete table.
        od.dropField(alias, field);
        xbase::Table& auf = od.area("AUF");
        auf.goTop();
        try {
            removeOrderLine(od.d(), false, "");
            ADD_FAILURE() << alias << " without " << field << " was taken";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
            // A search limited to position 0 tests for a beginning: the table name in the error
            // may carry more text after the alias.
            EXPECT_EQ(e.table.rfind(alias, 0), 0u) << e.table;
        }
        auf.goTop();
        EXPECT_FALSE(auf.eof()) << "the line was deleted";
        xbase::Table& log = od.area("AUDEL");
        log.goTop();
        EXPECT_TRUE(log.eof()) << "a log record was written";
    }
}

// Expected after each step: 1 leaves the line, counter 7 and no log; 2 and 3 leave the line,
// counter 7 and one log; 4 leaves no line, counter 7 and one log; 5 and 6 leave no line, counter 4
// (7 less the 3 ordered) and one log.
TEST_F(DeleteFixture, KilledAfterAnyStepNeverLowersTheCounterOfALiveLineNorLosesTheLog) {
    make("D");
    for (int step = 1; step <= 6; ++step) {
        // Closed before the fork because a child inherits open files; parent and child each open
        // the tables for themselves.
        od.desk->session.closeAll();
        pid_t pid = ::fork();
        if (pid == 0) {
            od.reopen();
            if (!selectLine()) ::_exit(2);
            removeOrderLine(od.d(), false, "", common::lockUi(), [step](int at) {
                // _exit() ends the process at once, without destructors or flushing of stream
                // buffers, which comes close to a crash. Code 0 means the step was reached, 2 that
                // the line was not found, 3 that the deletion ended without stopping at the step.
                if (at == step) ::_exit(0);
            });
            ::_exit(3);
        }
        testkit::expectChildrenSucceed({pid});
        od.reopen();
        bool lineThere = selectLine();
        double counter = od.articleNum("GIT-100", "ANZ_BO_GER");
        int logs = logged();
        // This pair states the promise for whatever step was reached; the three checks below pin
        // the exact state.
        if (lineThere) EXPECT_DOUBLE_EQ(counter, 7) << "step " << step;
        else EXPECT_EQ(logs, 1) << "step " << step;
        EXPECT_EQ(lineThere, step < 4) << "step " << step;
        EXPECT_EQ(logs, step >= 2 ? 1 : 0) << "step " << step;
        EXPECT_DOUBLE_EQ(counter, step >= 5 ? 4 : 7) << "step " << step;
        // put the line and counter back for the next step
        xbase::Table& log = od.area("AUDEL");
        for (log.goTop(); !log.eof(); log.skip()) {
            ASSERT_TRUE(log.lockRecord());
            log.deleteRecord();
            log.unlock();
        }
        if (!lineThere) {
            xbase::Table& auf = od.area("AUF");
            // Deleted records are hidden from a walk, so hiding is switched off while the line is
            // looked for and recalled, then switched on again for the next selectLine().
            auf.setDeletedHidden(false);
            auf.setOrder(common::orders::NATURAL);
            for (auf.goTop(); !auf.eof(); auf.skip())
                if (auf.deleted()) {
                    ASSERT_TRUE(auf.lockRecord());
                    auf.recall();
                    auf.unlock();
                }
            auf.setDeletedHidden(true);
        }
        // setFields() writes to the current record, so the article has to be selected before its
        // counter goes back to 7.
        od.selectArticle("GIT-100");
        testing::setFields(od.area("ART"), {{"ANZ_BO_GER", "7"}});
    }
}

}  // namespace
}  // namespace xq::orders
