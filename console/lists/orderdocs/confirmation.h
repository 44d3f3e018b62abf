#pragma once
// The order confirmation as text: an order, credit-note or cancellation confirmation of marked order
// lines, built line by line from the lines, the customer and the article texts, in the form of each
// route (printer, mail, fax) and build. Pure text building; reading the tables and sending the
// result are confirmation_route.h.
#include <string>
#include <string_view>
#include <vector>

#include "console/core/buildprofile.h"
#include "console/lists/orderdocs/doc_data.h"

namespace xq::lists {

enum class ConfRoute { Printer, Mail, Fax };

struct ConfItem {
    DocLine line;
    std::string bez, zustext;   // the article's texts (the not-found text when it is missing)
};

// What a confirmation is built from.
struct ConfDoc {
    DocCustomer kd;
    std::vector<ConfItem> items;          // the lines found, in the order of the marking
    std::string sellerName;               // the first line's seller, full name
    std::string sellerSalutation;         // the same with "e " / " " in front (after "Ihr")
    std::string deliveryAddress;          // the first line's delivery address; empty: the main address
    std::vector<std::string> letterhead;  // five lines
    std::string signatory;                // the export department's signature name
    std::string recipient;                // the address or number the document goes to (English forms)
    std::string orderKind;                // the English order-kind text of the first line
    double volume = 0;                    // the English forms' volume of shipment in cubic metres
    bool vatNote = false;                 // the branch builds' note for customers without a VAT id
    Date today;
    DateFormat df;
    bool cancel = false;
    bool depot = false;
    bool credit = false;                  // the first line is a credit line (GSART above 0)
    bool charges = false;                 // the home build's surcharges and invoice charges
};

struct ConfText {
    std::vector<std::string> head;
    std::vector<std::string> lines;
    // Head and lines as one list.
    std::vector<std::string> all() const;
};

// The home build's confirmation in the form of a route.
ConfText homeConfirmation(const ConfDoc& doc, ConfRoute route);

// The English confirmation of the export build ("XP" pages) and of the branch and US builds.
using desk::EnglishForm;   // the build profile names each build's form
ConfText englishConfirmation(const ConfDoc& doc, EnglishForm form);

// The archive's copy of the English confirmation: paginated after 28 lines with 90 hyphens,
// "continued on page " + page, an empty line and the head of the next page.
std::vector<std::string> paginatedArchive(const ConfText& text, const ConfDoc& doc, EnglishForm form);

// The English order-kind texts by AUF_ART ("EML" "Email-Order   ", ...; others the first).
std::string englishOrderKind(std::string_view aufArt);

// The carbon-neutral surcharge line of a document line (empty when the line has none).
std::string surchargeText(const ConfItem& item, const ConfDoc& doc, bool mailForm, double* total);

}  // namespace xq::lists
