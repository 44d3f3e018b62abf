// An import killed at each step of its file writes: every record it leaves is a whole row of the
// file, never a blank record, and the table opens for writing and takes the rest of the rows.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"
#include "platform/xbase/xqdb.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

int xqdb(std::vector<std::string> args, std::string* err = nullptr) {
    std::ostringstream out, e;
    int rc = xqdbRun(args, out, e);
    if (err) *err = e.str();
    return rc;
}

const std::set<std::string> kRows = {"K1", "K2", "K3"};

// The records the table holds: each a whole row (number, amount and memo of its own), none blank.
std::set<std::string> expectWholeRows(const fs::path& table, const std::string& when) {
    std::set<std::string> seen;
    auto t = Table::open(table);   // a writable open: the header still holds up
    t->setDeletedHidden(false);
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string nr = t->str(0);
        while (!nr.empty() && nr.back() == ' ') nr.pop_back();
        EXPECT_FALSE(t->deleted()) << when;
        EXPECT_TRUE(kRows.count(nr)) << when << ": record " << t->recno() << " is \"" << nr << "\"";
        EXPECT_EQ(t->num(1), double(nr.back() - '0') * 1.5) << when << ": " << nr;
        EXPECT_EQ(t->memo(2), "Notiz " + nr) << when;
        EXPECT_TRUE(seen.insert(nr).second) << when << ": " << nr << " twice";
    }
    return seen;
}

}  // namespace

TEST(ImportKilled, AtEachStepLeavesWholeRowsAndNoBlankRecord) {
    TempDir seedDir("impseed"), d("impkill");
    Table::create(seedDir / "t.dbf", "NR,C,6,0;BETRAG,N,8,2;NOTIZ,M,10,0");
    ASSERT_EQ(xqdb({"index", (seedDir / "t.dbf").string(), (seedDir / "nr.ntx").string(), "--key", "nr"}), 0);
    const fs::path table = d / "t.dbf", csv = d / "rows.csv";
    int partial = 0;
    const uint64_t kills = xq::xbase::testing::killAtEachStep(
        [&](uint64_t) {
            for (const auto& e : fs::directory_iterator(d.path())) fs::remove(e.path());
            for (const auto& e : fs::directory_iterator(seedDir.path()))
                fs::copy_file(e.path(), d / e.path().filename().string());
            std::ofstream(csv, std::ios::binary) << "NR,BETRAG,NOTIZ\r\nK1,1.5,Notiz K1\r\nK2,3,Notiz K2\r\nK3,4.5,Notiz K3\r\n";
        },
        [&] {
            std::string err;
            if (xqdb({"import", table.string(), csv.string(), "--index", (d / "nr.ntx").string()}, &err) != 0)
                throw std::runtime_error(err);
        },
        [&](uint64_t n) {
            const std::string when = "killed at step " + std::to_string(n);
            const std::set<std::string> rows = expectWholeRows(table, when);
            if (!rows.empty() && rows.size() < kRows.size()) ++partial;
            // The index follows the rows that are in: a record whose entries the kill cut off is
            // entered when a writer attaches the index.
            Table::open(table)->attachIndex(d / "nr.ntx");
            std::string err;
            EXPECT_EQ(xqdb({"check", table.string(), "--index", (d / "nr.ntx").string()}, &err), 0) << when << ": " << err;
        });
    EXPECT_GT(kills, 3u);
    EXPECT_GT(partial, 0);
    EXPECT_EQ(expectWholeRows(table, "completed"), kRows);
}
