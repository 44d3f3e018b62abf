#pragma once
// The stamp every printed list carries on its pages: date, time and the user.
#include <string>
#include <string_view>

#include "platform/values/date.h"

namespace xq::print {

// "<date> <HH:MM> <user>". The user is shown as the program names it (the whole of its user
// variable, neither cut nor upper-cased). The date follows the program's date pattern ("dd.mm.yy", "mm/dd/yy",
// "dd.mm.yyyy", ...), but a four-digit year is shown with its last two digits, as the lists
// always printed it.
std::string pageStamp(xq::Date today, int hour, int minute, std::string_view user,
                      std::string_view datePattern = "dd.mm.yy");

// The stamp for now.
std::string pageStampNow(std::string_view user, std::string_view datePattern = "dd.mm.yy");

}  // namespace xq::print
