// CDX tags under the table: the reference table read through its compound index and memo file,
// and several processes appending and changing records of one table with four tags.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>

#include "platform/xbase/cdx.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::copyFixture;
using xq::xbase::testing::manifestOrders;
using xq::xbase::testing::TempDir;

namespace {

// The memo text of block `block` of an FPT file, read straight from the file.
std::string fptText(const fs::path& fpt, uint32_t block) {
    std::ifstream in(fpt, std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(in)), {});
    auto be = [&](size_t o, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(d[o + size_t(i)]);
        return v;
    };
    uint32_t blockSize = be(6, 2);
    size_t at = size_t(block) * blockSize;
    uint32_t len = be(at + 4, 4);
    return d.substr(at + 8, len);
}

}  // namespace

TEST(CdxTable, ReferenceTableThroughItsTagsAndMemo) {
    TempDir d("cdxtable");
    fs::path dbf = copyFixture(d, "cdxgls.dbf");
    copyFixture(d, "cdxgls.fpt");
    copyFixture(d, "cdxgls.cdx");
    // The reference tables were written with dates as "yyyy.mm.dd" and epoch 1950; the key of
    // ANGELEGT goes through CtoD() and depends on it.
    Session s;
    s.setDateFormat({"yyyy.mm.dd", 1950});
    s.setDeletedHidden(false);
    TableOptions opt;
    opt.readOnly = true;
    Table* t = &s.open(dbf, opt);
    ASSERT_EQ(t->attachIndex("cdxgls.cdx"), 7);
    auto want = manifestOrders("cdxgls");
    ASSERT_EQ(want.size(), 7u);
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(want[size_t(n - 1)].name);
        t->setOrder(n);
        std::vector<uint32_t> got;
        for (t->goTop(); !t->eof(); t->skip()) got.push_back(t->recno());
        EXPECT_EQ(got, want[size_t(n - 1)].recnos);
        EXPECT_EQ(t->keyCount(), want[size_t(n - 1)].recnos.size());
    }
    ASSERT_TRUE(t->setOrder("fakt_nr"));
    EXPECT_TRUE(t->seek(xq::Value("001002")));
    EXPECT_EQ(t->recno(), want[0].recnos.front());

    // Memo texts: what the table gives is what the FPT block holds.
    int memo = t->field("BEM");
    t->setOrder(0);
    int withText = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        std::string ptr(t->raw(memo));
        size_t digits = ptr.find_first_not_of(' ');
        uint32_t block = digits == std::string::npos ? 0 : uint32_t(std::stoul(ptr.substr(digits)));
        std::string expect = block ? fptText(d / "cdxgls.fpt", block) : std::string();
        ASSERT_EQ(t->memoRaw(memo), expect) << "record " << t->recno();
        withText += !expect.empty();
    }
    EXPECT_GT(withText, 0);
}

// The tags of one file change together: a record change takes the file's lock once and writes it
// once, which moves the change counter of the file header (offset 8) by one.
TEST(CdxTable, ARecordChangeWritesTheFileOnce) {
    TempDir d("cdxonce");
    fs::path dbf = d / "auf.dbf";
    Table::create(dbf, "KDNR,C,6,0;NR,N,8,0;DATUM,D,8,0;TEXT,C,20,0", MemoKind::Fpt);
    auto t = Table::open(dbf, {});
    t->createIndex({"auf.cdx", "kdnr", "kdnr + text", "", false, false});
    t->createIndex({"auf.cdx", "nr", "nr", "", false, false});
    t->createIndex({"auf.cdx", "datum", "datum", "", false, true});
    t->createIndex({"auf.cdx", "offen", "text", "!empty( text )", false, false});
    auto counter = [&] {
        std::ifstream in(d / "auf.cdx", std::ios::binary);
        unsigned char b[12] = {};
        in.read(reinterpret_cast<char*>(b), sizeof b);
        return uint32_t(b[8]) | uint32_t(b[9]) << 8 | uint32_t(b[10]) << 16 | uint32_t(b[11]) << 24;
    };
    for (int i = 1; i <= 30; ++i) {
        uint32_t before = counter();
        ASSERT_TRUE(t->append());
        t->putStr(0, "K" + std::to_string(i % 7));
        t->putNum(1, i);
        t->putDate(2, xq::Date::fromYmd(2024, 1 + i % 12, 1 + i % 28));
        t->putStr(3, i % 2 ? "open" : "");
        t->unlock();
        EXPECT_EQ(counter(), before + 1) << i;
    }
    t->goTo(9);
    ASSERT_TRUE(t->lockRecord());
    uint32_t before = counter();
    t->putStr(3, "");  // leaves OFFEN, moves in KDNR
    t->putNum(1, 900);
    t->unlock();
    EXPECT_EQ(counter(), before + 1);
    for (int n = 1; n <= 4; ++n) {
        t->setOrder(n);
        uint64_t keys = 0;
        for (t->goTop(); !t->eof(); t->skip()) ++keys;
        EXPECT_EQ(t->keyCount(), keys);
        EXPECT_EQ(keys, n == 4 ? 14u : 30u) << n;
    }
    t->close();
    EXPECT_EQ(cdx::check(d / "auf.cdx"), std::vector<std::string>{});
}

TEST(CdxTable, FourProcessesAppendAndChangeUnderFourTags) {
    TempDir d("cdxprocs");
    fs::path dbf = d / "auf.dbf";
    Table::create(dbf, "KDNR,C,6,0;NR,N,8,0;DATUM,D,8,0;TEXT,C,20,0;NOTE,M,10,0", MemoKind::Fpt);
    {
        auto t = Table::open(dbf, {});
        t->createIndex({"auf.cdx", "kdnr", "kdnr + text", "", false, false});
        t->createIndex({"auf.cdx", "nr", "nr", "", false, false});
        t->createIndex({"auf.cdx", "datum", "datum", "", false, true});
        t->createIndex({"auf.cdx", "offen", "text", "!empty( text )", false, false});
        ASSERT_EQ(t->orderCount(), 4);
    }
    constexpr int kProcs = 4, kAppends = 2000;
    // Every process attaches before any appends, so that all of them append at once (attaching
    // while others append is tested on its own).
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                auto t = Table::open(dbf, {});
                if (t->attachIndex("auf.cdx") != 4) ::_exit(4);
                ::close(go[1]);
                char c = 'r';
                if (::write(ready[1], &c, 1) != 1) ::_exit(6);
                if (::read(go[0], &c, 1) != 0) ::_exit(7);  // end of file: everyone is ready
                std::mt19937 rng(unsigned(p) + 1);
                std::vector<uint32_t> mine;
                for (int i = 0; i < kAppends; ++i) {
                    if (!t->append()) {
                        rc = 3;
                        break;
                    }
                    char kd[8];
                    std::snprintf(kd, sizeof kd, "%06u", unsigned(rng() % 5000));
                    t->putStr(0, kd);
                    t->putNum(1, double(p * kAppends + i));
                    t->putDate(2, xq::Date::fromJulian(2450000 + int32_t(rng() % 3000)));
                    t->putStr(3, i % 3 == 0 ? "" : "T" + std::to_string(rng() % 100000));
                    t->putMemo(4, "note " + std::to_string(p) + "/" + std::to_string(i));
                    t->commit();
                    mine.push_back(t->recno());
                    t->unlock();
                    if (i % 4 == 3) {
                        // Change one of our earlier records: its keys move in two tags.
                        uint32_t r = mine[rng() % mine.size()];
                        if (!t->lockRecord(r, true)) {
                            rc = 5;
                            break;
                        }
                        t->goTo(r);
                        t->putStr(0, "X" + std::to_string(p) + std::to_string(i % 10000));
                        t->putStr(3, i % 8 == 7 ? "" : "C" + std::to_string(i));
                        t->commit();
                        t->unlock();
                    }
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child %d: %s\n", p, e.what());
                rc = 2;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    for (int p = 0; p < kProcs; ++p) {
        char c;
        if (::read(ready[0], &c, 1) != 1) break;
    }
    ::close(go[1]);
    ::close(go[0]);
    ::close(ready[0]);
    ::close(ready[1]);
    xq::xbase::testing::expectChildrenSucceed(kids);

    auto t = Table::open(dbf, {});
    ASSERT_EQ(t->attachIndex("auf.cdx"), 4);
    ASSERT_EQ(t->lastRec(), uint32_t(kProcs * kAppends));
    std::vector<uint64_t> inOrder(4, 0);
    t->setOrder(0);
    for (t->goTop(); !t->eof(); t->skip()) {
        for (int n = 1; n <= 4; ++n) {
            if (!t->currentInOrder(n)) continue;
            ++inOrder[size_t(n - 1)];
            IndexOrder& o = t->orderAt(n);
            o.lockRead();
            bool found = o.gotoEntry(t->currentKey(n), t->recno());
            o.unlock();
            ASSERT_TRUE(found) << "record " << t->recno() << " missing in " << o.info().name;
        }
    }
    for (int n = 1; n <= 4; ++n) {
        t->setOrder(n);
        EXPECT_EQ(t->keyCount(), inOrder[size_t(n - 1)]) << t->orderAt(n).info().name;
        if (t->keyCount() != inOrder[size_t(n - 1)]) {
            std::vector<uint32_t> recs;
            IndexOrder& o = t->orderAt(n);
            o.lockRead();
            for (bool ok = o.gotoTop(); ok; ok = o.next()) recs.push_back(o.recno());
            o.unlock();
            std::sort(recs.begin(), recs.end());
            for (size_t i = 1; i < recs.size(); ++i)
                if (recs[i] == recs[i - 1]) ADD_FAILURE() << "record " << recs[i] << " twice";
        }
    }
    EXPECT_EQ(inOrder[0], uint64_t(kProcs * kAppends));
    t->close();
    auto problems = cdx::check(d / "auf.cdx");
    EXPECT_TRUE(problems.empty()) << problems.front();
}

namespace {

IndexInfo tagOf(const std::string& name, const std::string& key) {
    IndexInfo i;
    i.name = name;
    i.keyExpr = key;
    i.keyType = 'C';
    i.keyLength = 4;
    return i;
}

// Another process writes the whole file anew, as a reindex does, with these tags and keys.
void writeAnewInAnotherProcess(const fs::path& p, const std::vector<IndexInfo>& tags,
                               const std::vector<KeyEntry>& keys) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        try {
            cdx::writeFile(p, tags, [&](size_t) { return KeyBatch::of(4, ' ', keys); });
        } catch (...) {
            rc = 1;
        }
        ::_exit(rc);
    }
    xq::xbase::testing::expectChildrenSucceed({pid});
}

}  // namespace

// An open file moves over to a file another process wrote anew under its name, finding its tags
// there by name wherever their headers lie; a tag that came back with another key leaves the
// handle failing (nothing written anywhere) until the file is opened again.
TEST(CdxTable, AnOpenFileFollowsItsTagsIntoAFileWrittenAnew) {
    TempDir dir;
    const fs::path p = dir / "moved.cdx";
    const std::vector<KeyEntry> keys{{"BBBB", 2}, {"AAAA", 1}};
    cdx::writeFile(p, {tagOf("ONE", "one"), tagOf("TWO", "two")}, [&](size_t) { return KeyBatch::of(4, ' ', keys); });
    auto tags = cdx::open(p, {});
    ASSERT_EQ(tags.size(), 2u);
    ASSERT_EQ(tags[1]->info().name, "TWO");

    writeAnewInAnotherProcess(p, {tagOf("TWO", "two"), tagOf("THREE", "three"), tagOf("ONE", "one")}, keys);
    tags[1]->lockWrite();
    EXPECT_TRUE(tags[1]->insert("CCCC", 3));
    tags[1]->unlock();
    tags[0]->lockRead();
    EXPECT_EQ(tags[0]->keyCount(), 2u);
    tags[0]->unlock();
    for (auto& t : cdx::open(p, {})) {
        t->lockRead();
        EXPECT_EQ(t->keyCount(), t->info().name == "TWO" ? 3u : 2u) << t->info().name;
        t->unlock();
    }

    writeAnewInAnotherProcess(p, {tagOf("ONE", "upper(one)"), tagOf("TWO", "two")}, keys);
    for (int i = 0; i < 2; ++i) {
        try {
            tags[1]->lockWrite();
            ADD_FAILURE() << "locked a file whose tag ONE now has another key";
            tags[1]->unlock();
        } catch (const XbaseError& e) {
            EXPECT_NE(std::string(e.what()).find("another key"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(cdx::check(p).empty());
}
