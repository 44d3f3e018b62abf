// An index build killed before its file has the index's name leaves a temporary file; the next
// build of that index removes it, but never one that a builder still holds.
#include "platform/xbase/buildtemp.h"

#include <gtest/gtest.h>

#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

TableOptions exclusive() {
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    return o;
}

std::vector<std::string> temporaryNames(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().filename().string());
    return out;
}

void reindex(const fs::path& table, const char* index) {
    auto t = Table::open(table, exclusive());
    t->attachIndex(table.parent_path() / index);
    t->reindex();
}

TEST(BuildTemp, TheNextBuildRemovesWhatAKilledBuildLeft) {
    for (const char* index : {"nr.ntx", "t.cdx"}) {
        TempDir seedDir("tmpseed"), d("tmpkill");
        {
            Table::create(seedDir / "t.dbf", "NR,N,8,0;NAME,C,10,0");
            auto t = Table::open(seedDir / "t.dbf", exclusive());
            for (int i = 1; i <= 40; ++i) {
                ASSERT_TRUE(t->append());
                t->putNum(0, (i * 7) % 40);
                t->commit();
            }
            IndexSpec nr;
            nr.file = index;
            nr.tag = "NR";
            nr.key = "nr";
            t->createIndex(nr);
        }
        int leftBehind = 0;
        xq::xbase::testing::killAtEachStep(
            [&](uint64_t) {
                for (const auto& e : fs::directory_iterator(d.path())) fs::remove(e.path());
                for (const auto& e : fs::directory_iterator(seedDir.path()))
                    fs::copy_file(e.path(), d / e.path().filename().string());
            },
            [&] { reindex(d / "t.dbf", index); },
            [&](uint64_t n) {
                leftBehind += temporaryNames(d.path()).empty() ? 0 : 1;
                reindex(d / "t.dbf", index);
                EXPECT_EQ(temporaryNames(d.path()), std::vector<std::string>()) << index << ", killed at step " << n;
            });
        EXPECT_GT(leftBehind, 0) << index;
    }
}

TEST(BuildTemp, ATemporaryFileHeldByItsBuilderStays) {
    TempDir d("tmpheld");
    Table::create(d / "t.dbf", "NR,N,8,0");
    {
        auto t = Table::open(d / "t.dbf", exclusive());
        IndexSpec nr;
        nr.file = "nr.ntx";
        nr.key = "nr";
        t->createIndex(nr);
    }
    // Another build at work (the flock is what tells; here another descriptor of this process).
    OsFile held = createBuildTemp(d / "nr.ntx");
    const std::string name = held.path().filename().string();
    EXPECT_EQ(name.rfind("nr.ntx.tmp", 0), 0u) << name;
    reindex(d / "t.dbf", "nr.ntx");
    EXPECT_EQ(temporaryNames(d.path()), std::vector<std::string>{name});
    held.close();
    reindex(d / "t.dbf", "nr.ntx");
    EXPECT_EQ(temporaryNames(d.path()), std::vector<std::string>());
}

}  // namespace
