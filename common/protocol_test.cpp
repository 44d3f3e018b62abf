/*
 * Checks the record writer against real tables in a temporary folder, with a fixed clock and a
 * user interface that answers lock questions from a script. The fixture creates and fills the
 * tables, then opens five of them under the aliases the writer looks up in the session. A test
 * drives the writer and reads the result through a second handle on the same file. That handle
 * also stands in for another process: taking its file lock shows that the writer has let go, and
 * holding the lock forces the writer to ask.
 */
#include "common/protocol.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/records_testsupport.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;
using xbase::Session;
using xbase::Table;

// Stands in for the user at lock questions. Waiting only moves the clock t forward, so a lock
// timeout runs out at once in real time. Questions are kept in asked, and answers are taken from
// the front of the queue; once it is empty the reply is 0. Answers count buttons from 1: with
// "yes" and " no ", a 2 picks " no ".
class AnsweringUi : public LockUi {
public:
    LockClock::time_point now() override { return t; }
    void pause(LockClock::duration d) override { t += d; }
    void sleep(LockClock::duration d) override { t += d; }
    int ask(const LockQuestion& q) override {
        asked.push_back(q);
        if (answers.empty()) return 0;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    LockClock::time_point t{};
    std::deque<int> answers;
    std::vector<LockQuestion> asked;
};

const Stamp kWhen{Date::fromYmd(2026, 12, 16), "12:34:56"};

// Gives the tests one article, GIT-100 with a stock of 10 in group 001, and two groups: 001
// released for China and 002 not. Tests change this data before they write.
class Protocols : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"updprot", "sk_lager", "sync2chn", "xq_cnf"}) createTable(dir_ / (std::string(name) + ".dbf"), *tableLayout(name));
        Table::create(dir_ / "artikel.dbf",
                      "ARTCODE,C,20,0;ART_ID,C,11,0;ARTGRP,C,3,0;AKTBESTAND,N,8,0;LIEFERANT,C,2,0;BEZ,C,40,0;"
                      "ZUSTEXT,C,40,0;IMPCURR,C,3,0;IMPPREISLW,N,10,4;PACKSIZE,N,5,0;SINGLEVOL,N,6,3;"
                      "WEIGHT,N,6,2;EAN,C,13,0;EAN_MB,C,13,0;MINVKANZ,N,4,0");
        Table::create(dir_ / "atgrpneu.dbf", "ARTGRP,C,3,0;NAME,C,30,0;IS4CHINA,L,1,0");
        {
            // The configuration table needs its one record, since the confirmation number is kept
            // in a field of it. The inner blocks close their handles before the session opens the
            // same files below.
            auto cnf = Table::open(dir_ / "xq_cnf");
            EXPECT_TRUE(cnf->append());
        }
        {
            auto ag = Table::open(dir_ / "atgrpneu");
            for (auto [grp, china] : {std::pair{"001", true}, std::pair{"002", false}}) {
                EXPECT_TRUE(ag->append());
                // Fields are addressed by position from 0 in the layout above: 0 is ARTGRP, 2 is
                // IS4CHINA.
                ag->putStr(0, grp);
                ag->putLogical(2, china);
            }
        }
        {
            auto art = Table::open(dir_ / "artikel");
            EXPECT_TRUE(art->append());
            art->putStr(art->field("ARTCODE"), "GIT-100");
            art->putStr(art->field("ART_ID"), "00000000042");
            art->putStr(art->field("ARTGRP"), "001");
            art->putNum(art->field("AKTBESTAND"), 10);
            art->putStr(art->field("LIEFERANT"), "7K");
            art->putStr(art->field("BEZ"), "Gitarre Größe 4/4");
            art->putNum(art->field("IMPPREISLW"), 12.3456);
            art->putNum(art->field("PACKSIZE"), 6);
            art->putStr(art->field("EAN"), "4001234567890");
        }
        open("PROT", "updprot");
        open("SKP", "sk_lager");
        open("CNF", "xq_cnf");
        open("ART", "artikel");
        open("AG", "atgrpneu");
    }
    void TearDown() override { session_.closeAll(); }

    void open(const std::string& alias, const std::string& file) {
        xbase::TableOptions o;
        o.alias = alias;
        session_.open(dir_ / file, o);
    }
    // Points the sync queue into the test folder, replacing whatever path the setup carried; a
    // test of another queue path has to construct its writer itself. The writer keeps references
    // to session_ and ui_, so it must not outlive the fixture.
    ChangeProtocol writer(ProtocolSetup setup) {
        setup.syncFile = dir_ / "sync2chn";
        ChangeProtocol p(session_, std::move(setup), ui_);
        p.setClock([] { return kWhen; });
        return p;
    }
    // Changes the stock through the session's own work area, because PROTSTOCK reads AKTBESTAND
    // there when no new stock is passed. The record is locked for the write and released
    // afterwards.
    void setStock(double v) {
        Table& art = session_.area("ART");
        ASSERT_TRUE(art.lockRecord());
        art.putNum(art.field("AKTBESTAND"), v);
        art.unlock();
    }
    // A second handle beside the session's, with locks of its own.
    std::unique_ptr<Table> reopen(const std::string& file) { return Table::open(dir_ / file); }

    // Declared before dir_, which is initialised from it, and before session_, so that the folder
    // is destroyed after both.
    xq::testkit::TempFolder folder_{"protocol"};
    fs::path dir_ = folder_.path();
    Session session_;
    AnsweringUi ui_;
};

TEST_F(Protocols, TheChangeProtocolRecordsDeletionsAndRenumberings) {
    auto p = writer(ProtocolSetup::home("MKL"));
    ASSERT_TRUE(p.UPDPROT(true, "GIT-100"));
    ASSERT_TRUE(p.UPDPROT(false, "GIT-100", "GIT-200", "ArtikelNr"));
    auto t = reopen("updprot");
    ASSERT_EQ(t->lastRec(), 2u);
    struct Row {
        bool deleted;
        const char *oldValue, *newValue, *field;
    };
    // The omitted new value and field name of the deletion are written as blanks and come back
    // empty once trimmed.
    const Row rows[] = {{true, "GIT-100", "", ""}, {false, "GIT-100", "GIT-200", "ArtikelNr"}};
    for (uint32_t i = 0; i < 2; ++i) {
        t->goTo(i + 1);
        EXPECT_EQ(t->logical(t->field("LOESCHEN")), rows[i].deleted);
        auto text = [&](const char* f) {
            std::string s = t->str(t->field(f));
            // Cuts the padding of the fixed-width field. For a field of blanks find_last_not_of
            // gives npos, and npos + 1 wraps to 0, so the result is an empty string.
            return s.substr(0, s.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(text("ALTWERT"), rows[i].oldValue);
        EXPECT_EQ(text("NEUWERT"), rows[i].newValue);
        EXPECT_EQ(text("FELD"), rows[i].field);
        EXPECT_EQ(text("USER"), "MKL");
        EXPECT_EQ(t->date(t->field("DATUM")), kWhen.date);
    }
    // The lock was released: another process can lock the table.
    EXPECT_TRUE(t->lockFile());
}

TEST_F(Protocols, AGivenUpAppendWritesNoProtocol) {
    auto other = reopen("updprot");
    // The file lock held here keeps the writer from appending, and the scripted 2 gives up at the
    // first question.
    ASSERT_TRUE(other->lockFile());
    ui_.answers = {2};
    auto p = writer(ProtocolSetup::home("MKL"));
    EXPECT_FALSE(p.UPDPROT(true, "GIT-100"));
    EXPECT_EQ(ui_.asked.size(), 1u);
    EXPECT_EQ(other->lastRec(), 0u);
}

TEST_F(Protocols, TheStockJournalBalances) {
    auto p = writer(ProtocolSetup::home("MKL"));
    // An invoice of 3 units: the stock is lowered first, then the journal is written.
    setStock(7);
    ASSERT_TRUE(p.PROTSTOCK(10, -3, " UpdStatistik ( Proc: Rg 123456 )"));
    // A caller that writes before changing the stock passes the new stock.
    ASSERT_TRUE(p.PROTSTOCK(7, 5, "Umbuchung", 12.0));
    auto t = reopen("sk_lager");
    ASSERT_EQ(t->lastRec(), 2u);
    // Old stock, quantity and new stock. The 7 of the first row is read from AKTBESTAND, which
    // setStock lowered beforehand; the 12 of the second comes from the argument, as the article
    // still holds 7.
    const double expected[2][3] = {{10, -3, 7}, {7, 5, 12}};
    for (uint32_t i = 0; i < 2; ++i) {
        t->goTo(i + 1);
        EXPECT_EQ(t->num(t->field("STOCK_OLD")), expected[i][0]);
        EXPECT_EQ(t->num(t->field("UPD_QTY")), expected[i][1]);
        EXPECT_EQ(t->num(t->field("STOCK_NEW")), expected[i][2]);
        EXPECT_EQ(t->str(t->field("PROGRAM")).substr(0, 6), "XQ-GER");
        EXPECT_EQ(t->str(t->field("BEARB")), "MKL");
        EXPECT_EQ(t->str(t->field("ZEIT")), "12:34:56");
        EXPECT_EQ(t->str(t->field("ART_ID")), "00000000042");
        EXPECT_EQ(t->str(t->field("ARTNR")).substr(0, 7), "GIT-100");
    }
    t->goTo(1);
    EXPECT_EQ(t->str(t->field("TEXT")).substr(0, 33), " UpdStatistik ( Proc: Rg 123456 )");
}

TEST_F(Protocols, TheExportJournalOpensItsTableAndAsksInEnglish) {
    // The export writer opens the journal by path, so the session's handle is closed first,
    // leaving the writer's own as the only one to be checked for closing.
    session_.close("SKP");
    auto p = writer(ProtocolSetup::exportBuild("MKL", "mklein", dir_ / "sk_lager"));
    setStock(9);
    ASSERT_TRUE(p.PROTSTOCK(10, -1, "Rg"));
    {
        auto t = reopen("sk_lager");
        ASSERT_EQ(t->lastRec(), 1u);
        // The first three characters of "mklein" in their own case, not the user code "MKL".
        EXPECT_EQ(t->str(t->field("BEARB")), "mkl");
        EXPECT_EQ(t->str(t->field("PROGRAM")).substr(0, 6), "XQ-EXP");
        EXPECT_TRUE(t->lockFile());   // closed after the record
        // While it stays locked the user is asked in English; " no " writes nothing.
        ui_.answers = {2};
        EXPECT_FALSE(p.PROTSTOCK(9, -1, "Rg"));
        ASSERT_EQ(ui_.asked.size(), 1u);
        EXPECT_EQ(ui_.asked[0].buttons, (std::vector<std::string>{"yes", " no "}));
        EXPECT_EQ(t->lastRec(), 1u);
    }
}

// SKP stays open in the session throughout, yet the first record fails: a journal path in the
// setup takes precedence over the work area.
TEST_F(Protocols, TheBranchJournalTellsWhenItsTableIsMissing) {
    auto p = writer(ProtocolSetup::branch("ABC", dir_ / "nowhere" / "sk_lager"));
    EXPECT_FALSE(p.PROTSTOCK(10, -3, "Inv", "XQ-PL"));
    ASSERT_EQ(ui_.asked.size(), 1u);
    // The semicolon in the setup's message separates the two lines shown.
    EXPECT_EQ(ui_.asked[0].lines, (std::vector<std::string>{"Vosk's Lagerprot-Datei nicht zugänglich !",
                                                            "Protokoll kann nicht geschrieben werden !"}));
    EXPECT_EQ(ui_.asked[0].buttons, std::vector<std::string>{"OK ┘"});

    auto q = writer(ProtocolSetup::branch("ABC", dir_ / "sk_lager"));
    setStock(7);
    ASSERT_TRUE(q.PROTSTOCK(10, -3, "Inv", "XQ-PL"));
    auto t = reopen("sk_lager");
    ASSERT_EQ(t->lastRec(), 1u);
    EXPECT_EQ(t->str(t->field("PROGRAM")).substr(0, 5), "XQ-PL");
}

TEST_F(Protocols, AJournalGivenByPathIsFoundWithoutRegardToCaseAndClosedAfterTheRecord) {
    session_.close("SKP");
    fs::create_directories(dir_ / "root");
    // The name on disk is upper case while the setup gives it in lower case, already with its
    // extension, so the lookup must neither depend on case nor add a second ".dbf".
    createTable(dir_ / "root" / "SK_LAGER.DBF", *tableLayout("sk_lager"));
    auto p = writer(ProtocolSetup::branch("ABC", dir_ / "root" / "sk_lager.dbf"));
    ASSERT_TRUE(p.PROTSTOCK(10, -3, "Inv", "XQ-PL"));
    EXPECT_EQ(session_.find("SKP"), nullptr);   // held only for the record
    auto t = Table::open(dir_ / "root" / "SK_LAGER.DBF");
    ASSERT_EQ(t->lastRec(), 1u);
    EXPECT_TRUE(t->lockFile());
    EXPECT_EQ(t->str(t->field("BEARB")).substr(0, 3), "ABC");
}

// One way of looking up the article's group: the group code, whether AG has an index on ARTGRP,
// and whether a queue record is expected.
struct SyncCase {
    const char* name;
    const char* group;
    bool indexed;
    bool written;
};

class SyncQueue : public Protocols, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SyncQueue, OnlyAGroupFoundAndNotReleasedHoldsTheRecordBack) {
    const SyncCase& c = GetParam();
    Table& art = session_.area("ART");
    ASSERT_TRUE(art.lockRecord());
    art.putStr(art.field("ARTGRP"), c.group);
    art.unlock();
    Table& ag = session_.area("AG");
    // With the index or without it, the same group must lead to the same decision.
    if (c.indexed) ag.createIndex({dir_ / "atgrpn.ntx", "", "ARTGRP", "", false, false});
    // Parks the group table on record 2. A search for 001 or 999 that did not restore the position
    // would end elsewhere and show in the check after the call.
    ag.goTo(2);
    auto p = writer(ProtocolSetup::home("MKL"));
    EXPECT_EQ(p.SYNC2CHN(true, "GIT-099", "GIT-100", false), c.written);
    EXPECT_EQ(ag.recno(), 2u);   // the group table is left where it was
    auto t = reopen("sync2chn");
    ASSERT_EQ(t->lastRec(), c.written ? 1u : 0u);
    if (!c.written) return;
    t->goTo(1);
    EXPECT_TRUE(t->logical(t->field("NEW")));
    EXPECT_FALSE(t->logical(t->field("TO_DELETE")));
    EXPECT_TRUE(t->logical(t->field("SELECTED")));
    EXPECT_TRUE(t->date(t->field("UPDATED")).empty());
    // The date as yyyymmdd followed directly by the time: 8 + 8 = 16 characters.
    EXPECT_EQ(t->str(t->field("TIMESTAMP")), "2026121612:34:56");
    // The trailing blank in the comparison proves that the code ends there and nothing was
    // appended to it.
    EXPECT_EQ(t->str(t->field("OLDCODE")).substr(0, 8), "GIT-099 ");
    EXPECT_EQ(t->str(t->field("ARTCODE")).substr(0, 8), "GIT-100 ");
    // The length is counted in bytes: the 17 characters take 19 in UTF-8, because ö and ß need two
    // each.
    EXPECT_EQ(t->str(t->field("BEZ")).substr(0, std::string("Gitarre Größe 4/4").size()), "Gitarre Größe 4/4");
    EXPECT_EQ(t->str(t->field("LIEFERANT")), "7K");
    EXPECT_EQ(t->str(t->field("ART_ID")), "00000000042");
    EXPECT_EQ(t->str(t->field("EAN")), "4001234567890");
    EXPECT_DOUBLE_EQ(t->num(t->field("IMPPREISLW")), 12.3456);
    EXPECT_EQ(t->num(t->field("PACKSIZE")), 6);
    EXPECT_TRUE(t->lockFile());   // closed after the record
}

// The three outcomes are run without and with the index. A missing group (999) is written like a
// released one; only 002, found and not released, is held back. The last argument turns the case
// name into the test name, so the names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(China, SyncQueue,
                         ::testing::Values(SyncCase{"ReleasedGroup", "001", false, true},
                                           SyncCase{"GroupNotReleased", "002", false, false},
                                           SyncCase{"GroupMissing", "999", false, true},
                                           SyncCase{"ReleasedGroupByIndex", "001", true, true},
                                           SyncCase{"GroupNotReleasedByIndex", "002", true, false},
                                           SyncCase{"GroupMissingByIndex", "999", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Protocols, AMissingSyncQueueIsReported) {
    ProtocolSetup s = ProtocolSetup::home("MKL");
    s.syncFile = dir_ / "nowhere" / "sync2chn";
    // Built directly, because writer() would replace the unreachable queue path with the good one.
    ChangeProtocol p(session_, s, ui_);
    p.setClock([] { return kWhen; });
    EXPECT_FALSE(p.SYNC2CHN(false, "GIT-100", "GIT-100", true));
    ASSERT_EQ(ui_.asked.size(), 1u);
    EXPECT_EQ(ui_.asked[0].lines, (std::vector<std::string>{"Sync-Datei zu XQ-China ist nicht zugänglich !", ""}));
    EXPECT_EQ(ui_.asked[0].buttons, std::vector<std::string>{"OK ┘"});
}

// PR_CONF_NO holds the last number given out: from 41 the next call yields 42 and stores it, so
// the call after that yields 43. The record is unlocked before the calls because the writer has to
// lock it itself.
TEST_F(Protocols, ConfirmationNumbersContinue) {
    {
        Table& cnf = session_.area("CNF");
        ASSERT_TRUE(cnf.lockRecord());
        cnf.putNum(cnf.field("PR_CONF_NO"), 41);
        cnf.unlock();
    }
    auto p = writer(ProtocolSetup::home("MKL"));
    EXPECT_EQ(p.CGETNEWCONFNO(), "00000042");
    EXPECT_EQ(p.CGETNEWCONFNO(), "00000043");
    EXPECT_EQ(formatConfirmationNumber(7), "00000007");
}

// The queue record for the China office copies article fields by name: a queue or article table
// that lacks one stops with the table and the field named, before a record is appended.
TEST_F(Protocols, AQueueOrArticleLackingACopiedFieldIsNamed) {
    struct Case {
        const char* table;
        const char* field;
    };
    // The first two cases shorten the queue table, the last two the article table; the other table
    // of the pair is complete, so only one field can be the cause.
    const Case cases[] = {{"sync2chn", "WEIGHT"}, {"sync2chn", "ART_ID"}, {"artikel", "EAN_MB"}, {"artikel", "MINVKANZ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " without " + c.field);
        // artikel.dbf is created anew in each round, so the work area on the former file is closed
        // first and reopened afterwards.
        session_.close("ART");
        for (const char* t : {"sync2chn", "artikel"}) {
            if (t == std::string(c.table))
                testing::createTableWithout(dir_, t, c.field);
            else
                createTable(dir_ / (std::string(t) + ".dbf"), *tableLayout(t));
        }
        open("ART", "artikel");
        Table& art = session_.area("ART");
        ASSERT_TRUE(art.append());
        // The group stays blank, which is neither 001 nor 002, so the group check has no reason to
        // hold the record back.
        art.putStr(art.field("ARTCODE"), "GIT-300");
        art.unlock();
        auto p = writer(ProtocolSetup::home("MKL"));
        try {
            p.SYNC2CHN(true, "GIT-300", "GIT-300", false);
            // Without this line a call that throws nothing would let the test pass. An exception
            // of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "the missing field went unnoticed";
        } catch (const UnknownFieldError& e) {
            EXPECT_EQ(e.field, c.field);
            EXPECT_NE(e.table.find("(" + std::string(c.table) + ".dbf)"), std::string::npos) << e.table;
        }
        // The exception must come before the append; otherwise a half-filled record would remain
        // in the queue.
        EXPECT_EQ(reopen("sync2chn")->lastRec(), 0u);
    }
}

}  // namespace
}  // namespace xq::common
