/*
 * Derives date format, page stamp, session behaviour and printer from the user, branch and
 * settings held in PrintHub. Those fields must be filled before applyBranch and
 * applyPrinterOverride run.
 */
#include "printhub/printhub.h"

#include <ctime>

#include "platform/print/stamp.h"
#include "platform/values/text.h"

namespace xq::printhub {

const settings::Setting kUserPrinters{
    "printhub", "user_printers", "",
    "fixed printers per user code, \"user = printer\" pairs separated by \",\"; other users print on the default printer"};

Clock systemClock() {
    std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    return {xq::Date::fromYmd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday), lt.tm_hour, lt.tm_min};
}

xq::DateFormat PrintHub::dateFormat() const {
    // The pivot 1990 reads year 90 as 1990 and 89 as 2089.
    return {branch == "GER" || branch == "XQ" ? "dd.mm.yy" : "mm/dd/yy", 1990};
}

std::string PrintHub::stamp() const {
    // The clock is read once, so date and time on a stamp belong to the same moment.
    Clock c = clock();
    return print::pageStamp(c.today, c.hour, c.minute, user, dateFormat().pattern);
}

void PrintHub::applyBranch() {
    session.setDeletedHidden(true);
    session.setSoftSeek(true);
    session.setDateFormat(dateFormat());
}

void PrintHub::applyPrinterOverride() {
    std::string me = xq::upper(xq::alltrim(user));
    for (const std::string& pair : settings.list(kUserPrinters)) {
        size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        // Codes compare without case or outer blanks, and the first match wins. An empty user
        // matches nothing, not even a pair such as "= Buero".
        if (xq::upper(xq::alltrim(pair.substr(0, eq))) == me && !me.empty()) {
            printer = xq::alltrim(pair.substr(eq + 1));
            return;
        }
    }
}

}  // namespace xq::printhub
