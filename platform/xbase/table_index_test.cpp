// Index files under the table: the reference NTX files read in order, indexes we build equal to
// the reference ones, and every change kept in the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/xbase/cdx.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::copyFixture;
using xq::xbase::testing::manifestOrders;
using xq::xbase::testing::TempDir;

namespace {

std::vector<uint32_t> walk(Table& t) {
    std::vector<uint32_t> r;
    for (t.goTop(); !t.eof(); t.skip()) r.push_back(t.recno());
    return r;
}

std::unique_ptr<Table> openCustomers(const TempDir& d, OpenMode mode = OpenMode::Shared) {
    copyFixture(d, "ntxcust.dbf");
    copyFixture(d, "ntxcust.dbt");
    TableOptions o;
    o.mode = mode;
    auto t = Table::open(d / "ntxcust.dbf", o);
    t->setDeletedHidden(false);
    return t;
}

}  // namespace

std::string upper(std::string s) {
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST(TableIndexes, ReferenceNtxFilesReadInTheirOrder) {
    TempDir d("tidx");
    auto t = openCustomers(d);
    auto orders = manifestOrders("ntxcust");
    ASSERT_EQ(orders.size(), 7u);
    for (const auto& o : orders) {
        copyFixture(d, o.name + ".ntx");
        EXPECT_EQ(t->attachIndex(o.name), 1);  // found beside the table, extension added
    }
    ASSERT_EQ(t->orderCount(), 7);
    EXPECT_EQ(t->order(), 1);
    for (int n = 1; n <= 7; ++n) {
        const auto& o = orders[size_t(n - 1)];
        t->setOrder(n);
        EXPECT_EQ(t->orderAt(n).info().name, upper(o.name));
        EXPECT_EQ(t->orderAt(n).info().keyExpr, o.key);
        EXPECT_EQ(walk(*t), o.recnos) << o.name;
        EXPECT_EQ(t->keyCount(), o.recnos.size()) << o.name;
    }
    // Seeks: exact, partial, soft.
    t->setOrder("ntx_kdnr");
    ASSERT_TRUE(t->seek(xq::Value("000370")));
    EXPECT_EQ(t->recno(), 10u);
    t->setOrder("ntx_name");  // upper( name1 ), customers neither blocked nor hidden
    ASSERT_TRUE(t->seek(xq::Value("M\x81LLER")));  // upper() leaves the umlaut as it is stored
    EXPECT_EQ(std::string(t->raw(t->field("NAME1"))).substr(0, 6), "M\x81ller");
    t->setOrder("ntx_saldo");
    EXPECT_FALSE(t->seek(xq::Value(-1825.0, 12, 2), true));
    EXPECT_EQ(t->recno(), 2u);  // -1813.00 is the next higher
    t->setOrder("ntx_date");
    t->goTo(1);
    ASSERT_TRUE(t->seek(xq::Value(t->date(t->field("ERFASSTAM")))));
    EXPECT_EQ(t->recno(), 1u);
}

TEST(TableIndexes, IndexesWeBuildMatchTheReference) {
    TempDir d("tidx");
    auto t = openCustomers(d);
    for (const auto& o : manifestOrders("ntxcust")) {
        IndexSpec want;
        want.file = "my_" + o.name + ".ntx";
        want.key = o.key;
        want.forCondition = o.forExpr;
        want.unique = o.unique;
        want.descending = o.descending;
        t->createIndex(want);
        ASSERT_TRUE(t->setOrder("MY_" + upper(o.name)));
        EXPECT_EQ(walk(*t), o.recnos) << o.name;
        EXPECT_TRUE(ntx::check(d / want.file).ok()) << o.name;
    }
    EXPECT_EQ(t->orderCount(), 7);
    // Building again replaces the file and keeps the order's place.
    IndexSpec again{"my_ntx_kdnr", "", "kdnr", "", false, false};
    t->createIndex(again);
    EXPECT_EQ(t->orderCount(), 7);
    EXPECT_EQ(t->orderAt(1).info().name, "MY_NTX_KDNR");
}

TEST(TableIndexes, EnsureBuildsOnlyMissingFiles) {
    TempDir d("tidx");
    auto t = openCustomers(d);
    IndexSpec a{"kdnum", "", "kdnr", "", false, false};
    IndexSpec b{"KDPLZ", "", "plz", "!kdsperre", false, false};
    EXPECT_TRUE(t->ensureIndex(a));
    EXPECT_TRUE(t->ensureIndex(b));
    EXPECT_EQ(t->orderCount(), 2);
    EXPECT_TRUE(fs::exists(d / "kdnum.ntx"));
    EXPECT_TRUE(fs::exists(d / "KDPLZ.ntx"));
    t->closeIndexes();
    EXPECT_FALSE(t->ensureIndex(a));
    EXPECT_FALSE(t->ensureIndex(b));
    EXPECT_FALSE(t->ensureIndex(a));  // attached once only
    EXPECT_EQ(t->orderCount(), 2);
    EXPECT_EQ(t->order(), 1);
    t->setOrder(2);
    EXPECT_EQ(t->orderAt(2).info().forExpr, "!kdsperre");
    EXPECT_EQ(t->keyCount(), 200u);  // every third customer is blocked
}

TEST(TableIndexes, ChangesOfAnotherProcessKeepFilesAndCursorsRight) {
    TempDir d("tidx");
    auto t = openCustomers(d);
    t->createIndex({"bynr", "", "kdnr", "", false, false});
    t->createIndex({"byname", "", "upper( name1 )", "!( kdsperre .AND. ausblenden )", false, false});
    t->setOrder(1);
    t->goTop();
    t->skip(5);
    std::string here(t->raw(0));
    pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 0;
        try {
            auto c = Table::open(d / "ntxcust.dbf", {});
            c->attachIndex("bynr");
            c->attachIndex("byname");
            for (int i = 0; i < 30; ++i) {
                if (!c->append()) throw XbaseError("append");
                char kd[16];
                std::snprintf(kd, sizeof kd, "%06d", 5 * i);
                c->putStr(0, kd);
                c->putStr(1, "Neu " + std::to_string(i));
                c->putLogical(5, i % 2 == 0);
                c->putLogical(6, i % 4 == 0);
                c->unlock();
            }
            for (uint32_t r = 1; r <= 300; r += 7) {
                c->goTo(r);
                if (!c->lockRecord()) throw XbaseError("lock");
                c->putStr(1, "Changed " + std::to_string(r));
                if (r % 2) c->deleteRecord();
                c->unlock();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 1;
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The cursor goes on from where it stood, through the keys the other process added.
    ASSERT_EQ(t->skip(), 1);
    EXPECT_GT(std::string(t->raw(0)), here);
    EXPECT_TRUE(ntx::check(d / "bynr.ntx").ok());
    EXPECT_TRUE(ntx::check(d / "byname.ntx").ok());
    // Each file holds what a fresh build of the changed table holds.
    for (int n : {1, 2}) {
        t->setOrder(n);
        std::vector<uint32_t> kept = walk(*t);
        IndexSpec fresh{"fresh" + std::to_string(n), "", t->orderAt(n).info().keyExpr,
                        t->orderAt(n).info().forExpr, false, false};
        t->createIndex(fresh);
        ASSERT_TRUE(t->setOrder("FRESH" + std::to_string(n)));
        EXPECT_EQ(kept, walk(*t)) << n;
    }
}

TEST(TableIndexes, PackRebuildsTheAttachedFiles) {
    TempDir d("tidx");
    auto t = openCustomers(d, OpenMode::Exclusive);
    t->createIndex({"bynr", "", "kdnr", "", false, false});
    t->createIndex({"byname", "", "upper( name1 )", "!( kdsperre .AND. ausblenden )", false, false});
    t->pack();  // the 13 deleted records go
    EXPECT_EQ(t->lastRec(), 287u);
    for (int n : {1, 2}) {
        t->setOrder(n);
        std::vector<uint32_t> kept = walk(*t);
        EXPECT_EQ(kept.size(), t->keyCount());
        IndexSpec fresh{"fresh" + std::to_string(n), "", t->orderAt(n).info().keyExpr,
                        t->orderAt(n).info().forExpr, false, false};
        t->createIndex(fresh);
        ASSERT_TRUE(t->setOrder("FRESH" + std::to_string(n)));
        EXPECT_EQ(kept, walk(*t)) << n;
    }
    EXPECT_EQ(t->orderCount(), 4);
    t->zap();
    for (int n = 1; n <= 4; ++n) {
        t->setOrder(n);
        EXPECT_EQ(t->keyCount(), 0u);
    }
}

TEST(TableIndexes, StructuralCompoundIndexOpensWithTheTable) {
    TempDir d("tidx");
    for (const char* f : {"cdxgls.dbf", "cdxgls.fpt", "cdxgls.cdx"}) copyFixture(d, f);
    fs::rename(d / "cdxgls.cdx", d / "CDXGLS.CDX");  // found without regard to case
    Session s;
    s.setDateFormat(xq::DateFormat{"yyyy.mm.dd", 1950});  // as the reference engine ran
    s.setDeletedHidden(false);
    TableOptions o;
    o.structuralIndex = true;
    o.alias = "GLS";
    Table& t = s.open(d / "cdxgls", o);
    auto orders = manifestOrders("cdxgls");
    ASSERT_EQ(t.orderCount(), int(orders.size()));
    for (int n = 1; n <= t.orderCount(); ++n) {
        t.setOrder(n);
        EXPECT_EQ(walk(t), orders[size_t(n - 1)].recnos) << orders[size_t(n - 1)].name;
    }
    // A change through the table reaches every tag, the descending ones included.
    t.setOrder("ANGELEGT");
    t.goTop();
    ASSERT_TRUE(t.lockRecord());
    t.putStr(t.field("TIMEST_ANG"), "01.01.00 00:00:00");
    t.unlock();
    t.goBottom();
    EXPECT_EQ(t.str(t.field("TIMEST_ANG")), "01.01.00 00:00:00");
}

TEST(TableIndexes, SkipFollowsAKeyChangedUnderTheCursor) {
    TempDir d("tidx");
    for (const char* ext : {".cdx", ".ntx"}) {
        fs::path p = d / (std::string("t") + (ext[1] == 'c' ? "c" : "n") + ".dbf");
        Table::create(p, "KDNR,C,6,0", ext[1] == 'c' ? MemoKind::Fpt : MemoKind::Dbt);
        auto t = Table::open(p, {});
        for (int i = 1; i <= 50; ++i) {
            ASSERT_TRUE(t->append());
            char kd[16];
            std::snprintf(kd, sizeof kd, "%06d", i * 2);
            t->putStr(0, kd);
            t->unlock();
        }
        t->createIndex({fs::path("kd") += ext, "KD", "kdnr", "", false, false});
        EXPECT_FALSE(t->dbf().hasStructuralIndex());
        ASSERT_TRUE(t->seek(xq::Value("000020")));
        ASSERT_TRUE(t->lockRecord());
        t->putStr(0, "000081");  // record 10 moves behind 000080 (record 40)
        t->unlock();
        EXPECT_EQ(t->skip(), 1) << ext;
        EXPECT_EQ(t->recno(), 41u) << ext;  // 000082
        EXPECT_EQ(t->skip(-2), -2) << ext;
        EXPECT_EQ(t->recno(), 40u) << ext;  // 000080
        ASSERT_TRUE(t->lockRecord());
        t->putStr(0, "000001");  // record 40 moves to the front
        t->unlock();
        EXPECT_EQ(t->skip(-1), 0) << ext;
        EXPECT_TRUE(t->bof()) << ext;
        EXPECT_EQ(t->recno(), 40u) << ext;
        EXPECT_EQ(t->skip(), 1) << ext;
        EXPECT_EQ(t->recno(), 1u) << ext;
    }
}

// A number padded to text is its str() form: the keys of "padl(saldo, 20)" are those of
// "str(saldo, 20, 2)" for every record, not blanks or bytes of a reused buffer.
TEST(TableIndexes, PaddedNumberKeysAreTheNumbersText) {
    TempDir d("tidx");
    auto t = openCustomers(d);
    t->createIndex(IndexSpec{"padsaldo.ntx", "", "padl(saldo, 20)", "", false, false});
    t->createIndex(IndexSpec{"strsaldo.ntx", "", "str(saldo, 20, 2)", "", false, false});
    t->createIndex(IndexSpec{"padcsaldo.ntx", "", "padc(saldo, 20, '*')", "", false, false});
    ASSERT_EQ(t->orderCount(), 3);
    int nonBlank = 0;
    for (uint32_t r = 1; r <= t->lastRec(); ++r) {
        t->goTo(r);
        const std::string padded = t->currentKey(1);
        EXPECT_EQ(padded, t->currentKey(2)) << "record " << r;
        const std::string text = padded.substr(padded.find_first_not_of(' '));
        const size_t pad = 20 - text.size();
        EXPECT_EQ(t->currentKey(3), std::string(pad / 2, '*') + text + std::string(pad - pad / 2, '*'));
        nonBlank += padded != std::string(20, ' ');
    }
    EXPECT_EQ(nonBlank, 300);
    t->setOrder(1);
    std::vector<uint32_t> byPad, byStr;
    for (t->goTop(); !t->eof(); t->skip()) byPad.push_back(t->recno());
    t->setOrder(2);
    for (t->goTop(); !t->eof(); t->skip()) byStr.push_back(t->recno());
    EXPECT_EQ(byPad, byStr);
}

// Keys of character fields joined by "+" are built from the fields' bytes without evaluating each
// record: the same keys, in the same order, as the same key evaluated record by record (a key text
// the copy does not take: a literal joined on), NTX and CDX alike; the copy takes names without
// regard to case and blanks around "+".
TEST(TableIndexes, JoinedFieldKeysAreTheEvaluatedKeys) {
    TempDir d("tidx");
    auto t = openCustomers(d, OpenMode::Exclusive);
    t->createIndex(IndexSpec{"joined.ntx", "", "plz + name1+KDNR", "", false, false});
    t->createIndex(IndexSpec{"evaluated.ntx", "", "plz + name1 + kdnr + ''", "", false, false});
    t->createIndex(IndexSpec{"cust.cdx", "joined", "PLZ+Name1", "", false, false});
    t->createIndex(IndexSpec{"cust.cdx", "evaluated", "plz + name1 + ''", "", false, false});
    ASSERT_EQ(t->orderCount(), 4);
    for (uint32_t r = 1; r <= t->lastRec(); ++r) {
        t->goTo(r);
        ASSERT_EQ(t->currentKey(1), t->currentKey(2)) << "record " << r;
        ASSERT_EQ(t->currentKey(3), t->currentKey(4)) << "record " << r;
    }
    std::vector<uint32_t> order[4];
    for (int o = 0; o < 4; ++o) {
        t->setOrder(o + 1);
        order[o] = walk(*t);
    }
    EXPECT_EQ(order[0], order[1]);
    EXPECT_EQ(order[2], order[3]);
    EXPECT_EQ(order[0].size(), size_t(t->lastRec()));
}

namespace {

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plain and evaluated keys, a FOR condition, a unique and a descending order, NTX files and the
// tags of one compound file.
std::vector<IndexSpec> severalIndexes() {
    std::vector<IndexSpec> out;
    for (const bool cdx : {false, true}) {
        const auto file = [cdx](const char* ntx) { return fs::path(cdx ? "cust.cdx" : ntx); };
        out.push_back({file("bynr.ntx"), cdx ? "bynr" : "", "kdnr", "", false, false});
        out.push_back({file("byname.ntx"), cdx ? "byname" : "", "upper( name1 )", "!( kdsperre .AND. ausblenden )",
                       false, false});
        out.push_back({file("byplz.ntx"), cdx ? "byplz" : "", "plz + name1", "", true, false});
        out.push_back({file("down.ntx"), cdx ? "down" : "", "name1 + ''", "", false, true});
    }
    return out;
}

const char* const kSeveralFiles[] = {"bynr.ntx", "byname.ntx", "byplz.ntx", "down.ntx", "cust.cdx"};

}  // namespace

// Several indexes built from one pass over the records are the very files the builds one after the
// other write, and so are the files a pack rebuilds from one pass: the NTX files those of a build
// on the packed table, the compound file the one its tags written one after the other make.
TEST(TableIndexes, OnePassWritesWhatTheBuildsOneByOneWrite) {
    TempDir one("tidx"), all("tidx");
    auto byOne = openCustomers(one, OpenMode::Exclusive);
    auto byAll = openCustomers(all, OpenMode::Exclusive);
    for (const IndexSpec& s : severalIndexes()) byOne->createIndex(s);
    byAll->createIndexes(severalIndexes());
    ASSERT_EQ(byAll->orderCount(), 8);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(byAll->orderAt(n).info().name, byOne->orderAt(n).info().name);
    for (const char* f : kSeveralFiles) EXPECT_TRUE(bytesOf(one / f) == bytesOf(all / f)) << f;

    // The pack: the one-pass rebuild against builds one by one on the packed table.
    byAll->pack();
    byOne->closeIndexes();
    byOne->pack();
    EXPECT_EQ(byOne->lastRec(), byAll->lastRec());
    std::vector<IndexSpec> ntxOnly = severalIndexes();
    ntxOnly.resize(4);
    for (const IndexSpec& s : ntxOnly) byOne->createIndex(s);
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(bytesOf(one / kSeveralFiles[n - 1]) == bytesOf(all / kSeveralFiles[n - 1]));
    std::vector<IndexInfo> tags;
    for (int n = 5; n <= 8; ++n) tags.push_back(byAll->orderAt(n).info());
    byAll->closeIndexes();
    for (int n = 5; n <= 8; ++n) byOne->createIndex(severalIndexes()[size_t(n - 1)]);
    cdx::writeFile(one / "again.cdx", tags, [&](size_t k) { return byOne->scanKeys(byOne->orderAt(int(k) + 5)); });
    EXPECT_TRUE(bytesOf(one / "again.cdx") == bytesOf(all / "cust.cdx"));
}

// A pass that one index refuses builds none of them.
TEST(TableIndexes, OnePassRefusedByOneIndexBuildsNone) {
    TempDir d("tidx");
    auto t = openCustomers(d, OpenMode::Exclusive);
    std::vector<IndexSpec> wants = severalIndexes();
    wants.push_back({"bad.ntx", "", "kdnr", "kdnr", false, false});
    EXPECT_THROW(t->createIndexes(wants), XbaseError);
    EXPECT_EQ(t->orderCount(), 0);
    for (const char* f : kSeveralFiles) EXPECT_FALSE(fs::exists(d / f)) << f;
}
