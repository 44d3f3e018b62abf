// The settings and run state of the purchase-order program.
#include "orderpad/orderpad.h"

#include <algorithm>
#include <ctime>

#include "common/jobfile.h"
#include "platform/values/number.h"
#include "platform/values/text.h"

namespace xq::orderpad {

// Defines the program's settings, each with section, key, default and description, and the
// OrderPad helpers that turn them into usable values. The helpers look the setting up on every
// call and keep no copy, so settings and paths must be filled before dataRoot is used, and user
// before mayOrder.
const settings::Setting kDataRoot{"orderpad", "data_root", "\\Brelton\\xq93\\",
                                  "folder holding the sales tables of all data sets (branches in xq_eng, xq_cz, xq_pl)"};
const settings::Setting kOrderingUsers{"orderpad", "ordering_users", "", "user codes that may send purchase orders"};
const settings::Setting kSignatureLines{"orderpad", "signature_lines", "",
                                        "company signature block of the order mail, lines split at |"};
const settings::Setting kPrintHeaderLines{"orderpad", "print_header_lines", "",
                                          "five lines at the top right of the printed order (company x2, town, phone, fax), split at |"};
const settings::Setting kBuyerCopy{"orderpad", "buyer_copy", "", "mail address copied on orders of suppliers with COPY2BUY"};
const settings::Setting kChinaOffice{"orderpad", "china_office", "",
                                     "mail address of the China office (COPY2CHN copies, China workbook)"};
const settings::Setting kPartnerCopy{"orderpad", "partner_copy", "", "mail address copied on orders of suppliers with COPY2PTN"};
const settings::Setting kChinaClosing{"orderpad", "china_closing", "", "closing lines of the China workbook mail, split at |"};
const settings::Setting kHeadOfficeRecipients{"orderpad", "head_office_recipients", "",
                                              "the two recipients of the hand-over mail, comma-separated"};
const settings::Setting kHandoverGreeting{"orderpad", "handover_greeting", "", "first line of the hand-over mail"};
const settings::Setting kHandoverSignoff{"orderpad", "handover_signoff", "", "last line of the hand-over mail"};
const settings::Setting kHandoverImportFolder{"orderpad", "handover_import_folder", "g:\\brelton\\xq93\\bs_offln",
                                              "folder named in the hand-over mail for the head office's import"};
const settings::Setting kDelayRecipients{"orderpad", "delay_recipients", "",
                                         "recipients of the internal summary of delay notices, comma-separated"};
const settings::Setting kNoticeContactLines{"orderpad", "notice_contact_lines", "",
                                            "contact lines of the customer delay notice, split at |"};
const settings::Setting kNoticeCompanyLines{"orderpad", "notice_company_lines", "",
                                            "company lines of the customer delay notice, split at |"};
const settings::Setting kPrinter{"orderpad", "printer", "",
                                 "printer of the order printout (empty: ask, offering the installed printers)"};

// Cuts at each bar and trims the pieces. Empty pieces are kept, so "a||b" gives "a", "" and "b",
// and a closing bar adds an empty last line; texts with a fixed number of lines keep their
// positions this way.
std::vector<std::string> OrderPad::lines(const settings::Setting& s) const {
    std::vector<std::string> out;
    std::string v = settings.str(s);
    // Without this an empty setting would give one empty line instead of none.
    if (v.empty()) return out;
    size_t from = 0;
    for (;;) {
        size_t bar = v.find('|', from);
        out.push_back(xq::trim(v.substr(from, bar == std::string::npos ? std::string::npos : bar - from)));
        // The piece after the last bar has been stored by now, so the loop ends only here.
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return out;
}

std::filesystem::path OrderPad::dataRoot() const { return paths.map(settings.str(kDataRoot)); }

// Only the listed codes are turned to upper case, so user must be upper case already. With an
// empty list any_of returns false and nobody may order.
bool OrderPad::mayOrder() const {
    auto users = settings.list(kOrderingUsers);
    return std::any_of(users.begin(), users.end(), [&](const std::string& u) { return xq::upper(u) == user; });
}

// Rounds down to the full minute: 34500 seconds give 34500 / 3600 = 9 and 575 % 60 = 35, so
// "0935". The leading zero keeps the text at four characters.
std::string OrderPad::hhmm() const {
    // A function set in secondsOfDay replaces the clock, which lets a caller fix the time.
    int s = secondsOfDay ? secondsOfDay() : common::secondsOfDayNow();
    return xq::strZero(s / 3600, 2) + xq::strZero(s / 60 % 60, 2);
}

}  // namespace xq::orderpad
