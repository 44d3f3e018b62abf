/*
 * Pins down the parsing, wrapping and formatting of the time helpers, mostly with tables of inputs
 * and expected texts. The parser and the formatter are tested alone first, then the difference and
 * sum built on them. Tests that read the real clock check only the shape and range of the result,
 * as its value changes from run to run.
 */
#include "common/timehelpers.h"

#include <gtest/gtest.h>

namespace xq::common {
namespace {

struct SecCase { std::string_view time; long seconds; };

// Malformed texts count here too: "1:2" gives 3600, because the hour is read from "1:" and the "2"
// at index 2 lies between the positions that are read.
TEST(TimeHelpers, TimeTextToSeconds) {
    const SecCase cases[] = {
        {"00:00:00", 0},      {"00:00:09", 9},         {"00:01:00", 60},
        {"01:15:03", 4503},   {"23:59:59", 86399},     {"24:00:00", 86400},
        {"", 0},              {"12", 43200},           {"ab:cd:ef", 0},
        {"1:2", 3600},        {"07:30", 27000},
    };
    for (const auto& c : cases) EXPECT_EQ(NTIME2SEK(c.time), c.seconds) << c.time;
}

struct TimeCase { long seconds; std::string_view time; };

// The values sit on both sides of each day border. Going down, 172800 stops at "24:00:00", while
// going up, -86400 stops at "00:00:00".
TEST(TimeHelpers, SecondsToTimeWrapIntoTheDay) {
    const TimeCase cases[] = {
        {0, "00:00:00"},         {9, "00:00:09"},          {4503, "01:15:03"},
        {86399, "23:59:59"},     {86400, "24:00:00"},      {86401, "00:00:01"},
        {-1, "23:59:59"},        {-86400, "00:00:00"},     {-86401, "23:59:59"},
        {2 * 86400 + 5, "00:00:05"}, {2 * 86400, "24:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(CSEK2TIME(c.seconds), c.time) << c.seconds;
}

struct PairCase { std::string_view a, b, result; };

// In the last case the "later" time is a minute earlier, so -60 wraps to 86340 seconds,
// "23:59:00".
TEST(TimeHelpers, DifferenceWrapsOverMidnight) {
    const PairCase cases[] = {
        {"10:00:00", "09:58:30", "00:01:30"},
        {"00:00:10", "23:59:50", "00:00:20"},
        {"12:00:00", "12:00:00", "00:00:00"},
        {"02:15:00", "02:16:00", "23:59:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(CTIME_DIFF(c.a, c.b), c.result) << c.a << " - " << c.b;
}

// 23 plus 2 hours wraps to one o'clock, but exactly 24 hours stays "24:00:00" and does not become
// midnight.
TEST(TimeHelpers, SumWrapsAtADay) {
    const PairCase cases[] = {
        {"00:01:30", "00:00:45", "00:02:15"},
        {"23:00:00", "02:00:00", "01:00:00"},
        {"12:00:00", "12:00:00", "24:00:00"},
        {"00:00:00", "00:00:00", "00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(CTIME_ADD(c.a, c.b), c.result) << c.a << " + " << c.b;
}

TEST(TimeHelpers, MinutesAndSeconds) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"01:15:03", "75:03"}, {"00:00:09", "0:09"}, {"00:00:00", "0:00"},
        {"24:00:00", "1440:00"}, {"00:59:59", "59:59"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CTIME2MMSS(in), out) << in;
}

// The year 2009 checks that the two-digit year keeps its leading zero. The stamp of now is 6
// digits, "_" and 6 digits, 13 characters in all.
TEST(TimeHelpers, RunTimeStamp) {
    EXPECT_EQ(CTIMESTAMP_0(Date::fromYmd(2026, 3, 7), "02:15:09"), "260307_021509");
    EXPECT_EQ(CTIMESTAMP_0(Date::fromYmd(2009, 12, 31), "23:59:59"), "091231_235959");
    std::string now = CTIMESTAMP_0();
    ASSERT_EQ(now.size(), 13u);
    EXPECT_EQ(now[6], '_');
    for (size_t i = 0; i < now.size(); ++i) {
        if (i != 6) {
            EXPECT_TRUE(now[i] >= '0' && now[i] <= '9') << now;
        }
    }
}

TEST(TimeHelpers, TimeOfDayIsATimeText) {
    std::string t = timeOfDay();
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[2], ':');
    EXPECT_EQ(t[5], ':');
    EXPECT_LT(NTIME2SEK(t), kDaySeconds);
}

// 0.01 is the smallest of these values that really sleeps: it rounds to one step of 10
// milliseconds.
TEST(TimeHelpers, WaitOfNothingReturnsAtOnce) {
    EXPECT_TRUE(WAITINGSEC(0));
    EXPECT_TRUE(WAITINGSEC(-3));
    EXPECT_TRUE(WAITINGSEC(0.01));
}

}  // namespace
}  // namespace xq::common
