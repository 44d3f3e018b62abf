/*
 * Declares the settings that hold the company's own texts and turns them into what documents and
 * mails print. Each function reads its values from the Settings object it is given and keeps
 * nothing between calls. The letterhead keeps its fixed five places, the footer shrinks to the
 * lines that have text, and the sender address is put together from staff number and domain.
 */
#include "common/company.h"

#include "platform/values/text.h"

namespace xq::common {

const settings::Setting kLetterhead[5] = {
    {"printhub", "letterhead_1", "", "letterhead of the order documents: the company name"},
    {"printhub", "letterhead_2", "", "letterhead of the order documents: the second name line"},
    {"printhub", "letterhead_3", "", "letterhead of the order documents: street or estate"},
    {"printhub", "letterhead_4", "", "letterhead of the order documents: postal code and town"},
    {"printhub", "letterhead_5", "", "letterhead of the order documents: telephone and fax numbers"},
};
const settings::Setting kExportSignatory{"printhub", "export_signatory", "",
                                         "the name that signs the export department's order documents"};
const settings::Setting kCompanyFooter{"company", "mail_footer", "",
                                       "footer of customer mails: company name and postal address, lines separated by |"};
const settings::Setting kCompanyVatId{"company", "vat_id", "", "the company's VAT identification number"};
const settings::Setting kSellerMailDomain{"company", "seller_mail_domain", "",
                                          "mail domain of the seller mailboxes sales_<staff number>@<domain>"};
const settings::Setting kDefaultSender{"company", "default_sender", "",
                                       "sender of customer mails written by a user without a staff number"};

// Gives five entries in the order of kLetterhead. An empty line is kept, unlike in
// companyFooter(), so that an entry's index still tells which line it is.
std::vector<std::string> letterhead(const settings::Settings& s) {
    std::vector<std::string> out;
    for (const settings::Setting& l : kLetterhead) out.push_back(s.str(l));
    return out;
}

// Cuts the text at each bar: "A | B ||C" gives the pieces "A ", " B ", "" and "C", and returns A,
// B and C.
std::vector<std::string> companyFooter(const settings::Settings& s) {
    std::vector<std::string> out;
    std::string text = s.str(kCompanyFooter);
    size_t pos = 0;
    for (;;) {
        size_t bar = text.find('|', pos);
        std::string piece = xq::alltrim(std::string_view(text).substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        if (!piece.empty()) out.push_back(piece);
        // Tested only after the piece is stored, since the last line has no bar behind it.
        if (bar == std::string::npos) break;
        // After a closing bar `pos` equals the length of the text; substr() allows that and gives
        // an empty piece, which is dropped.
        pos = bar + 1;
    }
    return out;
}

std::string sellerSender(const settings::Settings& s, std::string_view staffNumber) {
    std::string nr = xq::alltrim(staffNumber);
    std::string domain = xq::alltrim(s.str(kSellerMailDomain));
    // Both parts are needed, otherwise an incomplete address such as "sales_@domain" or
    // "sales_12@" would result. Trimming comes first, so a staff number of blanks counts as none.
    if (nr.empty() || domain.empty()) return xq::alltrim(s.str(kDefaultSender));
    return "sales_" + nr + "@" + domain;
}

}  // namespace xq::common
