/*
 * Runs PartsBook on real table files in a temporary folder, a fresh BomRoot for each case. Rows
 * are written to the files first, then the book is opened and its answers, messages and files are
 * checked. The start tests compare file contents before and after, to show what a start leaves
 * alone. The others cover refusals, record numbers and how far a delete reaches.
 */
#include "bomkeeper/partsbook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>

#include "bomkeeper/bomkeeper_testsupport.h"
#include "common/fields_testsupport.h"
#include "platform/xbase/table.h"

namespace fs = std::filesystem;

namespace xq::bomkeeper {
namespace {

using testing::BomRoot;

// Reads in binary mode, so the comparison sees the bytes as stored. A file that cannot be opened
// gives an empty string.
std::string bytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The inode tells a kept file from one deleted and built again with the same bytes, which a
// comparison of contents alone would miss.
ino_t inode(const fs::path& f) {
    struct stat st {};
    ::stat(f.c_str(), &st);
    return st.st_ino;
}

// A table file's records as stored (the header's date and index flag left out: building a
// missing index file sets the flag, and that writes no record).
std::string records(const fs::path& f) { return bytes(f).substr(32); }

const char* const kIndexFiles[] = {"qk_model.cdx", "qk_parts.cdx", "qk_plst.cdx", "qk_supl.cdx"};

// The first book stays open while the second starts, so the second meets index files in use.
TEST(PartsBookStart, ASecondCopyLeavesTheIndexFilesOfTheFirstUntouched) {
    BomRoot root;
    root.model("ABC123", "Strat");
    root.partType("001", "Body");
    root.line("ABC123", "001", "BODY-1", 1, "S01");
    root.supplier("S01", "Wood Ltd");
    auto first = root.open();
    std::vector<std::pair<std::string, ino_t>> before;
    for (const char* f : kIndexFiles) {
        ASSERT_TRUE(fs::exists(root.path() / f)) << f;
        before.emplace_back(bytes(root.path() / f), inode(root.path() / f));
    }
    PartsBook second(root.path(), "bos");
    ASSERT_TRUE(second.LDBINIT()) << second.error();
    for (size_t i = 0; i < std::size(kIndexFiles); ++i) {
        EXPECT_EQ(bytes(root.path() / kIndexFiles[i]), before[i].first) << kIndexFiles[i];
        EXPECT_EQ(inode(root.path() / kIndexFiles[i]), before[i].second) << kIndexFiles[i];
    }
    // Both copies work on the same files: a model added by one is found by the other.
    ASSERT_TRUE(first->addModel("XYZ001", "Les Paul"));
    // The lower-case spelling is refused because addModel turns it to upper case first. The
    // refusal also shows that the second book's seek finds the entry the first one has just added
    // to the index.
    EXPECT_FALSE(second.addModel("xyz001", "again"));
}

TEST(PartsBookStart, MissingTablesAndTagsAreMadeAndAMissingModelTableStopsTheStart) {
    BomRoot root;
    // These two tables are the ones the start may create; qk_model, removed further down, is not
    // among them.
    fs::remove(root.path() / "qk_parts.dbf");
    fs::remove(root.path() / "qk_plst.dbf");
    {
        // The block closes this book before the model table is removed and the next start is
        // tried.
        auto b = root.open();
        EXPECT_TRUE(fs::exists(root.path() / "qk_parts.dbf"));
        EXPECT_TRUE(fs::exists(root.path() / "qk_plst.cdx"));
        // A newly created part table is empty, so numbering begins at 001.
        EXPECT_EQ(b->CGETNEWPARTNR(), "001");
    }
    fs::remove(root.path() / "qk_model.dbf");
    PartsBook b(root.path(), "dem");
    EXPECT_FALSE(b.LDBINIT());
    EXPECT_NE(b.error().find("qk_model"), std::string::npos) << b.error();
}

// A table lacking a field the program reads or writes stops the start with table and field named;
// no table is written.
TEST(PartsBookStart, ATableLackingAFieldStopsTheStartNamingTableAndField) {
    struct Missing {
        const char* table;
        const char* alias;
        const char* field;
    };
    // Each case drops a field that open() does not need for its own preparation: fx_head loses
    // DELIV_DATE and keeps PO_NO, on which the index is built before LDBINIT runs.
    const Missing cases[] = {
        {"qk_parts", "PARTS", "DESCR"},  {"qk_plst", "LST", "QTY_L"},      {"qk_plst", "LST", "SUP_NO"},
        {"qk_supl", "SUPL", "NAME2"},    {"artikel", "ART", "BEZ"},         {"fx_pos", "FXP", "ORDER_QTY"},
        {"fx_pos", "FXP", "INV_DATE"},   {"fx_head", "FXH", "DELIV_DATE"}, {"bestpos", "BP", "BESTNR"},
        {"bestpos", "BP", "CONF_DATE"},
    };
    for (const Missing& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " without " + c.field);
        // A new folder for each case, so a field dropped in one does not carry over to the next.
        BomRoot root;
        root.model("ABC123", "Strat");
        root.partType("001", "Body");
        root.line("ABC123", "001", "BODY-1", 1, "S01");
        root.supplier("S01", "Wood Ltd");
        root.article("ABC123", "002");
        root.chainHead("P00001", testing::ymd(2026, 3, 10));
        root.chainPos("P00001", "ABC123", 4, testing::ymd(2026, 1, 5));
        root.orderLine("H00010", "ABC123", 5, testing::ymd(2026, 1, 10), testing::ymd(2026, 3, 20));
        // The field is dropped after the rows are in, since the helpers above write it by name.
        common::testing::dropFieldFromFile(root.path() / (std::string(c.table) + ".dbf"), c.field);
        // Only table files are recorded, and without their headers, as open() builds indexes
        // before the start is refused.
        std::map<std::string, std::string> before;
        for (const auto& e : fs::directory_iterator(root.path()))
            if (e.path().extension() == ".dbf") before[e.path().filename().string()] = records(e.path());
        try {
            root.open();
            // Reached only when open() does not throw, so a start that should have stopped counts
            // as a failure.
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            // The message must name alias and file together, such as "PARTS (qk_parts.dbf)",
            // because the same field name occurs in several tables.
            EXPECT_NE(text.find(std::string(c.alias) + " (" + c.table + ".dbf)"), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("no field ") + c.field), std::string::npos) << text;
        }
        for (const auto& [name, content] : before) EXPECT_EQ(records(root.path() / name), content) << name;
    }
}

TEST(PartsBookModels, AnExistingCodeIsRefusedAndADeleteTakesTheModelsLines) {
    BomRoot root;
    root.model("ABC123", "Strat");
    root.model("ABC124", "Tele");
    root.partType("001", "Body");
    root.line("ABC123", "001", "BODY-1", 1, "S01");
    root.line("ABC124", "001", "BODY-2", 1, "S01");
    auto b = root.open();
    std::string why;
    EXPECT_FALSE(b->addModel("abc123", "copy", &why));
    EXPECT_EQ(why, "Das QK-Modell ABC123 gibt es schon.");
    EXPECT_TRUE(b->addModel("NEW001", "Jazz"));
    // addModel left the table on NEW001. Going to the top in code order makes ABC123 the current
    // model, which deleteModel works on.
    b->models().setOrder("model");
    b->models().goTop();
    ASSERT_EQ(b->currentModel(), "ABC123");
    EXPECT_TRUE(b->deleteModel());
    EXPECT_TRUE(b->modelLines("ABC123").empty());
    // Both models use part 001, so this shows that the delete goes by model and not by part type.
    ASSERT_EQ(b->modelLines("ABC124").size(), 1u);
    EXPECT_EQ(b->modelLines("ABC124")[0].second.artnr, "BODY-2");
}

TEST(PartsBookLines, ASecondLineOfOnePartTypeIsRefusedWithItsMessage) {
    BomRoot root;
    root.model("ABC123", "Strat");
    root.partType("001", "Body");
    root.partType("002", "Neck");
    root.line("ABC123", "001", "BODY-1", 1, "S01");
    auto b = root.open();
    EXPECT_TRUE(b->LHASPARTALREADY("ABC123", "001"));
    EXPECT_FALSE(b->LHASPARTALREADY("ABC123", "002"));
    EXPECT_EQ(b->AGETPOSSIBLEPARTS(), (std::vector<std::string>{"", "001 - Body", "002 - Neck"}));
    std::string why;
    // The values follow the declaration: the six texts model, part, artnr, supNo, artnrL and
    // supNoL, then qty 1 and qtyL 0.
    PartLine l{"ABC123", "001", "BODY-9", "S02", "", "", 1, 0};
    EXPECT_FALSE(b->addLine(l, &why));
    EXPECT_EQ(why, "Dieses Modell hat schon Teile vom Typ\r\nBody");
    // Only the part type differs from the refused line, so the part type alone decided the
    // refusal.
    l.part = "002";
    EXPECT_TRUE(b->addLine(l));
    auto lines = b->modelLines("ABC123");
    ASSERT_EQ(lines.size(), 2u);
    // Lines come in part order, so index 1 is the neck line just added as 002. The edit starts
    // from a full copy because editLine writes every field except model and part.
    PartLine changed = lines[1].second;
    changed.qty = 4;
    changed.artnrL = "NECK-L";
    EXPECT_TRUE(b->editLine(lines[1].first, changed));
    EXPECT_EQ(b->modelLines("ABC123")[1].second.qty, 4);
    EXPECT_EQ(b->modelLines("ABC123")[1].second.artnrL, "NECK-L");
    // The record number from the earlier list still holds, as editing changes a record in place.
    EXPECT_TRUE(b->deleteLine(lines[0].first));
    EXPECT_EQ(b->modelLines("ABC123").size(), 1u);
}

TEST(PartsBookPartTypes, NumbersFollowTheLastAndADeleteTakesTheCurrentModelsLines) {
    BomRoot root;
    root.model("ABC123", "Strat");
    root.model("ABC124", "Tele");
    root.partType("001", "Body");
    root.partType("009", "Pickup");
    root.line("ABC123", "009", "PU-1", 2, "S01");
    root.line("ABC124", "009", "PU-2", 2, "S01");
    auto b = root.open();
    // The gap between 001 and 009 is not filled. Asking reserves nothing, so addPartType hands out
    // the same 010 afterwards.
    EXPECT_EQ(b->CGETNEWPARTNR(), "010");
    EXPECT_EQ(b->addPartType("Bridge"), "010");
    EXPECT_EQ(b->addPartType("   "), "");
    EXPECT_EQ(b->CGETPARTDESCR("010"), "Bridge");
    EXPECT_EQ(b->CGETPARTDESCR("077"), "unbekanntes Teil");
    b->parts().setOrder("part");
    // Finds the record number that deletePartType needs; "009" fills the whole three-character
    // key.
    ASSERT_TRUE(b->parts().seek(xq::Value("009"), false));
    EXPECT_TRUE(b->deletePartType(b->parts().recno(), "ABC123"));
    EXPECT_TRUE(b->modelLines("ABC123").empty());
    // Both models had a line with part 009, but only the lines of the model passed in are removed.
    EXPECT_EQ(b->modelLines("ABC124").size(), 1u);
}

TEST(PartsBookSuppliers, NamesNumbersAndTheRefusedDuplicate) {
    BomRoot root;
    root.supplier("S01", "Wood Ltd", "Guangzhou");
    auto b = root.open();
    EXPECT_EQ(b->CGETSUPNAM("S01"), "S01 - Wood Ltd");
    EXPECT_EQ(b->CGETSUPNAM("S77"), "S77 - Unknown Supplier");
    std::string why;
    EXPECT_FALSE(b->saveSupplier(std::nullopt, {"S01", "Other", ""}, &why));
    EXPECT_EQ(why, "Den Lieferanten S01 gibt es schon.");
    // The number S02 is free, so the empty first name alone causes the refusal, and the next call
    // with a name succeeds.
    EXPECT_FALSE(b->saveSupplier(std::nullopt, {"S02", "", ""}, &why));
    EXPECT_TRUE(b->saveSupplier(std::nullopt, {"S02", "Metal Co", ""}));
    auto s2 = b->supplier("S02");
    ASSERT_TRUE(s2);
    // A change keeps its own number; taking another's is refused.
    b->suppliers().setOrder("lfnr");
    ASSERT_TRUE(b->suppliers().seek(xq::Value("S02"), false));
    uint32_t r2 = b->suppliers().recno();
    // The search finds S02 on the very record being changed, which does not count as taken.
    EXPECT_TRUE(b->saveSupplier(r2, {"S02", "Metal Company", "Ningbo"}));
    EXPECT_EQ(b->supplier("S02")->name2, "Ningbo");
    // S01 belongs to another record, so the change is refused before anything is written.
    EXPECT_FALSE(b->saveSupplier(r2, {"S01", "Metal Company", ""}, &why));
    EXPECT_TRUE(b->deleteSupplier(r2));
    // The deleted supplier is no longer found, and the name falls back to the text for an unknown
    // one.
    EXPECT_EQ(b->CGETSUPNAM("S02"), "S02 - Unknown Supplier");
}

TEST(PartsBookArticles, TheOrderByLowerCaseCodeServesSearchAndGroup) {
    BomRoot root;
    root.article("XQ-200", "001");
    root.article("abc123", "002");
    root.article("ABC100", "002");
    auto b = root.open();
    // The lower-case keys sort as abc100, abc123, xq-200, not in the order the rows were added.
    ASSERT_EQ(b->articles().size(), 3u);
    EXPECT_EQ(b->articles()[0].code, "ABC100");
    EXPECT_EQ(b->articles()[1].code, "abc123");
    // The key abc12 is higher than abc100 and a prefix of abc123, which gives position 1.
    EXPECT_EQ(b->seekArticle("ABC12"), 1u);
    // No code starts with b, so the position is that of the next higher one, xq-200.
    EXPECT_EQ(b->seekArticle("b"), 2u);
    EXPECT_EQ(b->CGETARTGRP("ABC123"), "002");
    EXPECT_EQ(b->CGETARTGRP("xq-200"), "001");
    // A prefix is enough for seekArticle but not for the group, which needs the whole code.
    EXPECT_EQ(b->CGETARTGRP("ABC12"), "");
    // The name contains the default user code of open(); the article order must leave no such file
    // in the folder.
    EXPECT_FALSE(fs::exists(root.path() / "artx_dem.ntx"));
}

}  // namespace
}  // namespace xq::bomkeeper
