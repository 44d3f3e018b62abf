// xqdb against damaged files and careless commands: each case starts from a copy of a reference
// file, changed in a byte or two where the case needs a damaged one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"
#include "platform/xbase/xqdb.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::copyFixture;
using xq::xbase::testing::TempDir;

namespace {

struct Outcome {
    int rc;
    std::string out, err;
};

Outcome xqdb(std::vector<std::string> args) {
    std::ostringstream out, err;
    int rc = xqdbRun(args, out, err);
    return {rc, out.str(), err.str()};
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The reference table of the CDX cases, its dates as its engine wrote them.
const std::vector<std::string> kGlsDates = {"--date-format", "yyyy.mm.dd", "--epoch", "1950"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

fs::path copyGls(const TempDir& d) {
    copyFixture(d, "cdxgls.fpt");
    copyFixture(d, "cdxgls.cdx");
    return copyFixture(d, "cdxgls.dbf");
}

fs::path copyCustomers(const TempDir& d) {
    copyFixture(d, "ntxcust.dbt");
    return copyFixture(d, "ntxcust.dbf");
}

TableOptions shared() { return TableOptions{}; }

TableOptions exclusive() {
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    return o;
}

}  // namespace

TEST(XqdbMisuse, CreateRefusesAnExistingTableAndReplacesOnlyWhenNoOneHasItOpen) {
    TempDir d("xqdbm");
    const std::string t = copyGls(d).string();
    const auto before = readAll(t);
    Outcome refused = xqdb({"create", t, "A,C,5"});
    EXPECT_EQ(refused.rc, 1);
    EXPECT_TRUE(contains(refused.err, "cdxgls.dbf: the table exists (--replace replaces it)")) << refused.err;
    EXPECT_EQ(readAll(t), before);
    {
        // Another user has it open, shared or alone: nothing is replaced.
        auto other = Table::open(t, shared());
        Outcome inUse = xqdb({"create", t, "A,C,5", "--replace"});
        EXPECT_EQ(inUse.rc, 1);
        EXPECT_TRUE(contains(inUse.err, "in use")) << inUse.err;
        EXPECT_EQ(readAll(t), before);
        EXPECT_EQ(other->lastRec(), 400u);
    }
    Outcome replaced = xqdb({"create", t, "A,C,5;NOTIZ,M", "--replace"});
    ASSERT_EQ(replaced.rc, 0) << replaced.err;
    auto fresh = Table::open(t, shared());
    EXPECT_EQ(fresh->lastRec(), 0u);
    EXPECT_EQ(fresh->fieldCount(), 2);
    EXPECT_FALSE(fs::exists(d / "cdxgls.cdx"));   // its tags told of records that are gone
    EXPECT_FALSE(fs::exists(d / "cdxgls.fpt"));   // the new table keeps its memos in a DBT file
    EXPECT_TRUE(fs::exists(d / "cdxgls.dbt"));
    for (const auto& e : fs::directory_iterator(d.path()))
        EXPECT_FALSE(contains(e.path().filename().string(), ".new")) << e.path();
}

TEST(XqdbMisuse, CreateRefusesMoreFieldsThanAHeaderHolds) {
    TempDir d("xqdbm");
    const auto fields = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i) list += (i ? ";F" : "F") + std::to_string(i) + ",C,1";
        return list;
    };
    Outcome tooMany = xqdb({"create", (d / "wide").string(), fields(2047)});
    EXPECT_EQ(tooMany.rc, 1);
    EXPECT_TRUE(contains(tooMany.err, "2047 fields do not fit a table header (at most 2046)")) << tooMany.err;
    EXPECT_FALSE(fs::exists(d / "wide.dbf"));
    ASSERT_EQ(xqdb({"create", (d / "wide").string(), fields(2046)}).rc, 0);
    EXPECT_EQ(Table::open(d / "wide.dbf", shared())->fieldCount(), 2046);
}

TEST(XqdbMisuse, IndexGivesUpOnAnotherUsersFileLockWithAMessage) {
    TempDir d("xqdbm");
    const std::string t = copyCustomers(d).string();
    auto other = Table::open(t, shared());
    ASSERT_TRUE(other->lockFile());
    Outcome r = xqdb({"index", t, "k.ntx", "--key", "kdnr"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(contains(r.err, "ntxcust.dbf: table is locked by another process (waited 10 seconds)")) << r.err;
    EXPECT_FALSE(fs::exists(d / "k.ntx"));
    // What the index could never be is told at once, lock or no lock.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--key", "replicate(name1, 10)"}, "k.ntx: the key is 300 characters long; a key has at most 255"},
             {{"--key", "kdnr", "--for", "kdnr"}, "k.ntx: the condition \"kdnr\" is no logical expression"},
             {{"--key", "kdnr" + std::string(300, ' ')}, "texts of an NTX file have at most 255 characters"},
         }) {
        Outcome bad = xqdb(with({"index", t, "k.ntx"}, args));
        EXPECT_EQ(bad.rc, 1);
        EXPECT_TRUE(contains(bad.err, message)) << bad.err;
    }
    Outcome cdx = xqdb({"index", t, "k.cdx", "--tag", "long", "--key", "replicate(name1, 8) + kdnr"});
    EXPECT_TRUE(contains(cdx.err, "k.cdx:LONG: key of 246 bytes: a CDX key has 1 to 240")) << cdx.err;
    EXPECT_FALSE(fs::exists(d / "k.ntx"));
    EXPECT_FALSE(fs::exists(d / "k.cdx"));
}

TEST(XqdbMisuse, CheckLeavesOutRecordsOthersAreWriting) {
    TempDir d("xqdbm");
    const std::string t = copyCustomers(d).string();
    copyFixture(d, "ntx_kdnr.ntx");
    const std::vector<std::string> check = {"check", t, "--index", "ntx_kdnr.ntx"};
    auto writer = Table::open(t, shared());
    writer->attachIndex("ntx_kdnr");
    // Appended, its entry still to come: the writer holds the new record.
    ASSERT_TRUE(writer->append());
    Outcome busy = xqdb(check);
    EXPECT_EQ(busy.rc, 0) << busy.err;
    EXPECT_EQ(busy.out, "ok ntx_kdnr.ntx: 300 keys (1 records being changed by other processes were left out)\n");
    writer->putStr(0, "999999");
    writer->unlock();
    Outcome quiet = xqdb(check);
    EXPECT_EQ(quiet.rc, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "ok ntx_kdnr.ntx: 301 keys\n");
    // A record no one holds and no entry tells of is a fault.
    writer.reset();
    {
        auto loose = Table::open(t, shared());
        ASSERT_TRUE(loose->append());
        loose->putStr(0, "888888");
        loose->unlock();   // no index attached: the file is not told
    }
    Outcome stale = xqdb(check);
    EXPECT_EQ(stale.rc, 1);
    EXPECT_TRUE(contains(stale.err, "ntx_kdnr.ntx: record 302: key not in the index")) << stale.err;
}

TEST(XqdbMisuse, ImportAppendsWholeRowsOrNothing) {
    TempDir d("xqdbm");
    const std::string t = (d / "kunden.dbf").string();
    ASSERT_EQ(xqdb({"create", t, "KDNR,C,6;SALDO,N,8,2;SEIT,D"}).rc, 0);
    writeAll(d / "in.csv", "KDNR,SALDO,SEIT\n000001,1.5,20240101\n000002,123456789,20240102\n000003,2,20240103\n");
    Outcome r = xqdb({"import", t, (d / "in.csv").string()});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(contains(r.err, "in.csv: row 3, field SALDO: \"123456789\" does not fit 8 places")) << r.err;
    Outcome dump = xqdb({"dump", t, "--deleted"});
    EXPECT_EQ(dump.out, " |000001|    1.50|20240101\n");
    fs::create_directory(d / "folder.csv");
    Outcome folder = xqdb({"import", t, (d / "folder.csv").string()});
    EXPECT_EQ(folder.rc, 1);
    EXPECT_TRUE(contains(folder.err, "folder.csv: is a folder, not a CSV file")) << folder.err;
}

TEST(XqdbMisuse, TableNamesResolveOnceFromTheCurrentFolder) {
    TempDir d("xqdbm");
    fs::create_directory(d / "d");
    copyGls(d);
    for (const char* f : {"cdxgls.dbf", "cdxgls.fpt", "cdxgls.cdx"}) fs::rename(d / f, d / "d" / f);
    const fs::path back = fs::current_path();
    fs::current_path(d.path());
    Outcome re = xqdb(with({"reindex", "d/cdxgls.dbf"}, kGlsDates));
    Outcome check = xqdb(with({"check", "d/cdxgls", "--index", "d/cdxgls.cdx"}, kGlsDates));
    Outcome info = xqdb({"info", "d/cdxgls.dbf"});
    fs::current_path(back);
    EXPECT_EQ(re.rc, 0) << re.err;
    EXPECT_TRUE(contains(re.out, "rebuilt cdxgls.cdx:FAKT_NR: 400 keys")) << re.out;
    EXPECT_EQ(check.rc, 0) << check.err;
    EXPECT_TRUE(contains(info.out, "  cdxgls.cdx:FAKT_NR key=fakt_nr")) << info.out << info.err;
}

TEST(XqdbMisuse, InfoMarksADamagedIndexAndListsTheOthers) {
    TempDir d("xqdbm");
    const std::string t = copyCustomers(d).string();
    copyFixture(d, "ntx_kdnr.ntx");
    std::string date = readAll(copyFixture(d, "ntx_date.ntx"));
    date[12] = 20;   // item size no longer fits the key length
    writeAll(d / "ntx_date.ntx", date);
    Outcome r = xqdb({"info", t});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "  ntx_date.ntx DAMAGED: damaged header: item size 20")) << r.out;
    EXPECT_TRUE(contains(r.out, "  ntx_kdnr.ntx key=kdnr for= unique=F descending=F keys=300\n")) << r.out;
}

TEST(XqdbMisuse, AConditionThatIsNotLogicalNamesTheIndex) {
    TempDir d("xqdbm");
    const std::string t = copyCustomers(d).string();
    std::string name = readAll(copyFixture(d, "ntx_name.ntx"));
    const std::string cond = "upper( name1 )";
    name.replace(282, 256, cond + std::string(256 - cond.size(), '\0'));
    writeAll(d / "ntx_name.ntx", name);
    Outcome r = xqdb({"dump", t, "--index", "ntx_name.ntx"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(contains(r.err, "ntx_name.ntx: order NTX_NAME: the condition \"upper( name1 )\" is no logical"))
        << r.err;
}

// A damaged leaf, then rebuilds: the compound file is written afresh each time, so the check is
// clean afterwards and the file has the size of a fresh build however often it is rebuilt.
TEST(XqdbMisuse, ReindexWritesTheCompoundFileAfresh) {
    TempDir d("xqdbm");
    const std::string t = copyGls(d).string();
    const fs::path cdx = d / "cdxgls.cdx";
    std::string bytes = readAll(cdx);
    bytes[0xa00 + 0x1f0] ^= 0x5a;   // the keys of the first leaf of FAKT_NR
    writeAll(cdx, bytes);
    const auto check = with({"check", t, "--index", cdx.string()}, kGlsDates);
    ASSERT_EQ(xqdb(check).rc, 1);
    for (int round = 0; round < 3; ++round) {
        Outcome re = xqdb(with({"reindex", t}, kGlsDates));
        ASSERT_EQ(re.rc, 0) << re.err;
        Outcome ok = xqdb(check);
        EXPECT_EQ(ok.rc, 0) << ok.err;
        EXPECT_EQ(fs::file_size(cdx), fs::file_size(xq::xbase::testing::fixtureDir() / "cdxgls.cdx"));
    }
    Outcome pack = xqdb(with({"pack", t}, kGlsDates));
    ASSERT_EQ(pack.rc, 0) << pack.err;
    EXPECT_EQ(xqdb(check).rc, 0);
    EXPECT_LE(fs::file_size(cdx), fs::file_size(xq::xbase::testing::fixtureDir() / "cdxgls.cdx"));
}

TEST(XqdbMisuse, ReindexBuildsAnUnreadableIndexAnewFromItsKey) {
    TempDir d("xqdbm");
    const std::string gls = copyGls(d).string();
    std::string bytes = readAll(d / "cdxgls.cdx");
    bytes[2] = '\x7f';   // the tag directory's root lies outside the file
    writeAll(d / "cdxgls.cdx", bytes);
    Outcome refused = xqdb(with({"reindex", gls}, kGlsDates));
    EXPECT_EQ(refused.rc, 1);
    EXPECT_TRUE(contains(refused.err, "cdxgls.cdx")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "its tag directory cannot be read; `xqdb reindex cdxgls.dbf --index cdxgls.cdx "
                                      "--key ... --tag ... --for ...`"))
        << refused.err;
    Outcome packRefused = xqdb(with({"pack", gls}, kGlsDates));
    EXPECT_EQ(packRefused.rc, 1);
    EXPECT_TRUE(contains(packRefused.err, "its tag directory cannot be read; `xqdb reindex")) << packRefused.err;
    Outcome rebuilt = xqdb(with({"reindex", gls, "--tag", "fakt_nr", "--key", "fakt_nr"}, kGlsDates));
    ASSERT_EQ(rebuilt.rc, 0) << rebuilt.err;
    EXPECT_EQ(rebuilt.out, "rebuilt cdxgls.cdx:FAKT_NR: 400 keys\n");
    EXPECT_EQ(xqdb(with({"check", gls, "--index", (d / "cdxgls.cdx").string()}, kGlsDates)).rc, 0);

    const std::string cust = copyCustomers(d).string();
    std::string ntx = readAll(copyFixture(d, "ntx_saldo.ntx"));
    ntx[0] = 'X';
    writeAll(d / "ntx_saldo.ntx", ntx);
    Outcome n = xqdb({"reindex", cust, "--index", "ntx_saldo.ntx", "--key", "saldo"});
    ASSERT_EQ(n.rc, 0) << n.err;
    EXPECT_EQ(n.out, "rebuilt ntx_saldo.ntx: 300 keys\n");
    EXPECT_EQ(xqdb({"check", cust, "--index", "ntx_saldo.ntx"}).rc, 0);
    // An index of another table is no damaged file: --key does not replace it.
    copyFixture(d, "ntx_kdnr.ntx");
    Outcome foreign = xqdb({"reindex", gls, "--index", (d / "ntx_kdnr.ntx").string(), "--key", "fakt_nr"});
    EXPECT_EQ(foreign.rc, 1);
    EXPECT_EQ(readAll(d / "ntx_kdnr.ntx"), readAll(xq::xbase::testing::fixtureDir() / "ntx_kdnr.ntx"));
}

// One changed byte links a leaf of a tag back to the one before it: every walk stops and says so
// with the file and the tag, instead of running for ever.
TEST(XqdbMisuse, ASiblingLoopStopsEveryWalkNamingFileAndTag) {
    TempDir d("xqdbm");
    const std::string t = copyGls(d).string();
    std::string bytes = readAll(d / "cdxgls.cdx");
    ASSERT_EQ(bytes[0xc09], '\x10');   // leaf 0xC00 of FAKT_NR links right to 0x1000
    bytes[0xc09] = '\x0a';             // now back to 0xA00
    writeAll(d / "cdxgls.cdx", bytes);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"dump", t, "--tag", "fakt_nr"},
             {"dump", t, "--tag", "fakt_nr", "--deleted"},
             {"check", t, "--index", (d / "cdxgls.cdx").string()}}) {
        Outcome r = xqdb(with(args, kGlsDates));
        EXPECT_EQ(r.rc, 1) << args[0];
        EXPECT_TRUE(contains(r.err, "cdxgls.cdx: tag FAKT_NR: sibling chain loops")) << r.err;
        EXPECT_LT(std::count(r.out.begin(), r.out.end(), '\n'), 100 * 400);
    }
}

// An index entry for a record the table does not have is told as a fault of the index.
TEST(XqdbMisuse, AnEntryForARecordThatDoesNotExistNamesTheIndex) {
    TempDir d("xqdbm");
    const std::string t = copyCustomers(d).string();
    std::string bytes = readAll(copyFixture(d, "ntx_kdnr.ntx"));
    const auto le = [&bytes](size_t at, size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return v;
    };
    const uint32_t root = le(4, 4);
    const uint32_t leaf = le(root + le(root + 2, 2), 4);   // child of the root's first item
    const size_t item = leaf + le(leaf + 2, 2);            // the leaf's first item
    bytes[item + 4] = '\x0f';                              // its record number: 9999
    bytes[item + 5] = '\x27';
    bytes[item + 6] = bytes[item + 7] = '\0';
    writeAll(d / "ntx_kdnr.ntx", bytes);
    Outcome r = xqdb({"dump", t, "--index", "ntx_kdnr.ntx"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(contains(r.err, "ntx_kdnr.ntx: order NTX_KDNR: an entry for record 9999, which the table does not have"))
        << r.err;
}

// A node past the end of an index file (a writer killed as it grew the file wrote the pointer to
// a new node but not the node) is found by the check; reindex and pack build every order anew from
// the keys and conditions its header or tag directory names, without reading the old trees.
TEST(XqdbMisuse, ReindexAndPackRebuildAnIndexWithANodePastItsEnd) {
    const auto putLe32 = [](std::string& bytes, size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
    };
    const auto le = [](const std::string& bytes, size_t at, size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return v;
    };
    for (const char* command : {"reindex", "pack"}) {
        TempDir d("xqdbm");
        const std::string gls = copyGls(d).string();
        const std::string cust = copyCustomers(d).string();
        // Every child of FAKT_NR's root (the node at 0xE00 over the leaves 0xA00 to 0x1400) lies past
        // the end; an interior entry ends in its child's offset, big-endian.
        std::string cdx = readAll(d / "cdxgls.cdx");
        for (const std::string child : {"\x0a", "\x0c", "\x10", "\x12", "\x14"}) {
            const std::string be = std::string(2, '\0') + child + std::string(1, '\0');
            const size_t at = cdx.find(be, 0xe0c);
            ASSERT_LT(at, 0x1000u);
            cdx.replace(at, 4, std::string("\0\x08\x7a\0", 4));
        }
        writeAll(d / "cdxgls.cdx", cdx);
        // Every child of the NTX's root lies past the end.
        std::string ntx = readAll(copyFixture(d, "ntx_kdnr.ntx"));
        const uint32_t root = le(ntx, 4, 4);
        for (uint32_t i = 0; i <= le(ntx, root, 2); ++i) putLe32(ntx, root + le(ntx, root + 2 + 2 * i, 2), 0x87a00);
        writeAll(d / "ntx_kdnr.ntx", ntx);
        for (const auto& [table, index, extra] :
             std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>{
                 {gls, "cdxgls.cdx", kGlsDates}, {cust, "ntx_kdnr.ntx", {}}}) {
            const fs::path file = d / index;
            const auto check = with({"check", table, "--index", file.string()}, extra);
            Outcome damaged = xqdb(check);
            ASSERT_EQ(damaged.rc, 1) << index;
            EXPECT_TRUE(contains(damaged.err, index)) << damaged.err;
            Outcome rebuilt = xqdb(with({command, table, "--index", file.string()}, extra));
            EXPECT_EQ(rebuilt.rc, 0) << command << " " << index << ": " << rebuilt.err;
            Outcome ok = xqdb(check);
            EXPECT_EQ(ok.rc, 0) << command << " " << index << ": " << ok.err;
        }
    }
}

// A memo file put back from an older copy or taken from another table leaves records pointing
// past its end or into the middle of another text: the check reports the record and field, never
// "ok".
TEST(XqdbMisuse, CheckReportsMemoPointersThatLeadNowhere) {
    struct Case {
        const char* name;
        MemoKind kind;
        const char* memoFile;
        const char* fault;
    };
    const auto fill = [](const fs::path& table, MemoKind kind, const std::vector<std::string>& memos) {
        Table::create(table, "NR,N,4,0;NOTE,M,10,0", kind);
        auto t = Table::open(table);
        for (const auto& m : memos) {
            ASSERT_TRUE(t->append());
            t->putNum(0, t->recno());
            t->putMemo(1, m);
            t->unlock();
        }
    };
    for (const Case& c :
         {Case{"dbt", MemoKind::Dbt, "t.dbt", "t.dbf: record 2, memo field NOTE: t.dbt: block 2 lies past the end"},
          Case{"fpt", MemoKind::Fpt, "t.fpt", "t.dbf: record 2, memo field NOTE: t.fpt: block 9 lies past the end"},
          Case{"fpt of another table", MemoKind::Fpt, "t.fpt",
               "t.dbf: record 2, memo field NOTE: t.fpt: block 9: no block header"}}) {
        TempDir d("xqdbm");
        const fs::path t = d / "t.dbf";
        if (std::string(c.name) == "fpt of another table") {
            // The other table's first text runs over many blocks where this table's texts start.
            fill(d / "o.dbf", c.kind, {std::string(2000, 'x')});
            fill(t, c.kind, {"one", "two", "three"});
            fs::copy_file(d / "o.fpt", d / c.memoFile, fs::copy_options::overwrite_existing);
        } else {
            // The memo file as it was after the first record.
            fill(t, c.kind, {"one"});
            fs::copy_file(d / c.memoFile, d / "older");
            {
                auto tab = Table::open(t);
                for (const char* m : {"two", "three"}) {
                    ASSERT_TRUE(tab->append());
                    tab->putNum(0, tab->recno());
                    tab->putMemo(1, m);
                    tab->unlock();
                }
            }
            fs::copy_file(d / "older", d / c.memoFile, fs::copy_options::overwrite_existing);
        }
        auto tab = Table::open(t, exclusive());
        tab->createIndex({"nr.ntx", "", "nr", "", false, false});
        tab.reset();
        Outcome r = xqdb({"check", t.string(), "--index", "nr.ntx"});
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_TRUE(contains(r.err, c.fault)) << c.name << ": " << r.err;
        EXPECT_FALSE(contains(r.out, "ok")) << c.name << ": " << r.out;
        // Deleted, the record's pointer is no longer the table's concern.
        {
            auto del = Table::open(t, exclusive());
            for (uint32_t rec : {2u, 3u}) {
                del->goTo(rec);
                del->deleteRecord();
                del->commit();
            }
        }
        EXPECT_EQ(xqdb({"check", t.string(), "--index", "nr.ntx"}).rc, 0) << c.name;
    }
}
