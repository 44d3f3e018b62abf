#include "platform/xbase/xqdb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

const fs::path kFixtures = fs::path(XQ_FIXTURES_DIR) / "xbase";

struct Outcome {
    int rc;
    std::string out, err;
};

Outcome xqdb(std::vector<std::string> args) {
    std::ostringstream out, err;
    int rc = xqdbRun(args, out, err);
    return {rc, out.str(), err.str()};
}

void writeFile(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

}  // namespace

TEST(Xqdb, HelpAndBadArguments) {
    Outcome h = xqdb({"help"});
    EXPECT_EQ(h.rc, 0);
    EXPECT_NE(h.out.find("usage: xqdb"), std::string::npos);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"frobnicate", "t"}, {"dump"}, {"dump", "t", "--bogus"}, {"dump", "t", "--index"},
             {"create", "t"}, {"create", "t", "A,X,1"}, {"index", "t", "i.ntx"}, {"index", "t", "i.cdx", "--key", "a"},
             {"index", "t", "i.idx", "--key", "a"}, {"check", "t"}}) {
        Outcome r = xqdb(args);
        EXPECT_EQ(r.rc, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage: xqdb"), std::string::npos);
    }
    TempDir d("xqdb");
    ASSERT_EQ(xqdb({"create", (d / "plain").string(), "KDNR,C,6,0"}).rc, 0);
    Outcome noCdx = xqdb({"dump", (d / "plain").string(), "--tag", "kdnr"});
    EXPECT_EQ(noCdx.rc, 1);
    EXPECT_NE(noCdx.err.find("no compound index of its own"), std::string::npos) << noCdx.err;
    Outcome missing = xqdb({"dump", "/nonexistent/kunden.dbf"});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_NE(missing.err.find("kunden.dbf"), std::string::npos) << missing.err;
}

TEST(Xqdb, CreateImportDump) {
    TempDir d("xqdb");
    std::string t = (d / "kunden").string();
    Outcome c = xqdb({"create", t, "KDNR,C,6,0;NAME,C,12,0;SALDO,N,8,2;SEIT,D;AKTIV,L;NOTIZ,M"});
    ASSERT_EQ(c.rc, 0) << c.err;
    EXPECT_TRUE(fs::exists(d / "kunden.dbt"));
    writeFile(d / "in.csv",
              "kdnr,Name,SALDO,seit,aktiv,notiz\r\n"
              "000001,Müller,12.5,2024-01-31,J,\"zwei\nZeilen, mit \"\"Zitat\"\"\"\r\n"
              "000002,\"Meier, K.\",-3,20231224,N,\r\n"
              "000003,Zander,,,T,x|y\n");
    Outcome i = xqdb({"import", t, (d / "in.csv").string()});
    ASSERT_EQ(i.rc, 0) << i.err;
    EXPECT_EQ(i.out, "imported 3 records\n");
    Outcome plain = xqdb({"dump", t, "--recno"});
    ASSERT_EQ(plain.rc, 0) << plain.err;
    EXPECT_EQ(plain.out,
              "1|000001|Müller      |   12.50|20240131|T|zwei\\nZeilen, mit \"Zitat\"\n"
              "2|000002|Meier, K.   |   -3.00|20231224|F|\n"
              "3|000003|Zander      |        |        |T|x\\|y\n");
    Outcome csv = xqdb({"dump", t, "--csv"});
    ASSERT_EQ(csv.rc, 0);
    EXPECT_EQ(csv.out,
              "KDNR,NAME,SALDO,SEIT,AKTIV,NOTIZ\r\n"
              "000001,Müller,12.50,20240131,T,\"zwei\nZeilen, mit \"\"Zitat\"\"\"\r\n"
              "000002,\"Meier, K.\",-3.00,20231224,F,\r\n"
              "000003,Zander,,,T,x|y\r\n");
    writeFile(d / "bad.csv", "KDNR,SALDO\n000004,12x\n");
    Outcome bad = xqdb({"import", t, (d / "bad.csv").string()});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_NE(bad.err.find("bad.csv: row 2, field SALDO"), std::string::npos) << bad.err;
    writeFile(d / "badcol.csv", "KDNR,NOPE\n");
    EXPECT_EQ(xqdb({"import", t, (d / "badcol.csv").string()}).rc, 1);
}

TEST(Xqdb, IndexCheckPack) {
    TempDir d("xqdb");
    std::string t = (d / "kunden.dbf").string();
    ASSERT_EQ(xqdb({"create", t, "KDNR,C,6,0;NAME,C,12,0"}).rc, 0);
    std::string rows = "KDNR,NAME\n";
    for (int i = 9; i >= 1; --i) rows += "00000" + std::to_string(i) + ",N" + std::to_string(i) + "\n";
    writeFile(d / "in.csv", rows);
    ASSERT_EQ(xqdb({"import", t, (d / "in.csv").string()}).rc, 0);
    Outcome ix = xqdb({"index", t, "kdnr.ntx", "--key", "kdnr", "--for", "kdnr <> '000005'"});
    ASSERT_EQ(ix.rc, 0) << ix.err;
    EXPECT_EQ(ix.out, "built kdnr.ntx: 8 keys\n");
    Outcome dump = xqdb({"dump", t, "--index", "kdnr", "--recno"});
    EXPECT_EQ(dump.out.substr(0, 9), "9|000001|");
    Outcome ok = xqdb({"check", t, "--index", "kdnr.ntx"});
    EXPECT_EQ(ok.rc, 0) << ok.err;
    EXPECT_EQ(ok.out, "ok kdnr.ntx: 8 keys\n");

    // Change a key behind the index's back: the check names the record.
    {
        auto tab = Table::open(t, {});
        ASSERT_TRUE(tab->goTo(3));
        ASSERT_TRUE(tab->lockRecord());
        tab->putStr(0, "000077");
        tab->unlock();  // no index attached: the file is not told
    }
    Outcome bad = xqdb({"check", t, "--index", "kdnr.ntx"});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_NE(bad.err.find("kdnr.ntx: record 3:"), std::string::npos) << bad.err;
    Outcome re = xqdb({"reindex", t, "--index", "kdnr.ntx"});
    EXPECT_EQ(re.rc, 0) << re.err;
    EXPECT_EQ(re.out, "rebuilt kdnr.ntx: 8 keys\n");
    EXPECT_EQ(xqdb({"check", t, "--index", "kdnr.ntx"}).rc, 0);

    {
        auto tab = Table::open(t, {});
        tab->attachIndex("kdnr");
        for (uint32_t r : {1u, 2u}) {
            tab->goTo(r);
            ASSERT_TRUE(tab->lockRecord());
            tab->deleteRecord();
        }
    }
    Outcome p = xqdb({"pack", t, "--index", "kdnr.ntx"});
    EXPECT_EQ(p.rc, 0) << p.err;
    EXPECT_EQ(p.out, "packed: 7 records kept, 2 removed\n");
    EXPECT_EQ(xqdb({"check", t, "--index", "kdnr.ntx"}).out, "ok kdnr.ntx: 6 keys\n");
    Outcome info = xqdb({"info", t});
    EXPECT_NE(info.out.find("records  7\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  kdnr.ntx key=kdnr for=kdnr <> '000005' unique=F descending=F keys=6\n"),
              std::string::npos)
        << info.out;

    // A tag of the table's own compound file.
    Outcome cdx = xqdb({"index", t, "kunden.cdx", "--tag", "byname", "--key", "upper(name)", "--descending"});
    ASSERT_EQ(cdx.rc, 0) << cdx.err;
    EXPECT_EQ(cdx.out, "built kunden.cdx:BYNAME: 7 keys\n");
    EXPECT_TRUE(Table::open(t, {})->dbf().hasStructuralIndex());  // the CDX engines open it with the table
    EXPECT_EQ(xqdb({"dump", t, "--index", "byname"}).out.substr(0, 10), "000077|N7 ");
    // A tag alone is one of the table's own CDX file.
    ASSERT_EQ(xqdb({"index", t, "kunden.cdx", "--tag", "upname", "--key", "upper(name)"}).rc, 0);
    EXPECT_EQ(xqdb({"dump", t, "--tag", "upname", "--recno"}).out.substr(0, 12), "7|000001|N1 ");
    Outcome noTag = xqdb({"dump", t, "--tag", "nosuch"});
    EXPECT_EQ(noTag.rc, 1);
    EXPECT_NE(noTag.err.find("no tag NOSUCH"), std::string::npos) << noTag.err;
    EXPECT_EQ(xqdb({"check", t, "--index", "kunden.cdx"}).rc, 0);
}

TEST(Xqdb, ChecksTheReferenceIndexes) {
    Outcome r = xqdb({"check", (kFixtures / "ntxcust.dbf").string(), "--index", (kFixtures / "ntx_vertr.ntx").string(),
                  "--index", (kFixtures / "ntx_date.ntx").string()});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "ok ntx_vertr.ntx: 300 keys\nok ntx_date.ntx: 300 keys\n");
    Outcome g = xqdb({"check", (kFixtures / "cdxgls").string(), "--index", (kFixtures / "cdxgls.cdx").string(),
                  "--date-format", "yyyy.mm.dd", "--epoch", "1950"});
    EXPECT_EQ(g.rc, 0) << g.err;
    Outcome b = xqdb({"check", (kFixtures / "bigauf").string(), "--index", (kFixtures / "bigauf.cdx").string()});
    EXPECT_EQ(b.rc, 0) << b.err;
}

TEST(Xqdb, CheckTakesEveryIndexNamedAndRefusesUnknownOnes) {
    TempDir d("xqdb");
    std::string t = (d / "kunden.dbf").string();
    ASSERT_EQ(xqdb({"create", t, "KDNR,C,6,0;NAME,C,12,0"}).rc, 0);
    writeFile(d / "in.csv", "KDNR,NAME\n000002,B\n000001,A\n000003,C\n");
    ASSERT_EQ(xqdb({"import", t, (d / "in.csv").string()}).rc, 0);
    ASSERT_EQ(xqdb({"index", t, "kdnr.ntx", "--key", "kdnr"}).rc, 0);
    ASSERT_EQ(xqdb({"index", t, "name.ntx", "--key", "name"}).rc, 0);
    Outcome both = xqdb({"check", t, "--index", "kdnr.ntx", "name.ntx"});
    EXPECT_EQ(both.rc, 0) << both.err;
    EXPECT_EQ(both.out, "ok kdnr.ntx: 3 keys\nok name.ntx: 3 keys\n");
    for (const auto& unknown : {"nosuch", "nosuch.ntx", "nosuch.cdx"}) {
        Outcome r = xqdb({"check", t, "--index", "kdnr.ntx", unknown, "name.ntx"});
        EXPECT_EQ(r.rc, 1) << unknown;
        EXPECT_NE(r.err.find("nosuch"), std::string::npos) << r.err;
    }
    // The names end at the next option.
    Outcome opt = xqdb({"check", t, "--index", "kdnr.ntx", "name.ntx", "--epoch", "1950"});
    EXPECT_EQ(opt.rc, 0) << opt.err;
}

// The classic engine does not keep equal keys in record order: such a file is sound.
TEST(Xqdb, CheckPassesEqualKeysOutOfRecordOrder) {
    TempDir d("xqdb");
    std::string t = (d / "kunden.dbf").string();
    ASSERT_EQ(xqdb({"create", t, "KDNR,C,6,0;NAME,C,12,0"}).rc, 0);
    writeFile(d / "in.csv", "KDNR,NAME\n000001,A\n000001,B\n000001,C\n000002,D\n");
    ASSERT_EQ(xqdb({"import", t, (d / "in.csv").string()}).rc, 0);
    ASSERT_EQ(xqdb({"index", t, "kdnr.ntx", "--key", "kdnr"}).rc, 0);
    // The root is the only page: swap the record numbers of its first and third item (both key
    // 000001), as the classic engine may leave them. Page: u16 count, u16 item offsets; item: u32
    // child, u32 record number, key.
    const fs::path ntx = d / "kdnr.ntx";
    std::string bytes;
    {
        std::ifstream in(ntx, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto u16 = [&](size_t at) { return size_t(uint8_t(bytes[at])) | size_t(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t root = u32(4);
    ASSERT_EQ(u16(root), 4u);
    const size_t first = root + u16(root + 2) + 4, third = root + u16(root + 6) + 4;
    ASSERT_EQ(u32(first), 1u);
    ASSERT_EQ(u32(third), 3u);
    std::swap_ranges(bytes.begin() + long(first), bytes.begin() + long(first) + 4, bytes.begin() + long(third));
    writeFile(ntx, bytes);
    Outcome r = xqdb({"check", t, "--index", "kdnr.ntx"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "ok kdnr.ntx: 4 keys\n");
}
