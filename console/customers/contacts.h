#pragma once
// The contacts of a customer (table kd_telnr, alias TEL): the contact list of the customer screen
// (F8) with the telephone hand-off, the contact entry and deletion, the owner contact asked for
// at the end of a customer's creation, and the customer's telephone and fax as one text.
//
// The builds differ in the texts, in the lines per contact (the export build's contacts have no
// birthday, mobile number or order flag) and in how a deletion waits for its lock; those
// differences are the ContactForm below, made from the build profile.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/desk.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::desk {

struct ContactForm {
    bool exportLines = false;          // two lines per contact, no birthday, mobile or order flag
    bool english = false;
    std::string listTitle;             // + NAME1 + listTitleTail
    std::string listTitleTail;
    std::string listHead;
    std::string listFooter;
    char32_t editKey = U'ä';           // and its upper case
    std::string birthLabel;            // third line: "  │Geb. " / "  │Birth. "
    std::string birthGap;              // between the date and "│"
    int windowLess = 3;                // the window's height is at most the screen's minus this
    // Entry
    std::string entryTop;
    std::string forLabel, orderLabel, nameLabel, salutationLabel, exampleLabel, birthdayLabel;
    std::string yes = "J";             // the order flag's "yes" letter
    std::string birthdayPattern;       // the birthday's date pattern during the entry
    // Deletion
    std::vector<std::string> deleteHead, deleteTail, deleteButtons;   // box lines around the names
    bool boundedDeleteLock = false;    // give up after the bounded wait instead of waiting
    // Owner page
    std::string ownerTitle, ownerNameLabel, ownerSalutationLabel, ownerBirthLabel, moreLabel;
};
ContactForm contactForm(const Desk& d);

// One line of the contact list.
struct ContactLine {
    std::string text;
    uint32_t recno = 0;
    bool isEk = false;
    bool first = false;     // the contact's first line
};
// The lines of the contacts of `kdnr` in `tel` (customer-number order), numbered from 1.
std::vector<ContactLine> contactLines(xbase::Table& tel, std::string_view kdnr, const ContactForm& f,
                                      const DateFormat& df);

// "VORWAHL-TELEFON" of the current record with trimmed parts, padded to the two fields' widths + 1;
// all blanks when both are empty.
std::string phoneText(const xbase::Table& t, std::string_view area, std::string_view number);
// The current customer's (alias KD) telephone and fax in that form.
std::string CGETKDTELNR(Desk& d);
std::string CGETKDFAXNR(Desk& d);

// The hand-off of a number (digits) to the telephony program; replaceable by tests.
std::function<void(Desk&, const std::string& digits)>& contactDialer();

// The contact list of the current customer; `flag` has no effect.
void CALLKDTELNR(Desk& d, int flag = 0);
// Entry of a new contact (for the current customer) or of the current contact of TEL; true when saved.
bool TELEDIT(Desk& d, bool isNew);
// Deletes contact `recno` after the question; true when deleted.
bool TELDEL(Desk& d, uint32_t recno);
// A new mail to contact `recno`'s address.
void STARTMAIL(Desk& d, uint32_t recno);
// The owner-contact page at the end of a customer's creation (in the creation window).
void KDEDTEL(Desk& d, bool isNew);

}  // namespace xq::desk
