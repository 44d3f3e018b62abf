#include "console/articles/price_browse.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "common/fields_testsupport.h"
#include "console/articles/articles_testsupport.h"
#include "console/core/buildprofile.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/textui/peek_backend_testsupport.h"
#include "platform/values/text.h"

namespace xq::articles {
namespace {

namespace key = tui::key;

class PriceBrowse : public testing::PricedArticleTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openPricedArticle({{"EURO_GER", 100}, {"GBP_ENGL", 90}, {"USD_MNK", 50}}));
        ctx->rights.atPrBrow = true;
    }
    // Whether another desk gets the article's lock now (released again at once).
    bool otherLocks() {
        other->goTo(rec);
        bool got = other->lockRecord();
        other->unlock();
        return got;
    }
};

TEST_F(PriceBrowse, ACellEditHoldsTheRecordLockFromTheFirstKeyToItsEnd) {
    // Whether another desk could lock the article, by the number of script keys left when the
    // program waited: the browse waits before "1" and before Esc, the cell edit in between.
    std::map<size_t, bool> couldLock;
    dev.onWait = [&] { couldLock[dev.keysLeft()] = otherLocks(); };
    dev.type("123");
    dev.feed({key::kEnter, key::kEsc});
    PREISEDIT(*ctx);
    EXPECT_EQ(couldLock, (std::map<size_t, bool>{{5, true}, {4, false}, {3, false}, {2, false}, {1, true}}));
    // The cell rules: the date and the foreign prices with the group's markets (no UK sales).
    EXPECT_EQ(stored("EURO_GER"), 123);
    EXPECT_EQ(stored("CH_SFR"), 184.5);
    EXPECT_EQ(stored("GBP_ENGL"), 0);
    EXPECT_EQ(stored("PLN_PL"), 528.9);
    other->goTo(rec);
    EXPECT_EQ(other->date(other->field("D_EURO_GER")), d.today);
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(PriceBrowse, TheCellEditWaitsForAnotherDesksLockAndEscWritesNothing) {
    // Another desk holds the article when the edit starts: the edit waits for it (the desk
    // releases it during the first pause), then Esc leaves the cell as it was.
    ASSERT_TRUE(other->lockRecord(rec));
    struct ReleasingUi : common::LockUi {
        std::function<void()> release;
        void pause(common::LockClock::duration) override { release(); }
        void sleep(common::LockClock::duration) override { release(); }
        int ask(const common::LockQuestion&) override { return 1; }   // "warten"
    } ui;
    int pauses = 0;
    ui.release = [&] {
        if (pauses++ == 0) other->unlock();
    };
    ctx->ui = &ui;
    bool lockedDuringEdit = false;
    dev.onWait = [&] {
        if (dev.keysLeft() == 2) lockedDuringEdit = !otherLocks();
    };
    dev.feed({key::kRight, key::kRight, key::kRight});   // to USD-MNK
    dev.type("7");
    dev.feed({key::kEsc, key::kEsc});
    PREISEDIT(*ctx);
    EXPECT_GE(pauses, 1);
    EXPECT_TRUE(lockedDuringEdit);
    EXPECT_EQ(stored("USD_MNK"), 50);
    EXPECT_TRUE(art().lockedRecords().empty());
}

TEST_F(PriceBrowse, PasteWritesTheClipboardUnderTheLockWithTheCellRules) {
    // "c" on EUR-GER copies 100; "v" on USA-Dlr writes it with the end-customer price.
    dev.feed({'c', key::kRight, key::kRight, key::kRight, key::kRight, 'v', key::kEsc});
    PREISEDIT(*ctx);
    EXPECT_EQ(stored("USA_DLR"), 100);
    EXPECT_EQ(stored("USA_ENDKD"), 200);
    other->goTo(rec);
    EXPECT_EQ(other->date(other->field("D_USA_DLR")), d.today);
    EXPECT_EQ(stored("EURO_GER"), 100);
    EXPECT_TRUE(art().lockedRecords().empty());
}

// An article table without a field of a price column, its date or a derived price stops the price
// browse when its context takes the table, before any window opens or anything is written.
TEST_F(PriceBrowse, AnArticleTableWithoutAPriceColumnFieldIsNamed) {
    for (const char* field : {"USA_DLR", "D_EURO_GER", "PLN_PL"}) {
        SCOPED_TRACE(field);
        {
            common::testing::TableWithout lacking(d.session, "ART", field);
            dev.type("123");
            dev.feed({key::kEnter, key::kEsc});
            common::testing::expectUnknownField(
                [&] {
                    ArticleCtx c(d, lacking.table(), d.session.area("AG"));
                    c.rights.atPrBrow = true;
                    PREISEDIT(c);
                },
                "ART", field);
            EXPECT_EQ(dev.keysLeft(), 5u);   // no key was read
            while (dev.keysLeft() > 0) dev.readKey(0);
            lacking.table().goTop();
            EXPECT_EQ(lacking.table().num(lacking.table().field("EURO_GER")), 100);
        }
    }
}

}  // namespace
}  // namespace xq::articles
