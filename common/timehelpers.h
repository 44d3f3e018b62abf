#pragma once
// Time-of-day arithmetic on "HH:MM:SS" texts, the run time stamp and a plain wait.
//
// The maintenance program, the statistics programs and the sales-target program measure run times
// with these: two time-of-day texts are turned into seconds since midnight, subtracted or added, and
// written back as a time text that wraps into the day. A difference across midnight therefore
// still comes out right ("00:00:10" minus "23:59:50" is "00:00:20"); a run longer than a day does not.
//
//   std::string start = timeOfDay();
//   ...
//   log << CTIME2MMSS(CTIME_DIFF(timeOfDay(), start)) << " Min.";
#include <string>
#include <string_view>

#include "platform/values/date.h"

namespace xq::common {

// Seconds in a day.
inline constexpr long kDaySeconds = 86400;

// The current time of day as "HH:MM:SS" (24 hours, local time).
std::string timeOfDay();

// Seconds since midnight of a time text: (HH * 60 + MM) * 60 + SS, the parts read at the character
// positions 1-2, 4-5 and 7-8. A part that is missing or not a number counts as 0 (leading digits of
// a part are taken, as the xBase VAL does).
long NTIME2SEK(std::string_view time);

// "HH:MM:SS" of a number of seconds. The value is first brought into the day: above 86400 it is
// lowered by whole days, below 0 raised by whole days, so 86400 itself gives "24:00:00" and -1
// gives "23:59:59".
std::string CSEK2TIME(long seconds);

// The time between an earlier and a later time of day, wrapped into the day.
std::string CTIME_DIFF(std::string_view later, std::string_view earlier);

// The sum of two time texts, wrapped into the day.
std::string CTIME_ADD(std::string_view t1, std::string_view t2);

// Minutes and seconds of a time text: the minutes unbounded and not padded (HH * 60 + MM), then
// ":" and the two second digits as they stand: "01:15:03" gives "75:03", "00:00:09" gives "0:09".
std::string CTIME2MMSS(std::string_view time);

// The run time stamp "YYMMDD_HHMMSS" (two-digit year) of now, or of a given day and time text.
std::string CTIMESTAMP_0();
std::string CTIMESTAMP_0(Date day, std::string_view time);

// Waits the given number of seconds (fractions allowed) in steps of 1/100 second; nothing for 0 or
// less. Always true.
bool WAITINGSEC(double seconds);

}  // namespace xq::common
