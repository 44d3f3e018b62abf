/*
 * Drives the article save, deletion, pick lists and mask against real tables in a temporary
 * folder, with a scripted keyboard in place of a user. Tests of the save pass saveArticle a start
 * and an edited value map directly; mask tests queue keys first and then call NEDITART, which
 * consumes them. The outcome is read back from ART, the stock journal SKP and the files on disk.
 * Other desks are played by a second table handle or session on the same files, so that real locks
 * collide. Because the helpers read the current record, a test has to position ART before it
 * checks fields.
 */
#include "console/articles/article_edit.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/articles/article_checks.h"
#include "console/articles/articles_testsupport.h"
#include "console/articles/ean.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/peek_backend_testsupport.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

namespace fs = std::filesystem;
namespace key = tui::key;
using testing::addRecord;
using testing::catalogueTable;

using tui::testing::PeekBackend;

// Gives each test its own folder, desk and article GIT-100 in group 010, with ART standing on that
// article. The counts the tests expect in SKP, PROT and the China queue rest on these tables
// starting empty.
class ArticleEdit : public ::testing::Test {
protected:
    // The order matters: the article tables have to exist before they are opened, and the desk
    // with its session before ctx and protocol, which are built on them.
    void SetUp() override {
        d = std::make_unique<desk::Desk>(*desk::buildProfile("deskhome"), screen);
        d->dataDir = root.path();
        d->userCode = "MKL";
        d->today = Date::fromYmd(2026, 12, 17);
        d->paths.add("..\\prod\\", root.path() / "prod");
        testing::createArticleTables(root.path());
        testing::openArticleTables(d->session, root.path());
        catalogueTable(d->session, root.path(), "deskhome", "auftrag");
        catalogueTable(d->session, root.path(), "deskhome", "updprot");
        catalogueTable(d->session, root.path(), "deskhome", "sk_lager");
        // The last id given out is 41, so the first one drawn in a test is 42, stored as
        // 00000000042. The rate 0.8 is what the calculation test later finds in MITTELKURS.
        addRecord(catalogueTable(d->session, root.path(), "deskhome", "xq_cnf"), {{"LAST_ARTID", "41"}, {"USD_KURS", "0.8"}});
        common::createTable(root.path() / "sync2chn.dbf", *common::tableLayout("sync2chn"));
        testing::addGroup(ag(), "010", "Gitarren", 100, 199, 100, true);
        testing::addGroup(ag(), "001", "Western", 200, 299, 200);
        source = testing::addArticle(art(), "GIT-100", "010");
        // Values that a copy must clear (stock 20, SUPPBO 5, ANZ_BO_GER 3) stand beside one it
        // must keep (EURO_GER 100), so that both sides of startCopy show.
        for (auto [f, v] : {std::pair{"AKTBESTAND", 20.0}, {"SUPPBO", 5.0}, {"EURO_GER", 100.0}, {"ANZ_BO_GER", 3.0}, {"VPE", 1.0}})
            art().putNum(art().field(f), v);
        art().putStr(art().field("BEZ"), "Gitarre");
        art().putStr(art().field("EAN"), "4012345001007");
        art().putStr(art().field("ART_ID"), "00000000007");
        art().putStr(art().field("ARTCODE_US"), "ISN1001");
        // Released here because several tests expect lockedRecords() to be empty at the end, and
        // because a second handle must be able to lock this record.
        art().unlock();
        // readArticleValues and NEDITART work on the current record, so a test that does not move
        // starts from the source article.
        art().goTo(source);
        ctx = std::make_unique<ArticleCtx>(*d, art(), ag());
        ctx->gs1Prefix = "4012345";
        ctx->rights.atEdit = ctx->rights.atDelete = true;
        auto setup = common::ProtocolSetup::home("MKL");
        setup.syncFile = root.path() / "sync2chn";
        protocol = std::make_unique<common::ChangeProtocol>(d->session, setup);
        // ctx gets a bare pointer; the fixture keeps ownership of the protocol.
        ctx->protocol = protocol.get();
    }
    xbase::Table& art() { return d->session.area("ART"); }
    xbase::Table& ag() { return d->session.area("AG"); }
    xbase::Table& skp() { return d->session.area("SKP"); }
    // Reads the current record of ART, without the padding of the fixed-width field. After a save
    // or a move by other code, a goTo decides which article is meant.
    std::string text(const char* f) { return xq::trim(art().str(art().field(f))); }
    double num(const char* f) { return art().num(art().field(f)); }

    // Members are destroyed in reverse order, so this order is needed: protocol and ctx go before
    // the desk they use, the desk before its screen, the screen before dev, and the folder last.
    testing::TempFolder root;
    PeekBackend dev;
    tui::Screen screen{dev};
    std::unique_ptr<desk::Desk> d;
    std::unique_ptr<ArticleCtx> ctx;
    std::unique_ptr<common::ChangeProtocol> protocol;
    uint32_t source = 0;
};

// No goTo follows the save: the checks up to the journal rely on saveArticle leaving ART on the
// appended record.
TEST_F(ArticleEdit, ACopyGetsNewNumbersNoStockAndOneJournalRecord) {
    ArticleValues start = readArticleValues(art());
    startCopy(start);
    ArticleValues edited = start;
    edited["ARTCODE"] = Value("GIT-101");
    SaveOutcome o = saveArticle(*ctx, EditFlow::Copy, start, edited);
    ASSERT_TRUE(o.saved);
    EXPECT_NE(o.recno, source);
    EXPECT_EQ(text("ARTCODE"), "GIT-101");
    // The description is equal in start and edited and must be stored all the same: an append
    // takes over the full set of values, unlike a change, which writes differences only.
    EXPECT_EQ(text("BEZ"), "Gitarre");
    EXPECT_EQ(num("AKTBESTAND"), 0);
    EXPECT_EQ(num("SUPPBO"), 0);
    EXPECT_EQ(num("ANZ_BO_GER"), 0);
    EXPECT_EQ(num("EURO_GER"), 100);
    EXPECT_EQ(text("ART_ID"), "00000000042");
    EXPECT_TRUE(isValidEan13(text("EAN")));
    EXPECT_NE(text("EAN"), "4012345001007");
    EXPECT_TRUE(isValidEan13(text("EAN_MB")));
    EXPECT_NE(text("EAN"), text("EAN_MB"));
    EXPECT_TRUE(art().lockedRecords().empty());
    // The journal record is written even though the copy starts with a stock of 0, so its quantity
    // is 0 as well.
    ASSERT_EQ(skp().lastRec(), 1u);
    skp().goTop();
    EXPECT_EQ(skp().num(skp().field("UPD_QTY")), 0);
    EXPECT_EQ(xq::trim(skp().str(skp().field("TEXT"))), kNewStockText);
    art().goTo(source);
    EXPECT_EQ(num("AKTBESTAND"), 20);
    EXPECT_EQ(num("SUPPBO"), 5);
}

// The stock of 7 appears both as the quantity booked and as the resulting stock, since a new
// article starts from nothing.
TEST_F(ArticleEdit, ANewArticlesStockIsJournalledOnce) {
    ArticleValues start = newArticleValues(art());
    EXPECT_EQ(start["LF_UNIT"].dbl(), 1);
    EXPECT_EQ(start["REIHE"].str(), "00");
    EXPECT_TRUE(start["RABATT"].logical());
    ArticleValues edited = start;
    edited["ARTCODE"] = Value("NEU-1");
    edited["BEZ"] = Value("Neu");
    edited["ARTGRP"] = Value("010");
    edited["AKTBESTAND"] = Value(7.0, 6, 0);
    ASSERT_TRUE(saveArticle(*ctx, EditFlow::New, start, edited).saved);
    ASSERT_EQ(skp().lastRec(), 1u);
    skp().goTop();
    EXPECT_EQ(skp().num(skp().field("UPD_QTY")), 7);
    EXPECT_EQ(skp().num(skp().field("STOCK_NEW")), 7);
}

TEST_F(ArticleEdit, AChangeWritesOnlyWhatTheUserChangedOverTheRecordAsItIsNow) {
    ArticleValues start = readArticleValues(art());
    // Another desk books an invoice and changes the minimum stock meanwhile.
    {
        // A separate handle has its own locks, like another desk. It unlocks and closes before the
        // save, which would otherwise wait for the record.
        auto other = xbase::Table::open(root.path() / "artikel");
        other->goTo(source);
        ASSERT_TRUE(other->lockRecord());
        other->putNum(other->field("AKTBESTAND"), 17);
        other->putNum(other->field("MIN_BEST"), 9);
        other->unlock();
    }
    ArticleValues edited = start;
    edited["AKTBESTAND"] = Value(25.0, 6, 0);
    edited["BEZ"] = Value("Gitarre rot");
    edited["EURO_GER"] = Value(120.0, 9, 2);
    ASSERT_TRUE(saveArticle(*ctx, EditFlow::Change, start, edited).saved);
    art().goTo(source);
    // The user raised the stock shown from 20 to 25, a difference of +5. The record meanwhile
    // holds 17, so 17 + 5 = 22 is stored; writing 25 would lose the other desk's booking of 3.
    EXPECT_EQ(num("AKTBESTAND"), 22);
    EXPECT_EQ(num("MIN_BEST"), 9);
    EXPECT_EQ(text("BEZ"), "Gitarre rot");
    // EURO_GER went from 100 to 120, and a changed price stamps its date field with the desk's
    // day.
    EXPECT_EQ(art().date(art().field("D_EURO_GER")), d->today);
    ASSERT_EQ(skp().lastRec(), 1u);
    skp().goTop();
    // The old stock in the journal is the 17 read again under the lock, not the 20 the user saw,
    // so that old stock plus quantity gives the stored 22.
    EXPECT_EQ(skp().num(skp().field("STOCK_OLD")), 17);
    EXPECT_EQ(skp().num(skp().field("UPD_QTY")), 5);
    EXPECT_EQ(xq::trim(skp().str(skp().field("TEXT"))), kChangedStockText);
}

TEST_F(ArticleEdit, ANewCodeRenamesTheLinesAndBuildsTheUsCode) {
    // An order line without an invoice number counts as open, so the save has to carry both the
    // new code and the new group into it.
    addRecord(d->session.area("AUF"), {{"ARTNR", "GIT-100"}, {"ARTGRP", "010"}});
    ArticleValues start = readArticleValues(art());
    ArticleValues edited = start;
    edited["ARTCODE"] = Value("WAB3 CDE FG        L");
    edited["ARTGRP"] = Value("001");
    dev.feed(key::kEnter);   // the US code's "!" needs no box here; any message is answered
    SaveOutcome o = saveArticle(*ctx, EditFlow::Change, start, edited);
    ASSERT_TRUE(o.saved);
    // Compared with the article code, the result has an underscore after WAB3, lacks the C and has
    // lost the remaining blanks.
    EXPECT_EQ(o.usCode, "WAB3_DEFGL");
    art().goTo(source);
    EXPECT_EQ(text("ARTCODE_US"), "WAB3_DEFGL");
    // Read from the file on disk rather than through the session, so the check covers what other
    // desks would see.
    EXPECT_EQ(testing::codesIn(root.path() / "auftrag.dbf"), std::vector<std::string>{"WAB3 CDE FG        L"});
    EXPECT_EQ(testing::codesIn(root.path() / "auftrag.dbf", "ARTGRP"), std::vector<std::string>{"001"});
}

TEST_F(ArticleEdit, AGivenUpAppendStoresNothing) {
    auto other = xbase::Table::open(root.path() / "artikel");
    ASSERT_TRUE(other->lockFile());   // no append gets through; the question is answered with Esc
    // The retries run on a clock that moves a second per look, so that they end at once.
    struct FastUi : common::LockUi {
        common::LockClock::time_point t{};
        // Each call moves the clock on by one second, so a wait of ten seconds would be over after
        // about ten looks. With pause and sleep empty, no real time passes.
        common::LockClock::time_point now() override { return t += std::chrono::seconds(1); }
        void pause(common::LockClock::duration) override {}
        void sleep(common::LockClock::duration) override {}
        int ask(const common::LockQuestion&) override { return 0; }
    } ui;
    // ctx keeps only the address of this local object, so it may be used for locking no longer
    // than the test body runs.
    ctx->ui = &ui;
    ArticleValues start = newArticleValues(art());
    ArticleValues edited = start;
    edited["ARTCODE"] = Value("NEU-2");
    edited["ARTGRP"] = Value("010");
    uint32_t before = art().lastRec();
    SaveOutcome o = saveArticle(*ctx, EditFlow::New, start, edited);
    EXPECT_FALSE(o.saved);
    EXPECT_EQ(art().lastRec(), before);
    EXPECT_EQ(skp().lastRec(), 0u);
}

// Another desk saved an article of the same code after this desk's mask checked it: the save
// checks again under the table's file lock and refuses, so the code is never there twice.
TEST_F(ArticleEdit, ACodeSavedMeanwhileByAnotherDeskIsRefusedAtTheSave) {
    for (EditFlow flow : {EditFlow::New, EditFlow::Copy}) {
        SCOPED_TRACE(flow == EditFlow::New ? "new" : "copy");
        // The codes differ because the first round leaves NEU-7 in the table; the second needs one
        // that is still free when the mask's check runs.
        const std::string code = flow == EditFlow::New ? "NEU-7" : "NEU-8";
        ArticleValues start = flow == EditFlow::New ? newArticleValues(art()) : readArticleValues(art());
        if (flow == EditFlow::Copy) startCopy(start);
        ArticleValues edited = start;
        edited["ARTCODE"] = Value(code);
        edited["BEZ"] = Value("Neu");
        edited["ARTGRP"] = Value("010");
        ASSERT_TRUE(LARTNROK(*ctx, code, true, false));   // the mask's check: still free
        {
            // A full session is used instead of a bare table handle because an index is kept up to
            // date only by a handle that has it open.
            xbase::Session other;   // the other desk, with the article indexes
            testing::openArticleTables(other, root.path());
            testing::addArticle(other.area("ART"), code, "010");
            other.area("ART").unlock();
        }
        // Counted after the other desk's append, so that only a record added by this save could
        // change it.
        const uint32_t before = art().lastRec();
        dev.feed(key::kEnter);   // "ist schon vergeben !"
        SaveOutcome o = saveArticle(*ctx, flow, start, edited);
        EXPECT_FALSE(o.saved);
        EXPECT_EQ(art().lastRec(), before);
        // The refusal has to release both the record locks and the file lock of the second check;
        // a lock left behind would keep other desks from saving.
        EXPECT_TRUE(art().lockedRecords().empty());
        EXPECT_FALSE(art().fileLocked());
        int n = 0;
        // Walks the whole table instead of seeking, since a seek would stop at the first match and
        // not show a second one.
        for (art().goTop(); !art().eof(); art().skip()) n += text("ARTCODE") == code;
        EXPECT_EQ(n, 1);
    }
    EXPECT_EQ(skp().lastRec(), 0u);
}

// The deletion waits for the article's lock before it writes anything: a user who gives up the
// wait keeps the article, and neither the China sync nor the change protocol says it was deleted.
TEST_F(ArticleEdit, ADeletionGivenUpAtTheLockWritesNothing) {
    auto other = xbase::Table::open(root.path() / "artikel");
    other->goTo(source);
    // Only this one record is locked, so the deletion gets as far as its question and stops at the
    // lock.
    ASSERT_TRUE(other->lockRecord());
    struct FastUi : common::LockUi {
        common::LockClock::time_point t{};
        common::LockClock::time_point now() override { return t += std::chrono::seconds(1); }
        void pause(common::LockClock::duration) override {}
        void sleep(common::LockClock::duration) override {}
        int ask(const common::LockQuestion&) override { return 2; }   // "Abbruch"
    } ui;
    ctx->ui = &ui;
    art().goTo(source);
    // The deletion question starts on "nein"; Right moves to "ja". The lock wait follows the
    // answer and is ended by the ask() above.
    dev.feed({key::kRight, key::kEnter});   // "ja"
    NARTDEL(*ctx);
    other->unlock();
    EXPECT_EQ(d->session.area("PROT").lastRec(), 0u);
    EXPECT_EQ(xbase::Table::open(root.path() / "sync2chn")->lastRec(), 0u);
    // The article must still be found by its code, which shows that the record was not marked as
    // deleted.
    EXPECT_TRUE(LPOINT2ART(art(), "GIT-100"));
}

TEST_F(ArticleEdit, TheCodeTestAndTheMarkups) {
    uint32_t other = testing::addArticle(art(), "GIT-200", "010");
    art().unlock();
    // The lower-case spelling is taken too, so the test ignores case.
    EXPECT_FALSE(artCodeFree(art(), "git-100", true, other));
    // For a change only the article's own record may hold the code: seen from GIT-200 it is taken,
    // seen from the source record in the next line it is free.
    EXPECT_FALSE(artCodeFree(art(), "GIT-100", false, other));
    EXPECT_TRUE(artCodeFree(art(), "GIT-100", false, source));
    // GIT-10 is only the beginning of GIT-100 and counts as free, so the whole code is compared
    // and not a prefix.
    EXPECT_TRUE(artCodeFree(art(), "GIT-10", true, 0));
    ArticleValues v = readArticleValues(art());
    v["LANDED_EUR"] = Value(40.0, 10, 2);
    v["EURO_GER"] = Value(100.0, 9, 2);
    v["USD_MNK"] = Value(90.0, 9, 2);
    startMarkups(v, 0.8);
    // 100 / 40 = 2.5 for the German price; for export the dollar price is converted first, 90 x
    // 0.8 = 72, and 72 / 40 = 1.8.
    EXPECT_DOUBLE_EQ(v["AUF_GER"].dbl(), 2.5);
    EXPECT_DOUBLE_EQ(v["AUF_EXP"].dbl(), 1.8);
}

TEST_F(ArticleEdit, DeletionIsRefusedForOpenLinesAndAskedOtherwise) {
    addRecord(d->session.area("AUF"), {{"ARTNR", "GIT-100"}, {"KDNR", "100001"}});
    art().goTo(source);
    std::string box;
    // A single Enter closes the refusal. No question is asked while the order line is open, so no
    // answer is queued.
    dev.feed(key::kEnter);   // the message
    NARTDEL(*ctx);
    art().goTo(source);
    EXPECT_FALSE(art().eof());
    EXPECT_EQ(text("ARTCODE"), "GIT-100");

    xbase::Table& auf = d->session.area("AUF");
    auf.goTop();
    ASSERT_TRUE(auf.lockRecord());
    // With an invoice number the line is no longer open, which is all that changes between the
    // refused deletion and the successful one.
    auf.putStr(auf.field("FAKT_NR"), "000009");
    auf.unlock();
    art().goTo(source);
    dev.feed({key::kRight, key::kEnter});   // "ja"
    NARTDEL(*ctx);
    xbase::Table& prot = d->session.area("PROT");
    // Exactly one record also proves that the refused attempt before it wrote nothing to the
    // protocol.
    ASSERT_EQ(prot.lastRec(), 1u);
    prot.goTop();
    EXPECT_TRUE(prot.logical(prot.field("LOESCHEN")));
    // The article still had 20 pieces, yet a deletion books no stock change in the journal.
    EXPECT_EQ(skp().lastRec(), 0u);
    EXPECT_FALSE(LPOINT2ART(art(), "GIT-100"));
    EXPECT_EQ(deleteQuestion("  Gitarre  "), "Soll der Artikel;Gitarre;gelöscht werden ?;");
}

// A table without a field the edit reads or writes stops it with table and field named, before
// anything is written: the save (a date it stamps, a value of the mask, the group's repair-shop
// flag), the deletion's question and the group and supplier pick lists.
TEST_F(ArticleEdit, ATableWithoutAFieldOfTheEditIsNamed) {
    // Read while the tables are still complete, so that the save meets the missing field itself
    // and not a gap in its input.
    const ArticleValues start = readArticleValues(art());
    ArticleValues edited = start;
    edited["BEZ"] = Value("Gitarre rot");
    edited["EURO_GER"] = Value(120.0, 9, 2);
    enum Take { Save, Delete, Groups, Suppliers };
    struct Case {
        const char* alias;
        const char* field;
        Take take;
    };
    // VPE is not among the values the user changed, yet its absence must stop the save: fields are
    // checked beyond those to be written. BEZ stops the deletion because the question shows the
    // description.
    const Case cases[] = {{"ART", "D_EURO_GER", Save}, {"ART", "VPE", Save},       {"AG", "REPSHOP_VK", Save},
                          {"ART", "BEZ", Delete},      {"AG", "NAME", Groups},     {"LF", "NAME2", Suppliers}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        common::testing::TableWithout lacking(d->session, c.alias, c.field);
        // A new context is built in each round so that it refers to the tables as they are while
        // the field is missing; the fixture's ctx was made from the earlier ones. The rights are
        // copied because the deletion depends on them.
        ArticleCtx x(*d, art(), ag());
        x.rights = ctx->rights;
        art().goTo(source);
        common::testing::expectUnknownField(
            [&] {
                // No keys are queued for any case, so the error has to come before a box or
                // question waits for input.
                switch (c.take) {
                    case Save: saveArticle(x, EditFlow::Change, start, edited); break;
                    case Delete: NARTDEL(x); break;
                    case Groups: groupPickItems(ag()); break;
                    case Suppliers: supplierPickItems(d->session.area("LF")); break;
                }
            },
            c.alias, c.field);
    }
    art().goTo(source);
    // The edited description was valid in each of the save cases, so the old text here shows that
    // no part of a save was written before the stop.
    EXPECT_EQ(text("BEZ"), "Gitarre");
    EXPECT_TRUE(art().lockedRecords().empty());
}

// The mask on the screen: the keys a user types, what is stored.
TEST_F(ArticleEdit, TheMaskCreatesANewArticle) {
    // Typed in small letters and expected as NEU-1 below: the mask turns the code into capitals.
    dev.type("neu-1");
    dev.feed(key::kEnter);
    dev.type("Neue Gitarre");
    dev.feed({key::kEnter, key::kEnter});   // the additional text
    dev.type("7");
    dev.feed({key::kEnter, key::kEnter});   // stock; the sales unit
    dev.feed(key::kEnter);                  // the group list: the first group, 010
    dev.feed(key::ctrl('w'));
    // For a new article the question starts on "ja", so Enter alone confirms; copy and change
    // start on "nein" and need Right first.
    dev.feed(key::kEnter);                  // "Eingaben O.K. ?": "ja"
    uint32_t before = art().lastRec();
    uint32_t r = NEDITART(*ctx, true, false, false);
    // No key left over means the mask took the script step by step; a changed field order or an
    // additional box would show here.
    EXPECT_EQ(dev.keysLeft(), 0u);
    ASSERT_EQ(art().lastRec(), before + 1);
    EXPECT_EQ(r, art().lastRec());
    art().goTo(r);
    EXPECT_EQ(text("ARTCODE"), "NEU-1");
    EXPECT_EQ(text("BEZ"), "Neue Gitarre");
    EXPECT_EQ(text("ARTGRP"), "010");
    EXPECT_EQ(num("AKTBESTAND"), 7);
    EXPECT_EQ(text("ART_ID"), "00000000042");
    EXPECT_TRUE(isValidEan13(text("EAN")));
    EXPECT_TRUE(isValidEan13(text("EAN_MB")));
    EXPECT_EQ(text("REIHE"), "00");
    ASSERT_EQ(skp().lastRec(), 1u);   // the new stock, once
    skp().goTop();
    EXPECT_EQ(skp().num(skp().field("UPD_QTY")), 7);
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(ArticleEdit, TheMaskCopiesAnArticleWithNewNumbers) {
    dev.feed(key::kEnter);   // "Artikel kalkulieren?": "nein"
    // Clears the source's code from the field, so that the typed text replaces it instead of
    // mixing with it.
    dev.feed(key::ctrl('y'));
    dev.type("GIT-101");
    // Ctrl+W closes the mask from the second field, so the fields not visited keep the values of
    // the prepared copy.
    dev.feed({key::kEnter, key::ctrl('w')});
    dev.feed({key::kRight, key::kEnter});   // "Eingaben O.K. ?": "ja"
    uint32_t r = NEDITART(*ctx, false, true, false);
    EXPECT_EQ(dev.keysLeft(), 0u);
    ASSERT_NE(r, source);
    art().goTo(r);
    EXPECT_EQ(text("ARTCODE"), "GIT-101");
    EXPECT_EQ(text("BEZ"), "Gitarre");
    EXPECT_EQ(text("ART_ID"), "00000000042");
    EXPECT_TRUE(isValidEan13(text("EAN")));
    EXPECT_NE(text("EAN"), "4012345001007");
    EXPECT_EQ(num("AKTBESTAND"), 0);
    EXPECT_EQ(num("SUPPBO"), 0);
    EXPECT_EQ(num("EURO_GER"), 100);
    EXPECT_EQ(text("ARTCODE_US"), "");   // the source's US code stays the source's
    art().goTo(source);
    EXPECT_EQ(text("ART_ID"), "00000000007");
    EXPECT_EQ(num("SUPPBO"), 5);
}

TEST_F(ArticleEdit, TheMaskWritesOnlyTheChangedFieldsOverAnotherDesksChange) {
    // While the mask is open another desk books 3 pieces and sets the minimum stock; the user
    // changes the description and the stock from 20 to 25.
    bool otherDesk = false;
    // Runs when the mask waits for a key, thus after it has read the article with stock 20. The
    // flag limits the other desk's booking to the first wait; later waits must not repeat it.
    dev.onWait = [&] {
        if (otherDesk) return;
        otherDesk = true;
        auto other = xbase::Table::open(root.path() / "artikel");
        other->goTo(source);
        // Inside a lambda a failed ASSERT leaves only the lambda; the test itself goes on and is
        // still reported as failed.
        ASSERT_TRUE(other->lockRecord());   // the mask holds no lock
        other->putNum(other->field("AKTBESTAND"), 17);
        other->putNum(other->field("MIN_BEST"), 9);
        other->unlock();
    };
    dev.feed({key::kEnter, key::ctrl('y')});
    dev.type("Gitarre rot");
    dev.feed({key::kEnter, key::kEnter});
    dev.type("25");
    dev.feed({key::kEnter, key::ctrl('w')});
    dev.feed({key::kRight, key::kEnter});   // "Eingaben O.K. ?": "ja"
    uint32_t r = 0;
    // A true result means the mask still wanted input when the script was used up; the screen dump
    // then shows where it stood.
    if (tui::runUntilWaiting([&] { r = NEDITART(*ctx, false, false, false); })) FAIL() << screen.dump();
    EXPECT_EQ(r, source);
    EXPECT_EQ(dev.keysLeft(), 0u);
    art().goTo(source);
    EXPECT_EQ(text("BEZ"), "Gitarre rot");
    EXPECT_EQ(num("AKTBESTAND"), 22);
    EXPECT_EQ(num("MIN_BEST"), 9);
    EXPECT_EQ(text("ARTCODE"), "GIT-100");
    ASSERT_EQ(skp().lastRec(), 1u);
    skp().goTop();
    EXPECT_EQ(skp().num(skp().field("STOCK_OLD")), 17);
    EXPECT_EQ(skp().num(skp().field("UPD_QTY")), 5);
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(ArticleEdit, EscInTheMaskWritesNothing) {
    struct Case {
        bool isNew, isCopy;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& k : cases) {
        if (k.isCopy) dev.feed(key::kEnter);   // "Artikel kalkulieren?": "nein"
        dev.feed(key::ctrl('y'));
        dev.type("GIT-300");
        dev.feed(key::kEnter);
        dev.type("Geändert");
        dev.feed(key::kEsc);
        art().goTo(source);
        uint32_t records = art().lastRec();
        // With Esc the caller gets back the record it stood on, for a new article and a copy as
        // well.
        EXPECT_EQ(NEDITART(*ctx, k.isNew, k.isCopy, false), source);
        EXPECT_EQ(dev.keysLeft(), 0u);
        EXPECT_EQ(art().lastRec(), records);
        art().goTo(source);
        EXPECT_EQ(text("ARTCODE"), "GIT-100");
        EXPECT_EQ(text("BEZ"), "Gitarre");
    }
    EXPECT_EQ(skp().lastRec(), 0u);
    xbase::Table& cnf = d->session.area("CNF");
    cnf.goTop();
    // Ids are drawn in the save and not when the mask opens, so three abandoned masks leave the
    // counter at 41.
    EXPECT_EQ(cnf.num(cnf.field("LAST_ARTID")), 41);   // no id drawn
}

TEST_F(ArticleEdit, TheCalculationStoresOnlyWhenTakenOver) {
    // F2: USD from the list (rate 0.8 of the configuration record), Ctrl+W; the question is
    // answered "nein", then Esc in the window, then "ja".
    ctx->rights.atPrBrow = true;
    // The storing case comes last because it changes the record; the two before it expect IMPCURR
    // still empty and MITTELKURS still 0.
    struct Case {
        std::initializer_list<int> keys;
        bool stored;
    } cases[] = {{{key::kEnter, key::ctrl('w'), key::kEnter}, false},
                 {{key::kEnter, key::kEsc}, false},
                 {{key::kEnter, key::ctrl('w'), key::kRight, key::kEnter}, true}};
    for (const auto& k : cases) {
        dev.feed(k.keys);
        art().goTo(source);
        EXPECT_EQ(NEDITART_CALCULATE_F2(*ctx), source);
        EXPECT_EQ(dev.keysLeft(), 0u);
        art().goTo(source);
        EXPECT_EQ(text("IMPCURR"), k.stored ? "USD" : "");
        EXPECT_EQ(num("MITTELKURS"), k.stored ? 0.8 : 0);
    }
    EXPECT_TRUE(art().lockedRecords().empty());
    EXPECT_EQ(skp().lastRec(), 0u);
}

}  // namespace
}  // namespace xq::articles
