/*
 * Checks stock moves at three levels: the plain calculations on Stores values, the move on a real
 * article table under its record lock, and the dialogue driven by queued keys. The table tests
 * share a fixture with one article, GIT-1, that starts with 10 in the main store. Two of them fork
 * a child process with its own table handle, so that locking and sudden death are tested between
 * real processes. Pipes tell the parent when the child has reached the wanted point. Results are
 * mostly read back from the table files instead of being taken from return values alone.
 */
#include "console/articles/stock_transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/records_testsupport.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

namespace fs = std::filesystem;
namespace key = tui::key;

TEST(ArticlesStockTransfer, KindsChecksAndMoves) {
    // The order is main, QC, fair, second. Kind 1 with 4 gives 10 - 4 = 6 in main and 0 + 4 = 4 in
    // QC, and the fair's 2 stays.
    Stores s{10, 0, 2, 0};
    EXPECT_EQ(transferred(1, 4, s), (Stores{6, 4, 2, 0}));
    EXPECT_EQ(transferred(1, -5, s), (Stores{5, 5, 2, 0}));      // the sign is dropped
    EXPECT_EQ(transferred(2, 12, s), (Stores{-2, 0, 14, 0}));    // the main store may go below 0
    EXPECT_TRUE(LUMBCHK(2, 12, s));
    Stores q{1, 4, 0, 0};
    // Kind 5 goes from QC to second quality: 4 - 3 = 1 and 0 + 3 = 3, while the main store keeps
    // its 1.
    EXPECT_EQ(transferred(5, 3, q), (Stores{1, 1, 0, 3}));
    EXPECT_TRUE(LUMBCHK(5, 4, q));
    // Holding exactly the quantity is enough: QC has 4, so 4 passes and 5 fails. Kinds 4 and 6
    // below draw on the empty fair and second-quality stores and fail even for 1.
    EXPECT_FALSE(LUMBCHK(5, 5, q));
    EXPECT_FALSE(LUMBCHK(4, 1, q));
    EXPECT_FALSE(LUMBCHK(6, 1, q));
    // The check drops the sign just as the move does: -4 counts as 4, which QC holds.
    EXPECT_TRUE(LUMBCHK(3, -4, q));

    common::UserRights fm;
    fm.lgFmEdit = true;
    Stores all{5, 5, 5, 5};
    std::string selectable;
    for (int k = 1; k <= kTransferKinds; ++k)
        if (kindSelectable(k, fm, all)) selectable += char('0' + k);
    // All stores are filled, so only the rights decide here. With lgFmEdit alone the kinds 2, 4, 5
    // and 6, which touch the fair or second-quality store, drop out.
    EXPECT_EQ(selectable, "137");
    common::UserRights both = fm;
    both.lgTsEdit = true;
    selectable.clear();
    for (int k = 1; k <= kTransferKinds; ++k)
        if (kindSelectable(k, both, Stores{5, 0, 0, 1})) selectable += char('0' + k);
    // With both rights the stores decide: QC and fair are 0, so kinds 3, 5 and 4 have no source,
    // while kind 6 can draw on the 1 in second quality.
    EXPECT_EQ(selectable, "1267");
}

TEST(ArticlesStockTransfer, JournalAndCommentTexts) {
    EXPECT_EQ(transferJournalText(1, {10, 0, 0, 0}, {6, 4, 0, 0}),
              "Artikel-Umbuchung( Proc: AtUmbuch ) QC-Lager war 0, ist jetzt 4");
    EXPECT_EQ(transferJournalText(2, {10, 0, 1, 0}, {7, 0, 4, 0}),
              "Umbuch. XQ-Lager auf Messelager; Messe-Lager alt: 1, neu: 4");
    // For a move back to the main store the text still reports the other store, here the source
    // going from 5 to 3.
    EXPECT_EQ(transferJournalText(6, {1, 0, 0, 5}, {3, 0, 0, 3}),
              "Umbuch. BWarelager auf XQ-Lager; BWare-Lager alt: 5, neu: 3");
    // Kind 5 leaves the main store alone and has no journal text, yet it does have a comment text.
    EXPECT_EQ(transferJournalText(5, {}, {}), "");
    EXPECT_EQ(transferCommentText(5), "QC-Lager auf BWare-Lager");
    EXPECT_EQ(transferCommentQuantity(5, 3), 3);
    // Kind 4 brings goods back to the main store and gives a negative figure. The sign typed by
    // the user has no influence: kind 2 turns -3 into 3.
    EXPECT_EQ(transferCommentQuantity(4, 3), -3);
    EXPECT_EQ(transferCommentQuantity(2, -3), 3);
    // The sentence prints -3 as 3, because its wording already tells the direction.
    EXPECT_EQ(commentText(Date::fromYmd(2026, 12, 17), DateFormat{}, "10:11:12", -3, "Messelager auf XQ-Lager"),
              "Am 17.12.26 um 10:11:12 Uhr 3 Stück vom Messelager auf XQ-Lager gebucht.");
}

class StockTransfer : public ::testing::Test {
protected:
    // The record is unlocked before a test starts, as the child processes must be able to lock it
    // themselves. The stores not set here count as 0 in the expected values.
    void SetUp() override {
        testing::createArticleTables(dir.path());
        testing::openArticleTables(s, dir.path());
        rec = testing::addArticle(art(), "GIT-1", "010");
        art().putNum(art().field("AKTBESTAND"), 10);
        art().unlock();
        art().goTo(rec);
    }
    xbase::Table& art() { return s.area("ART"); }
    testing::TempFolder dir;
    xbase::Session s;
    // Kept for the child processes and fresh handles, which have to position themselves on the
    // article.
    uint32_t rec = 0;
};

TEST_F(StockTransfer, AMoveUnderTheLockKeepsAnotherDesksBooking) {
    // B reports over ready that it holds the lock, and A answers over go that it is about to start
    // its move.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Desk B: holds the record while it books an invoice of 3 from the main store.
        int rc = 1;
        // An exception leaves rc at 1, which the parent sees as the exit status. The child ends
        // with _exit, so the destructors and exit handlers inherited from the test process do not
        // run in it.
        try {
            auto t = xbase::Table::open(dir.path() / "artikel");
            t->goTo(rec);
            if (t->lockRecord()) {
                char c = 1;
                (void)!::write(ready[1], &c, 1);
                (void)!::read(go[0], &c, 1);
                // Gives A time to reach its lock request while B still holds the record. The
                // booking follows after the pause, so A's move has to wait for it.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                t->putNum(t->field("AKTBESTAND"), t->num(t->field("AKTBESTAND")) - 3);
                t->unlock();
                rc = 0;
            }
        } catch (...) {
        }
        ::_exit(rc);
    }
    char c = 0;
    // Blocks until B has the lock. Without this A could go first and would find 10 instead of 7.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    // Desk A moves 4 to quality control; its lock waits for B.
    auto done = applyTransfer(art(), 1, 4, common::lockUi());
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(done);
    // B's booking left 10 - 3 = 7. The move then gives 7 - 4 = 3 in main and 4 in QC; working from
    // the 10 read earlier would have lost the invoice.
    EXPECT_EQ(done->before.main, 7);
    EXPECT_EQ(done->after, (Stores{3, 4, 0, 0}));
    auto t = xbase::Table::open(dir.path() / "artikel");
    t->goTo(rec);
    EXPECT_EQ(storesOf(*t), (Stores{3, 4, 0, 0}));
}

TEST_F(StockTransfer, TheSourceIsTestedAgainUnderTheLock) {
    ASSERT_TRUE(art().lockRecord());
    // QC holds 2, less than the 4 that kind 3 asks for below, so the move must be refused with the
    // stores unchanged and the lock released.
    art().putNum(art().field("EXPSTOCK"), 2);
    art().unlock();
    TransferRefusal why;
    EXPECT_FALSE(applyTransfer(art(), 3, 4, common::lockUi(), &why));
    EXPECT_EQ(why, TransferRefusal::SourceShort);
    EXPECT_EQ(storesOf(art()), (Stores{10, 2, 0, 0}));
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(StockTransfer, AKilledTransferLeavesTheSumOfTheStores) {
    // The fixed seed repeats the same series of delays on every run, though the point where the
    // kill lands still depends on scheduling.
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            xbase::Session cs;
            auto t = xbase::Table::open(dir.path() / "artikel");
            t->goTo(rec);
            // Moves one piece to QC and back without end; the parent's SIGKILL is what stops it.
            // The report goes out after the first complete move, so the kill falls among moves and
            // not into the start-up.
            for (long i = 0;; ++i) {
                applyTransfer(*t, i % 2 ? 3 : 1, 1, common::lockUi());
                if (i == 0) {
                    char c = 1;
                    (void)!::write(ready[1], &c, 1);
                }
            }
        }
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(100, 20000)(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        auto t = xbase::Table::open(dir.path() / "artikel");
        t->goTo(rec);
        Stores now = storesOf(*t);
        // A kill can leave one piece in QC, and the next round starts from there, so main may sink
        // from 10 to 9, 8 and so on. The sum must stay 10; 9 or 11 would mean that one store was
        // written without the other.
        EXPECT_EQ(now.main + now.qc + now.fair + now.second, 10) << "round " << round;
    }
}

TEST(ArticlesStockTransferScreen, MovesToTheFairAskForACommentAndJournalTheMainStore) {
    testing::TempFolder root;
    tui::MemoryBackend dev;
    tui::Screen screen{dev};
    desk::Desk d(*desk::buildProfile("deskhome"), screen);
    d.dataDir = root.path();
    d.userCode = "MKL";
    d.today = Date::fromYmd(2026, 12, 17);
    testing::createArticleTables(root.path());
    testing::openArticleTables(d.session, root.path());
    testing::catalogueTable(d.session, root.path(), "deskhome", "sk_lager");
    xbase::Table& art = d.session.area("ART");
    uint32_t rec = testing::addArticle(art, "GIT-1", "010");
    art.putNum(art.field("AKTBESTAND"), 10);
    art.putNum(art.field("STOCK2"), 1);
    art.putStr(art.field("ART_ID"), "00000000042");
    art.unlock();
    art.goTo(rec);
    ArticleCtx ctx(d, art, d.session.area("AG"));
    ctx.rights.atUmbuch = ctx.rights.lgFmEdit = ctx.rights.lgTsEdit = true;
    // The context holds just a pointer to prot, which therefore has to outlive the dialogue.
    common::ChangeProtocol prot(d.session, common::ProtocolSetup::home("MKL"));
    ctx.protocol = &prot;
    // Kind 2 ("Bestand an Messe"), 3 pieces, "J", then the comment saved with Ctrl+W.
    dev.feed({key::kDown, key::kEnter});
    dev.type("3");
    dev.feed(key::kEnter);
    dev.type("J");
    dev.feed(key::kEnter);
    dev.feed(key::kCtrlEnd);
    // The dialogue runs to its end inside this call, so the whole input is queued beforehand. The
    // check for left-over keys shows that it asked for no less than expected.
    ATUMBUCH(ctx);
    EXPECT_EQ(dev.keysLeft(), 0u);
    art.goTo(rec);
    EXPECT_EQ(storesOf(art), (Stores{7, 0, 4, 0}));
    xbase::Table& skp = d.session.area("SKP");
    ASSERT_EQ(skp.lastRec(), 1u);
    skp.goTop();
    EXPECT_EQ(skp.num(skp.field("STOCK_OLD")), 10);
    // The journal counts from the main store, 10 with -3, while the comment record below carries
    // +3 for the same move.
    EXPECT_EQ(skp.num(skp.field("UPD_QTY")), -3);
    EXPECT_EQ(xq::trim(skp.str(skp.field("TEXT"))), "Umbuch. XQ-Lager auf Messelager; Messe-Lager alt: 1, neu: 4");
    auto memo = xbase::Table::open(root.path() / "art_memo.dbf");
    ASSERT_EQ(memo->lastRec(), 1u);
    memo->goTop();
    EXPECT_EQ(xq::trim(memo->str(memo->field("ARTNR"))), "GIT-1");
    EXPECT_EQ(memo->num(memo->field("UPD_QTY")), 3);
    EXPECT_EQ(xq::trim(memo->str(memo->field("BEARB"))), "MKL");
    // Searched for as a part of the memo, because the sentence begins with the date and the
    // current clock time.
    EXPECT_NE(memo->memo(memo->field("TEXT")).find("3 Stück vom XQ-Lager auf Messe-Lager gebucht."), std::string::npos);
}

// An article table without one of the stores stops the move before the lock, and a comment table
// without a field of the comment stops its append: table and field named, nothing written.
TEST_F(StockTransfer, ATableWithoutATransferFieldIsNamed) {
    // Kind 1 uses only AKTBESTAND and EXPSTOCK, but a missing STOCK2 or STOCK3 must stop it as
    // well.
    for (const char* field : {"AKTBESTAND", "EXPSTOCK", "STOCK2", "STOCK3"}) {
        SCOPED_TRACE(field);
        common::testing::TableWithout lacking(s, "ART", field);
        xbase::Table& t = lacking.table();
        t.goTo(rec);
        // The raw start of the record is compared, so that a write to one store before the
        // exception would show.
        const std::string before(t.recordData(), t.recordData() + 120);
        common::testing::expectUnknownField([&] { applyTransfer(t, 1, 4, common::lockUi()); }, "ART", field);
        t.goTo(rec);
        EXPECT_EQ(std::string(t.recordData(), t.recordData() + 120), before);
        EXPECT_TRUE(t.lockedRecords().empty());
    }
    tui::MemoryBackend dev;
    tui::Screen screen{dev};
    desk::Desk d(*desk::buildProfile("deskhome"), screen);
    d.dataDir = dir.path();
    d.userCode = "MKL";
    for (const char* field : {"UPD_QTY", "ZEIT", "TEXT"}) {
        SCOPED_TRACE(field);
        // The incomplete table lies in the desk's data folder, where the append looks for it.
        const fs::path file = common::testing::createTableWithout(dir.path(), "art_memo", field);
        common::testing::expectUnknownField(
            [&] { appendTransferComment(d, "GIT-1", "00000000042", 3, "Messe", common::lockUi()); }, "ATM", field);
        EXPECT_EQ(xbase::Table::open(file)->lastRec(), 0u);
        EXPECT_EQ(d.session.find("ATM"), nullptr);   // closed again
        // The memo and index files go too, so that the next round builds its table from nothing.
        fs::remove(file);
        fs::remove(fs::path(file).replace_extension(".fpt"));
        fs::remove(fs::path(file).replace_extension(".cdx"));
    }
}

}  // namespace
}  // namespace xq::articles
