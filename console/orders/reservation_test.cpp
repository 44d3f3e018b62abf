#include "console/orders/reservation.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/intentjournal.h"
#include "common/orders.h"
#include "common/tableopen.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::orders {
namespace {

namespace fs = std::filesystem;

// An article table with the article "A-5" (stock 5) and a journal folder; every process opens the
// table itself, so that its locks are its own.
class Reservations : public ::testing::Test {
protected:
    xq::testkit::TempFolder dir{"reserve"};
    fs::path journals() const { return dir.path() / "journal"; }

    void SetUp() override {
        const common::TableDef& def = common::catalogueOf("deskhome").table("artikel");
        common::createTable(common::tableFile({dir.path()}, def), *common::tableLayout("artikel"));
        xbase::Session s;
        xbase::Table& art = open(s);
        ASSERT_TRUE(art.append());
        art.putStr(art.field("ARTCODE"), "A-5");
        art.putNum(art.field("AKTBESTAND"), 5);
        art.commit();
        art.unlock();
    }
    xbase::Table& open(xbase::Session& s) {
        return common::openTable(s, {dir.path()}, common::catalogueOf("deskhome").table("artikel"));
    }
    double reserved(xbase::Table& art) {
        art.setOrder(common::orders::ART_CODE);
        EXPECT_TRUE(art.seek(xq::Value(std::string("A-5")), false));
        return art.num(art.field("TMP_STOCK"));
    }
    size_t journalCount() {
        size_t n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(journals(), ec)) n += e.path().extension() == ".jnl";
        return n;
    }
};

// A child that reserves 4 for line "00001", says so on `ready`, and ends its run when `go` says
// so (or never, to be killed).
pid_t reservingChild(const fs::path& root, const fs::path& folder, int ready, int go) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int rc = 1;
    try {
        xbase::Session s;
        xbase::Table& art = common::openTable(s, {root}, common::catalogueOf("deskhome").table("artikel"));
        {
            ReservationRun run(art, folder);
            run.reserve("00001", "A-5", 4);
            char c = 'r';
            if (::write(ready, &c, 1) != 1) ::_exit(2);
            if (::read(go, &c, 1) != 1) ::_exit(3);
        }
        rc = 0;
    } catch (...) {
    }
    ::_exit(rc);
}

TEST_F(Reservations, AnotherRunSeesWhatIsLeftAndEachEndReleasesItsOwn) {
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t a = reservingChild(dir.path(), journals(), ready[1], go[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        xbase::Session s;
        xbase::Table& art = open(s);
        ReservationRun b(art, journals());   // its start keeps the living run's journal
        EXPECT_EQ(journalCount(), 2u);
        EXPECT_DOUBLE_EQ(reserved(art), 4);
        double available = std::max(0.0, 5 - reserved(art));
        EXPECT_DOUBLE_EQ(available, 1);
        b.reserve("00002", "A-5", available);
        EXPECT_DOUBLE_EQ(reserved(art), 5);
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        testkit::expectChildrenSucceed({a});
        EXPECT_DOUBLE_EQ(reserved(art), 1);   // A gave back its 4, not B's share
        EXPECT_DOUBLE_EQ(b.release("00002"), 1);
        EXPECT_DOUBLE_EQ(reserved(art), 0);
        b.reserve("00003", "A-5", -4);        // a credit-note line reserves nothing
        EXPECT_DOUBLE_EQ(reserved(art), 0);
    }
    EXPECT_EQ(journalCount(), 0u);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

// The run's journal is put in place under its name by a rename: the folder is flushed after it,
// so that a power cut cannot leave reservations whose journal has no name.
TEST_F(Reservations, TheJournalsNameReachesTheDiskWithItsFolder) {
    std::vector<std::string> flushed;
    common::setJournalSyncSeam([&](const std::string& what) { flushed.push_back(what); });
    {
        xbase::Session s;
        xbase::Table& art = open(s);
        ReservationRun run(art, journals());
        EXPECT_EQ(std::count(flushed.begin(), flushed.end(), "folder"), 1);
    }
    common::setJournalSyncSeam({});
}

TEST_F(Reservations, AKilledRunIsGivenBackAtTheNextStart) {
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t a = reservingChild(dir.path(), journals(), ready[1], go[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(a, SIGKILL);
    int status = 0;
    ::waitpid(a, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    xbase::Session s;
    xbase::Table& art = open(s);
    EXPECT_DOUBLE_EQ(reserved(art), 4);
    EXPECT_EQ(journalCount(), 1u);
    EXPECT_EQ(recoverJournals(art, journals()), 1);
    EXPECT_DOUBLE_EQ(reserved(art), 0);
    EXPECT_EQ(journalCount(), 0u);
    EXPECT_EQ(recoverJournals(art, journals()), 0);   // given back once only
    EXPECT_DOUBLE_EQ(reserved(art), 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST_F(Reservations, ReleasingNeverGoesBelowZero) {
    xbase::Session s;
    xbase::Table& art = open(s);
    ReservationRun run(art, journals());
    run.reserve("00001", "A-5", 3);
    // someone cleared the field meanwhile (an older program's run end)
    art.setOrder(common::orders::ART_CODE);
    ASSERT_TRUE(art.seek(xq::Value(std::string("A-5")), false));
    ASSERT_TRUE(art.lockRecord());
    art.putNum(art.field("TMP_STOCK"), 1);
    art.commit();
    art.unlock();
    EXPECT_DOUBLE_EQ(run.release("00001"), 3);
    EXPECT_DOUBLE_EQ(reserved(art), 0);
}

TEST(ReservationFolder, AFolderThatCannotBeWrittenRefusesTheRun) {
    xq::testkit::TempFolder dir{"reserve_ro"};
    const common::TableDef& def = common::catalogueOf("deskhome").table("artikel");
    common::createTable(common::tableFile({dir.path()}, def), *common::tableLayout("artikel"));
    xbase::Session s;
    xbase::Table& art = common::openTable(s, {dir.path()}, def);
    fs::path file = dir.path() / "not_a_folder";
    std::ofstream(file) << "x";
    EXPECT_THROW(ReservationRun(art, file / "journal"), std::runtime_error);
}

// An article table without the reservation's stock field fails when a run or the recovery takes
// it, naming the table and the field, instead of skipping what dead runs reserved.
TEST(ReservationTable, AnArticleTableLackingTheReservedStockFails) {
    struct Case {
        const char* what;
        std::function<void(xbase::Table&, const fs::path&)> take;
    };
    const Case cases[] = {
        {"recovery", [](xbase::Table& art, const fs::path& folder) { recoverJournals(art, folder); }},
        {"run", [](xbase::Table& art, const fs::path& folder) { ReservationRun run(art, folder); }},
    };
    for (const auto& c : cases) {
        xq::testkit::TempFolder dir{"reserve_field"};
        common::TableLayout layout = *common::tableLayout("artikel");
        std::erase_if(layout.fields, [](const xbase::FieldDef& f) { return f.name == "TMP_STOCK"; });
        common::createTable(dir.path() / "artikel.dbf", layout);
        auto art = xbase::Table::open(dir.path() / "artikel.dbf");
        try {
            c.take(*art, dir.path() / "journal");
            ADD_FAILURE() << c.what << " took the table";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.table, "ARTIKEL (artikel.dbf)") << c.what;
            EXPECT_EQ(e.field, "TMP_STOCK") << c.what;
        }
    }
}

}  // namespace
}  // namespace xq::orders
