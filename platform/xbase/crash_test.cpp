// A writer killed at any moment must leave a table that opens and whose count fits its size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <algorithm>
#include <cstring>
#include <random>
#include <thread>

#include "platform/xbase/ntx.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Every record the writer completes holds its own number twice and a memo naming it.
void writeValues(Table& t) {
    uint32_t n = t.recno();
    t.putNum(0, n);
    t.putStr(1, "record " + std::to_string(n));
    t.putMemo(2, "memo of " + std::to_string(n));
    t.putNum(3, n);
    t.unlock();
}

void writer(const fs::path& p, int readyFd) {
    auto t = Table::open(p, {});
    for (int i = 1;; ++i) {
        if (i == 2) (void)!::write(readyFd, "r", 1);  // appending is under way: kill me any time
        if (!t->append()) continue;
        writeValues(*t);
    }
}

std::string rightAligned(const std::string& s, size_t width) { return std::string(width - s.size(), ' ') + s; }

// What a writer killed at any moment can leave of record r (read as `got`, at `offset` in the file):
// the blank record its append wrote, or the values writeValues() wrote in one write of the whole
// record, or, for a record that crosses a page boundary of the file, the values before that boundary
// and the blank after it: the system copies a write into the file one page at a time, and a kill
// stops it between two pages, never inside one. Empty when the record is one of these, else what is
// wrong with it; `memoWhole` tells whether the memo field holds a complete block number.
std::string whatIsWrong(const std::string& got, uint32_t r, uint64_t offset, bool& memoWhole) {
    const std::string nr = rightAligned(std::to_string(r), 8);
    std::string name = "record " + std::to_string(r);
    name.resize(20, ' ');
    // The memo's block number is not known here: the memo's text tells whether it is right.
    const std::string written = " " + nr + name + got.substr(29, 10) + nr;
    const std::string blank(got.size(), ' ');
    memoWhole = false;
    if (got.size() != written.size()) return "a record of " + std::to_string(got.size()) + " bytes";
    if (got == blank) return {};
    if (got == written) {
        memoWhole = true;
        return {};
    }
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    for (size_t cut = 1; cut < got.size(); ++cut) {
        if ((offset + cut) % page != 0) continue;
        if (got.compare(0, cut, written, 0, cut) == 0 && got.compare(cut, got.npos, blank, cut) == 0) {
            memoWhole = cut >= 39;
            return {};
        }
    }
    return "record " + std::to_string(r) + " holds [" + got + "]";
}

// The table opens, its count fits the file, and every record is as a killed writer can leave it
// (see whatIsWrong()).
void checkSound(const fs::path& p, uint32_t& records) {
    auto t = Table::open(p, {});
    const auto& dbf = t->dbf();
    uint64_t size = fs::file_size(p);
    uint32_t n = t->lastRec();
    records = n;
    EXPECT_FALSE(dbf.countRepaired());
    EXPECT_GE(size, dbf.headerLength() + uint64_t(n) * dbf.recordLength());
    // At most the record being appended lies beyond the count, plus the end-of-file byte.
    EXPECT_LE(size, dbf.headerLength() + uint64_t(n + 1) * dbf.recordLength() + 1);
    t->setDeletedHidden(false);
    std::string got(dbf.recordLength(), ' ');
    for (uint32_t r = 1; r <= n; ++r) {
        ASSERT_TRUE(t->goTo(r));
        dbf.readRecord(r, got.data());
        bool memoWhole = false;
        const uint64_t offset = dbf.headerLength() + uint64_t(r - 1) * dbf.recordLength();
        std::string wrong = whatIsWrong(got, r, offset, memoWhole);
        EXPECT_EQ(wrong, "");
        if (wrong.empty() && memoWhole) {
            EXPECT_EQ(t->memo(2), "memo of " + std::to_string(r));
        }
    }
    // And the next append leaves an exact file again.
    ASSERT_TRUE(t->append());
    writeValues(*t);
    EXPECT_EQ(fs::file_size(p), dbf.headerLength() + uint64_t(n + 1) * dbf.recordLength() + 1);
}

}  // namespace

TEST(CrashSafety, WriterKilledDuringAppends) {
    TempDir d("crash");
    fs::path p = d / "t.dbf";
    Table::create(p, "NR,N,8,0;NAME,C,20,0;NOTE,M,10,0;CHECK,N,8,0");
    std::mt19937 rng(12345);
    uint32_t last = 0;
    for (int round = 0; round < 12; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            try {
                writer(p, ready[1]);
            } catch (...) {
            }
            ::_exit(1);
        }
        ::close(ready[1]);  // a writer that dies early ends the read below
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 8000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        uint32_t n = 0;
        checkSound(p, n);
        EXPECT_GE(n, last);
        last = n + 1;
    }
}

// A writer killed inside the write of a record that crosses a page boundary leaves the new values
// before the boundary and the blank of its append after it: a number field cut there reads as
// another number. That is what a kill can leave; a record holding another record's values is not.
TEST(CrashSafety, KillInsideARecordWriteCutsItAtAPageBoundary) {
    TempDir d("crash");
    fs::path p = d / "t.dbf";
    Table::create(p, "NR,N,8,0;NAME,C,20,0;NOTE,M,10,0;CHECK,N,8,0");
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    auto t = Table::open(p, {});
    const uint64_t hl = t->dbf().headerLength(), rl = t->dbf().recordLength();
    // The first record whose number's digits a page boundary splits.
    uint32_t r = 1;
    size_t cut = 0;
    for (;; ++r) {
        const uint64_t off = hl + uint64_t(r - 1) * rl;
        const size_t digits = std::to_string(r).size();
        cut = size_t(page - off % page);
        if (cut > 9 - digits && cut < 9) break;
    }
    for (uint32_t i = 1; i <= r; ++i) {
        ASSERT_TRUE(t->append());
        writeValues(*t);
    }
    t->close();
    std::string written(rl, ' '), before(rl, ' '), other(rl, ' ');
    // What the kill leaves: the record's values up to the boundary, the blank of its append after.
    {
        auto raw = DbfFile::open(p, true);
        raw.readRecord(r, written.data());
        raw.readRecord(3, other.data());
        std::string left = written.substr(0, cut) + before.substr(cut);
        raw.writeRecord(r, left.data());
    }
    uint32_t n = 0;
    checkSound(p, n);
    EXPECT_EQ(n, r);
    const uint64_t off = hl + uint64_t(r - 1) * rl;
    bool memoWhole = true;
    EXPECT_EQ(whatIsWrong(written.substr(0, cut) + before.substr(cut), r, off, memoWhole), "");
    EXPECT_FALSE(memoWhole);
    EXPECT_NE(whatIsWrong(written.substr(0, cut + 1) + before.substr(cut + 1), r, off, memoWhole), "");
    EXPECT_NE(whatIsWrong(other, r, off, memoWhole), "");
}

TEST(CrashSafety, RecordWrittenButCountNot) {
    TempDir d("crash");
    fs::path p = d / "t.dbf";
    Table::create(p, "NR,N,8,0;NAME,C,20,0;NOTE,M,10,0;CHECK,N,8,0");
    {
        auto t = Table::open(p, {});
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(t->append());
            writeValues(*t);
        }
    }
    // The state between the two writes of an append: a fourth record behind a count of 3 and no
    // end-of-file byte yet.
    uint64_t size = fs::file_size(p);
    {
        std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(size - 1));
        std::string rec(1 + 8 + 20 + 10 + 8, ' ');
        f.write(rec.data(), std::streamsize(rec.size()));
    }
    uint32_t n = 0;
    checkSound(p, n);
    EXPECT_EQ(n, 3u);
}

TEST(CrashSafety, LastRecordMissingFromAnOrderIsEnteredOnAttach) {
    TempDir d("crash");
    fs::path p = d / "t.dbf";
    Table::create(p, "KDNR,C,6,0");
    {
        auto t = Table::open(p, {});
        for (const char* k : {"000003", "000001"}) {
            ASSERT_TRUE(t->append());
            t->putStr(0, k);
            t->unlock();
        }
    }
    // The order was built before the last append; that append died before its index entry.
    IndexInfo info;
    info.name = "KD";
    info.keyExpr = "kdnr";
    info.keyLength = 6;
    auto order = std::make_unique<xq::xbase::testing::MemOrder>(info);
    order->load({{"000003", 1}});
    auto* raw = order.get();
    auto t = Table::open(p, {});
    t->attachOrder(std::move(order));
    EXPECT_EQ(raw->recnos(), (std::vector<uint32_t>{2, 1}));
}

TEST(CrashSafety, LastRecordChangedBehindItsIndexFileIsSetRightOnAttach) {
    TempDir d("crash");
    fs::path p = d / "t.dbf";
    Table::create(p, "NR,N,8,0;NAME,C,20,0;NOTE,M,10,0;CHECK,N,8,0");
    {
        auto t = Table::open(p, {});
        t->createIndex({"byname", "", "name", "", false, false});
        for (const char* n : {"b", "d", "f"}) {
            ASSERT_TRUE(t->append());
            t->putStr(1, n);
            t->unlock();
        }
    }
    auto names = [&](Table& t) {
        std::string s;
        for (t.goTop(); !t.eof(); t.skip()) s += trimmed(t.str(1)) + std::to_string(t.recno()) + " ";
        return s;
    };
    // A writer died after writing the last record's new name, before it moved the index entry.
    {
        auto raw = DbfFile::open(p, true);
        std::vector<char> rec(raw.recordLength());
        raw.readRecord(3, rec.data());
        std::memcpy(rec.data() + 9, "a", 1);
        raw.writeRecord(3, rec.data());
    }
    {
        auto t = Table::open(p, {});
        t->attachIndex("byname");
        EXPECT_EQ(names(*t), "a3 b1 d2 ");
    }
    // A writer died after the record and the count of an append, before the index entry.
    {
        auto raw = DbfFile::open(p, true);
        std::vector<char> rec(raw.recordLength(), ' ');
        std::memcpy(rec.data() + 9, "c", 1);
        raw.writeRecord(4, rec.data());
        raw.writeCount(4);
    }
    auto t = Table::open(p, {});
    t->attachIndex("byname");
    EXPECT_EQ(names(*t), "a3 b1 c4 d2 ");
    EXPECT_TRUE(ntx::check(d / "byname.ntx").ok());
}

TEST(CrashSafety, AnAppendUnderWayIsLeftToItsAppender) {
    TempDir d("crash");
    fs::path p = d / "t.dbf";
    Table::create(p, "KDNR,C,6,0");
    auto writer = Table::open(p, {});
    writer->createIndex({"kd", "", "kdnr", "", false, false});
    for (const char* k : {"000005", "000001"}) {
        ASSERT_TRUE(writer->append());
        writer->putStr(0, k);
        writer->unlock();
    }
    // The writer has appended a record and holds its lock; its entry comes when it writes it.
    ASSERT_TRUE(writer->append());
    auto other = Table::open(p, {});  // another descriptor: locks as another process's
    other->attachIndex("kd");         // finds the last record without entry, and leaves it alone
    writer->putStr(0, "000003");
    writer->unlock();
    std::vector<uint32_t> order;
    for (other->goTop(); !other->eof(); other->skip()) order.push_back(other->recno());
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 3, 1}));
    EXPECT_EQ(other->keyCount(), 3u);
    EXPECT_TRUE(ntx::check(d / "kd.ntx").ok());
}

// A key that reads the date format gives another key under other settings than the process that
// wrote the entry: attaching must not "repair" it. A key free of settings is repaired.
TEST(CrashSafety, OnlyKeysFreeOfSessionSettingsAreRepaired) {
    TempDir d("crash");
    fs::path p = d / "t.dbf";
    Table::create(p, "KDNR,C,6,0;DATUM,D");
    auto readAll = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    {
        Session s;
        s.setDateFormat(xq::DateFormat{"dd.mm.yyyy", 1950});
        Table& t = s.open(p);
        t.createIndex({"bydtoc", "", "dtoc( datum ) + kdnr", "", false, false});
        t.createIndex({"bydtos", "", "dtos( datum ) + kdnr", "", false, false});
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(t.append());
            t.putStr(0, "00000" + std::to_string(i));
            t.putDate(1, xq::Date::fromYmd(2024, 1, 10 * i));
            t.unlock();
        }
    }
    // A writer died after writing the last record's new date, before it moved the entries.
    {
        auto raw = DbfFile::open(p, true);
        std::vector<char> rec(raw.recordLength());
        raw.readRecord(3, rec.data());
        std::memcpy(rec.data() + 7, "20231231", 8);
        raw.writeRecord(3, rec.data());
    }
    const std::string dtocBefore = readAll(d / "bydtoc.ntx");
    Session s;
    s.setDateFormat(xq::DateFormat{"yyyy.mm.dd", 1950});
    Table& t = s.open(p);
    t.attachIndex("bydtoc");
    t.attachIndex("bydtos");
    EXPECT_EQ(readAll(d / "bydtoc.ntx"), dtocBefore);  // left for the rebuild
    t.setOrder("BYDTOS");
    std::vector<uint32_t> order;
    for (t.goTop(); !t.eof(); t.skip()) order.push_back(t.recno());
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_EQ(t.keyCount(), 3u);
}

// An exclusive writer writes each new record once and the count only at commit, unlock or close:
// killed before that, it leaves the old count, which the file still fits, and the next append
// cuts the records it left behind.
TEST(CrashSafety, ExclusiveAppendsWriteTheCountAtCommitAndSurviveAKill) {
    TempDir d("crash");
    fs::path p = d / "x.dbf";
    Table::create(p, "N,N,8,0;NAME,C,10,0");
    TableOptions ex;
    ex.mode = OpenMode::Exclusive;
    {
        auto t = Table::open(p, ex);
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(t->append());
            t->putNum(0, i);
        }
        EXPECT_EQ(t->lastRec(), 3u);
        EXPECT_EQ(DbfFile::open(p, false).headerCount(), 0u);  // not yet in the header
        t->commit();
        EXPECT_EQ(DbfFile::open(p, false).headerCount(), 3u);
        ASSERT_TRUE(t->append());
        t->putNum(0, 4);
    }  // close writes it
    EXPECT_EQ(DbfFile::open(p, false).headerCount(), 4u);

    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            auto t = Table::open(p, ex);
            for (int i = 5; i <= 50; ++i) {
                t->append();
                t->putNum(0, i);
            }
            t->goTop();  // writes the last record, not the count
            ::_exit(0);  // killed: no close
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto t = Table::open(p, ex);
    EXPECT_EQ(t->lastRec(), 4u);
    EXPECT_FALSE(t->dbf().countRepaired());
    ASSERT_TRUE(t->append());
    t->putNum(0, 5);
    t->close();
    const DbfFile f = DbfFile::open(p, false);
    EXPECT_EQ(f.headerCount(), 5u);
    EXPECT_EQ(fs::file_size(p), f.headerLength() + 5u * f.recordLength() + 1);
    auto r = Table::open(p, {});
    int n = 0;
    for (r->goTop(); !r->eof(); r->skip()) EXPECT_EQ(r->num(0), ++n);
    EXPECT_EQ(n, 5);
}

// An exclusive writer killed while it holds new records in memory, some blocks of them written
// already: the table shows what its last commit counted, and the next append of a shared open
// cuts what the killed writer left behind the count.
TEST(CrashSafety, ExclusiveAppendsKilledWithRecordsInMemoryLeaveTheCommittedTable) {
    TempDir d("crash");
    fs::path p = d / "x.dbf";
    Table::create(p, "N,N,8,0;NAME,C,10,0");
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            TableOptions ex;
            ex.mode = OpenMode::Exclusive;
            auto t = Table::open(p, ex);
            for (int i = 1; i <= 20000; ++i) {
                t->append();
                t->putNum(0, i);
                if (i == 20) t->commit();
            }
            ::_exit(0);  // killed: no close
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const uint64_t exact20 = DbfFile::open(p, false).headerLength() + 20u * 19u + 1;
    EXPECT_GT(fs::file_size(p), exact20);  // blocks of the later records reached the file
    auto t = Table::open(p, {});
    EXPECT_EQ(t->lastRec(), 20u);
    EXPECT_FALSE(t->dbf().countRepaired());
    int n = 0;
    for (t->goTop(); !t->eof(); t->skip()) EXPECT_EQ(t->num(0), ++n);
    EXPECT_EQ(n, 20);
    ASSERT_TRUE(t->append());
    t->putNum(0, 21);
    t->unlock();
    EXPECT_EQ(fs::file_size(p), exact20 + 19u);
    EXPECT_EQ(DbfFile::open(p, false).headerCount(), 21u);
}
