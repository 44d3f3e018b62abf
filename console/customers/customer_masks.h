#pragma once
// The entry masks of a customer: the edit menu, the creation of a new customer through all pages,
// the page menu of an existing customer (customer_edit_menu.cpp), and the pages themselves
// (address, mail addresses, kind, debtor data, locks).
//
// Each page is one list of fields; the same list draws the page's labels (mask), shows the
// record's values (display) and runs the entry. A page is saved after the keep-input question
// under the record lock, all its fields at once; a new customer is appended when its address page
// is saved, with the number checked again while the table is locked.
#include "console/core/desk.h"

namespace xq::desk {

enum class CustomerPage { Address, Mail, Kind, Debtor, Locks };

// The edit menu of the customer screen.
void EDITKD(Desk& d);
// A new customer through all pages; needs the user's KD_EDIT right.
void KDNEU(Desk& d);
// The page menu of the current customer.
void KDEDIT(Desk& d);

// The branch and US builds' own forms: creation with the warehouse page after the address, the
// page menu with the warehouse page, and deletion. Each returns the record then current.
uint32_t NKDNEU(Desk& d);
uint32_t NKDEDIT(Desk& d);
// Deletion in the branch and US builds: the customer's lock first (nothing without it), the
// English question and message; the print program named by the profile's print code.
uint32_t NKDDEL(Desk& d);

// The pages; `isNew` while creating. KDEDADR returns false when the creation must stop.
bool KDEDADR(Desk& d, bool isNew);
void KDEDEML(Desk& d, bool isNew);
void KDEDART(Desk& d, bool isNew);
void KDEDDEB(Desk& d, bool isNew);
void KDEDLOCK(Desk& d, bool isNew);

// The window the pages are entered in, with `title` in its frame; returns the window.
int pageWindow(Desk& d, std::string_view title);

// The labels of a page, and the current record's values under them, in the selected window.
void pageMask(Desk& d, CustomerPage p);
void pageDisplay(Desk& d, CustomerPage p);
// Each page's mask (labels) and display (values of the current record), as the page menu shows them.
void KDADRMASK(Desk& d);
void KDADRDISP(Desk& d);
void KDEMLMASK(Desk& d);
void KDEMLDISP(Desk& d);
void KDARTMASK(Desk& d);
void KDARTDISP(Desk& d);
void KDDEBMASK(Desk& d);
void KDDEBDISP(Desk& d);
void KDLOCKMASK(Desk& d);
void KDLOCKDISP(Desk& d);
// The page's mask and then its display.
void showPage(Desk& d, CustomerPage p);

// The country's English name for a two-letter code from the country table (alias CTRY, opened for
// the call when needed); false when the code is unknown. `land` gets the first 30 characters.
bool LGET_LAND(Desk& d, std::string_view nation, std::string& land);

}  // namespace xq::desk
