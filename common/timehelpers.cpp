/*
 * Converts time-of-day texts to seconds and back, builds run time stamps and waits. The texts are
 * cut at fixed character positions by part(), which does not look at the separators. Difference
 * and sum both go through NTIME2SEK, plain arithmetic and CSEK2TIME, and the wrap into the day
 * happens only in that last step. The clock is read through localNow().
 */
#include "common/timehelpers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

namespace xq::common {

namespace {

// The leading digits of the characters [pos, pos + len) of `text`; 0 when there are none.
long part(std::string_view text, size_t pos, size_t len) {
    // substr throws when pos lies beyond the end, so short texts such as "12" must be caught here.
    if (pos >= text.size()) return 0;
    std::string_view p = text.substr(pos, len);
    size_t i = 0;
    while (i < p.size() && p[i] == ' ') ++i;
    long v = 0;
    for (; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

std::tm localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

std::string timeOfDay() {
    std::tm tm = localNow();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

long NTIME2SEK(std::string_view time) {
    return (part(time, 0, 2) * 60 + part(time, 3, 2)) * 60 + part(time, 6, 2);
}

std::string CSEK2TIME(long seconds) {
    // The "- 1" keeps a full day as 86400 instead of 0: 172800 loses one day and prints
    // "24:00:00".
    if (seconds > kDaySeconds) seconds -= ((seconds - 1) / kDaySeconds) * kDaySeconds;
    // Rounds the missing days up: -86401 gets two days added and becomes 86399.
    if (seconds < 0) seconds += ((-seconds + kDaySeconds - 1) / kDaySeconds) * kDaySeconds;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60,
                  seconds % 60);
    return buf;
}

std::string CTIME_DIFF(std::string_view later, std::string_view earlier) {
    return CSEK2TIME(NTIME2SEK(later) - NTIME2SEK(earlier));
}

std::string CTIME_ADD(std::string_view t1, std::string_view t2) {
    return CSEK2TIME(NTIME2SEK(t1) + NTIME2SEK(t2));
}

std::string CTIME2MMSS(std::string_view time) {
    long minutes = part(time, 0, 2) * 60 + part(time, 3, 2);
    // The seconds are copied, not parsed, so "07:30" gives "450:" with nothing after the colon.
    std::string seconds = time.size() > 6 ? std::string(time.substr(6, 2)) : std::string();
    return std::to_string(minutes) + ":" + seconds;
}

std::string CTIMESTAMP_0(Date day, std::string_view time) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d_", day.year() % 100, day.month(), day.day());
    std::string out = buf;
    for (size_t pos : {0u, 3u, 6u}) {
        // A missing part becomes "00" and a short one is filled with zeros on the right, so each
        // part adds two characters.
        std::string p = pos < time.size() ? std::string(time.substr(pos, 2)) : std::string("00");
        while (p.size() < 2) p += '0';
        out += p;
    }
    return out;
}

std::string CTIMESTAMP_0() {
    std::tm tm = localNow();
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0: 126 gives "26", and the month needs the + 1.
    std::snprintf(buf, sizeof buf, "%02d%02d%02d_%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

bool WAITINGSEC(double seconds) {
    // Written as a negation so that NaN, which fails each comparison, returns here as well.
    if (!(seconds > 0)) return true;
    long steps = std::lround(seconds * 100);
    for (long i = 0; i < steps; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

}  // namespace xq::common
