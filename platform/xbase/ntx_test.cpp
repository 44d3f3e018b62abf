#include "platform/xbase/ntx.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/values/date.h"
#include "platform/xbase/osfile.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::Value;
using xq::xbase::testing::ManifestOrder;
using xq::xbase::testing::TempDir;

namespace {

const fs::path& kFixtures = xq::xbase::testing::fixtureDir();

// The NTX orders of the manifest by name (the CDX tags are skipped).
std::map<std::string, ManifestOrder> readNtxManifest() {
    std::map<std::string, ManifestOrder> out;
    for (const auto& [table, orders] : xq::xbase::testing::readManifest())
        for (const ManifestOrder& o : orders)
            if (fs::exists(kFixtures / (o.name + ".ntx"))) out[o.name] = o;
    return out;
}

const std::map<std::string, ManifestOrder>& manifest() {
    static const auto m = readNtxManifest();
    return m;
}

std::vector<KeyEntry> walkForward(IndexOrder& o) {
    std::vector<KeyEntry> out;
    for (bool ok = o.gotoTop(); ok; ok = o.next()) out.push_back({std::string(o.key()), o.recno()});
    EXPECT_TRUE(o.eof());
    EXPECT_EQ(o.recno(), 0u);
    return out;
}

std::vector<KeyEntry> walkBackward(IndexOrder& o) {
    std::vector<KeyEntry> out;
    for (bool ok = o.gotoBottom(); ok; ok = o.prev()) out.push_back({std::string(o.key()), o.recno()});
    EXPECT_TRUE(o.bof());
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<uint32_t> recnosOf(const std::vector<KeyEntry>& v) {
    std::vector<uint32_t> r;
    for (const auto& e : v) r.push_back(e.recno);
    return r;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

IndexOpenOptions readOnly() {
    IndexOpenOptions o;
    o.readOnly = true;
    return o;
}

const char* const kSmall[] = {"ntx_kdnr", "ntx_name", "ntx_saldo", "ntx_date", "ntx_vertr", "ntx_uniq", "ntx_desc"};
const char* const kBig[] = {"big_aukd", "big_aufnr", "big_aufart", "big_audatum"};

}  // namespace

// ---- reading what the other engine wrote ------------------------------------------------------

class NtxFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(NtxFixture, GivesTheManifestOrderBothWays) {
    const ManifestOrder& m = manifest().at(GetParam());
    auto o = ntx::open(kFixtures / (m.name + ".ntx"), readOnly());
    EXPECT_EQ(o->keyCount(), m.keyCount);
    const auto fwd = walkForward(*o);
    EXPECT_EQ(fwd.size(), m.keyCount);
    if (!m.recnos.empty()) {
        EXPECT_EQ(recnosOf(fwd), m.recnos);
    }
    const auto back = walkBackward(*o);
    EXPECT_EQ(recnosOf(back), recnosOf(fwd));
    const auto r = ntx::check(*o);
    EXPECT_TRUE(r.ok()) << (r.faults.empty() ? "" : r.faults.front());
    EXPECT_EQ(r.keys, m.keyCount);
}

TEST_P(NtxFixture, HeaderReadsBack) {
    ManifestOrder m = manifest().at(GetParam());
    if (m.name == "big_aukd") {  // the manifest gives no expressions for the big files
        m.key = "kdnr";
        m.forExpr = "Empty( fakt_nr )";
    } else if (m.key.empty()) {
        return;
    }
    auto o = ntx::open(kFixtures / (m.name + ".ntx"), readOnly());
    std::string upper = m.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(o->info().name, upper);
    EXPECT_EQ(o->info().keyExpr, m.key);
    EXPECT_EQ(o->info().forExpr, m.forExpr);
    EXPECT_EQ(o->info().unique, m.unique);
    EXPECT_EQ(o->info().descending, m.descending);
}

// Every probe (each key, each three-byte prefix, and keys just beside each key) lands where a
// search through the plain list of entries says it must.
TEST_P(NtxFixture, SeeksFindWhatTheListSays) {
    const ManifestOrder& m = manifest().at(GetParam());
    auto o = ntx::open(kFixtures / (m.name + ".ntx"), readOnly());
    const auto all = walkForward(*o);
    const bool desc = o->info().descending;
    auto before = [&](const std::string& entryKey, const std::string& probe) {  // entry sorts before probe
        const int c = entryKey.compare(0, probe.size(), probe);
        return desc ? c > 0 : c < 0;
    };
    std::set<std::string> probes;
    for (size_t i = 0; i < all.size(); i += std::max<size_t>(1, all.size() / 300)) {
        const std::string& k = all[i].key;
        probes.insert(k);
        probes.insert(k.substr(0, 3));
        std::string up = k, down = k;
        up.back() = static_cast<char>(up.back() + 1);
        down.back() = static_cast<char>(down.back() - 1);
        probes.insert(up);
        probes.insert(down);
    }
    probes.insert(std::string(o->info().keyLength, '\xff'));
    probes.insert(std::string(1, '\0'));
    for (const std::string& p : probes) {
        auto notAfter = [&](const KeyEntry& e) {  // entry sorts before probe or begins with it
            return before(e.key, p) || e.key.compare(0, p.size(), p) == 0;
        };
        const size_t first = static_cast<size_t>(
            std::partition_point(all.begin(), all.end(), [&](const KeyEntry& e) { return before(e.key, p); }) - all.begin());
        const size_t end = static_cast<size_t>(std::partition_point(all.begin(), all.end(), notAfter) - all.begin());
        const bool hit = end > first;
        EXPECT_EQ(o->seek(p), hit) << m.name << " probe '" << p << "'";
        if (first == all.size()) {
            EXPECT_TRUE(o->eof());
        } else {
            EXPECT_EQ(o->recno(), all[first].recno) << m.name << " probe '" << p << "'";
        }
        EXPECT_EQ(o->seek(p, true), hit) << m.name << " probe '" << p << "' last";
        if (hit) {
            EXPECT_EQ(o->recno(), all[end - 1].recno) << m.name << " probe '" << p << "' last";
        } else if (first == all.size()) {
            EXPECT_TRUE(o->eof());
        } else {
            EXPECT_EQ(o->recno(), all[first].recno);
        }
    }
}

// A file built here from the entries of a file the other engine built is the same file: the same
// header bytes, and page for page the same offset table and the same items in the same slots. Only
// the bytes of unused slots may differ: the other engine leaves there whatever its page buffer
// held before (readers never look at them).
namespace {

struct PageView {
    uint16_t count;
    std::string offsets;             // the whole offset table
    std::vector<std::string> items;  // child, recno, key of positions 0..count
};

std::vector<PageView> pagesOf(const std::string& file) {
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(file[at]) | (static_cast<uint8_t>(file[at + 1]) << 8)); };
    const uint16_t itemSize = u16(12), keyLen = u16(14), maxItems = u16(18);
    std::vector<PageView> out;
    for (size_t p = 1024; p + 1024 <= file.size(); p += 1024) {
        PageView v{u16(p), file.substr(p + 2, 2u * (maxItems + 1u)), {}};
        for (unsigned i = 0; i <= v.count && i <= maxItems; ++i) {
            const size_t at = p + u16(p + 2 + 2 * i);
            v.items.push_back(i < v.count ? file.substr(at, itemSize) : file.substr(at, 4) + std::string(4 + keyLen, '\0'));
        }
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace

TEST_P(NtxFixture, BuildGivesTheSameTree) {
    const ManifestOrder& m = manifest().at(GetParam());
    const fs::path src = kFixtures / (m.name + ".ntx");
    auto o = ntx::open(src, readOnly());
    auto entries = walkForward(*o);
    std::shuffle(entries.begin(), entries.end(), std::mt19937(7));
    TempDir dir;
    auto built = ntx::create(dir / "copy.ntx", o->info(), entries, readOnly());
    EXPECT_EQ(built->keyCount(), m.keyCount);
    const std::string a = readAll(src), b = readAll(dir / "copy.ntx");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.substr(0, 1024), b.substr(0, 1024));
    const auto pa = pagesOf(a), pb = pagesOf(b);
    for (size_t i = 0; i < pa.size(); ++i) {
        EXPECT_EQ(pa[i].count, pb[i].count) << "page " << i + 1;
        EXPECT_EQ(pa[i].offsets, pb[i].offsets) << "page " << i + 1;
        EXPECT_TRUE(pa[i].items == pb[i].items) << "page " << i + 1;
    }
    EXPECT_TRUE(ntx::check(*built).ok());
}

INSTANTIATE_TEST_SUITE_P(Small, NtxFixture, ::testing::ValuesIn(kSmall));
INSTANTIATE_TEST_SUITE_P(Big, NtxFixture, ::testing::ValuesIn(kBig));

TEST(NtxFixtureValues, NumericDateAndCharacterSeeks) {
    auto saldo = ntx::open(kFixtures / "ntx_saldo.ntx", readOnly());
    struct Case {
        double v;
        bool found;
        uint32_t recno;
    } cases[] = {{-1825.25, true, 1}, {-12.25, true, 149}, {0.0, true, 150}, {12.25, true, 151},
                 {1837.50, true, 300}, {-100.0, false, 142}, {-5000.0, false, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(saldo->seek(saldo->encodeSeekKey(Value(c.v, 12, 2))), c.found) << c.v;
        EXPECT_EQ(saldo->recno(), c.recno) << c.v;
    }
    EXPECT_FALSE(saldo->seek(saldo->encodeSeekKey(Value(9999.0, 12, 2))));
    EXPECT_TRUE(saldo->eof());

    auto date = ntx::open(kFixtures / "ntx_date.ntx", readOnly());
    EXPECT_TRUE(date->seek(date->encodeSeekKey(Value(xq::Date()))));
    EXPECT_EQ(date->recno(), 17u);
    EXPECT_TRUE(date->seek(date->encodeSeekKey(Value(xq::Date())), true));
    EXPECT_EQ(date->recno(), 289u);

    auto name = ntx::open(kFixtures / "ntx_name.ntx", readOnly());
    ASSERT_TRUE(name->gotoTop());
    const std::string firstKey(name->key());
    EXPECT_TRUE(name->seek(name->encodeSeekKey(Value(firstKey.substr(0, 2)))));
    EXPECT_EQ(name->recno(), 5u);
}

// ---- keys ---------------------------------------------------------------------------------------

TEST(NtxKeys, EncodeValues) {
    struct Case {
        Value v;
        uint16_t len, dec;
        bool pad;
        std::string want;
    } cases[] = {
        {Value(-1825.25, 12, 2), 12, 2, true, ",,,,,+$*'.*'"},
        {Value(-98.0, 12, 2), 12, 2, true, ",,,,,,,#$.,,"},
        {Value(0.0, 12, 2), 12, 2, true, "000000000.00"},
        {Value(-0.001, 12, 2), 12, 2, true, "000000000.00"},
        {Value(12.25, 12, 2), 12, 2, true, "000000012.25"},
        {Value(2.675, 6, 2), 6, 2, true, "002.68"},
        {Value(7.0, 3, 0), 3, 0, true, "007"},
        {Value(1234.0, 3, 0), 3, 0, true, "***"},
        {Value(xq::Date::fromYmd(2024, 1, 31)), 8, 0, true, "20240131"},
        {Value(xq::Date()), 8, 0, true, "        "},
        {Value(true), 1, 0, true, "T"},
        {Value(false), 1, 0, true, "F"},
        {Value("AB"), 5, 0, true, "AB   "},
        {Value("AB"), 5, 0, false, "AB"},
        {Value("ABCDEFG"), 5, 0, false, "ABCDE"},
    };
    for (const Case& c : cases) EXPECT_EQ(ntx::encodeValue(c.v, c.len, c.dec, c.pad), c.want) << c.want;
    EXPECT_THROW(ntx::encodeValue(Value(), 5, 0), XbaseError);
}

TEST(NtxKeys, NumericBytesSortAsNumbers) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-99999.0, 99999.0);
    std::vector<double> v(500);
    for (double& x : v) x = std::round(d(rng) * 100) / 100;
    v.push_back(0.0);
    v.push_back(-0.01);
    v.push_back(0.01);
    std::sort(v.begin(), v.end());
    for (size_t i = 1; i < v.size(); ++i) {
        const std::string a = ntx::encodeValue(Value(v[i - 1], 10, 2), 10, 2);
        const std::string b = ntx::encodeValue(Value(v[i], 10, 2), 10, 2);
        EXPECT_LE(a, b) << v[i - 1] << " " << v[i];
    }
}

TEST(NtxKeys, ShapeFromSample) {
    struct Case {
        Value v;
        char type;
        uint16_t len, dec;
    } cases[] = {{Value("ABCDEF"), 'C', 6, 0},
                 {Value(12.5, 12, 2), 'N', 12, 2},
                 {Value(xq::Date()), 'D', 8, 0},
                 {Value(true), 'L', 1, 0}};
    for (const Case& c : cases) {
        IndexInfo info;
        ntx::shapeKey(info, c.v);
        EXPECT_EQ(info.keyType, c.type);
        EXPECT_EQ(info.keyLength, c.len);
        EXPECT_EQ(info.decimals, c.dec);
    }
    IndexInfo info;
    EXPECT_THROW(ntx::shapeKey(info, Value()), XbaseError);
}

// ---- building and changing ------------------------------------------------------------------

namespace {

IndexInfo infoFor(uint16_t keyLength, bool unique = false, bool descending = false) {
    IndexInfo i;
    i.name = "T";
    i.keyExpr = "name";
    i.keyLength = keyLength;
    i.unique = unique;
    i.descending = descending;
    return i;
}

std::string randomKey(std::mt19937& rng, uint16_t len, int alphabet) {
    std::string k(len, ' ');
    std::uniform_int_distribution<int> d(0, alphabet - 1);
    const size_t used = std::min<size_t>(len, 4);
    for (size_t i = 0; i < used; ++i) k[i] = static_cast<char>('A' + d(rng));
    return k;
}

}  // namespace

TEST(NtxBuild, UniqueKeepsLowestRecordAndDescendingReverses) {
    TempDir dir;
    std::vector<KeyEntry> e = {{"B", 5}, {"A", 9}, {"B", 2}, {"C", 1}, {"A", 3}};
    auto u = ntx::create(dir / "u.ntx", infoFor(1, true), e, {});
    EXPECT_EQ(recnosOf(walkForward(*u)), (std::vector<uint32_t>{3, 2, 1}));
    auto d = ntx::create(dir / "d.ntx", infoFor(1, false, true), e, {});
    EXPECT_EQ(recnosOf(walkForward(*d)), (std::vector<uint32_t>{1, 2, 5, 3, 9}));
    auto empty = ntx::create(dir / "e.ntx", infoFor(10), {}, {});
    EXPECT_EQ(empty->keyCount(), 0u);
    EXPECT_FALSE(empty->gotoTop());
    EXPECT_TRUE(empty->eof());
    EXPECT_TRUE(empty->bof());
    EXPECT_FALSE(empty->seek("X"));
    EXPECT_TRUE(ntx::check(dir / "e.ntx").ok());
    EXPECT_EQ(fs::file_size(dir / "e.ntx"), 2048u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// Every key length and every count around the page boundaries builds a sound tree that walks in
// order, and takes inserts and removes afterwards.
TEST(NtxBuild, ShapesAndCounts) {
    TempDir dir;
    std::mt19937 rng(5);
    for (uint16_t len : {1, 2, 7, 100, 250, 256}) {
        const unsigned m = 1022u / (len + 10u) - 1u;  // a page's items, give or take one
        for (unsigned n : {0u, 1u, m - 1, m, m + 1, m + 2, 2 * m + 1, 3 * m, 600u}) {
            std::vector<KeyEntry> e;
            for (unsigned i = 1; i <= n; ++i) e.push_back({randomKey(rng, len, 5), i});
            const fs::path file = dir / ("s" + std::to_string(len) + "_" + std::to_string(n) + ".ntx");
            auto o = ntx::create(file, infoFor(len), e, {});
            auto r = ntx::check(*o);
            ASSERT_TRUE(r.ok()) << len << "/" << n << ": " << r.faults.front();
            ASSERT_EQ(r.keys, n);
            const auto got = walkForward(*o);
            ASSERT_TRUE(std::is_sorted(got.begin(), got.end(), [](const KeyEntry& a, const KeyEntry& b) {
                return a.key != b.key ? a.key < b.key : a.recno < b.recno;
            }));
            o->lockWrite();
            for (unsigned i = 1; i <= n; i += 2) ASSERT_TRUE(o->remove(e[i - 1].key, i));
            for (unsigned i = 1; i <= 5; ++i) ASSERT_TRUE(o->insert(randomKey(rng, len, 5), n + i));
            o->unlock();
            r = ntx::check(*o);
            ASSERT_TRUE(r.ok()) << len << "/" << n << " changed: " << r.faults.front();
            ASSERT_EQ(r.keys, n / 2 + 5);
        }
    }
}

// A build whose keys go beyond the memory limit sorts runs on file and merges them: the file is
// the same as a build in memory, equal keys in record order, high bytes (umlauts) after ASCII.
TEST(NtxBuild, RunsOnFileGiveTheSameFileAsMemory) {
    TempDir dir;
    const std::vector<KeyEntry> e = xq::xbase::testing::scrambledShortKeys(11, 20000);
    for (const bool unique : {false, true}) {
        for (const bool descending : {false, true}) {
            const IndexInfo info = infoFor(8, unique, descending);
            KeyBatch mem = KeyBatch::of(8, ' ', e, descending);
            KeyBatch file(8, ' ', descending);
            file.limitMemory(1, dir.path());  // runs of 1024 keys
            for (const KeyEntry& k : e) file.push(k.key, k.recno);
            ASSERT_TRUE(file.spilled());
            const std::string tag = std::to_string(unique) + std::to_string(descending);
            auto a = ntx::create(dir / ("m" + tag + ".ntx"), info, std::move(mem), {});
            auto b = ntx::create(dir / ("f" + tag + ".ntx"), info, std::move(file), {});
            EXPECT_EQ(readAll(dir / ("m" + tag + ".ntx")), readAll(dir / ("f" + tag + ".ntx"))) << tag;
            EXPECT_TRUE(ntx::check(*b).ok()) << tag;
            const auto got = walkForward(*b);
            EXPECT_EQ(got.size(), unique ? 12u * 12u * 12u : e.size()) << tag;
            for (size_t i = 1; i < got.size(); ++i) {
                const int c = got[i - 1].key.compare(got[i].key);
                ASSERT_TRUE(descending ? c >= 0 : c <= 0) << tag << " at " << i;
                if (c == 0) {
                    ASSERT_LT(got[i - 1].recno, got[i].recno) << tag << " at " << i;
                }
            }
        }
    }
    // Neither the index's temporary name nor the runs' file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 8);
}

TEST(NtxBuild, RefusesImpossibleShapes) {
    TempDir dir;
    EXPECT_THROW(ntx::create(dir / "a.ntx", infoFor(0), {}, {}), XbaseError);
    EXPECT_THROW(ntx::create(dir / "b.ntx", infoFor(300), {}, {}), XbaseError);
    IndexInfo i = infoFor(5);
    i.keyExpr = std::string(300, 'x');
    EXPECT_THROW(ntx::create(dir / "c.ntx", i, {}, {}), XbaseError);
}

TEST(NtxCursor, EdgesOfTheOrder) {
    TempDir dir;
    auto o = ntx::create(dir / "c.ntx", infoFor(3), {{"AAA", 1}, {"BBB", 2}, {"CCC", 3}}, {});
    ASSERT_TRUE(o->gotoTop());
    EXPECT_FALSE(o->prev());
    EXPECT_TRUE(o->bof());
    EXPECT_EQ(o->recno(), 1u);  // stays on the first entry
    EXPECT_TRUE(o->next());
    EXPECT_EQ(o->recno(), 2u);
    EXPECT_FALSE(o->bof());
    ASSERT_TRUE(o->gotoBottom());
    EXPECT_FALSE(o->next());
    EXPECT_TRUE(o->eof());
    EXPECT_EQ(o->recno(), 0u);
    EXPECT_TRUE(o->key().empty());
    EXPECT_TRUE(o->prev());  // back from past the end to the last entry
    EXPECT_EQ(o->recno(), 3u);
    EXPECT_TRUE(o->gotoEntry("BBB", 2));
    EXPECT_EQ(o->key(), "BBB");
    EXPECT_FALSE(o->gotoEntry("BBB", 3));
    EXPECT_FALSE(o->gotoEntry("B", 2));  // a short key is padded with blanks: "B  " is not there
    EXPECT_FALSE(o->seek("BZ"));
    EXPECT_EQ(o->recno(), 3u);
}

TEST(NtxCursor, FollowsChangesUnderneath) {
    TempDir dir;
    std::vector<KeyEntry> e;
    for (uint32_t i = 1; i <= 500; ++i) e.push_back({std::to_string(100000 + i), i});
    auto o = ntx::create(dir / "f.ntx", infoFor(6), e, {});
    ASSERT_TRUE(o->seek("100250"));
    o->lockWrite();
    EXPECT_TRUE(o->remove("100250", 250));
    EXPECT_FALSE(o->remove("100250", 250));
    o->unlock();
    EXPECT_TRUE(o->next());
    EXPECT_EQ(o->recno(), 251u);
    EXPECT_TRUE(o->prev());
    EXPECT_EQ(o->recno(), 249u);
}

// Random inserts and removes against a model, the whole tree checked after every batch.
struct ModelCase {
    uint16_t keyLength;
    int alphabet;
    bool unique, descending;
    int ops;
};

class NtxModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(NtxModel, MatchesAMultiset) {
    const ModelCase mc = GetParam();
    TempDir dir;
    const fs::path file = dir / "m.ntx";
    auto o = ntx::create(file, infoFor(mc.keyLength, mc.unique, mc.descending), {}, {});
    std::mt19937 rng(11 + mc.keyLength);
    auto less = [&](const KeyEntry& a, const KeyEntry& b) {
        if (a.key != b.key) return mc.descending ? a.key > b.key : a.key < b.key;
        return a.recno < b.recno;
    };
    std::set<KeyEntry, decltype(less)> model(less);
    std::vector<KeyEntry> present;
    uint32_t nextRec = 1;
    for (int op = 1; op <= mc.ops; ++op) {
        // Grow for the first two thirds, then shrink most of the way back.
        const bool grow = op < mc.ops * 2 / 3 ? rng() % 4 != 0 : rng() % 4 == 0;
        if (grow || present.empty()) {
            KeyEntry e{randomKey(rng, mc.keyLength, mc.alphabet), nextRec++};
            bool dup = false;
            if (mc.unique)
                for (const auto& p : model) dup = dup || p.key == e.key;
            o->lockWrite();
            EXPECT_EQ(o->insert(e.key, e.recno), !dup);
            o->unlock();
            if (!dup) {
                model.insert(e);
                present.push_back(e);
            }
        } else {
            const size_t i = rng() % present.size();
            o->lockWrite();
            EXPECT_TRUE(o->remove(present[i].key, present[i].recno));
            o->unlock();
            model.erase(present[i]);
            present[i] = present.back();
            present.pop_back();
        }
        if (op % 250 == 0 || op == mc.ops) {
            const auto r = ntx::check(*o);
            ASSERT_TRUE(r.ok()) << "after op " << op << ": " << r.faults.front();
            ASSERT_EQ(r.keys, model.size());
            ASSERT_EQ(o->keyCount(), model.size());
            const auto got = walkForward(*o);
            ASSERT_EQ(got.size(), model.size());
            size_t i = 0;
            for (const auto& e : model) {
                ASSERT_EQ(got[i].key, e.key) << "at " << i;
                ASSERT_EQ(got[i].recno, e.recno) << "at " << i;
                ++i;
            }
        }
    }
    // What another process opens is the same tree.
    o.reset();
    auto again = ntx::open(file, readOnly());
    EXPECT_EQ(again->keyCount(), model.size());
    const auto r = ntx::check(file);
    EXPECT_TRUE(r.ok());
    EXPECT_GT(r.depth, 1u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, NtxModel,
                         ::testing::Values(ModelCase{100, 3, false, false, 3000},  // 8 items a page: deep trees
                                           ModelCase{100, 26, true, false, 2000},
                                           ModelCase{60, 2, false, true, 3000},
                                           ModelCase{6, 26, false, false, 6000}));

TEST(NtxModel, FreedPagesAreReused) {
    TempDir dir;
    const fs::path file = dir / "r.ntx";
    std::vector<KeyEntry> e;
    for (uint32_t i = 1; i <= 400; ++i) e.push_back({std::string(100, static_cast<char>('A' + i % 26)) + std::to_string(i), i});
    auto o = ntx::create(file, infoFor(100), e, {});
    o->lockWrite();
    for (uint32_t i = 1; i <= 300; ++i) ASSERT_TRUE(o->remove(e[i - 1].key, i));
    o->unlock();
    auto r = ntx::check(*o);
    ASSERT_TRUE(r.ok()) << r.faults.front();
    EXPECT_GT(r.freePages, 0u);
    const auto size = fs::file_size(file);
    o->lockWrite();
    for (uint32_t i = 1; i <= 150; ++i) ASSERT_TRUE(o->insert(e[i - 1].key, i));
    o->unlock();
    r = ntx::check(*o);
    ASSERT_TRUE(r.ok()) << r.faults.front();
    EXPECT_LT(r.freePages, 50u);
    EXPECT_EQ(fs::file_size(file), size);
}

// ---- locks and other processes -----------------------------------------------------------------

TEST(NtxLocks, RegionIsSharedForReadersAndHeldAloneByAWriter) {
    TempDir dir;
    const fs::path file = dir / "l.ntx";
    auto o = ntx::create(file, infoFor(4), {{"AAAA", 1}}, {});
    OsFile other = OsFile::open(file, OsFile::Mode::ReadWrite);
    const uint64_t at = 0xFFFEFFFFULL, len = 0x10001;
    o->lockRead();
    EXPECT_TRUE(other.tryLock(at, len, LockKind::Shared));
    other.unlock(at, len);
    EXPECT_FALSE(other.tryLock(at, 1, LockKind::Exclusive));
    o->lockWrite();  // upgrade inside the read lock
    EXPECT_FALSE(other.tryLock(at + len - 1, 1, LockKind::Shared));
    o->unlock();
    EXPECT_TRUE(other.tryLock(at, len, LockKind::Shared));  // back to shared
    other.unlock(at, len);
    o->unlock();
    EXPECT_TRUE(other.tryLock(at, len, LockKind::Exclusive));
    other.unlock(at, len);
    EXPECT_THROW(o->unlock(), XbaseError);

    IndexOpenOptions excl;
    excl.exclusive = true;
    auto x = ntx::open(file, excl);
    x->lockWrite();
    EXPECT_TRUE(other.tryLock(at, len, LockKind::Exclusive));  // exclusive use takes no OS locks
    other.unlock(at, len);
    x->unlock();
}

TEST(NtxLocks, ChangeCounterMakesOthersReread) {
    TempDir dir;
    const fs::path file = dir / "c.ntx";
    std::vector<KeyEntry> e;
    for (uint32_t i = 1; i <= 300; ++i) e.push_back({std::to_string(1000 + i), i});
    auto a = ntx::create(file, infoFor(4), e, {});
    auto b = ntx::open(file, {});
    EXPECT_EQ(b->keyCount(), 300u);
    ASSERT_TRUE(b->seek("1150"));
    const std::string before = readAll(file).substr(2, 2);
    a->lockWrite();
    for (uint32_t i = 301; i <= 400; ++i) ASSERT_TRUE(a->insert(std::to_string(1000 + i), i));
    ASSERT_TRUE(a->remove("1151", 151));
    a->unlock();
    EXPECT_NE(readAll(file).substr(2, 2), before);
    EXPECT_EQ(b->keyCount(), 399u);
    EXPECT_TRUE(b->next());  // the entry it stood beside is gone: on to the one after it
    EXPECT_EQ(b->recno(), 152u);
    EXPECT_TRUE(b->seek("1400"));
}

TEST(NtxLocks, FollowsAFileRebuiltUnderItsName) {
    TempDir dir;
    const fs::path file = dir / "r.ntx";
    std::vector<KeyEntry> first, second;
    for (uint32_t i = 1; i <= 300; ++i) first.push_back({std::to_string(1000 + i), i});
    for (uint32_t i = 1; i <= 500; ++i) second.push_back({std::to_string(5000 + i), i});
    ntx::create(file, infoFor(4), first, {});
    auto a = ntx::open(file, {});
    EXPECT_EQ(a->keyCount(), 300u);
    ntx::create(file, infoFor(4), second, {});  // another process rebuilds the index
    EXPECT_EQ(a->keyCount(), 500u);
    a->lockWrite();
    EXPECT_TRUE(a->insert("9999", 999));
    a->unlock();
    EXPECT_EQ(ntx::open(file, readOnly())->keyCount(), 501u);
    IndexInfo other = infoFor(4);
    other.keyExpr = "other";
    ntx::create(file, other, second, {});
    EXPECT_THROW(a->keyCount(), XbaseError);
    EXPECT_THROW(a->keyCount(), XbaseError);  // and stays unusable
    EXPECT_EQ(a->info().keyExpr, "name");
}

// A writer that dies between writing its pages and writing the header has moved the counter all
// the same: the others do not go on with cached pages that no longer match the file.
TEST(NtxLocks, WriterDyingHalfWayStillMovesTheCounter) {
    TempDir dir;
    const fs::path file = dir / "d.ntx";
    std::vector<KeyEntry> e;
    for (uint32_t i = 1; i <= 10; ++i) e.push_back({std::to_string(1000 + i), i});
    ntx::create(file, infoFor(4), e, {});
    auto a = ntx::open(file, {});
    EXPECT_EQ(a->keyCount(), 10u);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto o = ntx::open(file, {});
        o->lockWrite();
        o->insert("2000", 11);  // the page is written when the call returns
        ::_exit(0);             // ... the header never is
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(a->keyCount(), 11u);
    EXPECT_TRUE(a->seek("2000"));
}

TEST(NtxLocks, TwoProcessesInsertIntoOneFile) {
    TempDir dir;
    const fs::path file = dir / "p.ntx";
    ntx::create(file, infoFor(8), {}, {});
    constexpr int kProcs = 2, kEach = 1500;
    std::vector<pid_t> kids;
    for (int p = 0; p < kProcs; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                auto o = ntx::open(file, {});
                for (int i = 0; i < kEach; ++i) {
                    const uint32_t rec = static_cast<uint32_t>(p * kEach + i + 1);
                    char key[16];
                    std::snprintf(key, sizeof key, "%08u", (rec * 7919u) % 100000u);
                    o->lockWrite();
                    if (!o->insert(key, rec)) rc = 2;
                    o->unlock();
                    if (i % 10 == 0) {
                        o->lockRead();
                        if (!o->gotoEntry(key, rec)) rc = 3;
                        o->unlock();
                    }
                }
            } catch (...) {
                rc = 1;
            }
            ::_exit(rc);
        }
        kids.push_back(pid);
    }
    xq::xbase::testing::expectChildrenSucceed(kids);
    auto o = ntx::open(file, readOnly());
    EXPECT_EQ(o->keyCount(), uint64_t{kProcs * kEach});
    for (uint32_t rec = 1; rec <= kProcs * kEach; ++rec) {
        char key[16];
        std::snprintf(key, sizeof key, "%08u", (rec * 7919u) % 100000u);
        ASSERT_TRUE(o->gotoEntry(key, rec)) << rec;
    }
    const auto r = ntx::check(file);
    EXPECT_TRUE(r.ok()) << (r.faults.empty() ? "" : r.faults.front());
}

// ---- damaged files -------------------------------------------------------------------------------

TEST(NtxDamage, BrokenFilesAreReportedNotRead) {
    TempDir dir;
    const std::string good = readAll(kFixtures / "ntx_kdnr.ntx");
    struct Case {
        const char* what;
        std::function<void(std::string&)> harm;
        bool atOpen;
    } cases[] = {
        {"truncated", [](std::string& s) { s.resize(3000); }, true},
        {"shorter than a header", [](std::string& s) { s.resize(500); }, true},
        {"item size off", [](std::string& s) { s[12] = 20; }, true},
        {"key length zero", [](std::string& s) { s[14] = 0; s[15] = 0; }, true},
        {"not an index", [](std::string& s) { s[0] = 'X'; s[1] = 'Y'; }, true},
        {"root outside", [](std::string& s) { s[6] = 0x7f; }, true},
        {"page count too big", [](std::string& s) { s[1024] = '\xff'; s[1025] = '\x7f'; }, false},
        {"child outside", [](std::string& s) { s[6144 + 0x80 + 2] = 0x70; }, false},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.harm(bytes);
        const fs::path p = dir / (std::string(c.what) + ".ntx");
        writeAll(p, bytes);
        try {
            auto o = ntx::open(p, readOnly());
            EXPECT_FALSE(c.atOpen) << c.what;
            walkForward(*o);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const XbaseError& e) {
            EXPECT_NE(std::string(e.what()).find(p.filename().string()), std::string::npos) << e.what();
        }
    }
}

TEST(NtxDamage, CheckReportsFaults) {
    TempDir dir;
    const std::string kdnr = readAll(kFixtures / "ntx_kdnr.ntx");
    const std::string uniq = readAll(kFixtures / "ntx_uniq.ntx");
    struct Case {
        const char* what;
        const std::string* base;
        std::function<void(std::string&)> harm;
    } cases[] = {
        {"key out of order", &kdnr, [](std::string& s) { s[1024 + 0x80 + 8] = '9'; }},
        {"page neither in tree nor free", &kdnr, [](std::string& s) { s.append(1024, '\0'); }},
        {"partial page", &kdnr, [](std::string& s) { s.append(100, '\0'); }},
        {"equal keys in a unique index", &uniq, [](std::string& s) { s[1024 + 2 + 2 * 91 + 9 + 8] = s[1024 + 2 + 2 * 91 + 8]; }},
        {"short page", &kdnr, [](std::string& s) { s[1024] = 10; }},
        {"offset table", &kdnr, [](std::string& s) { s[1024 + 4] = s[1024 + 2]; s[1024 + 5] = s[1024 + 3]; }},
    };
    for (const Case& c : cases) {
        std::string bytes = *c.base;
        c.harm(bytes);
        const fs::path p = dir / (std::string(c.what) + ".ntx");
        writeAll(p, bytes);
        const auto r = ntx::check(p);
        EXPECT_FALSE(r.ok()) << c.what;
    }
    EXPECT_TRUE(ntx::check(kFixtures / "ntx_uniq.ntx").ok());
}

// Child pointers that lead back into the tree: a walk, a key count and a check each stop at the
// first page reached twice, instead of repeating entries until a depth limit.
TEST(NtxDamage, LinksThatRunInACircleStopEveryWalk) {
    TempDir dir;
    const std::string good = readAll(kFixtures / "ntx_kdnr.ntx");
    const auto le32 = [](const std::string& s, size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
        return v;
    };
    const auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    };
    // The byte offset of item i of the page at `page` (its child pointer comes first).
    const auto itemAt = [](const std::string& s, uint32_t page, unsigned i) {
        const size_t slot = page + 2 + 2 * i;
        return page + (uint32_t(static_cast<unsigned char>(s[slot])) |
                       uint32_t(static_cast<unsigned char>(s[slot + 1])) << 8);
    };
    const uint32_t root = le32(good, 4);
    const uint32_t firstLeaf = le32(good, itemAt(good, root, 0));
    ASSERT_NE(firstLeaf, 0u) << "the reference file has a root with children";
    struct Case {
        const char* what;
        std::function<void(std::string&)> harm;
    } cases[] = {
        {"two children share a leaf", [&](std::string& s) { put32(s, itemAt(s, root, 1), firstLeaf); }},
        {"a leaf leads back to the root", [&](std::string& s) { put32(s, itemAt(s, firstLeaf, 3), root); }},
        {"the root is its own child", [&](std::string& s) { put32(s, itemAt(s, root, 2), root); }},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.harm(bytes);
        const fs::path p = dir / (std::string(c.what) + ".ntx");
        writeAll(p, bytes);
        auto o = ntx::open(p, readOnly());
        const auto expectStop = [&](const char* how, const std::function<void()>& f) {
            try {
                f();
                ADD_FAILURE() << c.what << ", " << how << ": no error";
            } catch (const XbaseError& e) {
                const std::string m = e.what();
                EXPECT_NE(m.find(p.filename().string()), std::string::npos) << m;
                EXPECT_NE(m.find("reached twice"), std::string::npos) << c.what << ", " << how << ": " << m;
            }
        };
        size_t entries = 0;
        expectStop("forward", [&] {
            for (bool ok = o->gotoTop(); ok; ok = o->next()) ASSERT_LT(++entries, 300u) << c.what;
        });
        entries = 0;
        expectStop("backward", [&] {
            for (bool ok = o->gotoBottom(); ok; ok = o->prev()) ASSERT_LT(++entries, 300u) << c.what;
        });
        expectStop("key count", [&] { o->keyCount(); });
        const auto r = ntx::check(p);
        EXPECT_FALSE(r.ok()) << c.what;
    }
}

// Going back and forth over the same pages is no circle: a walk that turns round starts afresh.
TEST(NtxCursor, TurningRoundIsNoCircle) {
    auto o = ntx::open(kFixtures / "big_aufnr.ntx", readOnly());
    ASSERT_TRUE(o->gotoTop());
    size_t moves = 0;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 500 && o->next(); ++i) ++moves;
        for (int i = 0; i < 300 && o->prev(); ++i) ++moves;
    }
    EXPECT_EQ(moves, 20u * 800u);
    ASSERT_TRUE(o->seek(std::string(o->key()), true));
    EXPECT_EQ(walkForward(*o).size(), 20000u);
}
