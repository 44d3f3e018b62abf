/*
 * Supplies the small services the rest of the program shares: the current moment and its text
 * forms, access to the resolved field handles, the path of a table's file, the Yes/No question,
 * and the session settings for dates and searches.
 */
#include "chainbill/chainbill.h"

#include <ctime>
#include <stdexcept>

#include "chainbill/tables.h"

#include "platform/values/number.h"
#include "platform/values/text.h"
#include "platform/winui/msgbox.h"

namespace xq::chainbill {

std::string Moment::hhmmss() const {
    // For 37815 seconds: 37815 / 3600 gives 10, 37815 / 60 % 60 gives 30 and 37815 % 60 gives 15,
    // so "10:30:15".
    return xq::strZero(seconds / 3600, 2) + ":" + xq::strZero(seconds / 60 % 60, 2) + ":" + xq::strZero(seconds % 60, 2);
}

std::string Moment::hhmm() const { return hhmmss().substr(0, 5); }

Moment systemMoment() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {xq::Date::fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

const ChainTables& ChainBill::f() const {
    // The handles exist only while the tables are open; an earlier call is a programming error and
    // throws instead of dereferencing null.
    if (!tables) throw std::logic_error("chainbill: the tables are not open");
    return *tables;
}

std::string ChainBill::lowerCode() const { return xq::lower(user.code); }

std::filesystem::path ChainBill::file(std::string_view table) const {
    return settings::findNoCase(workDir, std::string(table) + ".dbf");
}

bool askYes(QWidget* parent, std::string_view text, std::string_view title, bool defaultYes) {
    int c = winui::msgChoice(winui::messageText(text), QString::fromUtf8(title.data(), qsizetype(title.size())),
                             {QStringLiteral("&Yes"), QStringLiteral("&No")}, defaultYes ? 0 : 1, parent);
    return c == 0;
}

// With the epoch 1990 a two-digit year from 90 to 99 falls in the 1900s and one from 00 to 89 in
// the 2000s.
xq::DateFormat dateFormat() { return {"dd.mm.yyyy", 1990}; }

void applyRunTimeSettings(xbase::Session& s) {
    s.setDeletedHidden(true);
    s.setSoftSeek(true);
    s.setDateFormat(dateFormat());
}

}  // namespace xq::chainbill
