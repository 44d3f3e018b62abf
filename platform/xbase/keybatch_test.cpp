/*
 * Fills sorted key batches and a record spool, then compares what they give back with hand-written
 * lists or with a plain reference sort. A test pushes keys with record numbers into a batch and
 * hands it over to drain(), which consumes it and returns the sorted entries. Small cases spell
 * out their result; the large ones take it from expected(), with random input from fixed seeds.
 * Tests that let data go to a file use a temporary folder and check at the end that it is empty.
 */
#include "platform/xbase/keybatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/xbase/index.h"
#include "platform/xbase/table_testsupport.h"

namespace fs = std::filesystem;
using namespace xq::xbase;
using xq::xbase::testing::TempDir;

namespace {

struct Got {
    std::string key;
    uint32_t recno;
    bool operator==(const Got& o) const { return key == o.key && recno == o.recno; }
};

// Takes the batch by value because sorting uses it up, so callers move theirs in or build a new
// one. Besides collecting the entries it checks that count(), asked before the first next(),
// matches the number given, and that next() stays false once the end was reached.
std::vector<Got> drain(KeyBatch b, bool unique = false, bool dropRepeats = false, uint64_t* counted = nullptr) {
    KeyBatch::Sorted s = std::move(b).sorted(unique, dropRepeats);
    const uint64_t n = s.count();
    if (counted) *counted = n;
    std::vector<Got> out;
    while (s.next()) out.push_back({std::string(s.key()), s.recno()});
    EXPECT_EQ(out.size(), n);
    EXPECT_FALSE(s.next());
    return out;
}

// What the batch must give: keys as unsigned bytes (reversed for descending), equal keys by
// rising record number; unique keeps the first of a key, dropRepeats a key once per record.
std::vector<Got> expected(std::vector<Got> in, bool descending, bool unique, bool dropRepeats) {
    std::sort(in.begin(), in.end(), [&](const Got& a, const Got& b) {
        const int c = std::string_view(a.key).compare(b.key);  // char_traits<char> compares as unsigned
        if (c != 0) return descending ? c > 0 : c < 0;
        return a.recno < b.recno;
    });
    std::vector<Got> out;
    for (const Got& g : in) {
        // Looking only at the last entry kept is enough, since sorting has put equal keys side by
        // side and, within a key, equal record numbers too. For X/3, X/3, X/5 unique leaves X/3,
        // while dropRepeats leaves X/3 and X/5.
        if (!out.empty() && out.back().key == g.key && (unique || (dropRepeats && out.back().recno == g.recno))) continue;
        out.push_back(g);
    }
    return out;
}

// Keys from a small alphabet with blanks, high bytes (CP850 umlauts) and repeats.
std::vector<Got> randomEntries(size_t n, uint16_t width, unsigned seed) {
    std::mt19937 rng(seed);
    const std::string alphabet = std::string("AB Za09") + "\x81\x94\x99\xE1\xFF";
    std::vector<Got> out;
    for (size_t i = 0; i < n; ++i) {
        std::string k;
        // The length runs from 0 to the full width, so wholly blank keys and keys ending in blanks
        // occur.
        const size_t len = rng() % (width + 1);
        for (size_t j = 0; j < len; ++j) k += alphabet[rng() % alphabet.size()];
        // Padded here as the batch pads its keys; otherwise the reference would hold shorter keys
        // than those given back.
        k.resize(width, ' ');
        // A record number now and then twice (a key given again for its record).
        const uint32_t recno = uint32_t(rng() % 8 == 0 && !out.empty() ? out[rng() % out.size()].recno : i + 1);
        // The key is drawn anew even where the record number is an old one. With width 1 such a
        // pair often repeats an earlier entry in full, which dropRepeats needs; with width 30 it
        // hardly ever does.
        out.push_back({k, recno});
    }
    return out;
}

}  // namespace

TEST(KeyBatch, SortsByKeyBytesThenRecordNumber) {
    KeyBatch b(4, ' ');
    b.push("B", 9);
    b.push("A", 7);
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // escape.
    b.push("\x81" "A", 1);  // a high byte sorts after every ASCII letter
    b.push("B", 2);
    b.push("ABCDEF", 5);    // cut to the width
    EXPECT_EQ(b.size(), 5u);
    const std::vector<Got> want{{"A   ", 7}, {"ABCD", 5}, {"B   ", 2}, {"B   ", 9}, {"\x81" "A  ", 1}};
    EXPECT_EQ(drain(std::move(b)), want);
}

TEST(KeyBatch, DescendingReversesKeysButNotTheRecordsOfAKey) {
    KeyBatch b(2, '\0', true);
    b.push("A", 3);
    b.push("C", 1);
    b.push("A", 2);
    b.push("B", 4);
    // The lengths are given explicitly, as a string built from the bare literal would end before
    // the zero byte that fills the key.
    const std::vector<Got> want{{std::string("C\0", 2), 1}, {std::string("B\0", 2), 4}, {std::string("A\0", 2), 2},
                                {std::string("A\0", 2), 3}};
    EXPECT_EQ(drain(std::move(b)), want);
}

TEST(KeyBatch, TurnsAroundBeforeItWroteARun) {
    KeyBatch b(1, ' ');
    b.push("A", 1);
    b.push("B", 2);
    // The direction changes after keys were pushed, so it must apply to the entries already held
    // and not just to later ones.
    b.setDescending(true);
    EXPECT_TRUE(b.descending());
    const std::vector<Got> want{{"B", 2}, {"A", 1}};
    EXPECT_EQ(drain(std::move(b)), want);
}

TEST(KeyBatch, UniqueKeepsTheLowestRecordAndRepeatsAreDropped) {
    // Builds the same five entries anew for each way of draining, since a drained batch cannot be
    // used again.
    auto make = [] {
        KeyBatch b(2, ' ');
        for (auto [k, r] : std::vector<std::pair<const char*, uint32_t>>{{"X", 5}, {"Y", 1}, {"X", 3}, {"X", 3}, {"Y", 1}})
            b.push(k, r);
        return b;
    };
    const std::vector<Got> unique{{"X ", 3}, {"Y ", 1}};
    EXPECT_EQ(drain(make(), true), unique);
    const std::vector<Got> once{{"X ", 3}, {"X ", 5}, {"Y ", 1}};
    EXPECT_EQ(drain(make(), false, true), once);
    EXPECT_EQ(drain(make()).size(), 5u);
}

TEST(KeyBatch, EmptyGivesNothing) {
    // Starts at a value other than zero, so that the check below shows the count was really
    // written.
    uint64_t n = 99;
    EXPECT_TRUE(drain(KeyBatch(10, ' '), true, false, &n).empty());
    EXPECT_EQ(n, 0u);
    TempDir d("keybatch");
    KeyBatch b(10, ' ');
    // Even with the smallest limit a batch without keys must end normally, with no run to merge.
    b.limitMemory(1, d.path());
    EXPECT_TRUE(drain(std::move(b)).empty());
}

TEST(KeyBatch, RunsOnFileGiveWhatMemoryGives) {
    TempDir d("keybatch");
    for (const uint16_t width : {uint16_t(1), uint16_t(3), uint16_t(30)}) {
        for (const bool descending : {false, true}) {
            for (const auto& [unique, dropRepeats] : {std::pair{false, false}, {true, false}, {false, true}}) {
                // The seed depends on width and direction only, so the three unique and
                // dropRepeats settings see the same entries: width 3 gives 21 ascending and 22
                // descending.
                const std::vector<Got> in = randomEntries(4000, width, width * 7u + (descending ? 1 : 0));
                KeyBatch mem(width, ' ', descending), file(width, ' ', descending);
                file.limitMemory(1, d.path());  // the least: runs of 1024 keys
                for (const Got& g : in) {
                    mem.push(g.key, g.recno);
                    file.push(g.key, g.recno);
                }
                EXPECT_FALSE(mem.spilled());
                EXPECT_TRUE(file.spilled());
                uint64_t counted = 0;
                const std::vector<Got> a = drain(std::move(mem), unique, dropRepeats);
                const std::vector<Got> b = drain(std::move(file), unique, dropRepeats, &counted);
                // Memory is held against the reference first and the file against memory after
                // that, so a failure tells which of the two ways went wrong.
                EXPECT_EQ(a, expected(in, descending, unique, dropRepeats))
                    << "width " << width << " descending " << descending << " unique " << unique;
                EXPECT_EQ(a, b) << "width " << width << " descending " << descending << " unique " << unique;
                EXPECT_EQ(counted, b.size());
            }
        }
    }
    // The runs' file has no name: nothing is left in the folder.
    EXPECT_TRUE(fs::is_empty(d.path()));
}

TEST(KeyBatch, ManyKeysSortLikeTheReference) {
    // Enough keys for the two-byte split of large ranges (beyond a megabyte of records); keys sharing
    // a long prefix.
    std::vector<Got> in;
    std::mt19937 rng(3);
    for (uint32_t r = 1; r <= 60000; ++r) {
        char k[24];
        std::snprintf(k, sizeof k, "ART-%06u", unsigned(rng() % 40000));
        in.push_back({std::string(k) + std::string(20 - std::strlen(k), ' '), r});
    }
    // Without the shuffle the records would arrive in rising order, and a sort that merely kept
    // the input order of equal keys would pass. Equal keys are certain here: 60000 entries share
    // 40000 numbers.
    std::shuffle(in.begin(), in.end(), rng);
    KeyBatch b(20, ' ');
    for (const Got& g : in) b.push(g.key, g.recno);
    EXPECT_EQ(drain(std::move(b)), expected(in, false, false, false));
}

TEST(KeyBatch, EnoughKeysForSeveralThreadsSortLikeTheReference) {
    // Beyond the size from which the buckets of the first split are sorted side by side: keys of
    // uneven spread (many in a few buckets, few in many), equal keys among them.
    std::vector<Got> in;
    std::mt19937 rng(11);
    for (uint32_t r = 1; r <= 110000; ++r) {
        char k[24];
        // A quarter of the numbers spread over 900000 values and the rest crowd into 3000, behind
        // 78 possible letter pairs.
        const unsigned v = rng() % 4 == 0 ? unsigned(rng() % 900000) : unsigned(rng() % 3000);
        std::snprintf(k, sizeof k, "%c%c-%06u", char('A' + rng() % 3), char('A' + rng() % 26), v);
        in.push_back({std::string(k) + std::string(20 - std::strlen(k), ' '), r});
    }
    std::shuffle(in.begin(), in.end(), rng);
    KeyBatch b(20, ' ');
    for (const Got& g : in) b.push(g.key, g.recno);
    EXPECT_EQ(drain(std::move(b)), expected(in, false, false, false));
}

TEST(KeyBatch, GoesOnInMemoryWhereNoFileCanBeMade) {
    KeyBatch b(4, ' ');
    b.limitMemory(1, "/nonexistent/folder");
    // Records arrive in falling order, so equal keys come in the wrong way round. Key 0 belongs to
    // 4885, 3908, 2931, 1954 and 977, and must come out from 977 upwards.
    for (uint32_t r = 5000; r > 0; --r) b.push(std::to_string(r % 977), r);
    EXPECT_FALSE(b.spilled());
    const std::vector<Got> got = drain(std::move(b));
    ASSERT_EQ(got.size(), 5000u);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const Got& a, const Got& b) {
        return std::tie(a.key, a.recno) < std::tie(b.key, b.recno);
    }));
}

TEST(RecordSpool, GivesItsRecordsBackInOrderFromMemoryOrFile) {
    TempDir d("spool");
    // The records take 20000 times 12, or 240000 bytes: well within the first limit of 1048576,
    // far beyond the second of one byte.
    for (const size_t limit : {size_t(1) << 20, size_t(1)}) {
        RecordSpool s(12, limit, d.path());
        std::vector<std::string> in;
        for (int i = 0; i < 20000; ++i) {
            // The largest product is 19999 * 7919 = 158372081, which fits an int and has nine
            // digits, so resizing to 12 only pads and never cuts.
            std::string r = std::to_string(i * 7919);
            r.resize(12, '.');
            in.push_back(r);
            s.push(reinterpret_cast<const uint8_t*>(r.data()));
        }
        EXPECT_EQ(s.size(), in.size());
        // The second pass shows that rewind() starts over after the spool was read to its end.
        for (int pass = 0; pass < 2; ++pass) {
            s.rewind();
            size_t i = 0;
            for (const uint8_t* r; (r = s.next()) != nullptr; ++i)
                ASSERT_EQ(std::string(reinterpret_cast<const char*>(r), 12), in[i]) << i;
            EXPECT_EQ(i, in.size());
        }
    }
    EXPECT_TRUE(fs::is_empty(d.path()));
}
