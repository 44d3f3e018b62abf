// The intent journal on small tables: the file round trip and its damage rules, the steps carried
// out once, and a booking killed after every marker and at random moments by a second process,
// after which recovery leaves nothing or the whole booking.
#include "common/intentjournal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "common/intentjournal_testsupport.h"

namespace xq::common {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

class Journal : public testing::StockBookTest {
protected:
    Journal() : StockBookTest("journal") {}

    // Book 3 off A1 (with its journal line), mark A2 "gebucht", remove A3; anchor: the book record.
    JournalPlan plan() {
        JournalPlan p;
        p.title = "Beleg 000042";
        JournalStep anchor;
        anchor.kind = StepKind::Append;
        anchor.table = "book";
        anchor.key = {{"KEY", "B42"}};
        anchor.image = {{"KEY", "B42"}, {"AMOUNT", "     30.00"}};
        anchor.label = "Beleg";
        JournalStep take = StockBookTest::take(-3);
        JournalStep line;
        line.kind = StepKind::Append;
        line.table = "book";
        line.key = {{"KEY", "L42"}};
        line.image = {{"KEY", "L42"}, {"AMOUNT", "     -3.00"}};
        line.derived = {{"OLD", 1, "QTY", false}, {"NEW", 1, "QTY", true}};
        line.label = "Protokoll A1";
        JournalStep mark = StockBookTest::mark();
        JournalStep gone = StockBookTest::gone();
        JournalStep mail;
        mail.kind = StepKind::Action;
        mail.action = "mail";
        mail.image = {{"to", "x@example.com"}};
        mail.label = "Mail";
        p.steps = {anchor, take, line, mark, gone, mail};
        return p;
    }

    // A sent mail leaves "x", one sent again while recovering "r".
    ActionHandler countMails() {
        return [this](const JournalStep&, bool recovering) {
            std::ofstream(dir / "mails", std::ios::app) << (recovering ? "r\n" : "x\n");
            return ActionResult::Done;
        };
    }
    int mails(char kind = 0) {
        std::ifstream in(dir / "mails");
        std::string line;
        int n = 0;
        while (std::getline(in, line)) n += kind == 0 || (!line.empty() && line[0] == kind);
        return n;
    }


    void expectWhole() {
        EXPECT_EQ(rows("stock"), (std::vector<std::string>{"A1|7.00|frei|", "A2|5.00|gebucht|"}));
        EXPECT_EQ(rows("book"), (std::vector<std::string>{"B42|30.00|||", "L42|-3.00|10.00|7.00|"}));
        // A mail leaves the system when it is written: killed between the mail and its marker, the
        // run cannot know, and recovery sends it once more (marked as recovering), never more often.
        EXPECT_GE(mails(), 1);
        EXPECT_LE(mails('r'), 1);
        EXPECT_LE(mails(), 1 + mails('r'));
    }
    void expectNothing() {
        expectTablesUntouched();
        EXPECT_EQ(mails(), 0);
    }

    // Recovers every journal of the folder as the next start does.
    std::vector<RecoveryResult> recoverAll() {
        std::vector<RecoveryResult> out;
        Tables t(dir.path());
        for (const auto& f : journalFiles(dir / "jrn")) {
            auto j = IntentJournal::claim(f);
            if (!j) continue;
            JournalRunner r(*j, t.resolver(), countMails());
            out.push_back(r.recover(dir / "jrn"));
        }
        return out;
    }
};

// A number too wide for its field is refused while the plan is built, with the table's own message,
// so that no journal and no record is written with asterisks in place of the number.
TEST_F(Journal, ANumberTooWideForItsFieldRefusesThePlanBeforeAnythingIsWritten) {
    const std::string before = [&] {
        std::ifstream in(dir / "book.dbf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    auto book = Table::open(dir / "book");
    EXPECT_EQ(rawValue(*book, "AMOUNT", xq::Value(1234567.891)).raw, "1234567.89");
    std::string refused;
    try {
        JournalPlan p = plan();
        p.steps[0].image = {{"KEY", "B42"}, rawValue(*book, "AMOUNT", xq::Value(99999999999.0))};
        auto j = IntentJournal::create(dir / "jrn", "GER-R-000042", p);
    } catch (const xbase::XbaseError& e) {
        refused = e.what();
    }
    EXPECT_NE(refused.find("book.dbf: value 99999999999.00 does not fit field AMOUNT (N 10,2)"), std::string::npos)
        << refused;
    EXPECT_TRUE(common::journalFiles(dir / "jrn").empty());
    book.reset();
    std::ifstream in(dir / "book.dbf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(Journal, PlanRoundTripsAndIsHeldWhileTheRunLives) {
    JournalPlan p = plan();
    p.steps[0].image.push_back({"TXT", std::string("M\xfc" "ller %\t\n", 11)});
    auto j = IntentJournal::create(dir / "jrn", "GER-R-000042", p);
    EXPECT_TRUE(fs::exists(dir / "jrn" / "GER-R-000042.jrn"));
    EXPECT_EQ(IntentJournal::claim(j.path()), std::nullopt);   // held
    j.arm(1, {{"QTY", "   10.00"}});
    j.done(1);
    j.release();
    auto again = IntentJournal::claim(dir / "jrn" / "GER-R-000042.jrn");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->plan(), p);
    EXPECT_TRUE(again->marks(1).done);
    EXPECT_EQ(again->marks(1).armedValues, (std::vector<FieldRaw>{{"QTY", "   10.00"}}));
    EXPECT_FALSE(again->marks(2).armed);
    EXPECT_THROW(IntentJournal::create(dir / "jrn", "GER-R-000042", p), JournalError);
}

TEST_F(Journal, TornLastMarkerIsIgnoredAndDamageElsewhereRefused) {
    {
        auto j = IntentJournal::create(dir / "jrn", "t", plan());
        j.arm(0, {});
        j.done(0);
    }
    fs::path f = dir / "jrn" / "t.jrn";
    std::ofstream(f, std::ios::app) << "DONE\t1\t#0000";   // torn, no line end
    auto j = IntentJournal::claim(f);
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->marks(0).done);
    EXPECT_FALSE(j->marks(1).done);
    j->done(1);   // written after the last good line
    j->release();
    auto k = IntentJournal::claim(f);
    ASSERT_TRUE(k);
    EXPECT_TRUE(k->marks(1).done);
    k->release();

    std::string text;
    {
        std::ifstream in(f);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    text[text.find("STEP") + 1] = 'X';
    std::ofstream(f, std::ios::trunc) << text;
    EXPECT_THROW(IntentJournal::claim(f), JournalError);
}

TEST_F(Journal, StepsAreCarriedOutOnceInOrder) {
    {
        Tables t(dir.path());
        auto j = IntentJournal::create(dir / "jrn", "GER-R-000042", plan());
        JournalRunner r(j, t.resolver(), countMails());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(r.run(i), StepResult::Done) << i;
        EXPECT_EQ(r.run(1), StepResult::Done);   // done already: nothing twice
        EXPECT_TRUE(j.allDone());
        j.remove();
    }
    expectWhole();
    EXPECT_TRUE(journalFiles(dir / "jrn").empty());
}

TEST_F(Journal, ARecordChangedSinceItsBeforeValueIsLeftOpen) {
    {
        Tables t(dir.path());
        auto j = IntentJournal::create(dir / "jrn", "GER-R-000042", plan());
        JournalRunner r(j, t.resolver(), countMails());
        r.run(0);
        j.arm(1, {{"QTY", "   10.00"}});   // died right after arming
        j.release();
        // Someone else books stock meanwhile.
        t.stock->goTo(1);
        t.stock->lockRecord();
        t.stock->putNum(t.stock->field("QTY"), 12);
        t.stock->unlock();
    }
    auto results = recoverAll();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, RecoveryResult::LeftOpen);
    EXPECT_NE(results[0].message.find("Bestand A1"), std::string::npos);
    EXPECT_EQ(journalFiles(dir / "jrn").size(), 1u);   // kept for a look, never guessed
    std::ifstream log(dir / "jrn" / "journal.log");
    std::string line;
    std::getline(log, line);
    EXPECT_NE(line.find("offen"), std::string::npos);
    EXPECT_EQ(rows("stock")[0], "A1|12.00|frei|");
}

TEST_F(Journal, ARecordNotAsExpectedIsNotChanged) {
    {
        auto t = Table::open(dir / "stock");
        t->goTo(2);
        t->lockRecord();
        t->putStr(t->field("TXT"), "fremd");
        t->unlock();
    }
    Tables t(dir.path());
    auto j = IntentJournal::create(dir / "jrn", "GER-R-000042", plan());
    JournalRunner r(j, t.resolver(), countMails());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.run(i), StepResult::Done);
    EXPECT_EQ(r.run(3), StepResult::Open);
    EXPECT_FALSE(j.marks(3).armed);
    t.stock->goTo(2);
    EXPECT_EQ(xq::alltrim(t.stock->str(t.stock->field("TXT"))), "fremd");
}

// A record the booking empties and then deletes (a revenue record reaching 0): killed after the
// deletion but before the markers of both steps were written, the next start finds the record
// gone, as the booking wanted it, and finishes instead of leaving the booking open.
TEST_F(Journal, ARecordEmptiedAndDeletedBeforeTheKillIsFinished) {
    JournalPlan p;
    p.title = "Beleg 000044";
    JournalStep anchor;
    anchor.kind = StepKind::Append;
    anchor.table = "book";
    anchor.key = {{"KEY", "B44"}};
    anchor.image = {{"KEY", "B44"}, {"AMOUNT", "      1.00"}};
    anchor.label = "Beleg";
    JournalStep empty;
    empty.kind = StepKind::Update;
    empty.table = "stock";
    empty.recno = 3;
    empty.key = {{"KEY", "A3"}};
    empty.changes = {{"QTY", true, -1, ""}};
    empty.label = "Bestand A3";
    JournalStep gone = StockBookTest::gone();
    gone.zeroFields = {"QTY"};
    p.steps = {anchor, empty, gone};
    {
        Tables t(dir.path());
        auto j = IntentJournal::create(dir / "jrn", "GER-R-000044", p);
        JournalRunner r(j, t.resolver(), countMails());
        ASSERT_EQ(r.run(0), StepResult::Done);
        // Both written, then killed before either step's marker: the record is emptied and gone.
        j.arm(1, {{"QTY", "    1.00"}});
        j.arm(2, {});
        t.stock->goTo(3);
        t.stock->lockRecord();
        t.stock->putNum(t.stock->field("QTY"), 0);
        t.stock->deleteRecord();
        t.stock->unlock();
        j.release();
    }
    auto results = recoverAll();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NE(results[0].outcome, RecoveryResult::LeftOpen) << results[0].message;
    EXPECT_TRUE(journalFiles(dir / "jrn").empty());
    EXPECT_EQ(rows("stock"), (std::vector<std::string>{"A1|10.00|frei|", "A2|5.00|frei|"}));
}

TEST_F(Journal, AJournalWithoutItsAnchorIsVoidedAsAGap) {
    {
        auto j = IntentJournal::create(dir / "jrn", "GER-R-000043", plan());
        j.arm(0, {});   // armed, but the append never happened
    }
    auto results = recoverAll();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, RecoveryResult::Voided);
    expectNothing();
    EXPECT_TRUE(journalFiles(dir / "jrn").empty());
}

// A child books the plan and dies: after marker `k` (a seam that exits), in the middle of the
// write of step `dieInWrite`, or killed by the parent after `killAfterUs` microseconds. The next
// start recovers; then nothing or the whole booking.
class JournalCrash : public Journal {
protected:
    void crashAndRecover(int dieAfter, int killAfterUs, int dieInWrite = -1) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setJournalSeam([dieAfter, killAfterUs](int step) {
                if (step == dieAfter) ::_exit(0);
                if (killAfterUs >= 0) ::usleep(300);
            });
            setJournalWriteSeam([dieInWrite](int step) {
                if (step == dieInWrite) ::_exit(0);
            });
            Tables t(dir.path());
            auto j = IntentJournal::create(dir / "jrn", "GER-R-000042", plan());
            JournalRunner r(j, t.resolver(), countMails());
            for (int i = 0; i < 6; ++i)
                if (r.run(i) != StepResult::Done) ::_exit(3);
            j.remove();
            ::_exit(0);
        }
        if (killAfterUs >= 0) {
            ::usleep(useconds_t(killAfterUs));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
        auto results = recoverAll();
        for (const auto& r : results) EXPECT_NE(r.outcome, RecoveryResult::LeftOpen) << r.message;
        EXPECT_TRUE(journalFiles(dir / "jrn").empty());
        if (rows("book").empty())
            expectNothing();
        else
            expectWhole();
    }
};

TEST_F(JournalCrash, DiesAfterEveryMarker) {
    for (int k = -1; k < 6; ++k) {
        SCOPED_TRACE("after marker " + std::to_string(k));
        TearDown();
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetUp();
        crashAndRecover(k, -1);
        if (k >= 0) expectWhole();
    }
}

// Killed while a record is written: an append's blank record is in the table, its values are not.
// The blank record is the step's own: recovery fills it, and no blank record stays behind.
TEST_F(JournalCrash, DiesInTheMiddleOfEveryWrite) {
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("in the write of step " + std::to_string(k));
        TearDown();
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetUp();
        crashAndRecover(99, -1, k);
        expectWhole();
    }
}

// A blank record somebody is still filling (held by its record lock) is not taken for one's own.
TEST_F(Journal, ABlankRecordHeldByAnotherAppendIsLeftToIt) {
    Tables other(dir.path());
    {
        Tables t(dir.path());
        auto j = IntentJournal::create(dir / "jrn", "GER-R-000042", plan());
        JournalRunner r(j, t.resolver(), countMails());
        setJournalWriteSeam([](int step) {
            if (step == 0) throw std::runtime_error("killed");
        });
        EXPECT_THROW(r.run(0), std::runtime_error);   // armed; the blank record is written
        setJournalWriteSeam({});
        j.release();
    }
    // Another desk appends now and has not yet put its values.
    ASSERT_TRUE(other.book->append());
    const uint32_t held = other.book->recno();
    auto results = recoverAll();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, RecoveryResult::Completed);
    other.book->goTo(held);
    EXPECT_EQ(xq::alltrim(other.book->str(other.book->field("KEY"))), "");
    other.book->putStr(other.book->field("KEY"), "X1");
    other.book->unlock();
    EXPECT_EQ(rows("book"), (std::vector<std::string>{"B42|30.00|||", "X1||||", "L42|-3.00|10.00|7.00|"}));
}

TEST_F(JournalCrash, KilledAtRandomMoments) {
    std::mt19937 rng(1924);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        SetUp();
        crashAndRecover(99, int(rng() % 6000));
    }
}

// A derived number goes to a field the plan names: a table without it leaves the step open with
// the table and the field named, before anything is armed or appended.
TEST_F(Journal, AnAppendWhoseTableLacksADerivedFieldIsLeftOpen) {
    for (const char* field : {"OLD", "NEW"}) {
        SCOPED_TRACE(field);
        fs::path folder = dir / field;
        fs::create_directories(folder);
        std::string layout;
        for (const char* f : {"KEY,C,6,0", "AMOUNT,N,10,2", "OLD,N,8,2", "NEW,N,8,2"})
            if (std::string(f).rfind(std::string(field) + ",", 0) != 0) layout += std::string(layout.empty() ? "" : ";") + f;
        Table::create(folder / "book", layout);
        Tables t(dir.path());
        t.book = Table::open(folder / "book");
        auto j = IntentJournal::create(folder / "jrn", "GER-R-000042", plan());
        JournalRunner r(j, t.resolver(), countMails());
        EXPECT_EQ(r.run(0), StepResult::Done);
        EXPECT_EQ(r.run(1), StepResult::Done);
        EXPECT_EQ(r.run(2), StepResult::Open);
        EXPECT_NE(r.problem().find("Protokoll A1"), std::string::npos) << r.problem();
        EXPECT_NE(r.problem().find("(book.dbf)"), std::string::npos) << r.problem();
        EXPECT_NE(r.problem().find("no field " + std::string(field)), std::string::npos) << r.problem();
        EXPECT_FALSE(j.marks(2).armed);
        EXPECT_EQ(t.book->lastRec(), 1u);   // the anchor only
        j.remove();
    }
}

}  // namespace
}  // namespace xq::common
