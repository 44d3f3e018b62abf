/*
 * Answers small questions while a document is being composed: which surcharge and invoice charges
 * apply, who the seller is and what an article is called. The charges are computed from fixed
 * values by article group and country, without touching a table. The name and article look-ups
 * resolve their fields first, then seek under a guard that puts the table back. Where nothing is
 * found they return a substitute text or nullopt, so a document can still be completed.
 */
#include "console/lists/orderdocs/doc_lookups.h"

#include <array>

#include "common/fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/lists/orderdocs/doc_data.h"
#include "platform/values/text.h"

namespace xq::lists {

namespace {

// One price row: a comma-separated list of group codes without blanks, the origin printed beside
// the charge, and the unit prices for customers in AT, in CH and elsewhere. The first row that
// lists the group decides.
struct SurchargeRow {
    const char* groups;
    const char* origin;
    double at, ch, other;
};

// Per piece, by article group and the customer's country.
constexpr std::array<SurchargeRow, 3> kSurcharges = {{
    {"001,005,028,044,045,126,800", "DE", 5.5, 6.6, 5.5},
    {"078,089", "DE", 4.0, 4.8, 4.0},
    {"002,042,047,123,124,125,127", "CN", 2.5, 3.0, 2.5},
}};

// Compares whole list entries, so a part of a code does not match. For 089 in "078,089" the first
// entry ends at position 3 and differs, the search goes on at 4, finds no further comma and
// compares the rest, which matches. An empty code is refused at once.
bool isToken(std::string_view list, std::string_view code) {
    if (code.empty()) return false;
    size_t pos = 0;
    for (;;) {
        size_t comma = list.find(',', pos);
        if (list.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos) == code) return true;
        if (comma == std::string_view::npos) return false;
        pos = comma + 1;
    }
}

}  // namespace

CarbonSurcharge ACARBONNEUTRAL(std::string_view group, double quantity, std::string_view nation) {
    std::string g = xq::alltrim(group);
    std::string n = xq::alltrim(nation);
    for (const auto& row : kSurcharges) {
        if (!isToken(row.groups, g)) continue;
        // Three pieces of group 001 for CH cost 3 x 6.6 = 19.8, and for a country not named here 3
        // x 5.5 = 16.5. An empty country takes the last price too.
        double unit = n == "AT" ? row.at : n == "CH" ? row.ch : row.other;
        return {quantity, unit, quantity * unit, row.origin};
    }
    // A group in no row gets zeros, with the quantity zero as well. The empty origin is what
    // callers test for.
    return {};
}

InvoiceCharges AINVOICEPRICES(std::string_view nation) {
    std::string n = xq::alltrim(nation);
    // Making out an invoice costs 45.00 for CH and 9.50 otherwise. The shipping share of 0.40 does
    // not depend on the country.
    return {n == "CH" ? 45.0 : 9.5, 0.4};
}

// Whatever is not DE gets the second label, so callers first check that there is an origin at all.
std::string originLabel(std::string_view origin) { return origin == "DE" ? "( DE )" : "( CN / KR )"; }

std::string GETBEARB(Desk& d, std::string_view userCode, bool shortName, bool salutation) {
    std::string code = xq::alltrim(userCode);
    if (code == "00") code = "01";
    xbase::Table* sec = d.session.find("SEC");
    if (!sec || code.empty()) return d.userCode;
    const common::FieldResolver f(*sec);
    // Both fields are resolved whatever the flags say, so a users table without FEMALE is reported
    // even for a plain name.
    const int fName = f(shortName ? "USR_NAME" : "FULLNAME"), fFemale = f("FEMALE");
    common::KeepPosition keep(*sec);
    sec->setOrder(common::orders::SEC_USER);
    if (!sec->seek(xq::Value(code), false)) return d.userCode;
    std::string name = xq::alltrim(sec->str(fName));
    if (!salutation) return name;
    // The prefix completes the word before it: "Ihr" and "e Karin Vogel" join to "Ihre Karin
    // Vogel", "Ihr" and " Lars Lager" to "Ihr Lars Lager".
    return (sec->logical(fFemale) ? "e " : " ") + name;
}

std::optional<std::string> articleText(Desk& d, std::string_view artnr, const char* field) {
    std::string nr = xq::alltrim(artnr);
    xbase::Table* art = d.session.find("ART");
    if (!art || nr.empty()) return std::nullopt;
    const common::FieldResolver f(*art);
    const int fCode = f("ARTCODE"), fWanted = f(field);
    common::KeepPosition keep(*art);
    art->setOrder(common::orders::ART_CODE);
    art->seek(xq::Value(nr), true);
    // The seek may stop on another article, so the trimmed code must be equal: GIT-1 is not found
    // although GIT-100 exists.
    if (art->eof() || xq::alltrim(art->str(fCode)) != nr) return std::nullopt;
    // Only trailing blanks go; leading ones belong to the stored text and stay.
    return xq::trim(art->str(fWanted));
}

namespace {

// The substitute text stands for a missing article alone. An article whose field is empty gives an
// empty string, which lets a caller leave the row out.
std::string articleOrMissing(Desk& d, std::string_view artnr, const char* field) {
    if (auto t = articleText(d, artnr, field)) return *t;
    const bool english = englishDocs(d);
    return !english ? "Artikel " + std::string(artnr) + " nicht gefunden"
                            : "Article " + std::string(artnr) + " not found";
}

}  // namespace

std::string CGETARTBEZ(Desk& d, std::string_view artnr) { return articleOrMissing(d, artnr, "BEZ"); }
std::string CGETZUSTEXT(Desk& d, std::string_view artnr) { return articleOrMissing(d, artnr, "ZUSTEXT"); }

}  // namespace xq::lists
