/*
 * Checks through insert and find that keys match byte for byte, that the first value stays and
 * that growth loses nothing.
 */
#include "caretaker/keyindex.h"

#include <gtest/gtest.h>

#include <string>

namespace xq::caretaker {
namespace {

TEST(CaretakerKeyIndex, FindsWhatWasEnteredAndNothingElse) {
    KeyIndex ix;
    EXPECT_EQ(ix.find("A1"), KeyIndex::kNone);
    EXPECT_EQ(ix.insert("A1", 7), 7u);
    EXPECT_EQ(ix.insert("", 8), 8u);
    // The explicit length carries the zero byte into the key; the failed search for "B" below
    // shows it is not cut there.
    EXPECT_EQ(ix.insert(std::string_view("B\0C", 3), 9), 9u);
    EXPECT_EQ(ix.find("A1"), 7u);
    EXPECT_EQ(ix.find(""), 8u);
    EXPECT_EQ(ix.find(std::string_view("B\0C", 3)), 9u);
    for (const char* other : {"A", "A1 ", "a1", "B"}) EXPECT_EQ(ix.find(other), KeyIndex::kNone) << other;
    EXPECT_EQ(ix.size(), 3u);
}

TEST(CaretakerKeyIndex, FirstEntryOfAKeyWins) {
    KeyIndex ix;
    ix.insert("A0000001", 1);
    EXPECT_EQ(ix.insert("A0000001", 2), 1u);
    EXPECT_EQ(ix.find("A0000001"), 1u);
    EXPECT_EQ(ix.size(), 1u);
}

TEST(CaretakerKeyIndex, KeepsEveryKeyWhileItGrows) {
    // Four expected keys give 16 slots; the ninth key forces the first growth, and 50,000 keys end
    // in 131,072 slots.
    KeyIndex ix(4);
    const uint32_t n = 50'000;
    for (uint32_t i = 0; i < n; ++i) ix.insert("A" + std::to_string(i), i);
    EXPECT_EQ(ix.size(), n);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(ix.find("A" + std::to_string(i)), i);
    EXPECT_EQ(ix.find("A" + std::to_string(n)), KeyIndex::kNone);
}

}  // namespace
}  // namespace xq::caretaker
