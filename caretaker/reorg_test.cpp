/*
 * Runs AREORG_DATA against throwaway data folders and then judges it by what is on disk: record
 * counts, index keys, dates in the dictionary, leftover files and the log text in the context.
 * GoogleTest builds a new fixture for each test, so a test first damages or extends its folder,
 * then calls run(), then reopens the tables to look. Tests that need several starting states make
 * further ProgramFolder objects with a context of their own. Refused and killed runs are checked
 * for what they left untouched as much as for the code they return.
 */
#include "caretaker/reorg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "caretaker/caretaker_testsupport.h"
#include "platform/values/children_testsupport.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/ntx.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {
namespace {

namespace fs = std::filesystem;
using testing::ProgramFolder;
using xbase::Table;

// Handed over through ReorgClock in place of the system date, so a stamped field can be compared
// for equality on whatever day the tests run.
const Date kDay = Date::fromYmd(2026, 3, 7);

struct ReorgTest : ::testing::Test {
    ProgramFolder pf;
    RunContext ctx;
    Result run() { return AREORG_DATA(ctx, pf.data(), "BN", {kDay, "02:15:00"}); }
    // Opens the dictionary anew on each call, so it sees what the run wrote to disk. Record 1 is
    // both the row of index kdnr and the carrier of the reorganisation date.
    Date idxDate(uint32_t recno) {
        auto t = Table::open(pf.data() / "XQ_IDX.DBF");
        t->goTo(recno);
        return t->date(t->field("IDX_DATE"));
    }
    // Walks the table through the given index file, so the result shows which records the index
    // holds and also their order. Values come back at full field width, which is why "200" is
    // expected as "200   ".
    std::vector<std::string> keysOf(const std::string& table, const std::string& index, const std::string& field) {
        auto t = Table::open(pf.data() / table);
        t->attachIndex(pf.data() / index);
        t->setOrder(1);
        std::vector<std::string> out;
        for (t->goTop(); !t->eof(); t->skip()) out.push_back(t->str(t->field(field)));
        return out;
    }
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test and finds temporary files of any index.
    bool anyTempFile() {
        for (const auto& e : fs::directory_iterator(pf.data()))
            if (e.path().filename().string().rfind(kTempIndexPrefix, 0) == 0) return true;
        return false;
    }
};

TEST_F(ReorgTest, PacksTablesAndBuildsEveryListedIndex) {
    Result r = run();
    ASSERT_EQ(r.code, 0) << r.text;
    // The folder starts with four customers; recordCount includes records marked deleted, so the
    // drop to three proves the pack and not just a hidden record.
    EXPECT_EQ(testing::recordCount(pf.data() / "KUNDEN.DBF"), 3u);
    EXPECT_EQ(testing::recordCount(pf.data() / "ARTIKEL.DBF"), 2u);
    EXPECT_EQ(keysOf("KUNDEN.DBF", "kdnr.ntx", "KDNR"),
              (std::vector<std::string>{"200   ", "300   ", "400   "}));
    // The FOR condition leaves out the customer without a name.
    EXPECT_EQ(keysOf("KUNDEN.DBF", "kdname.ntx", "NAME").size(), 2u);
    auto art = Table::open(pf.data() / "ARTIKEL.DBF");
    EXPECT_EQ(art->attachIndex(pf.data() / "ARTIKEL.cdx"), 1);
    EXPECT_TRUE(fs::exists(pf.data() / "xq_idx.ntx"));
    EXPECT_FALSE(anyTempFile());
    EXPECT_EQ(idxDate(1), kDay);   // the reorganisation date
    EXPECT_EQ(idxDate(2), kDay);
    EXPECT_TRUE(idxDate(5).empty());   // a row of no listed table
    auto dbf = Table::open(pf.data() / "XQ_DBF.DBF");
    dbf->goTo(2);
    EXPECT_EQ(dbf->date(dbf->field("SAVE_DATE")), kDay);
    dbf->goTo(1);
    EXPECT_TRUE(dbf->date(dbf->field("SAVE_DATE")).empty());   // the configuration table is skipped
    EXPECT_NE(ctx.log.info().find(" KUNDEN       wird gepackt ..."), std::string::npos);
    EXPECT_NE(ctx.log.info().find("    KUNDEN       Index kdname       wird erstellt ..."), std::string::npos);
}

TEST_F(ReorgTest, NotToPackKeepsDeletedRecordsButGetsFreshIndexes) {
    ASSERT_EQ(run().code, 0);
    // The count would fall if the table had been packed, as it does for KUNDEN. Together with the
    // two log checks below it shows that indexing does not depend on packing.
    EXPECT_EQ(testing::recordCount(pf.data() / "CALLS.DBF"), 2u);
    EXPECT_TRUE(fs::exists(pf.data() / "callkd.ntx"));
    EXPECT_EQ(ctx.log.info().find(" CALLS        wird gepackt"), std::string::npos);
    EXPECT_NE(ctx.log.info().find("    CALLS        Index callkd       wird erstellt"), std::string::npos);
}

TEST_F(ReorgTest, CompoundTableWithoutRowsEndsWithoutIndex) {
    ASSERT_EQ(run().code, 0);
    EXPECT_FALSE(fs::exists(pf.data() / "EMPTYCDX.cdx"));
}

TEST_F(ReorgTest, UniqueIndexKeepsOneEntryPerKey) {
    {   // a second "A" beside the first
        // The handle ends with this block, before run() asks for the table exclusively.
        auto a = Table::open(pf.data() / "ARTIKEL.DBF");
        a->append();
        a->putStr(a->field("ARTNR"), "A");
        a->commit();
    }
    ASSERT_EQ(run().code, 0);
    auto a = Table::open(pf.data() / "ARTIKEL.DBF");
    a->attachIndex(pf.data() / "ARTIKEL.cdx");
    a->setOrder(1);
    // Three records are left after the pack, two of them with the key "A", so a unique index has
    // two entries; an ordinary one would have three.
    EXPECT_EQ(a->keyCount(), 2u);
}

// An index file the programs keep on a table (the catalogue's) that the dictionary does not list
// is built afresh after the pack rather than left stale; one whose key does not fit the table's
// fields is removed, so that the program that keeps it builds it again.
TEST_F(ReorgTest, IndexFilesOfTheCatalogueThatTheDictionaryMissesAreNotLeftStale) {
    {
        auto k = Table::open(pf.data() / "KUNDEN.DBF");
        k->ensureIndex({"kdnum.ntx", "", "kdnr", "", false, false});   // all four records, before the pack
    }
    { std::ofstream(pf.data() / "kdplz.ntx") << "stale"; }
    Result r = run();
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(keysOf("KUNDEN.DBF", "kdnum.ntx", "KDNR"), (std::vector<std::string>{"200   ", "300   ", "400   "}));
    // This file held plain text and no index at all, so three readable keys can only come from a
    // build out of the packed table.
    EXPECT_EQ(keysOf("KUNDEN.DBF", "kdplz.ntx", "KDNR").size(), 3u);
    EXPECT_FALSE(anyTempFile());
    EXPECT_NE(ctx.log.info().find("KUNDEN       Index kdnum wird erstellt"), std::string::npos) << ctx.log.info();

    // A customer table without the postcode: its postcode order cannot be built here.
    ProgramFolder other;
    // Replaces the folder's customer table by one with just the two fields that the dictionary's
    // own indexes need. Those still build, so the run returns 0 although the postcode index cannot
    // be made.
    Table::create(other.data() / "KUNDEN.DBF", "KDNR,C,6;NAME,C,20");
    testing::addRecord(other.data() / "KUNDEN.DBF", {{"KDNR", "100"}, {"NAME", "Adler"}});
    { std::ofstream(other.data() / "kdplz.ntx") << "stale"; }
    RunContext cx;
    r = AREORG_DATA(cx, other.data(), "BN", {kDay, "02:15:00"});
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_FALSE(fs::exists(other.data() / "kdplz.ntx"));
}

// One bad value for a field of the first XQ_IDX row, and the beginning of the message it must lead
// to.
struct Refusal {
    const char* field;
    const char* value;
    const char* text;
};

TEST_F(ReorgTest, BadDictionaryTextsAreRefusedBeforeAnythingIsPacked) {
    const Refusal cases[] = {
        {"IDX_BLOCK", "kdnr+", "Tabelle 'KUNDEN' / BN  -  Index kdnr"},
        {"FOR_BLOCK", "nosuchfield > 1", "Tabelle 'KUNDEN' / BN  -  Index kdnr"},
        {"IDX_NAME", "..\\kdnr", "Tabelle 'KUNDEN' / BN  -  Indexname '..\\kdnr' ungültig !"},
        {"IDX_NAME", "sub/kdnr", "Tabelle 'KUNDEN' / BN  -  Indexname 'sub/kdnr' ungültig !"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that one bad text cannot cause the refusal expected of
        // the next.
        ProgramFolder fresh;
        testing::setField(fresh.data() / "XQ_IDX.DBF", 1, c.field, c.value);
        RunContext cx;
        Result r = AREORG_DATA(cx, fresh.data(), "BN", {kDay, "02:15:00"});
        EXPECT_EQ(r.code, 1) << c.value;
        // Only the beginning is compared, because for the key and FOR texts a reason follows that
        // this table of cases does not spell out.
        EXPECT_EQ(r.text.rfind(c.text, 0), 0u) << r.text;
        EXPECT_EQ(testing::recordCount(fresh.data() / "KUNDEN.DBF"), 4u) << c.value;
        std::ifstream old(fresh.data() / "kdnr.ntx");
        // The folder comes with this text as its kdnr.ntx. Finding it again shows that the refusal
        // came before the listed index files were removed.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "stale") << c.value;
        auto i = Table::open(fresh.data() / "XQ_IDX.DBF");
        i->goTo(1);
        EXPECT_TRUE(i->date(i->field("IDX_DATE")).empty()) << c.value;
    }
}

TEST_F(ReorgTest, UnknownDriverAndPathsOutsideTheFolderAreRefused) {
    testing::setField(pf.data() / "XQ_DBF.DBF", 2, "RDDNAME", "SIXCDX");
    Result r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "Tabelle 'KUNDEN' / BN  -  Treiber 'SIXCDX' unbekannt !");
    EXPECT_EQ(testing::recordCount(pf.data() / "KUNDEN.DBF"), 4u);

    ProgramFolder other;
    testing::setField(other.data() / "XQ_DBF.DBF", 2, "FILENAME", "..\\KUNDEN");
    RunContext cx;
    r = AREORG_DATA(cx, other.data(), "BN", {kDay, "02:15:00"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "Tabelle '..\\KUNDEN' / BN  -  Dateiname ungültig !");
}

TEST_F(ReorgTest, TableHeldByAnotherProcessIsRefusedAndLeftAlone) {
    testing::HeldElsewhere user(pf.data() / "KUNDEN.DBF");
    // Without a hold really in place the run would meet no conflict and the checks below would
    // prove nothing.
    ASSERT_TRUE(user.holding());
    Result r = run();
    // Let go before the checks, which open the table themselves.
    EXPECT_TRUE(user.release());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "Tabelle 'KUNDEN' / BN  -  NetError / Exclusive !");
    std::ifstream old(pf.data() / "kdnr.ntx");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "stale");
    EXPECT_EQ(testing::recordCount(pf.data() / "KUNDEN.DBF"), 4u);
    EXPECT_TRUE(idxDate(1).empty());
}

// The header as another writer leaves it: version byte and the bytes after the descriptors' end
// mark (none: dBASE; 263: the Visual FoxPro back-link block).
void asWrittenBy(const fs::path& file, char version, size_t extra) {
    std::string s;
    {
        std::ifstream in(file, std::ios::binary);
        s.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Field descriptors start at byte 32 and are 32 bytes each, so these steps land on the first
    // byte of each one until the end mark 0x0D. The file must contain that mark, as the loop has
    // no other end.
    size_t mark = 32;
    while (s[mark] != 0x0D) mark += 32;
    // The header length is stored low byte first. The casts keep a byte above 127 from turning
    // negative.
    const size_t length = uint8_t(s[8]) | (uint8_t(s[9]) << 8);
    // Keeps the descriptors and their mark, puts in the extra bytes and appends the records from
    // where the old header ended.
    std::string out = s.substr(0, mark + 1) + std::string(extra, '\0') + s.substr(length);
    out[0] = version;
    // The new length must match the bytes written, or the records would be read from the wrong
    // offset. With three descriptors the mark is at 128; 263 extra bytes give 392, stored as 0x88
    // and 0x01.
    out[8] = char((mark + 1 + extra) & 0xFF);
    out[9] = char((mark + 1 + extra) >> 8);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << out;
}

// Headers the classic writers leave are packed and indexed like our own.
TEST_F(ReorgTest, TablesOfTheClassicWritersArePacked) {
    asWrittenBy(pf.data() / "KUNDEN.DBF", 0x03, 0);
    asWrittenBy(pf.data() / "ARTIKEL.DBF", 0x30, 263);
    Result r = run();
    ASSERT_EQ(r.code, 0) << r.text;
    EXPECT_EQ(keysOf("KUNDEN.DBF", "kdnr.ntx", "KDNR"), (std::vector<std::string>{"200   ", "300   ", "400   "}));
    EXPECT_EQ(testing::recordCount(pf.data() / "ARTIKEL.DBF"), 2u);
}

// A table the engine refuses for writing (its header promises more records than the file holds) is
// not packed and keeps its index; the run stops there, the tables before it packed.
TEST_F(ReorgTest, TableWithALyingCountIsNotPackedAndEndsTheStep) {
    const fs::path art = pf.data() / "ARTIKEL.DBF";
    std::string bytes;
    {
        std::ifstream in(art, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The record count starts at byte 4, low byte first, and is small enough here for the low byte
    // alone. A count of 3 would become 8, and the message would then name 8 and 3.
    bytes[4] = char(bytes[4] + 5);
    std::ofstream(art, std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(pf.data() / "ARTIKEL.cdx") << "old";
    Result r = run();
    EXPECT_EQ(r.code, 1);
    const unsigned count = uint8_t(bytes[4]);
    EXPECT_EQ(r.text, "Tabelle 'ARTIKEL' / BN  -  header says " + std::to_string(count) + " records, the file holds " +
                          std::to_string(count - 5));
    std::ifstream in(art, std::ios::binary);
    // Comparing all bytes also shows that the false count was not quietly corrected.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    std::ifstream cdx(pf.data() / "ARTIKEL.cdx");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cdx), {}), "old");
    EXPECT_EQ(testing::recordCount(pf.data() / "KUNDEN.DBF"), 3u);   // packed before
    // Record 1 belongs to an index of KUNDEN, which did succeed, yet it stays empty because a
    // later table failed.
    EXPECT_TRUE(idxDate(1).empty());
}

TEST_F(ReorgTest, LeftoversOfAKilledRunAreClearedAndNotUsed) {
    // Exactly the name under which the new kdnr.ntx is built, so the run has to cope with a broken
    // file in its way.
    std::ofstream(pf.data() / "xqtmp_kdnr.ntx") << "half";
    ASSERT_EQ(run().code, 0);
    EXPECT_FALSE(anyTempFile());
    EXPECT_EQ(keysOf("KUNDEN.DBF", "kdnr.ntx", "KDNR").size(), 3u);
}

// Records whose key an index must hold: every record (deleted ones too, as the classic engines
// index them) that meets the condition.
uint64_t expectedKeys(const fs::path& table, const std::string& condition) {
    auto t = Table::open(table);
    // Hidden records would be skipped by the walk and the count would fall short of an index built
    // on a table not yet packed or never packed.
    t->setDeletedHidden(false);
    uint64_t n = 0;
    for (t->goTop(); !t->eof(); t->skip())
        if (condition.empty() || t->evaluate(condition).logical()) ++n;
    return n;
}

// A run killed at any point leaves every index of the dictionary either sound and complete or
// absent (the next open builds it), and the reorganisation date unstamped; the next run finishes.
TEST_F(ReorgTest, RunKilledMidRebuildLeavesEachIndexValidOrAbsent) {
    // The points lie between two indexes of one table, at the pack of a later table, and at the
    // index of a table that is not packed.
    for (const char* killAt : {"Index kdname", "ARTIKEL      wird gepackt", "Index callkd"}) {
        SCOPED_TRACE(killAt);
        ProgramFolder fresh;
        const fs::path data = fresh.data();
        int status = testkit::inChild([&] {
            RunContext child;
            // The log view is called from within the run, so raising the signal here stops it at
            // the chosen message with no chance to clean up. Only the child process dies.
            child.log.setView([&](const std::string& info) {
                if (info.find(killAt) != std::string::npos) std::raise(SIGKILL);
            });
            AREORG_DATA(child, data, "BN", {kDay, "02:15:00"});
            return 0;
        });
        // A child that never met the text would return 0, so this also proves that the kill point
        // was reached.
        EXPECT_EQ(status, 254);   // ended by the signal
        struct Ntx {
            const char* file;
            const char* table;
            const char* condition;
        };
        for (const Ntx& n : {Ntx{"kdnr.ntx", "KUNDEN.DBF", ""}, Ntx{"kdname.ntx", "KUNDEN.DBF", "!empty(name)"},
                             Ntx{"callkd.ntx", "CALLS.DBF", ""}}) {
            // Absent is an allowed outcome; an index that exists must be complete.
            if (!fs::exists(data / n.file)) continue;
            xbase::ntx::CheckResult c = xbase::ntx::check(data / n.file);
            EXPECT_TRUE(c.ok()) << n.file;
            EXPECT_EQ(c.keys, expectedKeys(data / n.table, n.condition)) << n.file;
        }
        if (fs::exists(data / "ARTIKEL.cdx")) {
            EXPECT_TRUE(xbase::cdx::check(data / "ARTIKEL.cdx").empty());
        }
        {
            auto t = Table::open(data / "XQ_IDX.DBF");
            t->goTo(1);
            EXPECT_TRUE(t->date(t->field("IDX_DATE")).empty());
        }
        // A context without the killing view, on the same half-finished folder.
        RunContext again;
        ASSERT_EQ(AREORG_DATA(again, data, "BN", {kDay, "02:15:00"}).code, 0);
        for (const char* f : {"kdnr.ntx", "kdname.ntx", "callkd.ntx", "ARTIKEL.cdx"}) EXPECT_TRUE(fs::exists(data / f)) << f;
    }
}

TEST_F(ReorgTest, MissingDictionaryIsReported) {
    fs::remove(pf.data() / "XQ_IDX.DBF");
    Result r = run();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.text, "Tabelle 'XQ_IDX.DBF' / BN  nicht gefunden !");
}

}  // namespace
}  // namespace xq::caretaker
