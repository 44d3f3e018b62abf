#include "console/orders/production_release.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/tableopen.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

using testing::OrderDesk;
namespace fs = std::filesystem;

// An export desk whose production folder holds the plan (three records of export order A0001,
// one of A0002 and one of a home order), the production configuration record (LASTUNIQUE 41)
// and the production order table with its ten index files.
struct Release : ::testing::Test {
    std::unique_ptr<OrderDesk> od;
    fs::path prod;
    void SetUp() override {
        od = std::make_unique<OrderDesk>("deskexport");
        prod = od->dir.path() / "prod";
        od->d().settings = settings::Settings(settings::IniFile::parse("[production]\nplan_folder = " + prod.string() + "\n"));
        fs::create_directories(prod);
        common::createTable(prod / "bassplan.dbf", *common::tableLayout("bassplan"));
        {
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto t = xbase::Table::open(prod / "bassplan.dbf", o);
            for (auto [origin, nr] : {std::pair{"05", "A0001"}, {"05", "A0001"}, {"05", "A0002"}, {"01", "A0001"},
                                      {"05", "A0001"}}) {
                t->append();
                t->putStr(t->field("BO_POINTER"), origin);
                t->putStr(t->field("KD_ORD_NO"), nr);
                t->putStr(t->field("KDNR"), "600001");
                t->putStr(t->field("ARTNR"), "XG-100");
                t->commit();
            }
            t->ensureIndex({"bassplan.cdx", "bo_no", "bo_pointer + kd_ord_no", "", false, false});
            t->ensureIndex({"bassplan.cdx", "kdnr", "kdnr", "", false, false});
            t->ensureIndex({"bassplan.cdx", "artnr", "artnr", "", false, false});
        }
        common::createTable(prod / "xq_cnf.dbf", *common::tableLayout("xq_cnf"));
        testing::addRecord(*xbase::Table::open(prod / "xq_cnf.dbf"), {{"LASTUNIQUE", "41"}});
        common::createTable(prod / "auftrag.dbf", *common::tableLayout("auftrag"));
        {
            xbase::TableOptions o;
            o.mode = xbase::OpenMode::Exclusive;
            auto t = xbase::Table::open(prod / "auftrag.dbf", o);
            for (const char* ix : {"aukd", "aukdfakt", "aufnr", "aufart", "aufaktnr", "aufktdat", "audatum", "auwegdat",
                                   "aulfdat", "aufdispo"})
                t->ensureIndex({std::string(ix) + ".ntx", "", "auf_nr", "", false, false});
        }
        od->addCustomer({{"KDNR", "600001"}});
        testing::addRecord(od->area("AUF"), {{"KDNR", "600001"}, {"AUF_NR", "A0001"}, {"ARTNR", "XG-100"}, {"ARTGRP", "005"}});
    }
    std::vector<std::string> plan() {
        auto t = xbase::Table::open(prod / "bassplan.dbf");
        std::vector<std::string> out;
        for (t->goTop(); !t->eof(); t->skip())
            out.push_back(t->str(t->field("BO_POINTER")) + "/" + t->str(t->field("KD_ORD_NO")) + "/" + t->str(t->field("KDNR")));
        return out;
    }
    std::vector<std::string> orders() {
        auto t = xbase::Table::open(prod / "auftrag.dbf");
        std::vector<std::string> out;
        for (t->goTop(); !t->eof(); t->skip())
            out.push_back(t->str(t->field("KDNR")) + "/" + t->str(t->field("AUF_NR")) + "/" + xq::trim(t->str(t->field("AUF_ART"))) +
                          "/" + xq::trim(t->str(t->field("ARTNR"))) + "/" + xq::trim(t->str(t->field("ARTGRP"))) + "/" +
                          xq::alltrim(xq::str(t->num(t->field("ANZ")), 5)));
        return out;
    }
};

TEST_F(Release, ThreePlanRecordsGiveOneInternalLineOfThree) {
    ReleaseResult r = releaseFromProduction(od->d(), "A0001", [] { return false; });
    EXPECT_EQ(r.outcome, ReleaseResult::Outcome::Released);
    EXPECT_EQ(r.number, "00042");
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(orders(), (std::vector<std::string>{"000001/00042/PBI/XG-100/005/3"}));
    EXPECT_EQ(plan(), (std::vector<std::string>{"06/00042/000001", "06/00042/000001", "05/A0002/600001",
                                                 "01/A0001/600001", "06/00042/000001"}));
}

TEST_F(Release, GivingUpTheAppendChangesNoPlanRecord) {
    auto before = plan();
    // another desk holds the order table's file lock: the append is refused, the user gives up
    auto other = xbase::Table::open(prod / "auftrag.dbf");
    ASSERT_TRUE(other->lockFile());
    int asked = 0;
    ReleaseResult r = releaseFromProduction(od->d(), "A0001", [&] { return ++asked < 2; });
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(r.outcome, ReleaseResult::Outcome::GaveUp);
    other->unlock();
    EXPECT_EQ(plan(), before);
    EXPECT_TRUE(orders().empty());
}

// The release writes the department's order table and the plan only with every index file the
// department keeps on them: one missing refuses the release before a number is taken.
TEST_F(Release, AMissingIndexOfTheDepartmentRefusesTheReleaseUnchanged) {
    auto before = plan();
    for (const char* missing : {"auwegdat.ntx", "aufdispo.ntx"}) {
        SCOPED_TRACE(missing);
        fs::rename(prod / missing, prod / "moved.ntx");
        EXPECT_THROW(releaseFromProduction(od->d(), "A0001", [] { return false; }), common::OpenError);
        fs::rename(prod / "moved.ntx", prod / missing);
    }
    EXPECT_EQ(plan(), before);
    EXPECT_TRUE(orders().empty());
    auto cnf = xbase::Table::open(prod / "xq_cnf.dbf");
    cnf->goTop();
    EXPECT_EQ(cnf->num(cnf->field("LASTUNIQUE")), 41);
    ReleaseResult r = releaseFromProduction(od->d(), "A0001", [] { return false; });
    EXPECT_EQ(r.number, "00042");
    // The new line is in every index of the table, the plan records in the plan's tags.
    auto t = xbase::Table::open(prod / "auftrag.dbf");
    for (const char* ix : {"aufnr", "aufdispo"}) t->attachIndex(prod / (std::string(ix) + ".ntx"));
    ASSERT_TRUE(t->setOrder(std::string_view("aufdispo")));
    EXPECT_TRUE(t->seek(Value(std::string("00042"))));
}

// The release resolves the fields it reads and writes before a number is taken: the desk's order
// lines or the department's order table lacking one stops it naming table and field, with the
// counter, the plan and the department's orders as they were.
TEST_F(Release, ATableLackingAFieldStopsTheReleaseBeforeAnythingIsWritten) {
    // (the desk's order lines last: their table stays without the field)
    const std::pair<const char*, const char*> cases[] = {{"PAUF", "ANZ"}, {"PAUF", "AUF_ART"}, {"AUF", "ARTGRP"}};
    auto before = plan();
    for (auto [alias, field] : cases) {
        SCOPED_TRACE(std::string(alias) + " " + field);
        std::string name = alias == std::string("AUF") ? "AUF" : "auftrag.dbf";
        if (name == "AUF") {
            od->dropField("AUF", field);
        } else {
            fs::copy_file(prod / "auftrag.dbf", prod / "kept.dbf");
            common::testing::createTableWithout(prod, "auftrag", field);
        }
        try {
            releaseFromProduction(od->d(), "A0001", [] { return false; });
            ADD_FAILURE() << "released";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
            EXPECT_EQ(e.table.rfind(std::string(alias) + " (", 0), 0u) << e.table;
        }
        EXPECT_EQ(plan(), before);
        EXPECT_EQ(xbase::Table::open(prod / "auftrag.dbf")->lastRec(), 0u);
        auto cnf = xbase::Table::open(prod / "xq_cnf.dbf");
        cnf->goTop();
        EXPECT_EQ(cnf->num(cnf->field("LASTUNIQUE")), 41);
        if (name != "AUF") fs::rename(prod / "kept.dbf", prod / "auftrag.dbf");
    }
}

TEST_F(Release, AnOrderWithoutPlanRecordsIsTold) {
    EXPECT_TRUE(od->runUntilWaiting([&] { KDAUFREEPROD(od->d(), "A0009"); }));
    EXPECT_NE(od->text().find("Es gibt keinen Produktionsauftrag fuer diese Order!"), std::string::npos);
}

TEST_F(Release, TwoDesksGetTwoNumbers) {
    std::vector<pid_t> children;
    for (const char* nr : {"A0001", "A0002"}) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 1;
            try {
                od->reopen();
                rc = releaseFromProduction(od->d(), nr, [] { return true; }).outcome == ReleaseResult::Outcome::Released ? 0 : 1;
            } catch (...) {
                rc = 2;
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    testkit::expectChildrenSucceed(children);
    auto lines = orders();
    ASSERT_EQ(lines.size(), 2u);
    std::set<std::string> numbers = {lines[0].substr(7, 5), lines[1].substr(7, 5)};
    EXPECT_EQ(numbers, (std::set<std::string>{"00042", "00043"}));
}

}  // namespace
}  // namespace xq::orders
