/*
 * Tests the compound index code by comparing what its tags return with an independent source: the
 * manifest of the reference files, keys computed again from the raw table, or an in-memory model
 * that gets the same inserts and removes. Small helpers walk a tag in either direction under their
 * own read lock, and the tests compare the resulting lists of records and keys. Changes are made
 * between lockWrite() and unlock(), and many tests finish by running cdx::check() over the file.
 * Further groups cover key encoding, adding and deleting tags, handles and processes sharing one
 * file, and files damaged on purpose, each on a file in its own temporary directory.
 */
#include "platform/xbase/cdx.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/xbase/osfile.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::Value;
using xq::xbase::testing::copyFixture;
using xq::xbase::testing::ManifestOrder;
using xq::xbase::testing::TempDir;

namespace {

const fs::path& kFixtures = xq::xbase::testing::fixtureDir();

std::string upper(std::string s) {
    // toupper() is undefined for negative values, so a char above 127 has to pass through unsigned
    // char first.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One read lock spans the whole walk, so the list shows a single state of the file even while
// others write. An empty tag gives an empty list because gotoTop() is false. The function locks
// and unlocks itself, and the tests call it while they hold no lock of their own.
std::vector<uint32_t> topToBottom(IndexOrder& o) {
    std::vector<uint32_t> r;
    o.lockRead();
    for (bool ok = o.gotoTop(); ok; ok = o.next()) r.push_back(o.recno());
    o.unlock();
    return r;
}

// The same walk through gotoBottom() and prev(). Comparing its reverse with topToBottom() shows a
// broken backward step, which a forward walk would not notice.
std::vector<uint32_t> bottomToTop(IndexOrder& o) {
    std::vector<uint32_t> r;
    o.lockRead();
    for (bool ok = o.gotoBottom(); ok; ok = o.prev()) r.push_back(o.recno());
    o.unlock();
    return r;
}

// The key is copied into a string of its own, so that an entry stays valid after the cursor has
// moved on and the lock is gone.
std::vector<KeyEntry> entriesOf(IndexOrder& o) {
    std::vector<KeyEntry> r;
    o.lockRead();
    for (bool ok = o.gotoTop(); ok; ok = o.next()) r.push_back({std::string(o.key()), o.recno()});
    o.unlock();
    return r;
}

// Tag names come back from the file in upper case, so "gewicht" finds GEWICHT. The pointer still
// belongs to the vector and dies when that is cleared; an unknown name gives nullptr.
IndexOrder* byName(std::vector<std::unique_ptr<IndexOrder>>& tags, const std::string& name) {
    for (auto& t : tags)
        if (t->info().name == upper(name)) return t.get();
    return nullptr;
}

// A tiny DBF reader for the reference tables: records as raw field texts, deleted flags.
struct Dbf {
    std::vector<std::string> names;
    // Offset and length of each field within a row, parallel to names. Offsets start at 1 because
    // byte 0 of a DBF record is its deleted flag.
    std::vector<std::pair<size_t, size_t>> spans;
    // Whole records, flag byte included; record number n is rows[n - 1].
    std::vector<std::string> rows;
    // Takes record numbers from 1; 0 would index far out of range. The text keeps its padding,
    // which matters because index keys are built from the full field width. An unknown field name
    // gives an empty string.
    std::string get(size_t rec, const std::string& name) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return rows[rec - 1].substr(spans[i].first, spans[i].second);
        return {};
    }
};

// Reads the little-endian header: record count at offset 4, header length at 8, record length at
// 10. Deleted records are kept, so that row positions still match record numbers.
Dbf readDbf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(in)), {});
    auto u16 = [&](size_t o) { return size_t(uint8_t(d[o]) | uint8_t(d[o + 1]) << 8); };
    uint32_t count = uint32_t(uint8_t(d[4]) | uint8_t(d[5]) << 8 | uint8_t(d[6]) << 16 | uint8_t(d[7]) << 24);
    size_t hl = u16(8), rl = u16(10);
    Dbf db;
    size_t pos = 1;
    // Field descriptors are 32 bytes each and end at a 0x0d byte. A first field of 6 bytes gets
    // the span {1, 6}, and the next one starts at 7.
    for (size_t o = 32; d[o] != 0x0d; o += 32) {
        // The name is NUL-terminated inside its descriptor, so the C string constructor stops at
        // the right place.
        db.names.push_back(std::string(d.c_str() + o));
        size_t len = uint8_t(d[o + 16]);
        db.spans.push_back({pos, len});
        pos += len;
    }
    for (uint32_t r = 0; r < count; ++r) db.rows.push_back(d.substr(hl + r * rl, rl));
    return db;
}

// Turns "yyyymmdd" into a Julian day number, and a blank date into 0. Counting years from March
// puts the leap day at the end of the year: for 20000101, a = 1, yy = 6799 and mm = 10, so the sum
// is 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 = 2451545.
int32_t julian(const std::string& ymd) {
    if (ymd.find_first_not_of(' ') == std::string::npos) return 0;
    int y = std::stoi(ymd.substr(0, 4)), m = std::stoi(ymd.substr(4, 2)), d = std::stoi(ymd.substr(6, 2));
    int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The key expression is just a distinct text here: these tests hand the keys over directly and
// evaluate nothing. Callers that need a number tag change keyType afterwards.
IndexInfo charTag(const std::string& name, uint16_t len, bool unique = false, bool descending = false) {
    IndexInfo i;
    i.name = name;
    i.keyExpr = "field_" + name;
    i.keyType = 'C';
    i.keyLength = len;
    i.unique = unique;
    i.descending = descending;
    return i;
}

}  // namespace

TEST(CdxFixture, TagsOfTheReferenceFileReadBackInOrder) {
    auto tags = cdx::open(kFixtures / "cdxgls.cdx", IndexOpenOptions{true, false});
    auto want = xq::xbase::testing::manifestOrders("cdxgls");
    // Must stop the test on a mismatch, since the loop indexes tags by the positions of the
    // manifest.
    ASSERT_EQ(tags.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        IndexOrder& t = *tags[i];
        const ManifestOrder& m = want[i];
        EXPECT_EQ(t.info().name, upper(want[i].name));
        EXPECT_EQ(t.info().keyExpr, m.key);
        EXPECT_EQ(t.info().forExpr, m.forExpr);
        EXPECT_EQ(t.info().unique, m.unique);
        EXPECT_EQ(t.info().descending, m.descending);
        EXPECT_EQ(t.keyCount(), m.keyCount);
        EXPECT_EQ(topToBottom(t), m.recnos);
        auto back = bottomToTop(t);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, m.recnos);
    }
    // The manifest comparison above does not cover key types. open() was given no type callback,
    // so these types come from what the file itself holds.
    EXPECT_EQ(byName(tags, "gewicht")->info().keyType, 'N');
    EXPECT_EQ(byName(tags, "datum")->info().keyType, 'D');
    EXPECT_EQ(byName(tags, "fakt_nr")->info().keyType, 'C');
    EXPECT_EQ(byName(tags, "angelegt")->info().keyLength, 16);
    EXPECT_TRUE(cdx::check(kFixtures / "cdxgls.cdx").empty());
}

TEST(CdxFixture, MultiLevelTagsFollowTheTable) {
    auto tags = cdx::open(kFixtures / "bigauf.cdx", IndexOpenOptions{true, false});
    Dbf db = readDbf(kFixtures / "bigauf.dbf");
    ASSERT_EQ(db.rows.size(), 20000u);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0]->info().name, "KDAUF");
    EXPECT_EQ(tags[1]->info().name, "ARTNR");
    EXPECT_EQ(tags[2]->info().name, "AUF_VOM");
    EXPECT_EQ(tags[1]->info().forExpr, "!Empty( fakt_nr )");
    EXPECT_TRUE(tags[2]->info().descending);
    EXPECT_EQ(tags[2]->info().keyType, 'D');

    std::vector<KeyEntry> kdauf, artnr, aufvom;
    // Builds the expected entries from the table alone, without evaluating the tags' expressions:
    // KDAUF is two raw fields joined with their padding, ARTNR leaves out records with a blank
    // FAKT_NR as its condition says, and AUF_VOM goes through the tag's own date encoding.
    for (uint32_t r = 1; r <= db.rows.size(); ++r) {
        kdauf.push_back({db.get(r, "KDNR") + db.get(r, "AUF_NR"), r});
        if (db.get(r, "FAKT_NR").find_first_not_of(' ') != std::string::npos) artnr.push_back({db.get(r, "ARTNR"), r});
        aufvom.push_back({tags[2]->encodeKey(Value(xq::Date::fromJulian(julian(db.get(r, "AUF_VOM"))))), r});
    }
    // A descending tag is the exact reverse of the ascending order, record numbers included: {A,1}
    // {A,2} {B,3} reads as 3, 2, 1. std::string compares bytes as unsigned, which is also the
    // order of the encoded dates.
    auto sorted = [](std::vector<KeyEntry> v, bool desc) {
        std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.key < b.key || (a.key == b.key && a.recno < b.recno); });
        if (desc) std::reverse(v.begin(), v.end());
        return v;
    };
    std::vector<std::vector<KeyEntry>> want{sorted(kdauf, false), sorted(artnr, false), sorted(aufvom, true)};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(tags[i]->info().name);
        auto got = entriesOf(*tags[i]);
        ASSERT_EQ(got.size(), want[i].size());
        EXPECT_EQ(tags[i]->keyCount(), want[i].size());
        // ASSERT rather than EXPECT, so that one shifted entry reports its position and stops
        // instead of failing thousands of times.
        for (size_t j = 0; j < got.size(); ++j) {
            ASSERT_EQ(got[j].recno, want[i][j].recno) << "entry " << j;
            ASSERT_EQ(got[j].key, want[i][j].key) << "entry " << j;
        }
        auto back = bottomToTop(*tags[i]);
        ASSERT_EQ(back.size(), got.size());
        // Relies on the size check just above: with a longer backward list, got.size() - 1 - j
        // would wrap around.
        for (size_t j = 0; j < back.size(); ++j) ASSERT_EQ(back[j], got[got.size() - 1 - j].recno);
    }
    EXPECT_TRUE(cdx::check(kFixtures / "bigauf.cdx").empty());
}

TEST(CdxFixture, SeeksOnAscendingAndDescendingTags) {
    auto tags = cdx::open(kFixtures / "bigauf.cdx", IndexOpenOptions{true, false});
    IndexOrder& kd = *tags[0];
    IndexOrder& vom = *tags[2];
    // Taken before lockRead() because entriesOf() locks and unlocks the tag itself. The list then
    // serves as the model in which the expected entry of each seek is found by a linear search.
    auto all = entriesOf(kd);
    kd.lockRead();
    // Exact: the first of equal keys.
    const KeyEntry& mid = all[all.size() / 2];
    ASSERT_TRUE(kd.seek(mid.key));
    auto first = std::find_if(all.begin(), all.end(), [&](auto& e) { return e.key == mid.key; });
    EXPECT_EQ(kd.recno(), first->recno);
    // Partial: the customer number alone finds the first order of that customer; last=true the last.
    std::string kdnr = mid.key.substr(0, 6);
    ASSERT_TRUE(kd.seek(kdnr));
    auto firstOfKd = std::find_if(all.begin(), all.end(), [&](auto& e) { return e.key.compare(0, 6, kdnr) == 0; });
    EXPECT_EQ(kd.recno(), firstOfKd->recno);
    ASSERT_TRUE(kd.seek(kdnr, true));
    auto lastOfKd = std::find_if(all.rbegin(), all.rend(), [&](auto& e) { return e.key.compare(0, 6, kdnr) == 0; });
    EXPECT_EQ(kd.recno(), lastOfKd->recno);
    // The step after the customer's last entry must reach a higher customer number, which proves
    // that last = true did not stop early. It needs a customer that is not the last one in the
    // reference file.
    EXPECT_TRUE(kd.next());
    EXPECT_GT(kd.key().substr(0, 6), std::string_view(kdnr));
    // Soft: a missing key lands on the next higher one; past the end gives eof.
    std::string missing = kdnr + "~";
    EXPECT_FALSE(kd.seek(missing));
    auto higher = std::find_if(all.begin(), all.end(), [&](auto& e) { return e.key > missing; });
    if (higher == all.end()) {
        EXPECT_TRUE(kd.eof());
    } else {
        EXPECT_EQ(kd.recno(), higher->recno);
    }
    // 0xff is above every key of this tag, so there is no higher entry to land on: the cursor goes
    // to eof, where recno() is 0.
    EXPECT_FALSE(kd.seek("\xff"));
    EXPECT_TRUE(kd.eof());
    EXPECT_EQ(kd.recno(), 0u);
    kd.unlock();

    // Descending: a seek finds the first entry in descending order; a miss lands on the next
    // smaller key.
    auto desc = entriesOf(vom);
    vom.lockRead();
    const KeyEntry& d = desc[desc.size() / 3];
    ASSERT_TRUE(vom.seek(d.key));
    auto firstD = std::find_if(desc.begin(), desc.end(), [&](auto& e) { return e.key == d.key; });
    EXPECT_EQ(vom.recno(), firstD->recno);
    // "Last" is meant in reading order. Equal dates run from the highest record number to the
    // lowest here, so this lands on the lowest one.
    ASSERT_TRUE(vom.seek(d.key, true));
    auto lastD = std::find_if(desc.rbegin(), desc.rend(), [&](auto& e) { return e.key == d.key; });
    EXPECT_EQ(vom.recno(), lastD->recno);
    // Midway between two dates: half a day after d's date.
    double day = 0;
    {
        // Undoes the key encoding for a positive number: the 8 bytes are a big-endian double with
        // its top bit set. BF F0 00.. becomes 3F F0 00.. once that bit is cleared, which is 1.0.
        // The method does not hold for negative values, but day numbers of real dates are
        // positive.
        std::string k = d.key;
        uint64_t bits = 0;
        for (char c : k) bits = bits << 8 | uint8_t(c);
        bits &= ~(uint64_t(1) << 63);
        // memcpy() moves the bit pattern into the double; a pointer cast would break the aliasing
        // rules.
        std::memcpy(&day, &bits, 8);
    }
    // No date encodes to a half day, so the seek has to miss. From 2451545.5 the next smaller key
    // is 2451545, the date of d itself, and the cursor must stand on the first entry of that date.
    std::string between = vom.encodeSeekKey(Value(day + 0.5));
    EXPECT_FALSE(vom.seek(between));
    EXPECT_EQ(std::string(vom.key()), d.key);
    EXPECT_EQ(vom.recno(), firstD->recno);
    vom.unlock();
}

TEST(CdxKeys, EncodingsSortLikeTheirValues) {
    TempDir dir;
    fs::path p = dir.path() / "k.cdx";
    IndexInfo n;
    n.name = "NUM";
    n.keyExpr = "n";
    n.keyType = 'N';
    n.keyLength = 8;
    // An empty tag is enough: the test needs an open handle to encode with, not any entries.
    cdx::addTag(p, n, {});
    auto tags = cdx::open(p, {});
    IndexOrder& t = *tags[0];
    // Must stay in ascending order, since each key is compared with the one before it. 0 and -0.0
    // compare equal, so the loop skips that pair and the check after the loop covers it.
    std::vector<double> values{-1e12, -1234.5, -1, -0.001, 0, -0.0, 0.001, 0.5, 1, 2, 1e3, 1234.5, 1e15};
    std::string prev;
    for (size_t i = 0; i < values.size(); ++i) {
        std::string k = t.encodeKey(Value(values[i]));
        ASSERT_EQ(k.size(), 8u);
        if (i > 0 && values[i] != values[i - 1]) {
            EXPECT_LT(prev, k) << values[i];
        }
        prev = k;
    }
    EXPECT_EQ(t.encodeKey(Value(0.0)), t.encodeKey(Value(-0.0)));
    // The length is given because the literal contains NUL bytes; without it the string would end
    // after two. The value is the IEEE pattern 3F F0 with the sign bit set, which lifts positive
    // numbers above negative ones in a byte comparison.
    EXPECT_EQ(t.encodeKey(Value(1.0)), std::string("\xBF\xF0\0\0\0\0\0\0", 8));
    // Done on a numeric tag on purpose: a logical value is encoded by its own type and is not
    // stretched to the 8 bytes of the tag.
    EXPECT_EQ(t.encodeSeekKey(Value(true)), "T");
    EXPECT_EQ(t.encodeSeekKey(Value(false)), "F");
    // An empty date has the key of 0 and therefore sorts before the real dates.
    EXPECT_EQ(t.encodeKey(Value(xq::Date())), t.encodeKey(Value(0.0)));

    struct Case {
        Value v;
        char type;
        uint16_t len;
    } cases[] = {{Value("ABC  "), 'C', 5}, {Value(12.5, 10, 2), 'N', 8}, {Value(xq::Date::fromJulian(2451545)), 'D', 8},
                 {Value(true), 'L', 1}};
    // shapeKey() takes type and length from a sample value. Trailing blanks count, so "ABC  "
    // gives a key of 5, while numbers and dates take 8 bytes whatever their printed width.
    for (auto& c : cases) {
        IndexInfo i;
        cdx::shapeKey(i, c.v);
        EXPECT_EQ(i.keyType, c.type);
        EXPECT_EQ(i.keyLength, c.len);
    }
    IndexInfo i;
    // A value without a type gives no key shape, and a text of 241 characters is too long for a
    // key. Both throw instead of cutting the key short.
    EXPECT_THROW(cdx::shapeKey(i, Value()), XbaseError);
    EXPECT_THROW(cdx::shapeKey(i, Value(std::string(241, 'x'))), XbaseError);
}

// The free encoding (used while building a tag, before its file exists) and the open tag's agree.
TEST(CdxKeys, FreeEncodingEqualsTheTags) {
    TempDir dir;
    fs::path p = dir.path() / "k.cdx";
    const std::vector<Value> samples{Value("Meier 7"), Value(-1234.5, 10, 2), Value(xq::Date::fromYmd(2024, 1, 31)),
                                     Value(false)};
    std::vector<IndexInfo> infos;
    // The digit in each name is the index of its sample; the type callback and the comparison loop
    // below both read it back from there.
    for (size_t n = 0; n < samples.size(); ++n) {
        IndexInfo info;
        info.name = "T" + std::to_string(n);
        info.keyExpr = "x" + std::to_string(n);
        cdx::shapeKey(info, samples[n]);
        cdx::addTag(p, info, {});
        infos.push_back(info);
    }
    // The tags are empty, so their key types have to be supplied. "T2" gives index 2 and so 'D'.
    // The letters must stand in the order of samples, or the encodings are compared under the
    // wrong type.
    auto tags = cdx::open(p, {}, [](const IndexInfo& t) { return "CNDL"[t.name[1] - '0']; });
    ASSERT_EQ(tags.size(), samples.size());
    const std::vector<Value> values{Value("Mei"), Value("Meier 7 and more"), Value(0.0), Value(99.0, 5, 0),
                                    Value(xq::Date()), Value(xq::Date::fromYmd(1999, 12, 31)), Value(true)};
    for (const auto& tag : tags) {
        const size_t n = size_t(tag->info().name[1] - '0');
        const IndexInfo& info = infos[n];
        EXPECT_EQ(tag->info().keyType, info.keyType);
        for (const Value& v : values) {
            // A value is tried only on the tag of its own type: "Mei" goes to T0 alone, and the
            // two numbers to T1.
            if (v.type() != samples[n].type()) continue;
            EXPECT_EQ(cdx::encodeValue(v, info), tag->encodeKey(v)) << info.name;
            // With the last argument false the key stays unpadded, the form a partial seek needs:
            // "Mei" padded to 10 characters would no longer match "Meier 7" as a prefix.
            EXPECT_EQ(cdx::encodeValue(v, info, false), tag->encodeSeekKey(v)) << info.name;
        }
    }
    IndexInfo name{"N", "name", "", 'C', 10};
    EXPECT_EQ(cdx::encodeValue(Value("Mei"), name), "Mei       ");
    EXPECT_EQ(cdx::encodeValue(Value("Mei"), name, false), "Mei");
    IndexInfo odd{"O", "flag", "", 'L', 3};  // a logical key longer than one byte, as a foreign file may have
    EXPECT_EQ(cdx::encodeValue(Value(true), odd), std::string("T\0\0", 3));
}

TEST(CdxTags, AddReplaceAndDeleteKeepOtherTags) {
    TempDir dir;
    fs::path p = copyFixture(dir, "cdxgls.cdx");
    auto want = xq::xbase::testing::manifestOrders("cdxgls");
    auto before = cdx::open(p, {});
    std::map<std::string, std::vector<KeyEntry>> orig;
    // A snapshot taken before the file changes. The handles are dropped right after it, and later
    // checks read through fresh ones.
    for (auto& t : before) orig[t->info().name] = entriesOf(*t);
    before.clear();

    std::vector<KeyEntry> e;
    // 7919 has no factor in common with 1000, so the 3000 records give each number from 0 to 999
    // exactly three times, in scrambled order. That tests both the sorting and the order of equal
    // keys.
    for (uint32_t r = 1; r <= 3000; ++r) e.push_back({std::to_string((r * 7919) % 1000), r});
    IndexInfo info = charTag("extra", 6);
    info.forExpr = "recno() > 0";
    cdx::addTag(p, info, e);
    auto tags = cdx::open(p, {});
    // A new tag goes behind the existing ones, so the others keep their positions and can still be
    // compared with the manifest by index.
    ASSERT_EQ(tags.size(), want.size() + 1);
    EXPECT_EQ(tags.back()->info().name, "EXTRA");
    EXPECT_EQ(tags.back()->info().forExpr, "recno() > 0");
    EXPECT_EQ(tags.back()->keyCount(), 3000u);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(tags[i]->info().name, upper(want[i].name));
        EXPECT_EQ(topToBottom(*tags[i]), want[i].recnos);
    }
    auto got = entriesOf(*tags.back());
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](auto& a, auto& b) { return a.key < b.key || (a.key == b.key && a.recno < b.recno); }));
    tags.clear();
    EXPECT_TRUE(cdx::check(p).empty());

    // Replacing keeps the tag's place; a unique tag keeps the first record of each key.
    IndexInfo repl = charTag("fakt_nr", 2, true);
    // Sorted, the input is AA 3, AA 9, BB 2, BB 5. The unique tag keeps the first of each pair, so
    // records 3 and 2 remain. The lowest record number wins, not the first entry handed over.
    cdx::addTag(p, repl, {{"BB", 5}, {"AA", 9}, {"BB", 2}, {"AA", 3}});
    tags = cdx::open(p, {});
    ASSERT_EQ(tags.size(), want.size() + 1);
    EXPECT_EQ(tags[0]->info().name, "FAKT_NR");
    EXPECT_TRUE(tags[0]->info().unique);
    EXPECT_EQ(topToBottom(*tags[0]), (std::vector<uint32_t>{3, 2}));
    tags.clear();

    cdx::deleteTag(p, "Gewicht");
    // The second delete uses another spelling and must fail, which shows that names are matched
    // without regard to case and that the first delete took effect.
    EXPECT_THROW(cdx::deleteTag(p, "gewicht"), XbaseError);
    tags = cdx::open(p, {});
    ASSERT_EQ(tags.size(), want.size());
    EXPECT_EQ(byName(tags, "gewicht"), nullptr);
    // FAKT_NR was replaced and EXTRA is new, so neither can be compared with the snapshot; the
    // remaining tags must still have their old keys.
    for (auto& t : tags)
        if (t->info().name != "FAKT_NR" && t->info().name != "EXTRA") {
            auto es = entriesOf(*t);
            EXPECT_EQ(es.size(), orig[t->info().name].size()) << t->info().name;
            for (size_t j = 0; j < es.size(); ++j) ASSERT_EQ(es[j].key, orig[t->info().name][j].key);
        }
    tags.clear();
    EXPECT_TRUE(cdx::check(p).empty());
    // No temporary file is left beside it.
    size_t files = 0;
    for (auto& de : fs::directory_iterator(dir.path())) files += de.is_regular_file();
    EXPECT_EQ(files, 1u);
}

// A tag whose keys go beyond the memory limit sorts runs on file and merges them: the file is the
// same as a build in memory, both as a new file and as a tag added to an existing one; equal keys
// stay in record order, high bytes (umlauts) sort after ASCII, a descending tag reads backwards.
TEST(CdxTags, RunsOnFileGiveTheSameFileAsMemory) {
    TempDir dir;
    const std::vector<KeyEntry> e = xq::xbase::testing::scrambledShortKeys(13, 20000);
    // Makes a fresh batch for each use, since one batch is handed over with each addTag() call.
    // The check on spilled() makes sure the file path is really taken; otherwise the comparison
    // would set memory against memory.
    auto spilled = [&] {
        KeyBatch b(8, ' ');  // a compound file keeps every tag ascending
        // With runs of 1024 keys, the 20000 keys fill 19 runs and leave 544 over, so the merge
        // also handles a part that is not full.
        b.limitMemory(1, dir.path());  // runs of 1024 keys
        for (const KeyEntry& k : e) b.push(k.key, k.recno);
        EXPECT_TRUE(b.spilled());
        return b;
    };
    for (const bool unique : {false, true}) {
        for (const bool descending : {false, true}) {
            const IndexInfo info = charTag("k", 8, unique, descending);
            // Gives each combination its own pair of files: "10" stands for unique and ascending.
            const std::string tag = std::to_string(unique) + std::to_string(descending);
            const fs::path m = dir / ("m" + tag + ".cdx"), f = dir / ("f" + tag + ".cdx");
            cdx::addTag(m, info, e);
            cdx::addTag(f, info, spilled());
            // Compares byte for byte, so node layout and header fields have to agree as well as
            // the entries.
            EXPECT_EQ(readAll(m), readAll(f)) << tag;
            // A second tag added in place to each.
            cdx::addTag(m, charTag("second", 8), e);
            cdx::addTag(f, charTag("second", 8), spilled());
            EXPECT_EQ(readAll(m), readAll(f)) << tag;
            EXPECT_TRUE(cdx::check(f).empty()) << tag;
            auto tags = cdx::open(f, {});
            const auto got = entriesOf(*byName(tags, "k"));
            // The generated keys have 12 * 12 * 12 = 1728 distinct values. A unique tag keeps one
            // entry for each, the other tag keeps all 20000.
            EXPECT_EQ(got.size(), unique ? 12u * 12u * 12u : e.size()) << tag;
            for (size_t i = 1; i < got.size(); ++i) {
                const int c = got[i - 1].key.compare(got[i].key);
                ASSERT_TRUE(descending ? c >= 0 : c <= 0) << tag << " at " << i;
                if (c == 0) {
                    // Neighbours with equal keys must belong to different records; the same record
                    // twice would mean the merge wrote an entry two times.
                    ASSERT_NE(got[i - 1].recno, got[i].recno) << tag << " at " << i;
                }
            }
        }
    }
    size_t files = 0;
    for (auto& de : fs::directory_iterator(dir.path())) files += de.is_regular_file();
    // Four combinations with two files each. A run file left behind in the directory would raise
    // the count.
    EXPECT_EQ(files, 8u);
}

TEST(CdxTags, BadTagDefinitionsAreRefused) {
    TempDir dir;
    fs::path p = dir.path() / "x.cdx";
    // Each definition breaks one rule: a name of 13 characters, a blank in the name, a key length
    // of 0 and an expression of 600 characters. All are refused before anything is written, which
    // the check for the file afterwards confirms.
    EXPECT_THROW(cdx::addTag(p, charTag("much_too_long", 4), {}), XbaseError);
    EXPECT_THROW(cdx::addTag(p, charTag("bad name", 4), {}), XbaseError);
    EXPECT_THROW(cdx::addTag(p, charTag("zero", 0), {}), XbaseError);
    IndexInfo big = charTag("big", 4);
    big.keyExpr = std::string(600, 'x');
    EXPECT_THROW(cdx::addTag(p, big, {}), XbaseError);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_THROW(cdx::deleteTag(p, "none"), XbaseError);
}

namespace {

// Draws a text of 0 to len characters and fills it up with blanks, so 2 drawn characters in a key
// of 6 give something like "AB    ". The small alphabet produces many equal keys and long shared
// prefixes, and its blank produces keys that end in blanks of their own or consist of nothing
// else. These are the cases in which key compression has to count correctly.
std::string randomKey(std::mt19937& rng, uint16_t len) {
    static const char alphabet[] = "AB C";
    std::uniform_int_distribution<int> n(0, len);
    std::uniform_int_distribution<int> c(0, 3);
    std::string k;
    int used = n(rng);
    for (int i = 0; i < used; ++i) k += alphabet[c(rng)];
    k.resize(len, ' ');
    return k;
}

// Applies random inserts and removes to a tag and to a model in step and compares the two
// regularly. The seed is fixed, so a failure comes back on the next run.
void churn(IndexInfo info, int ops, unsigned seed) {
    TempDir dir;
    fs::path p = dir.path() / "churn.cdx";
    // A neighbour tag in the same file. It is added first, which puts the tested tag at index 1,
    // and the end of the function checks that its two entries were not disturbed.
    cdx::addTag(p, charTag("other", 4), {{"ZZZZ", 1}, {"AAAA", 2}});
    cdx::addTag(p, info, {});
    // An empty tag gives nothing to guess its key type from: the caller tells it.
    auto tags = cdx::open(p, {}, [&](const IndexInfo& i) { return i.name == upper(info.name) ? info.keyType : 'C'; });
    IndexOrder& t = *tags[1];
    ASSERT_EQ(t.info().keyType, info.keyType == 'N' ? 'N' : 'C');
    std::mt19937 rng(seed);
    // Pairs in a multiset sort by key and then by record number, which is the order of an
    // ascending tag; for a descending one verify() reverses the list.
    std::multiset<std::pair<std::string, uint32_t>> model;
    // The same entries as model, in a vector so that one can be picked at random by index. Each
    // change has to be made to both.
    std::vector<std::pair<std::string, uint32_t>> present;
    uint32_t nextRec = 1;
    auto key = [&]() {
        // Quarter steps from -75 to 75 give 601 possible numbers, so duplicates are frequent and
        // both signs occur.
        if (info.keyType == 'N') return t.encodeKey(Value(double(std::uniform_int_distribution<int>(-300, 300)(rng)) / 4));
        return randomKey(rng, info.keyLength);
    };
    // Call this only with the tag unlocked, as entriesOf() takes its own lock. A failed ASSERT in
    // here leaves just the lambda: churn() itself runs on, so the first reported failure is the
    // one to look at.
    auto verify = [&]() {
        auto got = entriesOf(t);
        std::vector<std::pair<std::string, uint32_t>> want(model.begin(), model.end());
        if (info.descending) std::reverse(want.begin(), want.end());
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].key, want[i].first) << i;
            ASSERT_EQ(got[i].recno, want[i].second) << i;
        }
        ASSERT_EQ(t.keyCount(), want.size());
        auto problems = cdx::check(p);
        ASSERT_TRUE(problems.empty()) << problems.front();
    };
    for (int op = 0; op < ops; ++op) {
        // Adds in 60 of 100 cases, so the tree grows on the whole while removes stay common. With
        // nothing present it has to add, or the choice of an entry below would have an empty
        // range.
        bool add = present.empty() || std::uniform_int_distribution<int>(0, 99)(rng) < 60;
        t.lockWrite();
        if (add) {
            std::string k = key();
            // The number is used up even when a unique tag refuses the key, so a record number
            // does not come back with another key.
            uint32_t r = nextRec++;
            bool dup = std::any_of(model.begin(), model.end(), [&](auto& e) { return e.first == k; });
            bool ok = t.insert(k, r);
            // A unique tag must refuse exactly those keys that are present now: once its entry has
            // been removed, a key can be inserted again.
            if (info.unique) ASSERT_EQ(ok, !dup);
            else ASSERT_TRUE(ok);
            if (ok) {
                model.insert({k, r});
                present.push_back({k, r});
            }
        } else {
            size_t i = std::uniform_int_distribution<size_t>(0, present.size() - 1)(rng);
            ASSERT_TRUE(t.remove(present[i].first, present[i].second));
            model.erase(model.find(present[i]));
            // Fills the gap with the last element, which avoids shifting the vector; its order has
            // no meaning.
            present[i] = present.back();
            present.pop_back();
            // Removing an entry that does not exist must report false and change nothing, which
            // the next verify() would show.
            ASSERT_FALSE(t.remove("nothing", 999999));
        }
        t.unlock();
        // Comparing everything after each operation would be too slow. The first comparison comes
        // after 1000 operations, and one more follows at the end.
        if (op % 1000 == 999) verify();
        if (op == ops / 2) {
            // Drain most of it, so that nodes empty out, are freed and reused.
            t.lockWrite();
            // Five entries remain, so the tree shrinks without becoming empty, and the second half
            // of the operations lets it grow again.
            while (present.size() > 5) {
                ASSERT_TRUE(t.remove(present.back().first, present.back().second));
                model.erase(model.find(present.back()));
                present.pop_back();
            }
            t.unlock();
            verify();
        }
    }
    verify();
    EXPECT_EQ(topToBottom(*tags[0]), (std::vector<uint32_t>{2, 1}));
}

}  // namespace

TEST(CdxChurn, CharacterKeysAgainstAModel) { churn(charTag("chars", 12), 6000, 1); }
// An interior entry of a 120-byte key takes 128 bytes with its record and child numbers, so the
// 500 bytes behind a node's header hold three. The tree gets deep with few records.
TEST(CdxChurn, LongKeysSplitInteriorNodes) { churn(charTag("long", 120), 3000, 2); }
TEST(CdxChurn, DescendingTag) { churn(charTag("desc", 6, false, true), 3000, 3); }
// Three characters from an alphabet of four give at most 64 keys, so the tag fills up quickly and
// many inserts are refusals.
TEST(CdxChurn, UniqueTag) { churn(charTag("uniq", 3, true), 3000, 4); }
TEST(CdxChurn, NumericKeys) {
    IndexInfo i = charTag("num", 8);
    i.keyType = 'N';
    churn(i, 4000, 5);
}

TEST(CdxCursor, FollowsItsEntryThroughChanges) {
    TempDir dir;
    fs::path p = dir.path() / "c.cdx";
    std::vector<KeyEntry> e;
    // Record r has the key 100000 + r, so key 101000 is record 1000 and positions can be read off
    // the numbers.
    for (uint32_t r = 1; r <= 2000; ++r) e.push_back({std::to_string(100000 + r), r});
    cdx::addTag(p, charTag("c", 6), e);
    auto tags = cdx::open(p, {});
    IndexOrder& t = *tags[0];
    // A single write lock covers the whole test, so that the cursor moves over changes made by the
    // same handle under the same lock.
    t.lockWrite();
    ASSERT_TRUE(t.seek("101000"));
    ASSERT_TRUE(t.remove("101000", 1000));
    // The current entry vanished: next() goes on with the entry after it, prev() with the one before.
    ASSERT_TRUE(t.next());
    EXPECT_EQ(t.recno(), 1001u);
    // The cursor stands on record 1001 at this point. prev() has to find the entry just inserted
    // in front of it, so an insert may not move the cursor or leave it at an outdated position.
    ASSERT_TRUE(t.insert("101000", 1000));
    ASSERT_TRUE(t.prev());
    EXPECT_EQ(t.recno(), 1000u);
    EXPECT_TRUE(t.gotoEntry("101500", 1500));
    // The key exists but belongs to record 1500. gotoEntry() needs key and record number to match,
    // which is how a table finds one entry among equal keys.
    EXPECT_FALSE(t.gotoEntry("101500", 1499));
    ASSERT_TRUE(t.gotoTop());
    // Stepping before the first entry sets bof but leaves the cursor on record 1. The end behaves
    // differently: next() leaves the entries for eof, and prev() comes back from there to the last
    // one.
    EXPECT_FALSE(t.prev());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recno(), 1u);
    ASSERT_TRUE(t.gotoBottom());
    EXPECT_FALSE(t.next());
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.prev());
    EXPECT_EQ(t.recno(), 2000u);
    t.unlock();
}

TEST(CdxLocks, TwoProcessesInsertIntoOneFile) {
    TempDir dir;
    fs::path p = dir.path() / "lock.cdx";
    cdx::addTag(p, charTag("a", 8), {});
    cdx::addTag(p, charTag("b", 8, false, true), {});
    constexpr int kPerChild = 1500;
    std::vector<pid_t> kids;
    for (int c = 0; c < 2; ++c) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                // Opened after the fork, so each process has a handle and locks of its own instead
                // of sharing those of the parent.
                auto tags = cdx::open(p, {});
                for (int i = 0; i < kPerChild; ++i) {
                    // Child 0 uses records 1 to 1500 and child 1 records 1501 to 3000, so
                    // afterwards a record found twice or not at all is an error of the index.
                    uint32_t rec = uint32_t(c * kPerChild + i + 1);
                    char key[16];
                    // The multiplication wraps at 32 bits and scatters consecutive records over
                    // the whole key range. Both children therefore keep changing the same nodes
                    // instead of appending at one end.
                    std::snprintf(key, sizeof key, "%08u", (rec * 2654435761u) % 100000000u);
                    // Both tags of the file change under one lock, as a table append does.
                    tags[0]->lockWrite();
                    tags[0]->insert(key, rec);
                    tags[1]->insert(key, rec);
                    // Flushed while the lock is still held; the insert through tags[1] is covered
                    // by the lock taken on tags[0].
                    tags[0]->flush();
                    tags[0]->unlock();
                    if (i % 100 == 0) {
                        tags[1]->lockRead();
                        // The child has inserted i + 1 entries of its own by now, and the other
                        // child can only add more. At i = 100 a count below 100 means that entries
                        // were lost.
                        if (tags[1]->keyCount() < uint64_t(i)) rc = 3;
                        tags[1]->unlock();
                    }
                }
            } catch (...) {
                // An exception must not leave this block, or the child would go on as a second
                // copy of the test program. The exit code hands the failure to the parent.
                rc = 2;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    xq::xbase::testing::expectChildrenSucceed(kids);
    auto tags = cdx::open(p, {});
    for (auto& t : tags) {
        auto recs = topToBottom(*t);
        EXPECT_EQ(recs.size(), size_t(2 * kPerChild));
        // The list length alone would hide one record lost and another one doubled; the set shows
        // it.
        std::set<uint32_t> unique(recs.begin(), recs.end());
        EXPECT_EQ(unique.size(), size_t(2 * kPerChild));
    }
    auto problems = cdx::check(p);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(CdxLocks, AnotherOpenSeesChangesAfterLocking) {
    TempDir dir;
    fs::path p = dir.path() / "seen.cdx";
    cdx::addTag(p, charTag("a", 4), {{"BBBB", 2}});
    auto one = cdx::open(p, {});
    auto two = cdx::open(p, {});
    EXPECT_EQ(two[0]->keyCount(), 1u);
    // Lets the second handle read the file before the first one changes it, so the later reads
    // fail if it goes on using nodes it already has.
    two[0]->lockRead();
    EXPECT_TRUE(two[0]->seek("BBBB"));
    two[0]->unlock();
    one[0]->lockWrite();
    // Adds records 10 to 399, 390 entries. With BBBB that makes the 391 expected below, enough to
    // split the single leaf.
    for (uint32_t r = 10; r < 400; ++r) one[0]->insert("A" + std::to_string(r), r);
    one[0]->unlock();
    two[0]->lockRead();
    EXPECT_EQ(two[0]->keyCount(), 391u);
    EXPECT_TRUE(two[0]->gotoTop());
    // "A10" is padded to four characters, and a blank sorts before '0', so it comes ahead of
    // "A100".
    EXPECT_EQ(std::string(two[0]->key()), "A10 ");
    two[0]->unlock();
    // An exclusive open takes no OS lock but keeps the same file format.
    one.clear();
    two.clear();
    auto ex = cdx::open(p, IndexOpenOptions{false, true});
    ex[0]->lockWrite();
    EXPECT_TRUE(ex[0]->remove("BBBB", 2));
    ex[0]->unlock();
    ex.clear();
    EXPECT_EQ(cdx::open(p, {})[0]->keyCount(), 390u);
}

namespace {

// Overwrites bytes in place. Opening for both reading and writing keeps the rest of the file and
// its length, which an output-only open would cut to nothing.
void patch(const fs::path& p, uint64_t off, std::initializer_list<uint8_t> bytes) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(off));
    for (uint8_t b : bytes) f.put(char(b));
}

// Opens and walks every tag; a damaged file must throw naming the file, not crash or loop.
void walkAll(const fs::path& p) {
    // Some damage shows up when the file is opened, some only when the nodes are read. The walks
    // in both directions and the count reach both; their results are of no interest.
    auto tags = cdx::open(p, IndexOpenOptions{true, false});
    for (auto& t : tags) {
        topToBottom(*t);
        bottomToTop(*t);
        t->keyCount();
    }
}

}  // namespace

TEST(CdxDamage, BrokenFilesGiveErrorsNamingTheFile) {
    // The offsets belong to cdxgls.cdx, with its first tag's header at 0x600, a leaf at 0xa00 and
    // an interior node at 0xe00. Header numbers are little-endian, so 00 00 10 00 is 1 MiB, past
    // the end. The sibling loop points the leaf's right link at 0xa00, the leaf itself. The
    // interior child is reached by skipping the 12-byte node header, a 6-byte key and a 4-byte
    // record number.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } cases[] = {
        {"truncated", [](const fs::path& p) { fs::resize_file(p, 700); }},
        {"cut in the middle", [](const fs::path& p) { fs::resize_file(p, 0x3000); }},
        {"directory root past the end", [](const fs::path& p) { patch(p, 0, {0x00, 0x00, 0x10, 0x00}); }},
        {"tag root past the end", [](const fs::path& p) { patch(p, 0x600, {0x00, 0x00, 0x10, 0x00}); }},
        {"odd tag root", [](const fs::path& p) { patch(p, 0x600, {0x13, 0x0e, 0x00, 0x00}); }},
        {"node attribute", [](const fs::path& p) { patch(p, 0xe00, {0x77, 0x00}); }},
        {"leaf bit widths", [](const fs::path& p) { patch(p, 0xa00 + 20, {0x30, 0x09, 0x09, 0x02}); }},
        {"leaf key count", [](const fs::path& p) { patch(p, 0xa00 + 2, {0xff, 0x01}); }},
        {"interior child", [](const fs::path& p) { patch(p, 0xe00 + 12 + 6 + 4, {0x00, 0x00, 0x00, 0x03}); }},
        {"sibling loop", [](const fs::path& p) { patch(p, 0xa00 + 8, {0x00, 0x0a, 0x00, 0x00}); }},
        {"tag header outside", [](const fs::path& p) { patch(p, 0x400 + 0x18, {0x00, 0xf0, 0x10}); }},
        {"not compound", [](const fs::path& p) { patch(p, 14, {0x20}); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A fresh copy for each case, so that one kind of damage cannot hide another.
        fs::path p = copyFixture(dir, "cdxgls.cdx");
        c.damage(p);
        try {
            walkAll(p);
            // Reached only when the whole walk succeeded, that is, when the damage went unnoticed.
            // An exception of another type is not caught and fails the test too.
            ADD_FAILURE() << "no error";
        } catch (const XbaseError& e) {
            EXPECT_NE(std::string(e.what()).find("cdxgls.cdx"), std::string::npos) << e.what();
        }
    }
    // check() reports a damaged structure that reading alone does not notice.
    TempDir dir;
    fs::path p = copyFixture(dir, "cdxgls.cdx");
    // An interior entry repeats the highest key of its child. Walking follows the child and
    // sibling links and does not need that key, so it still works; a seek would choose the wrong
    // child.
    patch(p, 0xe00 + 12, {'0', '0', '0', '0', '0', '0'});  // first interior key of FAKT_NR
    EXPECT_FALSE(cdx::check(p).empty());
    // A file that does not exist is an error here; open() does not create one as addTag() does.
    EXPECT_THROW(cdx::open(dir.path() / "missing.cdx", {}), XbaseError);
}

TEST(CdxKeys, KeysOfAnUntypedTagAreStoredWhole) {
    // An empty 8-byte tag opened without key types gives nothing to guess from: its keys must read
    // back the same whether a later reader takes them for numbers (NUL padded) or text.
    TempDir dir;
    fs::path p = dir.path() / "u.cdx";
    IndexInfo n = charTag("num", 8);
    n.keyType = 'N';
    n.keyExpr = "saldo";
    cdx::addTag(p, n, {});
    // One key ends in NULs and the other in blanks, the two padding bytes. If the blanks were
    // dropped as text padding, a reader taking the key for a number would fill up with NULs and
    // return ..05 00 00 instead of ..05 20 20.
    const std::string keys[] = {std::string("\xBF\xF0\0\0\0\0\0\0", 8), std::string("\xC0\x01\x02\x03\x04\x05\x20\x20", 8)};
    {
        auto tags = cdx::open(p, {});
        tags[0]->lockWrite();
        for (uint32_t r = 0; r < 2; ++r) ASSERT_TRUE(tags[0]->insert(keys[r], r + 1));
        tags[0]->unlock();
    }
    // Both readings of the same file must return all 8 bytes of each key unchanged.
    for (char type : {'N', 'C'}) {
        auto tags = cdx::open(p, {}, [&](const IndexInfo&) { return type; });
        auto got = entriesOf(*tags[0]);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].key, keys[0]);
        EXPECT_EQ(got[1].key, keys[1]);
    }
    // Again opened without a type callback: with these two keys stored, the tag is now recognised
    // as numeric.
    EXPECT_EQ(cdx::open(p, {})[0]->info().keyType, 'N');
}

TEST(CdxTags, ANewTagLeavesOpenHandlesWorking) {
    // Another user has the file open while a tag is added: its later changes must not be lost.
    TempDir dir;
    fs::path p = dir.path() / "open.cdx";
    cdx::addTag(p, charTag("first", 4), {{"AAAA", 1}});
    // This handle was opened when the file had a single tag, and it keeps writing after the second
    // one has been added.
    auto other = cdx::open(p, {});
    cdx::addTag(p, charTag("second", 4), {{"ZZZZ", 7}});
    other[0]->lockWrite();
    for (uint32_t r = 2; r < 300; ++r) ASSERT_TRUE(other[0]->insert("B" + std::to_string(r), r));
    other[0]->unlock();
    other.clear();
    // Rebuilding a tag (same definition, as a reindex does) keeps another handle on it.
    other = cdx::open(p, {});
    ASSERT_EQ(other.size(), 2u);
    std::vector<KeyEntry> rebuilt;
    for (uint32_t r = 1; r < 500; ++r) rebuilt.push_back({"C" + std::to_string(r), r});
    // Replaces the tag with 499 new entries while other[1] is still open on it. The insert that
    // follows must go into the rebuilt tree, giving 500; written to the old one it would be lost.
    cdx::addTag(p, charTag("second", 4), rebuilt);
    other[1]->lockWrite();
    ASSERT_TRUE(other[1]->insert("D001", 900));
    other[1]->unlock();
    other.clear();
    auto tags = cdx::open(p, {});
    ASSERT_EQ(tags.size(), 2u);
    // AAAA and the 298 records from 2 to 299.
    EXPECT_EQ(tags[0]->keyCount(), 299u);
    EXPECT_EQ(tags[1]->keyCount(), 500u);
    // D001 sorts behind all keys that begin with C, so its record comes first when reading from
    // the bottom.
    EXPECT_EQ(bottomToTop(*tags[1]).front(), 900u);
    tags.clear();
    auto problems = cdx::check(p);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(CdxCursor, SeekCasesOnAscendingAndDescendingTags) {
    TempDir dir;
    fs::path p = dir.path() / "s.cdx";
    // In ascending order this is AA1, AA2, AA2, AB1, B with the records 1 to 5, so a record number
    // is also the position in the ascending tag, and the descending tag reads 5 to 1. "AA3" is
    // missed in both: the ascending tag goes on to AB1, record 4, the descending one to the AA2 of
    // record 3. An empty key matches everything and gives the first entry in reading order.
    std::vector<KeyEntry> e{{"AA2", 3}, {"B", 5}, {"AA1", 1}, {"AB1", 4}, {"AA2", 2}};
    cdx::addTag(p, charTag("up", 3), e);
    cdx::addTag(p, charTag("down", 3, false, true), e);
    auto tags = cdx::open(p, {});
    struct Case {
        bool descending;
        const char* key;
        bool last;
        bool found;
        uint32_t recno;  // 0: eof
    } cases[] = {
        {false, "AA2", false, true, 2}, {false, "AA2", true, true, 3}, {false, "AA", false, true, 1},
        {false, "AA", true, true, 3},   {false, "AA3", false, false, 4}, {false, "AA3", true, false, 4},
        {false, "C", false, false, 0},  {false, "", false, true, 1},   {false, "A", true, true, 4},
        {false, "B  ", false, true, 5}, {true, "AA2", false, true, 3}, {true, "AA2", true, true, 2},
        {true, "AA", false, true, 3},   {true, "AA", true, true, 1},   {true, "AA3", false, false, 3},
        {true, "AA3", true, false, 3},  {true, "C", false, false, 5},  {true, "0", false, false, 0},
        {true, "A", true, true, 1},     {true, "", false, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.descending ? "down " : "up ") + c.key + (c.last ? " last" : ""));
        IndexOrder& t = *tags[c.descending ? 1 : 0];
        t.lockRead();
        EXPECT_EQ(t.seek(c.key, c.last), c.found);
        EXPECT_EQ(t.recno(), c.recno);
        EXPECT_EQ(t.eof(), c.recno == 0);
        t.unlock();
    }
}

TEST(CdxDamage, AFreeListPointingAtALiveNodeIsNotFollowed) {
    TempDir dir;
    fs::path p = copyFixture(dir, "cdxgls.cdx");
    patch(p, 4, {0x00, 0x0a, 0x00, 0x00});  // the free list "starts" at a leaf of FAKT_NR
    auto want = xq::xbase::testing::manifestOrders("cdxgls");
    {
        auto tags = cdx::open(p, {});
        tags[0]->lockWrite();
        // The keys X10001 to X10600 need new nodes, and that is when the free list is consulted.
        // Taking the leaf it names would overwrite entries of this very tag.
        for (uint32_t r = 1; r <= 600; ++r) ASSERT_TRUE(tags[0]->insert("X" + std::to_string(10000 + r), 1000 + r));
        tags[0]->unlock();
    }
    auto tags = cdx::open(p, IndexOpenOptions{true, false});
    // 400 entries of the reference file and the 600 new ones.
    EXPECT_EQ(tags[0]->keyCount(), 1000u);
    for (size_t i = 1; i < want.size(); ++i) EXPECT_EQ(topToBottom(*tags[i]), want[i].recnos);
    auto first = topToBottom(*tags[0]);
    // The new keys begin with X and sort behind the old ones, so the old order must be the
    // unchanged beginning of the list.
    EXPECT_TRUE(std::equal(want[0].recnos.begin(), want[0].recnos.end(), first.begin()));
    tags.clear();
    auto problems = cdx::check(p);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// Seeks of an ascending tag read the file's pages straight; they must land where the decoded
// nodes land: on a tag of several levels, after another open changed it, and while this open has
// changes of its own not yet written.
TEST(CdxCursor, SeeksOnThePagesAgreeWithAModel) {
    TempDir dir;
    fs::path p = dir.path() / "m.cdx";
    std::vector<KeyEntry> e;
    std::set<std::pair<std::string, uint32_t>> model;
    for (uint32_t r = 1; r <= 3000; ++r) {
        // 37 and 3000 have no common factor, so each even number from 100000 to 105998 occurs
        // once, in scattered order. The odd numbers stay free and serve as probes that miss.
        std::string k = "K" + std::to_string(100000 + (r * 37) % 3000 * 2);
        e.push_back({k, r});
        // The file pads the 7 characters to the key length of 9, so the model stores them with two
        // blanks to match what key() returns.
        model.insert({k + "  ", r});
    }
    cdx::addTag(p, charTag("k", 9), e);
    auto one = cdx::open(p, {});
    auto two = cdx::open(p, {});
    IndexOrder& t = *two[0];
    // lower_bound() with record 0 finds the first entry not below the probe, which is where a soft
    // seek must land; the probe counts as found if that entry begins with it. K100001 is not found
    // and lands on K100002, while K10 is found at K100000.
    auto expectLikeModel = [&](const std::string& probe) {
        SCOPED_TRACE(probe);
        auto it = model.lower_bound({probe, 0});
        const bool want = it != model.end() && it->first.compare(0, probe.size(), probe) == 0;
        EXPECT_EQ(t.seek(probe), want);
        if (it == model.end()) {
            EXPECT_TRUE(t.eof());
            return;
        }
        EXPECT_EQ(std::string(t.key()), it->first);
        EXPECT_EQ(t.recno(), it->second);
        if (std::next(it) != model.end()) {
            // A step after the seek shows that the cursor has a usable position in the tree and
            // not just the right key and record.
            EXPECT_TRUE(t.next());
            EXPECT_EQ(t.recno(), std::next(it)->second);
        }
    };
    const char* probes[] = {"", "K", "K100000", "K100001", "K101234", "K101235", "K10", "K105998", "K105999", "L", "K2"};
    for (const char* k : probes) expectLikeModel(k);
    // The added r % 2 alternates hits and misses: r = 0 probes K100000, which exists, and r = 97
    // probes K100195, which does not.
    for (uint32_t r = 0; r < 3000; r += 97) expectLikeModel("K" + std::to_string(100000 + r * 2 + r % 2));
    one[0]->lockWrite();
    // Fills the gaps from K100003 to K101601 through the other handle. K101235 was a miss before
    // and must now be found by a handle that has already read the old pages.
    for (uint32_t r = 1; r <= 800; ++r) {
        std::string k = "K" + std::to_string(100001 + r * 2);
        ASSERT_TRUE(one[0]->insert(k, 5000 + r));
        model.insert({k + "  ", 5000 + r});
    }
    // A copy, because the model entry is erased two lines further on while its key is still needed
    // for the remove.
    const auto gone = *model.lower_bound({"K101234  ", 0});
    ASSERT_TRUE(one[0]->remove(gone.first, gone.second));
    model.erase(gone);
    one[0]->unlock();
    for (const char* k : probes) expectLikeModel(k);
    for (uint32_t r = 0; r < 3000; r += 89) expectLikeModel("K" + std::to_string(100000 + r * 2 + r % 2));
    t.lockWrite();
    // The new entry exists only in this handle's changes until they are written. The seek under
    // the lock must find it there, and the seek after unlock() must find it again.
    ASSERT_TRUE(t.insert("K101234  ", 9999));
    model.insert({"K101234  ", 9999});
    expectLikeModel("K101234");
    t.unlock();
    expectLikeModel("K101234");
}
