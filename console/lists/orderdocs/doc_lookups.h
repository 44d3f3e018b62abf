#pragma once
// The small look-ups and fixed charges of the order documents: the carbon-neutral surcharge per
// instrument of some article groups, the charges per invoice (home build only), the seller's name
// from the users table and an article's description and additional text.
#include <optional>
#include <string>
#include <string_view>

#include "console/core/desk.h"

namespace xq::lists {

using desk::Desk;

struct CarbonSurcharge {
    double quantity = 0;
    double unit = 0;     // per piece
    double total = 0;    // quantity x unit
    std::string origin;  // "DE", "CN"; empty for groups without the surcharge
};

// The surcharge of `quantity` pieces of article group `group` for a customer of country `nation`
// (both compared trimmed; a group belongs to a row when it is one of the row's codes exactly).
CarbonSurcharge ACARBONNEUTRAL(std::string_view group, double quantity, std::string_view nation);

struct InvoiceCharges {
    double invoice = 0;    // making out an invoice
    double shipping = 0;   // carbon-neutral shipping
};
InvoiceCharges AINVOICEPRICES(std::string_view nation);

// The text after "klimaneutr. ..." in a document: "( DE )" or "( CN / KR )".
std::string originLabel(std::string_view origin);

// The seller's name for a user code from the users table (alias SEC, order 1): the short name
// (USR_NAME) or the full name, trimmed; with `salutation` preceded by "e " for a female user and
// " " otherwise (the documents put "Ihr" before it). "00" is looked up as "01". An unknown code
// gives the working user's code. The users table keeps its order and record.
std::string GETBEARB(Desk& d, std::string_view userCode, bool shortName, bool salutation);

// BEZ and ZUSTEXT of an article (alias ART, order 1), or "Artikel <nr> nicht gefunden" ("Article
// <nr> not found" in the English builds). The article table keeps its order and record.
std::string CGETARTBEZ(Desk& d, std::string_view artnr);
std::string CGETZUSTEXT(Desk& d, std::string_view artnr);
// A field of the article, trimmed; nullopt when there is no such article. A name the article table
// lacks throws common::UnknownFieldError naming table and field, as does a users table without
// USR_NAME, FULLNAME or FEMALE in GETBEARB.
std::optional<std::string> articleText(Desk& d, std::string_view artnr, const char* field);

}  // namespace xq::lists
