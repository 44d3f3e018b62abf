#include "console/articles/stock_entry.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/fields_testsupport.h"
#include "console/articles/articles_testsupport.h"

namespace xq::articles {
namespace {

// The article tables and the stock journal (alias SKP) in a folder of their own, with one article.
struct StockFolder {
    testing::TempFolder dir;
    xbase::Session s;
    xbase::Table* skp = nullptr;
    StockFolder() {
        testing::createArticleTables(dir.path());
        common::createTable(dir / "sk_lager.dbf", *common::tableLayout("sk_lager"));
        testing::openArticleTables(s, dir.path());
        xbase::TableOptions o;
        o.alias = "SKP";
        skp = &s.open(dir / "sk_lager", o);
        testing::addArticle(s.area("ART"), "GIT-100", "010");
    }
};

TEST(ArticlesStockEntry, TheTypedChangeIsAddedToTheStockAsItIsUnderTheLock) {
    StockFolder f;
    auto& dir = f.dir;
    auto& s = f.s;
    auto& skp = *f.skp;
    auto& art = s.area("ART");
    art.putNum(art.field("AKTBESTAND"), 10);
    art.unlock();
    double shown = art.num(art.field("AKTBESTAND"));

    // Meanwhile invoicing on another desk books 3 pieces out.
    auto other = xbase::Table::open(dir / "artikel");
    other->goTo(art.recno());
    ASSERT_TRUE(other->lockRecord());
    other->putNum(other->field("AKTBESTAND"), 7);
    other->unlock();

    common::ChangeProtocol journal(s, common::ProtocolSetup::home("MKL"));
    auto c = applyStockEntry(art, shown, 15, common::lockUi(), &journal);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->oldStock, 7);
    EXPECT_EQ(c->change, 5);
    EXPECT_EQ(c->newStock, 12);
    EXPECT_TRUE(c->journalled);
    EXPECT_TRUE(art.lockedRecords().empty());
    other->goTo(art.recno());
    EXPECT_EQ(other->num(other->field("AKTBESTAND")), 12);

    ASSERT_EQ(skp.lastRec(), 1u);
    skp.goTo(1);
    EXPECT_EQ(skp.num(skp.field("STOCK_OLD")), 7);
    EXPECT_EQ(skp.num(skp.field("UPD_QTY")), 5);
    EXPECT_EQ(skp.num(skp.field("STOCK_NEW")), 12);
    EXPECT_NE(skp.str(skp.field("TEXT")).find(kStockEntryText), std::string::npos);

    // Nothing typed: nothing written, nothing journalled.
    EXPECT_FALSE(applyStockEntry(art, 12, 12, common::lockUi(), &journal));
    EXPECT_EQ(skp.lastRec(), 1u);
}

// The journal's fields are resolved before the stock is changed: a journal lacking one stops the
// entry naming table and field, with the stock as it was and no journal record.
TEST(ArticlesStockEntry, AJournalLackingAFieldStopsTheEntryBeforeTheStockChanges) {
    for (const char* field : {"STOCK_NEW", "PROGRAM"}) {
        SCOPED_TRACE(field);
        StockFolder f;
        auto& s = f.s;
        auto& art = s.area("ART");
        art.putNum(art.field("AKTBESTAND"), 10);
        art.unlock();
        common::testing::TableWithout without(s, "SKP", field);
        common::ChangeProtocol journal(s, common::ProtocolSetup::home("MKL"));
        common::testing::expectUnknownField([&] { applyStockEntry(art, 10, 15, common::lockUi(), &journal); }, "SKP",
                                            field);
        auto other = xbase::Table::open(f.dir / "artikel");
        other->goTo(art.recno());
        EXPECT_EQ(other->num(other->field("AKTBESTAND")), 10);
        EXPECT_EQ(without.table().lastRec(), 0u);
    }
}

// An article table without the stock stops the entry before the lock: nothing written, nothing
// journalled.
TEST(ArticlesStockEntry, AnArticleTableWithoutTheStockIsNamed) {
    StockFolder f;
    auto& s = f.s;
    auto& skp = *f.skp;
    s.area("ART").unlock();
    common::ChangeProtocol journal(s, common::ProtocolSetup::home("MKL"));
    common::testing::TableWithout lacking(s, "ART", "AKTBESTAND");
    xbase::Table& art = lacking.table();
    art.goTop();
    common::testing::expectUnknownField([&] { applyStockEntry(art, 10, 15, common::lockUi(), &journal); }, "ART",
                                        "AKTBESTAND");
    EXPECT_TRUE(art.lockedRecords().empty());
    EXPECT_EQ(skp.lastRec(), 0u);
}

}  // namespace
}  // namespace xq::articles
