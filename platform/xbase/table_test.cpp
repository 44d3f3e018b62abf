#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/xbase/session.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::MemOrder;
using xq::xbase::testing::TempDir;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TableOptions exclusive() {
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    return o;
}

// A customer table of `n` records: KDNR "0000<i>", NAME "Name <n-i>", SALDO i*1.5, memo on even ones.
fs::path makeCustomers(const TempDir& d, int n, MemoKind memo = MemoKind::Dbt) {
    fs::path p = d / "kunden.dbf";
    Table::create(p, "KDNR,C,6,0;NAME,C,20,0;SALDO,N,10,2;SPERRE,L,1,0;NOTIZ,M,10,0", memo);
    auto t = Table::open(p, exclusive());
    for (int i = 1; i <= n; ++i) {
        EXPECT_TRUE(t->append());
        char kd[16];
        std::snprintf(kd, sizeof kd, "%06d", i);
        t->putStr(0, kd);
        t->putStr(1, "Name " + std::to_string(n + 1 - i));
        t->putNum(2, i * 1.5);
        t->putLogical(3, i % 3 == 0);
        if (i % 2 == 0) t->putMemo(4, "Notiz " + std::to_string(i));
    }
    return p;
}

std::vector<uint32_t> walk(Table& t) {
    std::vector<uint32_t> r;
    for (t.goTop(); !t.eof(); t.skip()) r.push_back(t.recno());
    return r;
}

std::vector<uint32_t> walkBack(Table& t) {
    std::vector<uint32_t> r;
    for (t.goBottom(); !t.eof();) {
        r.push_back(t.recno());
        if (t.skip(-1) == 0) break;
    }
    return r;
}

// An in-memory order of the table, built from its records.
MemOrder* attachMem(Table& t, const std::string& key, const std::string& cond = "", uint16_t len = 6,
                    bool unique = false, bool descending = false) {
    IndexInfo info;
    info.name = "M" + std::to_string(t.orderCount() + 1);
    info.keyExpr = key;
    info.forExpr = cond;
    info.keyLength = len;
    info.unique = unique;
    info.descending = descending;
    auto m = std::make_unique<MemOrder>(info);
    m->load(t.scanKeys(*m));
    MemOrder* raw = m.get();
    t.attachOrder(std::move(m));
    return raw;
}

// What the order must hold: the entries a fresh build gives.
void expectCurrent(Table& t, MemOrder& m) {
    MemOrder fresh(m.info());
    fresh.load(t.scanKeys(fresh));
    EXPECT_EQ(m.recnos(), fresh.recnos());
    ASSERT_EQ(m.entries().size(), fresh.entries().size());
    for (size_t i = 0; i < m.entries().size(); ++i) EXPECT_EQ(m.entries()[i].key, fresh.entries()[i].key) << i;
}

}  // namespace

TEST(TableFields, ByNameAndByPositionAfterANamedField) {
    TempDir d("table");
    // 130 fields: a wide layout like the article table, prices found by position after EURO_BASIC.
    std::string list = "ARTCODE,C,20,0";
    for (int i = 1; i <= 100; ++i) list += ";F" + std::to_string(i) + ",N,5,0";
    list += ";EURO_BASIC,N,10,2";
    for (int i = 1; i <= 28; ++i) list += ";P" + std::to_string(i) + ",N,10,2";
    Table::create(d / "artikel.dbf", list);
    EXPECT_TRUE(Table::exists(d / "ARTIKEL"));
    EXPECT_FALSE(Table::exists(d / "nope"));
    EXPECT_EQ(Table::resolve(d / "Artikel"), d / "artikel.dbf");
    auto t = Table::open(d / "ARTIKEL.DBF", exclusive());
    ASSERT_EQ(t->fieldCount(), 130);
    int basic = t->field("euro_basic");
    EXPECT_EQ(basic, 101);
    EXPECT_EQ(t->fieldIndex("nope"), -1);
    EXPECT_THROW(t->field("nope"), XbaseError);
    ASSERT_TRUE(t->append());
    for (int n = 1; n <= 21; ++n) t->putNum(basic + n, n * 1.25);
    t->putNum(129, 7);  // the last of 130 fields
    t->commit();
    t->goTop();
    for (int n = 1; n <= 21; ++n) {
        EXPECT_EQ(t->fieldDef(basic + n).name, "P" + std::to_string(n));
        EXPECT_DOUBLE_EQ(t->num(basic + n), n * 1.25);
    }
    EXPECT_EQ(t->num(129), 7);
    EXPECT_EQ(t->fieldDef(129).name, "P28");
}

TEST(TableFields, TextsAreConvertedAndPadded) {
    TempDir d("table");
    Table::create(d / "t.dbf", "NAME,C,8,0;N,N,6,2;D,D;L,L");
    auto t = Table::open(d / "t.dbf", exclusive());
    ASSERT_TRUE(t->append());
    t->putStr(0, "Müßig");
    EXPECT_EQ(std::string(t->raw(0)), "M\x81\xE1ig   ");
    EXPECT_EQ(t->str(0), "Müßig   ");
    t->putStr(0, "ÄÖÜäöüßxyz");  // cut to the width in stored bytes
    EXPECT_EQ(std::string(t->raw(0)), "\x8E\x99\x9A\x84\x94\x81\xE1x");
    t->putRaw(0, "\x81");
    EXPECT_EQ(t->str(0), "ü       ");
    EXPECT_EQ(t->rawValue(0).str(), "\x81       ");
    t->put(1, xq::Value(12.345));
    EXPECT_EQ(std::string(t->raw(1)), " 12.35");
    t->put(2, xq::Value(xq::Date::fromJulian(2451545)));
    t->put(3, xq::Value(true));
    EXPECT_EQ(std::string(t->raw(2)), "20000101");
    EXPECT_TRUE(t->logical(3));
    t->put(2, xq::Value());
    EXPECT_TRUE(t->date(2).empty());
    EXPECT_THROW(t->put(1, xq::Value("text")), XbaseError);
    EXPECT_THROW(t->putDate(0, xq::Date()), XbaseError);
}

TEST(TableFields, NumberTooWideIsRefusedNamingTheField) {
    TempDir d("table");
    Table::create(d / "t.dbf", "SALDO,N,6,2");
    auto t = Table::open(d / "t.dbf", exclusive());
    ASSERT_TRUE(t->append());
    t->putNum(0, 999.99);
    for (double v : {1000.0, -100.0, 1e300}) {
        try {
            t->putNum(0, v);
            FAIL() << v;
        } catch (const XbaseError& e) {
            EXPECT_NE(std::string(e.what()).find("SALDO"), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::string(t->raw(0)), "999.99");
    }
    t->putNum(0, -99.994);
    EXPECT_EQ(std::string(t->raw(0)), "-99.99");
}

// Raw bytes into a number field: only a number that fits, never the asterisks of one that did not
// (they would read back as nothing) and never a text cut short (it would read back as another number).
TEST(TableFields, RawBytesIntoANumberFieldAreANumberThatFits) {
    TempDir d("table");
    Table::create(d / "t.dbf", "SALDO,N,6,2;NAME,C,4,0");
    auto t = Table::open(d / "t.dbf", exclusive());
    ASSERT_TRUE(t->append());
    t->putRaw(0, "  1.50");
    EXPECT_EQ(std::string(t->raw(0)), "  1.50");
    t->putRaw(0, "-2.5");                     // shorter than the field: right-aligned
    EXPECT_EQ(std::string(t->raw(0)), "  -2.5");
    t->putRaw(0, "      ");
    EXPECT_EQ(std::string(t->raw(0)), "      ");
    t->putRaw(0, "    7.25");                  // longer, but the number fits
    EXPECT_EQ(std::string(t->raw(0)), "  7.25");
    for (const char* bad : {"******", "1234.56", "12a", "-", "1.2.3"}) {
        try {
            t->putRaw(0, bad);
            FAIL() << bad;
        } catch (const XbaseError& e) {
            EXPECT_NE(std::string(e.what()).find("does not fit field SALDO (N 6,2)"), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::string(t->raw(0)), "  7.25") << bad;
    }
    t->putRaw(1, "****");                     // a text field takes any bytes
    EXPECT_EQ(std::string(t->raw(1)), "****");
    // Who formats a number himself asks the table first, and hears what putNum() says.
    std::string fits, wide;
    try {
        t->requireFits(0, 999.99);
        t->requireFits(0, 1000);
    } catch (const XbaseError& e) {
        wide = e.what();
    }
    try {
        t->putNum(0, 1000);
    } catch (const XbaseError& e) {
        fits = e.what();
    }
    EXPECT_EQ(wide, fits);
    EXPECT_NE(wide.find("t.dbf: value 1000.00 does not fit field SALDO (N 6,2)"), std::string::npos) << wide;
}

// An append with its values: the record is written in place of the blank one, whole.
TEST(TableWrites, AppendWithTheRecordWritesItWhole) {
    TempDir d("table");
    fs::path p = d / "t.dbf";
    Table::create(p, "KDNR,C,6,0;SALDO,N,8,2;SPERRE,L,1,0;NOTIZ,M,10,0");
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        TableOptions o;
        o.mode = mode;
        auto t = Table::open(p, o);
        attachMem(*t, "kdnr");
        std::string rec = t->blankRecord();
        t->putInto(rec, 0, xq::Value("K1"));
        t->putInto(rec, 1, xq::Value(12.5));
        t->putInto(rec, 2, xq::Value(true));
        t->putInto(rec, 3, xq::Value("Notiz"));
        EXPECT_THROW(t->putInto(rec, 1, xq::Value(1e9)), XbaseError);
        EXPECT_THROW(t->putInto(rec, 1, xq::Value("x")), XbaseError);
        EXPECT_THROW(t->append(rec.substr(1)), XbaseError);
        ASSERT_TRUE(t->append(rec));
        EXPECT_TRUE(t->isLocked(t->recno()) || mode == OpenMode::Exclusive);
        t->unlock();
        t->setOrder(1);
        ASSERT_TRUE(t->seek(xq::Value("K1    ")));
        EXPECT_EQ(t->num(1), 12.5);
        EXPECT_TRUE(t->logical(2));
        EXPECT_EQ(t->memo(3), "Notiz");
        t->close();
        auto again = Table::open(p);
        again->goBottom();
        EXPECT_EQ(again->lastRec(), mode == OpenMode::Shared ? 1u : 2u);
        EXPECT_EQ(trimmed(again->str(0)), "K1");
        EXPECT_EQ(again->memo(3), "Notiz");
    }
}

TEST(TableNavigation, NaturalOrderDeletedAndFilters) {
    TempDir d("table");
    auto p = makeCustomers(d, 10);
    auto t = Table::open(p, exclusive());
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (uint32_t r : {1u, 5u, 10u}) {
        t->goTo(r);
        t->deleteRecord();
    }
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{2, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(walkBack(*t), (std::vector<uint32_t>{9, 8, 7, 6, 4, 3, 2}));
    t->goTop();
    EXPECT_EQ(t->recno(), 2u);
    EXPECT_EQ(t->skip(-1), 0);
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->recno(), 2u);
    t->goTo(8);
    EXPECT_EQ(t->skip(5), 1);  // 9, then past the end
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recno(), 11u);
    EXPECT_EQ(trimmed(t->str(1)), "");
    EXPECT_EQ(t->skip(-1), -1);
    EXPECT_EQ(t->recno(), 9u);
    t->goTo(3);
    EXPECT_EQ(t->skip(-5), -1);
    EXPECT_EQ(t->recno(), 2u);
    EXPECT_TRUE(t->bof());

    t->setDeletedHidden(false);
    EXPECT_EQ(walk(*t).size(), 10u);
    t->setDeletedHidden(true);

    t->setFilter([](const Table& x) { return x.logical(3); });
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{3, 6, 9}));
    t->setFilter("saldo > 5 .and. !sperre");
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{4, 7, 8}));
    {
        Table::FilterLifted lifted(*t);
        EXPECT_EQ(walk(*t), (std::vector<uint32_t>{2, 3, 4, 6, 7, 8, 9}));
    }
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{4, 7, 8}));   // the filter is back
    t->clearFilter();
    EXPECT_TRUE(t->eof());
    EXPECT_THROW(t->recall(), XbaseError);  // at eof there is no record to change
}

TEST(TableNavigation, RecallAndGotoShowHiddenRecords) {
    TempDir d("table");
    auto t = Table::open(makeCustomers(d, 3), exclusive());
    t->goTo(2);
    t->deleteRecord();
    EXPECT_TRUE(t->goTo(2));  // GOTO reaches a deleted record
    EXPECT_TRUE(t->deleted());
    t->recall();
    EXPECT_EQ(walk(*t).size(), 3u);
    EXPECT_FALSE(t->goTo(4));
    EXPECT_TRUE(t->eof());
}

TEST(TableWrites, SharedTableRefusesWritesWithoutLock) {
    TempDir d("table");
    auto p = makeCustomers(d, 3);
    auto t = Table::open(p, {});
    t->goTo(2);
    EXPECT_THROW(t->putStr(1, "x"), XbaseError);
    EXPECT_THROW(t->deleteRecord(), XbaseError);
    ASSERT_TRUE(t->lockRecord());
    t->putStr(1, "changed");
    t->unlock();
    EXPECT_THROW(t->putStr(1, "again"), XbaseError);
    ASSERT_TRUE(t->lockFile());
    t->putNum(2, 1);
    t->goTo(3);
    t->putNum(2, 2);
    t->unlock();
    t->goTo(2);
    EXPECT_EQ(trimmed(t->str(1)), "changed");
    EXPECT_EQ(t->num(2), 1);
    // A record lock releases the other record locks of the table.
    ASSERT_TRUE(t->lockRecord(1));
    ASSERT_TRUE(t->lockRecord(3));
    EXPECT_EQ(t->lockedRecords(), std::vector<uint32_t>{3});
    // The appended record stays locked, the others are released.
    ASSERT_TRUE(t->append());
    EXPECT_EQ(t->recno(), 4u);
    EXPECT_EQ(t->lockedRecords(), std::vector<uint32_t>{4});
    t->putStr(0, "000004");
    t->unlock();
    TableOptions ro;
    ro.readOnly = true;
    auto r = Table::open(p, ro);
    r->goTo(4);
    EXPECT_EQ(r->str(0), "000004");
    EXPECT_THROW(r->append(), XbaseError);
}

// New records of an exclusive table are written in blocks, the count at commit or close; until
// then they are read, changed, deleted and walked as any other record, with and without an order.
TEST(TableWrites, ExclusiveAppendsAreReadAndChangedBeforeTheyReachTheFile) {
    TempDir d("table");
    fs::path p = d / "t.dbf";
    Table::create(p, "NR,N,6,0;NAME,C,10,0");
    {
        auto t = Table::open(p, exclusive());
        for (int i = 1; i <= 40; ++i) {
            ASSERT_TRUE(t->append());
            t->putNum(0, i);
            t->putStr(1, "n" + std::to_string(i));
        }
        ASSERT_TRUE(t->goTo(7));
        EXPECT_EQ(t->num(0), 7);
        t->putStr(1, "seven");
        ASSERT_TRUE(t->goTo(9));
        t->deleteRecord();
        ASSERT_TRUE(t->goTo(7));
        EXPECT_EQ(trimmed(t->str(1)), "seven");
        MemOrder* m = attachMem(*t, "NAME", "", 10);  // reads the records through the window
        for (int i = 41; i <= 45; ++i) {
            ASSERT_TRUE(t->append());
            t->putNum(0, i);
            t->putStr(1, "n" + std::to_string(i));
        }
        t->goTo(43);
        t->putStr(1, "a43");
        t->goTop();
        expectCurrent(*t, *m);
        EXPECT_EQ(walk(*t).size(), 44u);  // record 9 deleted
        EXPECT_EQ(DbfFile::open(p, false).headerCount(), 0u);  // the count waits for commit or close
    }
    const DbfFile f = DbfFile::open(p, false);
    EXPECT_EQ(f.headerCount(), 45u);
    EXPECT_EQ(fs::file_size(p), f.headerLength() + 45u * f.recordLength() + 1);
    auto t = Table::open(p, {});
    t->setDeletedHidden(false);
    int n = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        ++n;
        EXPECT_EQ(t->num(0), n);
        EXPECT_EQ(t->deleted(), n == 9);
        EXPECT_EQ(trimmed(t->str(1)), n == 7 ? "seven" : n == 43 ? "a43" : "n" + std::to_string(n));
    }
    EXPECT_EQ(n, 45);
}

TEST(TableOrders, MaintainedOnEveryChange) {
    TempDir d("table");
    auto t = Table::open(makeCustomers(d, 12), exclusive());
    MemOrder* byName = attachMem(*t, "upper(name)", "", 20);
    MemOrder* open = attachMem(*t, "kdnr", "!sperre .and. !deleted()");
    MemOrder* bySaldo = attachMem(*t, "saldo", "", 20);
    EXPECT_EQ(t->orderCount(), 3);
    EXPECT_EQ(t->order(), 1);
    expectCurrent(*t, *byName);
    expectCurrent(*t, *open);

    // A change of a field no key reads touches no order.
    t->goTo(4);
    int before = byName->inserts + open->inserts + bySaldo->inserts;
    t->putMemo(4, "memo only");
    t->commit();
    EXPECT_EQ(byName->inserts + open->inserts + bySaldo->inserts, before);

    t->putStr(1, "aaa first");
    t->commit();
    expectCurrent(*t, *byName);
    EXPECT_EQ(byName->entries().front().recno, 4u);

    t->goTo(5);
    t->putLogical(3, true);  // leaves the FOR condition
    t->goTo(6);              // a move writes the pending change
    expectCurrent(*t, *open);
    t->putLogical(3, false);  // record 6 enters it again
    t->commit();
    expectCurrent(*t, *open);

    int removes = byName->removes;
    t->goTo(7);
    t->deleteRecord();  // only the order that reads deleted() changes
    expectCurrent(*t, *open);
    EXPECT_EQ(byName->removes, removes);
    t->recall();
    expectCurrent(*t, *open);

    ASSERT_TRUE(t->append());
    t->putStr(0, "000013");
    t->putStr(1, "Zed");
    t->putNum(2, -3);
    t->commit();
    expectCurrent(*t, *byName);
    expectCurrent(*t, *open);
    expectCurrent(*t, *bySaldo);
    EXPECT_EQ(bySaldo->entries().front().recno, 13u);
}

// An append and the values put into it are one change of each order: the entry goes in once,
// under its final key, when the record is first written; each change takes each order's write
// lock once and writes it once.
TEST(TableOrders, NewRecordEnteredOnceWithItsValues) {
    TempDir d("table");
    auto t = Table::open(makeCustomers(d, 5), exclusive());
    t->commit();
    std::vector<MemOrder*> orders = {attachMem(*t, "upper(name)", "", 20), attachMem(*t, "kdnr", "!sperre"),
                                     attachMem(*t, "saldo", "", 20)};
    auto counts = [&] {
        std::vector<int> c;
        for (MemOrder* m : orders) c.insert(c.end(), {m->inserts, m->removes, m->writeLocks, m->flushes});
        return c;
    };
    auto plus = [](std::vector<int> c, std::vector<int> add) {
        for (size_t i = 0; i < c.size(); ++i) c[i] += add[i % 4];
        return c;
    };
    std::vector<int> start = counts();
    ASSERT_TRUE(t->append());
    t->putStr(0, "000006");
    t->putStr(1, "Anton");
    t->putNum(2, 7);
    EXPECT_EQ(counts(), start);  // nothing entered yet
    t->commit();
    EXPECT_EQ(counts(), plus(start, {1, 0, 1, 1}));
    for (MemOrder* m : orders) expectCurrent(*t, *m);
    EXPECT_EQ(orders[0]->entries().front().recno, 6u);

    // Left blank: entered blank when it is written.
    start = counts();
    ASSERT_TRUE(t->append());
    t->goTop();
    EXPECT_EQ(counts(), plus(start, {1, 0, 1, 1}));
    for (MemOrder* m : orders) expectCurrent(*t, *m);

    // A change that moves the key of every order: one remove, one insert, one lock and one write each.
    start = counts();
    t->goTo(4);  // in all three orders
    t->putStr(0, "000044");
    t->putStr(1, "Zora");
    t->putNum(2, 99);
    t->commit();
    EXPECT_EQ(counts(), plus(start, {1, 1, 1, 1}));
    for (MemOrder* m : orders) expectCurrent(*t, *m);
}

TEST(TableOrders, SkipSeekAndScopeInIndexOrder) {
    TempDir d("table");
    auto t = Table::open(makeCustomers(d, 9), exclusive());
    attachMem(*t, "upper(name)", "", 20);  // "NAME 9" (rec 1) .. "NAME 1" (rec 9)
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(walkBack(*t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    t->goTo(4);
    t->deleteRecord();
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{9, 8, 7, 6, 5, 3, 2, 1}));

    EXPECT_TRUE(t->seek(xq::Value("NAME 3")));
    EXPECT_EQ(t->recno(), 7u);
    EXPECT_TRUE(t->found());
    EXPECT_EQ(t->skip(), 1);
    EXPECT_EQ(t->recno(), 6u);
    // "NAME 6" is record 4, deleted: an exact seek misses, a soft seek lands on the next key.
    EXPECT_FALSE(t->seek(xq::Value("NAME 6")));
    EXPECT_TRUE(t->eof());
    EXPECT_FALSE(t->seek(xq::Value("NAME 6"), true));
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->recno(), 3u);
    EXPECT_FALSE(t->seek(xq::Value("ZZZ"), true));
    EXPECT_TRUE(t->eof());
    // A partial key finds the first (or with last=true the last) record that begins with it.
    EXPECT_TRUE(t->seek(xq::Value("NAME")));
    EXPECT_EQ(t->recno(), 9u);
    EXPECT_TRUE(t->seek(xq::Value("NAME"), false, true));
    EXPECT_EQ(t->recno(), 1u);

    t->setScope(std::optional<std::string>("NAME 3"), std::optional<std::string>("NAME 7"));
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{7, 6, 5, 3}));
    EXPECT_EQ(walkBack(*t), (std::vector<uint32_t>{3, 5, 6, 7}));
    t->goBottom();
    EXPECT_EQ(t->skip(), 0);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->skip(-1), -1);  // from past the end back to the last record in scope
    EXPECT_EQ(t->recno(), 3u);
    t->clearScope();
    EXPECT_EQ(t->keyCount(), 9u);
    t->setOrder(0);
    EXPECT_THROW(t->seek(xq::Value("x")), XbaseError);
    EXPECT_TRUE(t->setOrder("m1"));
    EXPECT_FALSE(t->setOrder("nope"));
}

TEST(TableOrders, SkipFollowsAKeyChangedUnderTheCursor) {
    TempDir d("table");
    auto t = Table::open(makeCustomers(d, 5), exclusive());
    attachMem(*t, "kdnr");
    t->goTo(2);
    t->putStr(0, "000009");  // moves to the end of the order
    t->commit();
    EXPECT_EQ(t->skip(), 0);
    EXPECT_TRUE(t->eof());
    t->goTo(3);
    EXPECT_EQ(t->skip(-1), -1);
    EXPECT_EQ(t->recno(), 1u);
}

TEST(TableOrders, UniqueAndDescending) {
    TempDir d("table");
    auto t = Table::open(makeCustomers(d, 6), exclusive());
    MemOrder* u = attachMem(*t, "sperre", "", 1, true);
    EXPECT_EQ(u->recnos(), (std::vector<uint32_t>{1, 3}));
    MemOrder* desc = attachMem(*t, "kdnr", "", 6, false, true);
    t->setOrder(2);
    EXPECT_EQ(walk(*t), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(t->seek(xq::Value("000004")));
    EXPECT_EQ(t->recno(), 4u);
    expectCurrent(*t, *desc);
}

TEST(TablePack, RemovesDeletedKeepsMemosRebuildsOrders) {
    for (MemoKind kind : {MemoKind::Dbt, MemoKind::Fpt}) {
        TempDir d("pack");
        auto p = makeCustomers(d, 10, kind);
        {
            auto t = Table::open(p, {});
            EXPECT_THROW(t->pack(), XbaseError);  // shared
        }
        auto t = Table::open(p, exclusive());
        MemOrder* m = attachMem(*t, "upper(name)", "", 20);
        for (uint32_t r : {2u, 3u, 9u}) {
            t->goTo(r);
            t->deleteRecord();
        }
        t->pack();
        EXPECT_EQ(t->lastRec(), 7u);
        std::vector<std::string> kd, memos;
        t->setOrder(0);
        for (t->goTop(); !t->eof(); t->skip()) {
            kd.push_back(t->str(0));
            memos.push_back(t->memo(4));
        }
        EXPECT_EQ(kd, (std::vector<std::string>{"000001", "000004", "000005", "000006", "000007", "000008", "000010"}));
        EXPECT_EQ(memos, (std::vector<std::string>{"", "Notiz 4", "", "Notiz 6", "", "Notiz 8", "Notiz 10"}));
        expectCurrent(*t, *m);
        t.reset();
        auto again = Table::open(p, {});
        EXPECT_EQ(again->lastRec(), 7u);
        again->goTo(7);
        EXPECT_EQ(again->memo(4), "Notiz 10");
        EXPECT_EQ(fs::file_size(p), again->dbf().headerLength() + 7u * again->dbf().recordLength() + 1);
    }
}

TEST(TablePack, ZapEmptiesTableAndOrders) {
    TempDir d("pack");
    auto t = Table::open(makeCustomers(d, 4), exclusive());
    MemOrder* m = attachMem(*t, "kdnr");
    t->zap();
    EXPECT_EQ(t->lastRec(), 0u);
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->bof());
    EXPECT_TRUE(m->entries().empty());
    ASSERT_TRUE(t->append());
    t->putMemo(4, "after zap");
    t->commit();
    EXPECT_EQ(t->memo(4), "after zap");
    EXPECT_EQ(m->entries().size(), 1u);
}

TEST(TableSession, AliasesOtherAreasAndNativeFunctions) {
    TempDir d("session");
    auto p = makeCustomers(d, 4);
    Table::create(d / "auftrag.dbf", "KDNR,C,6,0;AUF_NR,C,5,0");
    {
        auto a = Table::open(d / "auftrag.dbf", exclusive());
        for (const char* kd : {"000002", "000004", "000009"}) {
            ASSERT_TRUE(a->append());
            a->putStr(0, kd);
        }
    }
    Session s;
    Table& kd = s.open(p, [] {
        TableOptions o;
        o.alias = "kd";
        return o;
    }());
    Table& auf = s.open(d / "AUFTRAG", {});
    EXPECT_EQ(&s.area("KD"), &kd);
    EXPECT_EQ(&s.area("Auftrag"), &auf);
    EXPECT_THROW(s.area("nope"), XbaseError);
    EXPECT_EQ(kd.alias(), "KD");
    kd.goTo(4);
    // A filter of one area reads the current record of another by alias.
    auf.setFilter("kdnr == kd->kdnr");
    EXPECT_EQ(walk(auf), std::vector<uint32_t>{2});
    EXPECT_EQ(kd.evaluate("kd->saldo + field->saldo").dbl(), 12);

    int calls = 0;
    s.registerFunction("lDistribArea", [&](const EvalContext& ctx, std::span<const xq::Value>) {
        ++calls;
        return xq::Value(ctx.record(0)[6] != '2');
    });
    auf.setFilter("lDistribArea()");
    EXPECT_EQ(walk(auf), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(calls, 3);

    s.setDeletedHidden(false);
    EXPECT_FALSE(kd.deletedHidden());
    s.close("kd");
    EXPECT_EQ(s.find("KD"), nullptr);
    EXPECT_EQ(s.aliases(), std::vector<std::string>{"AUFTRAG"});
}

TEST(TableSession, SoftSeekAndDateFormatSettings) {
    TempDir d("session");
    auto p = makeCustomers(d, 4);
    Session s;
    Table& kd = s.open(p, {});
    attachMem(kd, "kdnr");
    EXPECT_FALSE(kd.seek(xq::Value("000000")));
    EXPECT_TRUE(kd.eof());
    s.setSoftSeek(true);
    EXPECT_FALSE(kd.seek(xq::Value("000000")));
    EXPECT_EQ(kd.recno(), 1u);
    EXPECT_FALSE(kd.seek(xq::Value("000000"), false));  // an explicit argument wins
    EXPECT_TRUE(kd.eof());
    s.setDateFormat(xq::DateFormat{"yyyy.mm.dd", 1950});
    EXPECT_EQ(kd.evaluate("dtoc(ctod('2024.01.31'))").str(), "2024.01.31");
    s.setDateFormat(xq::DateFormat{"dd.mm.yyyy", 1950});
    EXPECT_EQ(kd.evaluate("dtoc(ctod('31.01.2024') + 1)").str(), "01.02.2024");
}

TEST(TablePack, DamagedMemoStopsThePackAndLeavesTheFiles) {
    TempDir d("pack");
    auto p = makeCustomers(d, 4, MemoKind::Fpt);
    auto t = Table::open(p, exclusive());
    t->goTo(1);
    t->deleteRecord();
    // Record 2's memo reference points far past the end of the memo file.
    t->goTo(2);
    t->putRaw(4, "     99999");
    t->commit();
    auto before = fs::file_size(p);
    EXPECT_THROW(t->pack(), XbaseError);
    EXPECT_EQ(fs::file_size(p), before);
    EXPECT_EQ(t->lastRec(), 4u);
    EXPECT_FALSE(fs::exists(d / "kunden.dbf.pack"));  // the half-written copies are gone
    EXPECT_FALSE(fs::exists(d / "kunden.fpt.pack"));
    t->setDeletedHidden(false);
    EXPECT_EQ(walk(*t).size(), 4u);
}

// A memo field that names no block of the memo file (too big for a block number, negative, past
// the end) is a damaged memo, told with the table, the record and the field: never the text of
// another record, read through a number that wrapped round.
TEST(TableMemo, ReferenceOutsideTheMemoFileIsADamagedMemo) {
    TempDir d("memo");
    const fs::path table = xq::xbase::testing::copyFixture(d, "ntxcust.dbf");
    xq::xbase::testing::copyFixture(d, "ntxcust.dbt");
    std::string first;
    {
        auto t = Table::open(table);
        t->goTo(1);
        first = t->memoRaw(t->field("MEMO"));
    }
    for (const char* stored : {"4294967297", "4294967296", "  99999999", "        -1", "      1.50"}) {
        SCOPED_TRACE(stored);
        TableOptions o;
        o.mode = OpenMode::Exclusive;
        auto t = Table::open(table, o);
        const int memo = t->field("MEMO");
        t->goTo(7);
        t->putRaw(memo, stored);
        t->commit();
        for (const auto& read : std::vector<std::function<std::string()>>{
                 [&] { return t->memoRaw(memo); }, [&] { return t->evaluate("memo").str(); },
                 [&] { return t->evaluate("left(memo, 3)").str(); }}) {
            try {
                const std::string text = read();
                ADD_FAILURE() << "read \"" << text << "\"";
            } catch (const XbaseError& e) {
                const std::string m = e.what();
                EXPECT_NE(m.find("ntxcust.dbf: record 7, memo field MEMO: damaged memo"), std::string::npos) << m;
            }
        }
        // A new text replaces a damaged reference instead of following it.
        t->putMemo(memo, "frisch");
        t->commit();
        EXPECT_EQ(t->memo(memo), "frisch");
        t->goTo(1);
        EXPECT_EQ(t->memoRaw(memo), first);
    }
}
