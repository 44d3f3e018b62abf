/*
 * Builds a small data set with NTX and CDX indexes, lets writeDemoDictionary describe it and
 * compares the dictionary's rows with the expected ones. The reorganisation then runs on the same
 * folder, which shows that the descriptions are good enough to work by. Tables are closed between
 * the stages, because each stage opens them anew.
 */
#include "tools/xqdemo/demo_maintenance.h"

#include <gtest/gtest.h>

#include "caretaker/reorg.h"
#include "common/catalogue.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/xbase/table.h"

namespace xq::demo {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

// Exclusive mode is used for the tables that get new indexes.
std::unique_ptr<Table> exclusive(const fs::path& p) {
    xbase::TableOptions o;
    o.mode = xbase::OpenMode::Exclusive;
    return Table::open(p, o);
}

// Turns each record into one text, the fields joined by "|" and without trailing blanks. An empty
// last field still leaves its bar, as in "bestpos|BESTART|artnr|".
std::vector<std::string> rows(const fs::path& table, std::initializer_list<const char*> fields) {
    auto t = Table::open(table);
    std::vector<std::string> out;
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string line;
        for (const char* f : fields) {
            std::string v = t->str(t->field(f));
            // For an all-blank value find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole text is erased.
            v.erase(v.find_last_not_of(' ') + 1);
            line += (line.empty() ? "" : "|") + v;
        }
        out.push_back(line);
    }
    return out;
}

// The dictionary describes the index files as they lie in the folder, and the maintenance run
// packs and reindexes the data set by it.
TEST(DemoMaintenance, DictionaryDescribesTheIndexFilesAndTheReorganisationRunsByIt) {
    testkit::TempFolder folder("demodict");
    const fs::path dir = folder.path();
    common::createTable(dir / "kunden.dbf", *common::tableLayout("kunden"));
    common::createTable(dir / "secfor.dbf", *common::tableLayout("secfor"));
    common::createTable(dir / "bestpos.dbf", *common::tableLayout("bestpos"));
    Table::create(dir / "calls.dbf", "KDNR,C,6;DATUM,D,8", xbase::MemoKind::Fpt);
    {
        // The block closes the exclusively opened tables before the dictionary is written, which
        // has to open them itself.
        auto k = exclusive(dir / "kunden.dbf");
        k->ensureIndex({"kdnum.ntx", "", "kdnr", "", false, false});
        k->ensureIndex({"kdsuchX.ntx", "", "suchwort", "!( kdsperre .AND. ausblenden )", false, false});
        // An alias in the key, as some builds name their users table.
        auto s = Table::open(dir / "secfor.dbf", {xbase::OpenMode::Exclusive, false, "SEC"});
        // The key names the table by its alias; the dictionary is expected to hold plain
        // "usr_name", since the maintenance program opens the table under its file name.
        s->ensureIndex({"sec_usr.ntx", "", "sec->usr_name", "", false, false});
        auto b = exclusive(dir / "bestpos.dbf");
        b->ensureIndex({"bestpos.cdx", "bpopen", "bestnr", "empty( erledigtam )", false, false});
        b->ensureIndex({"bestpos.cdx", "bestart", "artnr", "", false, false});
        auto c = exclusive(dir / "calls.dbf");
        // The last value makes this order descending, which the dictionary cannot express. One
        // such order drops the whole table, so "calls" must be missing from both expected lists.
        c->ensureIndex({"calls.cdx", "LAST", "kdnr", "", false, true});
    }
    writeDemoDictionary(dir, Date::fromYmd(2026, 3, 7));
    // Rows come in the sorted order of the file names, and the two dictionary tables do not list
    // themselves.
    EXPECT_EQ(rows(dir / "xq_dbf.dbf", {"FILENAME", "RDDNAME"}),
              (std::vector<std::string>{"bestpos|DBFCDX", "kunden|DBFNTX", "secfor|DBFNTX"}));
    // For a compound index the name is the tag, here in capitals; for an NTX file it is the file's
    // stem with its case kept.
    EXPECT_EQ(rows(dir / "xq_idx.dbf", {"FILENAME", "IDX_NAME", "IDX_BLOCK", "FOR_BLOCK"}),
              (std::vector<std::string>{"bestpos|BPOPEN|bestnr|empty( erledigtam )", "bestpos|BESTART|artnr|",
                                        "kunden|kdnum|kdnr|", "kunden|kdsuchX|suchwort|!( kdsperre .AND. ausblenden )",
                                        "secfor|sec_usr|usr_name|"}));

    caretaker::RunContext ctx;
    caretaker::Result r = caretaker::AREORG_DATA(ctx, dir, "XQ", {Date::fromYmd(2026, 3, 8), "02:15:00"});
    EXPECT_EQ(r.code, 0) << r.text;
    auto b = Table::open(dir / "bestpos.dbf");
    // Both tags of the compound index must still be there after the run.
    EXPECT_EQ(b->attachIndex(dir / "bestpos.cdx"), 2);
}

}  // namespace
}  // namespace xq::demo
