#pragma once
// The company's own texts and addresses that documents and mails print: the letterhead, the
// export department's signatory, the footer of HTML mails, the company's VAT id, and the mail
// domain and default sender of the sellers' mails. Installation settings, declared once here for
// every program that prints them (the print program's confirmations, the order desk's
// confirmations and mails).
#include <string>
#include <vector>

#include "platform/settings/settings.h"

namespace xq::common {

// Five lines: company name, legal form or second name line, street, postcode and town,
// telephone and fax. The section is the print program's, which read them first.
extern const settings::Setting kLetterhead[5];
extern const settings::Setting kExportSignatory;
// The footer of the open-orders mail: company name and postal address ("|" separates lines).
extern const settings::Setting kCompanyFooter;
extern const settings::Setting kCompanyVatId;
// Seller mailboxes are "sales_" + staff number + "@" + the domain; without a staff number the
// default sender.
extern const settings::Setting kSellerMailDomain;
extern const settings::Setting kDefaultSender;

std::vector<std::string> letterhead(const settings::Settings& s);
// The footer lines (split at "|", each trimmed; empty lines dropped).
std::vector<std::string> companyFooter(const settings::Settings& s);
// "sales_<staff number>@<domain>", or the default sender when the staff number or the domain is
// empty.
std::string sellerSender(const settings::Settings& s, std::string_view staffNumber);

}  // namespace xq::common
