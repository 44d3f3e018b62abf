// NTX files kept by tables that several processes change at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/xbase/ntx.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

const char* const kIndexes[][3] = {
    // file, key, FOR condition
    {"kdnr", "kdnr", ""},
    {"name", "upper( name ) + kdnr", ""},
    {"saldo", "saldo", ""},
    {"plus", "dtos( datum )", "saldo > 0"},
};

void createAll(Table& t) {
    for (const auto& ix : kIndexes) t.createIndex({std::string(ix[0]) + ".ntx", "", ix[1], ix[2], false, false});
}

void attachAll(Table& t) {
    for (const auto& ix : kIndexes) t.attachIndex(std::string(ix[0]) + ".ntx");
}

// Every record is in every order it belongs to, under its current key; every order holds exactly
// those entries; and every file walks clean.
void expectIndexesMatchRecords(const fs::path& dbf, uint32_t wantRecords) {
    auto t = Table::open(dbf);
    attachAll(*t);
    t->setDeletedHidden(false);
    ASSERT_EQ(t->lastRec(), wantRecords);
    std::vector<uint64_t> inOrder(std::size(kIndexes), 0);
    for (uint32_t r = 1; r <= wantRecords; ++r) {
        ASSERT_TRUE(t->goTo(r));
        for (int n = 1; n <= t->orderCount(); ++n) {
            if (!t->currentInOrder(n)) continue;
            ++inOrder[size_t(n - 1)];
            IndexOrder& o = t->orderAt(n);
            const std::string key = t->currentKey(n);
            o.lockRead();
            const bool found = o.gotoEntry(key, r);
            o.unlock();
            ASSERT_TRUE(found) << "record " << r << " missing from " << o.info().name;
        }
    }
    for (int n = 1; n <= t->orderCount(); ++n) {
        IndexOrder& o = t->orderAt(n);
        o.lockRead();
        EXPECT_EQ(o.keyCount(), inOrder[size_t(n - 1)]) << o.info().name;
        o.unlock();
        // Name the entries that belong to no record.
        std::vector<std::pair<std::string, uint32_t>> entries;
        o.lockRead();
        for (bool ok = o.gotoTop(); ok; ok = o.next()) entries.emplace_back(std::string(o.key()), o.recno());
        o.unlock();
        for (const auto& [key, rec] : entries) {
            t->goTo(rec);
            EXPECT_TRUE(t->currentInOrder(n) && t->currentKey(n) == key)
                << o.info().name << ": stale entry '" << key << "' of record " << rec << ", record key '"
                << t->currentKey(n) << "'";
        }
        const auto r = ntx::check(o.file());
        EXPECT_TRUE(r.ok()) << o.info().name << ": " << (r.faults.empty() ? "" : r.faults.front());
    }
}

}  // namespace

TEST(NtxTable, ProcessesAppendAndChangeOneTable) {
    TempDir dir;
    const fs::path dbf = dir / "kunden.dbf";
    Table::create(dbf, "KDNR,C,6,0;NAME,C,20,0;SALDO,N,10,2;DATUM,D,8,0");
    {
        auto t = Table::open(dbf);
        createAll(*t);
    }
    constexpr int kProcs = 4, kEach = 2000;
    // Every process attaches its indexes before the first append, so that all of them append at
    // once (attaching while others append is tested on its own).
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                auto t = Table::open(dbf);
                attachAll(*t);
                char c = 1;
                if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) rc = 4;
                std::mt19937 rng(static_cast<unsigned>(100 + p));
                std::vector<uint32_t> mine;
                for (int i = 0; i < kEach && rc == 0; ++i) {
                    if (!t->append()) {
                        rc = 2;
                        break;
                    }
                    mine.push_back(t->recno());
                    char kd[32];
                    std::snprintf(kd, sizeof kd, "%d%05d", p, i);
                    t->putStr(t->field("KDNR"), kd);
                    t->putStr(t->field("NAME"), "Name " + std::to_string(rng() % 500));
                    t->putNum(t->field("SALDO"), double(int(rng() % 20000) - 10000) / 100.0);
                    t->putDate(t->field("DATUM"), xq::Date::fromYmd(2020 + int(rng() % 5), 1 + int(rng() % 12), 1 + int(rng() % 28)));
                    t->unlock();
                    if (i % 4 == 3) {
                        // Change one of our earlier records: new name, new amount (in or out of the FOR order).
                        const uint32_t r = mine[rng() % mine.size()];
                        t->goTo(r);
                        if (!t->lockRecord()) {
                            rc = 3;
                            break;
                        }
                        t->putStr(t->field("NAME"), "Changed " + std::to_string(rng() % 500));
                        t->putNum(t->field("SALDO"), double(int(rng() % 20000) - 10000) / 100.0);
                        t->unlock();
                    }
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child %d: %s\n", p, e.what());
                rc = 1;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    for (int p = 0; p < kProcs; ++p) {
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
    }
    const char start[kProcs] = {};
    ASSERT_EQ(::write(go[1], start, kProcs), kProcs);
    xq::xbase::testing::expectChildrenSucceed(kids);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    expectIndexesMatchRecords(dbf, kProcs * kEach);
}

// A writer looks at the index's name only when the file's counter moved: another process that
// builds an index anew under the same name (a new file put in place of the old one) moves the
// counter of the old file, so that the writer's next change goes into the new file, not into the
// old one that nobody reads any more.
TEST(NtxTable, AWriterFollowsAnIndexAnotherProcessBuiltAnew) {
    TempDir dir;
    const fs::path dbf = dir / "kunden.dbf";
    Table::create(dbf, "KDNR,C,6,0;NAME,C,20,0;SALDO,N,10,2;DATUM,D,8,0");
    {
        auto t = Table::open(dbf);
        createAll(*t);
    }
    auto t = Table::open(dbf);
    attachAll(*t);
    auto add = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ASSERT_TRUE(t->append());
            char kd[32];
            std::snprintf(kd, sizeof kd, "%06d", (i * 7919) % 100000);
            t->putStr(0, kd);
            t->putStr(1, "Name " + std::to_string(i % 300));
            t->putNum(2, double(i % 200 - 100));
            t->putDate(3, xq::Date::fromYmd(2021, 1 + i % 12, 1 + i % 28));
            t->unlock();
        }
    };
    add(0, 300);
    auto inodes = [&] {
        std::vector<ino_t> v;
        for (const auto& ix : kIndexes) {
            struct stat st {};
            ::stat((dir / (std::string(ix[0]) + ".ntx")).c_str(), &st);
            v.push_back(st.st_ino);
        }
        return v;
    };
    const std::vector<ino_t> before = inodes();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        try {
            auto o = Table::open(dbf);
            createAll(*o);  // every file written anew and put in place of the old one
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 1;
        }
        ::_exit(rc);
    }
    xq::xbase::testing::expectChildrenSucceed({pid});
    const std::vector<ino_t> after = inodes();
    for (size_t i = 0; i < after.size(); ++i) ASSERT_NE(after[i], before[i]) << "not built anew: " << kIndexes[i][0];
    add(300, 600);  // the first changes after the rebuild are writes, not reads
    t.reset();
    expectIndexesMatchRecords(dbf, 600);
}

TEST(NtxTable, ReindexGivesTheSameOrders) {
    TempDir dir;
    const fs::path dbf = dir / "kunden.dbf";
    Table::create(dbf, "KDNR,C,6,0;NAME,C,20,0;SALDO,N,10,2;DATUM,D,8,0");
    TableOptions excl;
    excl.mode = OpenMode::Exclusive;
    {
        auto t = Table::open(dbf, excl);
        createAll(*t);
        std::mt19937 rng(9);
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(t->append());
            char kd[32];
            std::snprintf(kd, sizeof kd, "%06d", int(rng() % 100000));
            t->putStr(0, kd);
            t->putStr(1, "Name " + std::to_string(rng() % 300));
            t->putNum(2, double(int(rng() % 20000) - 10000) / 100.0);
            t->putDate(3, xq::Date::fromYmd(2021, 1 + int(rng() % 12), 1 + int(rng() % 28)));
        }
        t->commit();
    }
    auto walkAll = [&](Table& t) {
        std::vector<std::vector<uint32_t>> out;
        for (int n = 1; n <= t.orderCount(); ++n) {
            IndexOrder& o = t.orderAt(n);
            std::vector<uint32_t> recs;
            o.lockRead();
            for (bool ok = o.gotoTop(); ok; ok = o.next()) recs.push_back(o.recno());
            o.unlock();
            out.push_back(recs);
        }
        return out;
    };
    auto t = Table::open(dbf, excl);
    attachAll(*t);
    const auto before = walkAll(*t);
    t->reindex();
    EXPECT_EQ(walkAll(*t), before);
    for (const auto& ix : kIndexes) EXPECT_TRUE(ntx::check(dir / (std::string(ix[0]) + ".ntx")).ok()) << ix[0];
    t.reset();
    expectIndexesMatchRecords(dbf, 3000);
}

// Pages are read through the file's mapping: after another process grew the file (new pages, a new
// root) and changed pages this process had read, the reader sees the new tree, not the pages it
// read before.
TEST(NtxMappedPages, AReaderSeesPagesAnotherProcessAddedAndChanged) {
    TempDir dir;
    const fs::path file = dir / "g.ntx";
    IndexInfo info;
    info.name = "G";
    info.keyExpr = "name";
    info.keyLength = 6;
    std::vector<KeyEntry> e;
    for (uint32_t i = 1; i <= 200; ++i) e.push_back({std::to_string(100000 + 2 * i), i});
    auto a = ntx::open(ntx::create(file, info, e, {})->file(), {});
    ASSERT_TRUE(a->seek("100200"));
    EXPECT_EQ(a->recno(), 100u);
    const auto sizeBefore = fs::file_size(file);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto w = ntx::open(file, {});
        w->lockWrite();
        bool ok = w->remove("100200", 100);
        for (uint32_t i = 1; i <= 3000 && ok; ++i) ok = w->insert(std::to_string(100000 + 2 * i + 1), 1000 + i);
        w->unlock();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(fs::file_size(file), sizeBefore);
    EXPECT_EQ(a->keyCount(), 3199u);
    EXPECT_FALSE(a->seek("100200"));
    EXPECT_EQ(a->recno(), 1100u);  // the key after it, 100201, which the other process added
    ASSERT_TRUE(a->seek("106001"));
    EXPECT_EQ(a->recno(), 4000u);
    EXPECT_TRUE(ntx::check(*a).ok());
}
