#include "platform/print/stamp.h"

#include <cstdio>
#include <ctime>

namespace xq::print {

std::string pageStamp(xq::Date today, int hour, int minute, std::string_view user, std::string_view pattern) {
    std::string p(pattern);
    if (auto at = p.find("yyyy"); at != std::string::npos) p.replace(at, 4, "yy");
    char hm[8];
    std::snprintf(hm, sizeof hm, "%02d:%02d", hour % 100, minute % 100);
    return xq::dtoc(today, xq::DateFormat{p, 1924}) + " " + hm + " " + std::string(user);
}

std::string pageStampNow(std::string_view user, std::string_view pattern) {
    std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    xq::Date d = xq::Date::fromYmd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    return pageStamp(d, lt.tm_hour, lt.tm_min, user, pattern);
}

}  // namespace xq::print
