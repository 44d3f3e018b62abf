#include "platform/xbase/dbf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <fstream>

#include "platform/xbase/memo.h"
#include "platform/xbase/record.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

const fs::path kFixtures = fs::path(XQ_FIXTURES_DIR) / "xbase";

std::unique_ptr<Table> openFixture(const std::string& name) {
    TableOptions o;
    o.readOnly = true;
    auto t = Table::open(kFixtures / name, o);
    t->setDeletedHidden(false);  // compare with the reference data, deleted records included
    t->goTop();
    return t;
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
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

TEST(DbfFixtures, CustomerTableWithDbtMemo) {
    auto t = openFixture("ntxcust.dbf");
    EXPECT_EQ(t->dbf().version(), 0x83);
    EXPECT_EQ(t->memoKind(), MemoKind::Dbt);
    EXPECT_FALSE(t->dbf().hasStructuralIndex());
    EXPECT_EQ(t->lastRec(), 300u);
    EXPECT_EQ(formatFieldList(t->fields()),
              "KDNR,C,6,0;NAME1,C,30,0;PLZ,C,10,0;SALDO,N,12,2;VERTR,N,1,0;KDSPERRE,L,1,0;"
              "AUSBLENDEN,L,1,0;ERFASSTAM,D,8,0;MEMO,M,10,0");
    int kdnr = t->field("kdnr"), name = t->field("NAME1"), saldo = t->field("saldo"), vertr = t->field("vertr"),
        sperre = t->field("kdsperre"), aus = t->field("ausblenden"), erf = t->field("erfasstam"),
        memo = t->field("memo");

    ASSERT_TRUE(t->goTo(1));
    EXPECT_EQ(t->str(kdnr), "000037");
    EXPECT_EQ(trimmed(t->str(name)), "Meier 0001");
    EXPECT_DOUBLE_EQ(t->num(saldo), -1825.25);
    EXPECT_EQ(t->num(vertr), 1);
    EXPECT_FALSE(t->logical(sperre));
    EXPECT_EQ(t->date(erf), xq::Date::fromJulian(2460314));  // 2024-01-04
    EXPECT_EQ(t->memo(memo), "");

    ASSERT_TRUE(t->goTo(10));
    EXPECT_EQ(trimmed(t->str(name)), "M\xC3\xBCller 0010");            // CP850 0x81 -> ü
    EXPECT_EQ(trimmed(std::string(t->raw(name))), "M\x81ller 0010");
    EXPECT_EQ(t->memo(memo), "Memo of 000370 text text text text text text text text text text");

    ASSERT_TRUE(t->goTo(4));
    EXPECT_EQ(trimmed(t->str(name)), "\xC3\x96zdemir 0004");             // 0x99 -> Ö
    EXPECT_TRUE(t->logical(aus));

    ASSERT_TRUE(t->goTo(17));
    EXPECT_TRUE(t->date(erf).empty());

    ASSERT_TRUE(t->goTo(300));
    EXPECT_DOUBLE_EQ(t->num(saldo), 1837.50);
    EXPECT_EQ(t->num(vertr), 6);
    EXPECT_TRUE(t->logical(sperre));
    EXPECT_EQ(t->memo(memo).substr(0, 14), "Memo of 000100");

    // Every 23rd record is deleted; every fifth carries a memo.
    int deleted = 0, memos = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        EXPECT_EQ(t->deleted(), t->recno() % 23 == 0) << t->recno();
        deleted += t->deleted();
        std::string m = t->memo(memo);
        if (!m.empty()) {
            ++memos;
            EXPECT_EQ(m.substr(0, 14), "Memo of " + std::string(t->raw(kdnr)));
        }
    }
    EXPECT_EQ(deleted, 13);
    EXPECT_EQ(memos, 60);
}

TEST(DbfFixtures, GlsTableWithFptMemo) {
    auto t = openFixture("cdxgls.dbf");
    EXPECT_EQ(t->dbf().version(), 0xF5);
    EXPECT_EQ(t->memoKind(), MemoKind::Fpt);
    EXPECT_TRUE(t->dbf().hasStructuralIndex());
    EXPECT_EQ(t->lastRec(), 400u);
    int nr = t->field("FAKT_NR"), ang = t->field("TIMEST_ANG"), gls = t->field("TIMEST_GLS"),
        anf = t->field("ANFORDERN"), gew = t->field("GEWICHT"), bem = t->field("BEM");
    ASSERT_TRUE(t->goTo(1));
    EXPECT_EQ(t->str(nr), "003919");
    EXPECT_EQ(t->str(ang), "02.02.21 01:01:00");
    EXPECT_EQ(t->str(gls), "01.01.25 10:00:00");
    EXPECT_FALSE(t->logical(anf));
    EXPECT_DOUBLE_EQ(t->num(gew), -9.875);
    ASSERT_TRUE(t->goTo(6));
    EXPECT_EQ(t->memo(bem), "Bemerkung 003514------");
    EXPECT_EQ(t->value(gew).num().dec, 3);
    ASSERT_TRUE(t->goTo(31));
    EXPECT_TRUE(t->deleted());
    int deleted = 0, memos = 0;
    for (t->goTop(); !t->eof(); t->skip()) {
        deleted += t->deleted();
        std::string m = t->memo(bem);
        if (!m.empty()) {
            ++memos;
            EXPECT_EQ(m.substr(0, 16), "Bemerkung " + std::string(t->raw(nr)));
        }
    }
    EXPECT_EQ(deleted, 12);
    EXPECT_EQ(memos, 66);
}

TEST(DbfFixtures, BigOrderTable) {
    auto t = openFixture("bigauf.dbf");
    EXPECT_EQ(t->dbf().version(), 0x03);
    EXPECT_EQ(t->memoKind(), MemoKind::None);
    EXPECT_EQ(t->lastRec(), 20000u);
    int kdnr = t->field("KDNR"), aufnr = t->field("AUF_NR"), artnr = t->field("ARTNR"), anz = t->field("ANZ"),
        gesamt = t->field("GESAMT"), fakt = t->field("FAKT_NR");
    ASSERT_TRUE(t->goTo(3));
    EXPECT_EQ(t->str(kdnr), "000021");
    EXPECT_EQ(t->str(aufnr), "00003");
    EXPECT_EQ(trimmed(t->str(artnr)), "ART-000039");
    EXPECT_EQ(t->num(anz), 4);
    EXPECT_DOUBLE_EQ(t->num(gesamt), 39.80);
    EXPECT_EQ(t->str(fakt), "000003");
    ASSERT_TRUE(t->goTo(20000));
    EXPECT_EQ(t->str(aufnr), "00JH0");
    uint32_t n = 0;
    for (t->goTop(); !t->eof(); t->skip()) ++n;
    EXPECT_EQ(n, 20000u);
}

TEST(DbfFieldList, ParsesAndRejects) {
    auto f = parseFieldList("kdnr,C,6,0; SALDO,N,12,2;DATUM,D;OK,L;TEXT,M");
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].name, "KDNR");
    EXPECT_EQ(f[1].offset, 7u);
    EXPECT_EQ(f[1].decimals, 2);
    EXPECT_EQ(f[2].length, 8);
    EXPECT_EQ(f[4].length, 10);
    for (const char* bad : {"", "A,X,1", "A,C", "A,C,0", "A,N,3,2", "ABCDEFGHIJK,C,1", "A,C,1;A,C,2", "A,C,x"})
        EXPECT_THROW(parseFieldList(bad), XbaseError) << bad;
}

TEST(DbfCreate, HeaderLayoutAndRoundTrip) {
    TempDir d("dbf");
    Table::create(d / "t.dbf", "KDNR,C,6,0;SALDO,N,12,2;AM,D,8,0;OK,L,1,0;TXT,M,10,0", MemoKind::Dbt);
    EXPECT_TRUE(fs::exists(d / "t.dbt"));
    std::string bytes = readAll(d / "t.dbf");
    ASSERT_EQ(bytes.size(), 32u + 5 * 32 + 2 + 1);
    EXPECT_EQ(uint8_t(bytes[0]), 0x83);
    EXPECT_EQ(bytes.back(), '\x1A');
    {
        auto t = Table::open(d / "T", {});  // name without extension and case
        ASSERT_TRUE(t->append());
        t->putStr(0, "000042");
        t->putNum(1, -12.345);  // rounds half away from zero
        t->putDate(2, xq::Date::fromJulian(2451545));
        t->putLogical(3, true);
        t->putMemo(4, "Grüße");
        t->unlock();
    }
    bytes = readAll(d / "t.dbf");
    uint32_t hl = 32 + 5 * 32 + 2;
    EXPECT_EQ(bytes.size(), hl + 38 + 1);
    EXPECT_EQ(bytes.substr(hl, 28), " 000042      -12.3520000101T");
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    auto t = Table::open(d / "t.dbf", {});
    EXPECT_EQ(t->memo(4), "Grüße");
    EXPECT_EQ(t->memoRaw(4), "Gr\x81\xE1\x65");
}

TEST(DbfCreate, FoxProFlavour) {
    TempDir d("dbf");
    Table::create(d / "g.dbf", "NR,C,6,0;BEM,M", MemoKind::Fpt);
    EXPECT_TRUE(fs::exists(d / "g.fpt"));
    auto t = Table::open(d / "g.dbf", {});
    EXPECT_EQ(t->dbf().version(), 0xF5);
    EXPECT_EQ(t->memoKind(), MemoKind::Fpt);
    ASSERT_TRUE(t->append());
    t->putMemo(1, "hello");
    t->commit();
    EXPECT_EQ(t->memo(1), "hello");
}

TEST(DbfBadFiles, RefusedWithTheFileName) {
    TempDir d("dbfbad");
    Table::create(d / "good.dbf", "A,C,4,0;B,N,5,0");
    {
        auto t = Table::open(d / "good.dbf", {});
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(t->append());
            t->putStr(0, "r" + std::to_string(i));
        }
    }
    const std::string good = readAll(d / "good.dbf");
    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"short.dbf", [](std::string s) { return s.substr(0, 20); }, "truncated"},
        {"cuthdr.dbf", [](std::string s) { return s.substr(0, 70); }, "truncated"},
        {"reclen.dbf", [](std::string s) { s[10] = 9; return s; }, "do not add up"},
        {"hdrlen.dbf", [](std::string s) { s[8] = 80; s[9] = 0; return s; }, "header length 80 but 2 fields need at least 97"},
        {"type.dbf", [](std::string s) { s[32 + 11] = 'X'; return s; }, "unknown type"},
    };
    for (const auto& c : cases) {
        writeAll(d / c.name, c.damage(good));
        std::string msg = errorOf([&] { Table::open(d / c.name, {}); });
        EXPECT_NE(msg.find(c.name), std::string::npos) << c.name << ": " << msg;
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.name << ": " << msg;
        // A refused file is left as it was.
        EXPECT_EQ(readAll(d / c.name), c.damage(good)) << c.name;
    }
}

TEST(DbfBadFiles, CountPastTheEndUsesWhatFits) {
    TempDir d("dbfbad");
    Table::create(d / "t.dbf", "A,C,4,0");
    {
        auto t = Table::open(d / "t.dbf", {});
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(t->append());
            t->putStr(0, "r" + std::to_string(i + 1));
        }
    }
    std::string s = readAll(d / "t.dbf");
    s[4] = 9;                                   // the header promises 9 records
    s.resize(s.size() - 1 - 5 - 2);             // cut the EOF byte, record 5 and part of record 4
    writeAll(d / "t.dbf", s);
    TableOptions readOnly;
    readOnly.readOnly = true;
    auto t = Table::open(d / "t.dbf", readOnly);
    EXPECT_TRUE(t->dbf().countRepaired());
    EXPECT_EQ(t->dbf().headerCount(), 9u);
    EXPECT_EQ(t->lastRec(), 3u);
    EXPECT_EQ(t->dbf().headerLie(), "header says 9 records, the file holds 3");
    uint32_t n = 0;
    for (t->goTop(); !t->eof(); t->skip()) ++n;
    EXPECT_EQ(n, 3u);
    t.reset();
    // Nothing writes into a file that lost records: an append would bury the cut behind a sound
    // count.
    for (OpenMode mode : {OpenMode::Shared, OpenMode::Exclusive}) {
        TableOptions o;
        o.mode = mode;
        std::string msg = errorOf([&] { Table::open(d / "t.dbf", o); });
        EXPECT_NE(msg.find("header says 9 records, the file holds 3"), std::string::npos) << msg;
    }
    EXPECT_EQ(readAll(d / "t.dbf"), s);
}

TEST(DbfRecordCodec, NumbersDatesLogicals) {
    FieldDef n{"N", 'N', 8, 2, 1};
    char rec[16];
    std::memset(rec, ' ', sizeof rec);
    struct NumCase {
        double v;
        const char* text;
    };
    for (const auto& c : std::initializer_list<NumCase>{{2.675, "    2.68"}, {-2.675, "   -2.68"}, {0.005, "    0.01"},
                                                        {-0.001, "    0.00"}, {99999.994, "99999.99"}, {0, "    0.00"}}) {
        ASSERT_TRUE(encodeNumber(c.v, n, rec)) << c.v;
        EXPECT_EQ(std::string(rec + 1, 8), c.text) << c.v;
        EXPECT_NEAR(decodeNumber(std::string_view(rec + 1, 8)), std::stod(c.text), 1e-9);
    }
    EXPECT_FALSE(encodeNumber(100000, n, rec));
    EXPECT_FALSE(encodeNumber(-10000, n, rec));
    EXPECT_EQ(decodeNumber("********"), 0);
    EXPECT_EQ(decodeNumber("        "), 0);
    EXPECT_EQ(decodeDate("20240229"), xq::Date::fromJulian(2460370));
    EXPECT_TRUE(decodeDate("20230229").empty());
    EXPECT_TRUE(decodeDate("        ").empty());
    FieldDef dd{"D", 'D', 8, 0, 1};
    encodeDate(xq::Date::fromJulian(2451545), dd, rec);
    EXPECT_EQ(std::string(rec + 1, 8), "20000101");
    for (char c : std::string("TtYyJj")) EXPECT_TRUE(decodeLogical(c));
    for (char c : std::string("FfNn ?")) EXPECT_FALSE(decodeLogical(c));
}

// Numbers are written as printf writes the value rounded half away from zero, for every width
// and number of decimals, whether they fit or not.
TEST(DbfRecordCodec, NumbersAsPrintfWritesThem) {
    auto reference = [](double v, const FieldDef& f) -> std::string {
        double scale = std::pow(10.0, f.decimals);
        double x = std::round(v * scale + std::copysign(std::fabs(v * scale) * 4e-15, v * scale));
        double r = x / scale;
        if (r == 0) r = 0;
        char buf[64];
        int n = std::snprintf(buf, sizeof buf, "%*.*f", int(f.length), int(f.decimals), r);
        return n > int(f.length) ? std::string("(too wide)") : std::string(buf, size_t(n));
    };
    std::mt19937_64 rng(7);
    std::vector<double> values{0, -0.0, 0.5, -0.5, 1, -1, 9.95, 2.675, -2.675, 0.045, 999999.995, -0.004,
                               123456789012.345, 1e14, -1e14, 4.35, 1.005, 0.1, 7e-7};
    for (int i = 0; i < 1500; ++i) {
        const double mag = std::pow(10.0, double(rng() % 16) - 3);
        values.push_back(double(int64_t(rng() % 2000001) - 1000000) / 1000000.0 * mag);
        values.push_back(double(int64_t(rng() % 200001) - 100000) / 100.0);  // cents
    }
    for (uint16_t len : {1, 3, 6, 8, 12, 20}) {
        for (uint8_t dec : {0, 1, 2, 3, 4, 8}) {
            if (dec > 0 && dec + 2 > len) continue;
            FieldDef f{"N", 'N', len, dec, 1};
            for (double v : values) {
                char rec[32];
                std::memset(rec, '#', sizeof rec);
                const std::string want = reference(v, f);
                const bool fits = encodeNumber(v, f, rec);
                EXPECT_EQ(fits ? std::string(rec + 1, len) : std::string("(too wide)"), want)
                    << v << " in N " << len << "," << int(dec);
            }
        }
    }
}

TEST(DbfFoxPro, VisualFoxProFieldsAreReadOnly) {
    TempDir d("fox");
    // A Visual FoxPro table by hand: I, B, Y, T, a binary memo reference and a C field.
    struct F {
        const char* name;
        char type;
        uint8_t len, dec;
    };
    const F fs[] = {{"ID", 'I', 4, 0}, {"RATE", 'B', 8, 2}, {"PRICE", 'Y', 8, 4}, {"STAMP", 'T', 8, 0},
                    {"NOTE", 'M', 4, 0}, {"NAME", 'C', 5, 0}};
    const uint16_t hl = 32 + 6 * 32 + 1 + 263, rl = 1 + 4 + 8 + 8 + 8 + 4 + 5;
    std::string h(hl, '\0');
    h[0] = 0x30;
    h[4] = 1;
    h[8] = char(hl & 0xFF);
    h[9] = char(hl >> 8);
    h[10] = char(rl);
    for (size_t i = 0; i < 6; ++i) {
        std::memcpy(&h[32 + 32 * i], fs[i].name, std::strlen(fs[i].name));
        h[32 + 32 * i + 11] = fs[i].type;
        h[32 + 32 * i + 16] = char(fs[i].len);
        h[32 + 32 * i + 17] = char(fs[i].dec);
    }
    h[32 + 6 * 32] = 0x0D;
    std::string rec(rl, '\0');
    rec[0] = ' ';
    int32_t id = -42;
    double rate = 1.5;
    int64_t price = 123456;  // 12.3456
    int32_t jd = 2451545, ms = 0;
    uint32_t memo = 8;
    std::memcpy(&rec[1], &id, 4);
    std::memcpy(&rec[5], &rate, 8);
    std::memcpy(&rec[13], &price, 8);
    std::memcpy(&rec[21], &jd, 4);
    std::memcpy(&rec[25], &ms, 4);
    std::memcpy(&rec[29], &memo, 4);
    std::memcpy(&rec[33], "abc  ", 5);
    writeAll(d / "vfp.dbf", h + rec + "\x1A");
    MemoFile::create(d / "vfp.fpt", MemoKind::Fpt);
    {
        auto m = MemoFile::open(d / "vfp.fpt", MemoKind::Fpt, true);
        ASSERT_EQ(m->write(0, "fox memo"), 8u);
    }
    auto t = Table::open(d / "vfp.dbf", {});
    EXPECT_EQ(t->memoKind(), MemoKind::Fpt);
    EXPECT_EQ(t->num(0), -42);
    EXPECT_DOUBLE_EQ(t->num(1), 1.5);
    EXPECT_DOUBLE_EQ(t->num(2), 12.3456);
    EXPECT_EQ(t->value(3).date(), xq::Date::fromJulian(2451545));
    EXPECT_EQ(t->memo(4), "fox memo");
    EXPECT_EQ(t->str(5), "abc  ");
    ASSERT_TRUE(t->lockRecord());
    for (int f : {0, 1, 2, 3}) EXPECT_THROW(t->putRaw(f, "x"), XbaseError) << f;
    t->putMemo(4, "a longer fox memo text");
    t->putStr(5, "xyz");
    t->unlock();
    t->goTo(1);
    EXPECT_EQ(t->memo(4), "a longer fox memo text");
    EXPECT_EQ(t->num(0), -42);
}
