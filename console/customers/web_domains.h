#pragma once
// The web channels of a customer: the channels ("Vertriebe") are the records of the domain table
// xq_dom (alias DOM, read only); a customer's presence on one is a link record in kd_dom (alias
// URL). The "Domains" page of the customer masks shows the customer's channels and lets the user
// mark them in a list.
#include <string>
#include <string_view>
#include <vector>

#include "console/core/desk.h"

namespace xq::desk {

// The page's texts (the branch builds' English forms come with their own module).
struct DomainTexts {
    std::string title = "Vetrieb-Domains";
    std::string none = "Kunde hat keine Domains";
    std::string unknown = "unbekannte Domain";
    std::string footer = "markieren : Leertaste, 'a' = alle, 'i' = umkehren, 'ESC' = fertig";
};
const DomainTexts& domainTexts(const Desk& d);

// The customer's domain numbers, sorted.
std::vector<std::string> AGETKDDOM(Desk& d, std::string_view kdnr);
// The channel's name, or "unbekannte Domain".
std::string CGETDOMNAME(Desk& d, std::string_view number);
// Appends a link; false when the append was given up (no link then).
bool MAKENEWDOM(Desk& d, std::string_view number, std::string_view kdnr);
// Deletes the customer's links to the numbers, each under its record lock with the bounded wait;
// a link whose lock is refused stays. Returns the number deleted.
int DELDOMAIN(Desk& d, const std::vector<std::string>& numbers, std::string_view kdnr, double lockSeconds = 2);

// The page title and the current customer's channels, in the selected window from `row` on.
void KDWEBMASK(Desk& d, int row = 1);
void KDWEBDISP(Desk& d, int row = 3);

// The selection list of the page: one line per channel, "* " marked, "- " unmarked.
struct DomainChoice {
    std::vector<std::string> numbers, names;
    std::vector<bool> marked;
    std::string line(size_t i) const;
};
// The key function of the list: true while the list goes on (Esc ends it).
bool XASEL(DomainChoice& c, int key, int& cursor);

// The domains page: the list, the save question, the links written, the page redrawn.
void KDEDWEB(Desk& d, bool isNew);

}  // namespace xq::desk
