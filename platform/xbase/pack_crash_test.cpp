// A pack killed at any step of its file changes leaves a table that opens with every kept record
// showing its own memo, and the next pack completes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/xbase/osfile.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

// Every record's memo names its number; texts of several lengths, so that the packed memo file
// places them at other blocks than the old one does.
std::string memoOf(int nr) { return "memo of " + std::to_string(nr) + std::string(size_t(nr % 4) * 150, '.'); }

TableOptions exclusive() {
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    return o;
}

struct PackCase {
    const char* name;
    MemoKind memo;
    const char* index;  // built before the pack and kept by it
};

class PackKilled : public ::testing::TestWithParam<PackCase> {};

// The records 1..12 with memos (7 without one), every third deleted.
void seed(const fs::path& p, const PackCase& c) {
    Table::create(p, "NR,N,8,0;NAME,C,10,0;NOTE,M,10,0", c.memo);
    auto t = Table::open(p, exclusive());
    for (int nr = 1; nr <= 12; ++nr) {
        ASSERT_TRUE(t->append());
        t->putNum(0, nr);
        t->putStr(1, "n" + std::to_string(nr));
        if (nr != 7) t->putMemo(2, memoOf(nr));
        if (nr % 3 == 0) t->deleteRecord();
        t->commit();
    }
    IndexSpec nrKey;
    nrKey.file = c.index;
    nrKey.tag = "NR";
    nrKey.key = "str(nr,8)";
    t->createIndex(nrKey);
}

const std::set<int> kKept = {1, 2, 4, 5, 7, 8, 10, 11};

// The live records are the kept ones, each with its own memo; returns whether the table is packed.
bool expectOwnMemos(const fs::path& p, const std::string& when) {
    auto t = Table::open(p, exclusive());
    std::set<int> live;
    for (t->goTop(); !t->eof(); t->skip()) {
        const int nr = int(t->num(0));
        live.insert(nr);
        EXPECT_EQ(t->memo(2), nr == 7 ? std::string() : memoOf(nr)) << when << ": record " << t->recno();
    }
    EXPECT_EQ(live, kKept) << when;
    return t->lastRec() == kKept.size();
}

// Only the table's own files are left: no name of the pack's swap.
void expectNoSwapNames(const fs::path& dir, const std::string& when) {
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        EXPECT_EQ(n.find(".pack"), std::string::npos) << when << ": " << n;
        EXPECT_EQ(n.find(".prepack"), std::string::npos) << when << ": " << n;
    }
}

void packWith(const fs::path& p, const char* index) {
    auto t = Table::open(p, exclusive());
    t->attachIndex(p.parent_path() / index);
    t->pack();
}

TEST_P(PackKilled, AtEachStepLeavesOwnMemosAndTheNextPackCompletes) {
    const PackCase& c = GetParam();
    TempDir seedDir("packseed"), d("packkill");
    const fs::path p = d / "t.dbf";
    seed(seedDir / "t.dbf", c);
    int packedAfterKill = 0;
    const uint64_t kills = xq::xbase::testing::killAtEachStep(
        [&](uint64_t) {
            for (const auto& e : fs::directory_iterator(d.path())) fs::remove(e.path());
            for (const auto& e : fs::directory_iterator(seedDir.path())) fs::copy_file(e.path(), d / e.path().filename().string());
        },
        [&] { packWith(p, c.index); },
        [&](uint64_t n) {
            const std::string when = "killed at step " + std::to_string(n);
            packedAfterKill += expectOwnMemos(p, when) ? 1 : 0;
            expectNoSwapNames(d.path(), when);
            packWith(p, c.index);
            EXPECT_TRUE(expectOwnMemos(p, when + ", packed again"));
            auto t = Table::open(p, exclusive());
            t->attachIndex(d / c.index);
            EXPECT_EQ(t->keyCount(), kKept.size()) << when;
        });
    // The kills reached into the swap and beyond it (tables packed but not yet reindexed).
    EXPECT_GT(kills, 10u);
    EXPECT_GT(packedAfterKill, 0);
    expectOwnMemos(p, "completed");
    expectNoSwapNames(d.path(), "completed");
}

INSTANTIATE_TEST_SUITE_P(Memos, PackKilled,
                         ::testing::Values(PackCase{"Dbt", MemoKind::Dbt, "nr.ntx"},
                                           PackCase{"Fpt", MemoKind::Fpt, "t.cdx"}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
