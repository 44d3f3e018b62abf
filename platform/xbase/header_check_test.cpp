// A table's header checked against its fields and its file before anything writes: the headers the
// classic writers and our create() leave open for writing, every kind of lie is refused for
// writing (and read with a warning), and repair-header sets a lie right only when it is sure.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/xbase/dbf.h"
#include "platform/xbase/dbf_repair.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"
#include "platform/xbase/xqdb.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary | std::ios::trunc) << s; }

struct Outcome {
    int rc;
    std::string out, err;
};

Outcome xqdb(std::vector<std::string> args) {
    std::ostringstream out, err;
    int rc = xqdbRun(args, out, err);
    return {rc, out.str(), err.str()};
}

uint16_t le16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8)); }
void put16(std::string& s, size_t at, uint32_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A table of `records` records written through the engine (every third one deleted).
void fillTable(const fs::path& file, const std::string& fields, MemoKind memo, int records) {
    Table::create(file, fields, memo);
    TableOptions o;
    o.mode = OpenMode::Exclusive;
    auto t = Table::open(file, o);
    for (int i = 1; i <= records; ++i) {
        ASSERT_TRUE(t->append());
        t->putStr(0, "K" + std::to_string(i));
        if (i % 3 == 0) t->deleteRecord();
    }
    t->close();
}

// The table as another writer leaves it: version byte `version` and `extra` bytes after the
// descriptors' end mark (1: the byte our create() writes; 263 and 264: the Visual FoxPro back-link
// block).
void asWrittenBy(const fs::path& file, uint8_t version, uint32_t extra) {
    std::string s = readAll(file);
    size_t mark = 32;
    while (s[mark] != 0x0D) mark += 32;
    const uint16_t oldLength = le16(s, 8);
    std::string out = s.substr(0, mark + 1) + std::string(extra, '\0') + s.substr(oldLength);
    out[0] = char(version);
    put16(out, 8, uint32_t(mark + 1 + extra));
    writeAll(file, out);
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const XbaseError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Every version the engine reads, with each header length its writers leave, opens for writing,
// imports, reindexes and packs.
TEST(HeaderCheck, HeadersTheWritersLeaveOpenForWriting) {
    struct Version {
        uint8_t version;
        MemoKind memo;
        bool backLink;
    };
    const Version versions[] = {{0x03, MemoKind::None, false}, {0x83, MemoKind::Dbt, false},
                                {0x8B, MemoKind::Dbt, false},  {0xCB, MemoKind::Dbt, false},
                                {0xF5, MemoKind::Fpt, false},  {0xFB, MemoKind::Fpt, false},
                                {0x30, MemoKind::Fpt, true},   {0x31, MemoKind::None, true},
                                {0x32, MemoKind::None, true}};
    TempDir d("hdrok");
    int n = 0;
    for (const Version& v : versions) {
        std::vector<uint32_t> extras{0, 1};
        if (v.backLink) extras.insert(extras.end(), {263, 264});
        for (uint32_t extra : extras) {
            const std::string name = "t" + std::to_string(n++);
            const fs::path file = d / (name + ".dbf");
            const std::string where = name + " version " + std::to_string(v.version) + " +" + std::to_string(extra);
            std::string fields = "NR,C,6,0;BETRAG,N,10,2";
            if (v.memo != MemoKind::None) fields += ";BEM,M";
            fillTable(file, fields, v.memo, 4);
            asWrittenBy(file, v.version, extra);
            ASSERT_TRUE(DbfFile::open(file, false).headerLie().empty()) << where;
            {
                auto t = Table::open(file);
                ASSERT_TRUE(t->append()) << where;
                t->putStr(0, "NEW");
                t->putNum(1, 12.5);
                t->unlock();
            }
            writeAll(d / "rows.csv", "NR,BETRAG\r\nCSV1,1.25\r\nCSV2,2.50\r\n");
            Outcome imp = xqdb({"import", file.string(), (d / "rows.csv").string()});
            EXPECT_EQ(imp.rc, 0) << where << ": " << imp.err;
            const std::string ntx = (d / (name + ".ntx")).string();
            EXPECT_EQ(xqdb({"index", file.string(), ntx, "--key", "nr"}).rc, 0) << where;
            Outcome re = xqdb({"reindex", file.string(), "--index", ntx});
            EXPECT_EQ(re.rc, 0) << where << ": " << re.err;
            Outcome pk = xqdb({"pack", file.string(), "--index", ntx});
            EXPECT_EQ(pk.rc, 0) << where << ": " << pk.err;
            EXPECT_NE(pk.out.find("packed: 6 records kept, 1 removed"), std::string::npos) << where << ": " << pk.out;
            Outcome ck = xqdb({"check", file.string(), "--index", ntx});
            EXPECT_EQ(ck.rc, 0) << where << ": " << ck.err;
            EXPECT_EQ(ck.err, "") << where;
        }
    }
}

// Each lie is refused for every write (open for writing, import, pack, reindex) naming it, leaves
// the file byte for byte as it was, and is read with the records the file holds and a warning.
TEST(HeaderCheck, LyingHeadersAreRefusedForWritingAndReadWithAWarning) {
    TempDir d("hdrlie");
    const fs::path sound = d / "sound.dbf";
    fillTable(sound, "NR,C,6,0;BETRAG,N,10,2", MemoKind::None, 8);
    const std::string good = readAll(sound);
    const uint32_t hl = le16(good, 8);   // 32 + 2 * 32 + 2 = 98
    const uint32_t rl = le16(good, 10);
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        std::string message;
        bool readable;   // a read-only open goes on
    };
    const Case cases[] = {
        {"toolong", [&](std::string s) { put16(s, 8, hl + 1); return s; },
         "header length 99 but 2 fields need at most 98", true},
        {"toolong2", [&](std::string s) { put16(s, 8, hl + 3 * rl); return s; },
         "header length " + std::to_string(hl + 3 * rl) + " but 2 fields need at most 98", true},
        {"tooshort", [&](std::string s) { put16(s, 8, 96); return s; },
         "header length 96 but 2 fields need at least 97", false},
        {"reclen", [&](std::string s) { put16(s, 10, rl + 1); return s; }, "do not add up", false},
        {"cut", [&](std::string s) { return s.substr(0, hl + 3 * rl + rl / 2); },
         "header says 8 records, the file holds 3", true},
        {"count", [&](std::string s) { put32(s, 4, 11); return s; }, "header says 11 records, the file holds 8", true},
    };
    writeAll(d / "rows.csv", "NR\r\nX\r\n");
    writeAll(d / "t.ntx", "");
    for (const Case& c : cases) {
        const fs::path file = d / (std::string(c.name) + ".dbf");
        const std::string lying = c.damage(good);
        writeAll(file, lying);
        for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
            TableOptions o;
            o.mode = mode;
            const std::string msg = errorOf([&] { Table::open(file, o); });
            EXPECT_NE(msg.find(c.message), std::string::npos) << c.name << ": " << msg;
        }
        const std::vector<std::vector<std::string>> writes = {
            {"import", file.string(), (d / "rows.csv").string()},
            {"pack", file.string()},
            {"reindex", file.string(), "--index", (d / "t.ntx").string(), "--key", "nr"},
        };
        for (const auto& w : writes) {
            Outcome r = xqdb(w);
            EXPECT_EQ(r.rc, 1) << c.name << " " << w[0];
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << " " << w[0] << ": " << r.err;
        }
        EXPECT_EQ(readAll(file), lying) << c.name;
        Outcome dump = xqdb({"dump", file.string()});
        if (c.readable) {
            EXPECT_EQ(dump.rc, 0) << c.name << ": " << dump.err;
            EXPECT_NE(dump.err.find("warning: " + file.string() + ": " + c.message), std::string::npos)
                << c.name << ": " << dump.err;
            Outcome info = xqdb({"info", file.string()});
            EXPECT_NE(info.out.find("warning  the " + c.message), std::string::npos) << c.name << ": " << info.out;
        } else {
            EXPECT_EQ(dump.rc, 1) << c.name;
            EXPECT_NE(dump.err.find(c.message), std::string::npos) << c.name << ": " << dump.err;
        }
        EXPECT_EQ(readAll(file), lying) << c.name;
    }
}

// The customer table whose header length says 0xFFF0: repair-header brings every record back,
// changing nothing but header length and count.
TEST(HeaderCheck, RepairHeaderBringsBackTheRecordsInsideALyingHeader) {
    TempDir d("hdrfix");
    const fs::path file = d / "kunden.dbf";
    std::string fields;
    for (int i = 1; i <= 49; ++i) fields += (i > 1 ? ";F" : "F") + std::to_string(i) + ",C,10,0";
    fillTable(file, fields, MemoKind::None, 344);
    const std::string good = readAll(file);
    const std::string before = xqdb({"dump", file.string(), "--deleted"}).out;
    std::string lying = good;
    put16(lying, 8, 0xFFF0);
    writeAll(file, lying);
    const std::string msg = errorOf([&] { Table::open(file); });
    EXPECT_NE(msg.find("header length 65520 but 49 fields need at most 1602"), std::string::npos) << msg;

    Outcome r = xqdb({"repair-header", file.string()});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("header length  65520 -> 1602"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("records        344 -> 344"), std::string::npos) << r.out;
    EXPECT_EQ(readAll(file), good);
    EXPECT_EQ(xqdb({"dump", file.string(), "--deleted"}).out, before);
    EXPECT_EQ(xqdb({"pack", file.string()}).rc, 0);

    // A count of more records than the whole records up to the end-of-file byte is set to them.
    const std::string packed = readAll(file);
    std::string counted = packed;
    put32(counted, 4, 400);
    writeAll(file, counted);
    r = xqdb({"repair-header", file.string()});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("records        400 -> 230"), std::string::npos) << r.out;
    EXPECT_EQ(readAll(file), packed);
    r = xqdb({"repair-header", file.string()});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("nothing to repair"), std::string::npos) << r.out;
}

// Where the file does not show for certain what the header must say, nothing is written.
TEST(HeaderCheck, RepairHeaderChangesNothingWhenItCannotBeSure) {
    TempDir d("hdrunsure");
    const fs::path file = d / "t.dbf";
    fillTable(file, "NR,C,6,0;BETRAG,N,10,2", MemoKind::None, 8);
    const std::string good = readAll(file);
    const uint32_t hl = le16(good, 8), rl = le16(good, 10);
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        const char* why;
    };
    const Case cases[] = {
        // Cut short: records may be missing at the end, the count cannot be known.
        {"cut", [&](std::string s) { return s.substr(0, hl + 3 * rl + rl / 2); }, "end-of-file byte"},
        // A record whose flag is neither blank nor '*': no header length fits every record.
        {"flag", [&](std::string s) { put16(s, 8, 0xFFF0); s[hl + 2 * rl] = 'x'; return s; },
         "no header length"},
        {"reclen", [&](std::string s) { put16(s, 10, rl + 2); return s; }, "record length"},
    };
    for (const Case& c : cases) {
        const std::string lying = c.damage(good);
        writeAll(file, lying);
        Outcome r = xqdb({"repair-header", file.string()});
        EXPECT_EQ(r.rc, 1) << c.name;
        EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(readAll(file), lying) << c.name;
    }
    // Nor while another process has the table open.
    writeAll(file, good);
    {
        auto t = Table::open(file);
        Outcome r = xqdb({"repair-header", file.string()});
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readAll(file), good);
}
