/*
 * Lets the user pick a mail address or fax number from the contacts of the current customer. Both
 * pickers read the list through contactsOfCustomer, show it with chooseContact and ask again until
 * the entry passes its check or the user leaves the box. They return nullopt in that last case,
 * and the caller decides what this means. The displayed rows are built in the order of the
 * contacts, so a row number leads straight back to its contact.
 */
#include "console/lists/orderdocs/contact_pick.h"

#include <cctype>

#include "common/desk_fields.h"
#include "common/keepposition.h"
#include "common/orders.h"
#include "common/valuehelpers.h"
#include "console/core/kit_box.h"
#include "console/customers/customer_rules.h"
#include "platform/textui/dialogs.h"
#include "platform/values/text.h"

namespace xq::lists {

namespace {

struct Contact {
    std::string name, mail, areaCode, fax;
};

std::vector<Contact> contactsOfCustomer(desk::Desk& d) {
    std::vector<Contact> out;
    // The customer is the record on which KD stands. Without the table, or past its end, the list
    // stays empty and the fallback below is not reached either.
    xbase::Table* kd = d.session.find("KD");
    if (!kd || kd->eof()) return out;
    const common::CustomerFields c(*kd);
    std::string kdnr = xq::alltrim(kd->str(c.KDNR));
    if (xbase::Table* tel = d.session.find("TEL")) {
        const common::ContactFields t(*tel);
        // Made before the order and the record of TEL change, so that it holds the position the
        // rest of the desk was using.
        common::KeepPosition keep(*tel);
        tel->setOrder(common::orders::TEL_CUSTOMER.number);
        tel->seek(xq::Value(kdnr), true);
        // The customer order keeps the contacts of one customer together, so the first record with
        // another number ends the list. The comparison also covers a seek that finds nothing for
        // this customer.
        for (; !tel->eof() && xq::alltrim(tel->str(t.KDNR)) == kdnr; tel->skip())
            out.push_back({xq::alltrim(tel->str(t.AP_NAME)), xq::alltrim(tel->str(t.EMAIL)),
                           xq::alltrim(tel->str(t.VORWAHL)), xq::alltrim(tel->str(t.TELEFAX))});
    }
    if (out.empty())   // no contacts: the customer's own address and number
        out.push_back({xq::alltrim(kd->str(c.NAME1)), customers::CGETEML(*kd, 1), xq::alltrim(kd->str(c.VORWAHL)),
                       xq::alltrim(kd->str(c.TELEFAX))});
    return out;
}

// The browse of the contacts; the number of the chosen contact (1-based), 0 for Esc.
int chooseContact(desk::Desk& d, const std::string& title, const std::vector<std::string>& items) {
    tui::Screen& s = d.screen();
    desk::MWinArgs a;
    a.top = 10;
    a.left = 8;
    // The window grows with the list up to 12 rows plus 3: 2 contacts give a height of 5, and 20
    // contacts give 15 with 12 rows shown.
    a.height = int(std::min<size_t>(items.size(), 12)) + 3;
    a.width = 64;
    a.title = title;
    a.colour = "w+/b,n/w";
    a.frame = true;
    int w = desk::MWIN(d.kit, a);
    int chosen = tui::chooseFromList(s, 1, 1, int(std::min<size_t>(items.size(), 12)), 62, items);
    (void)w;
    // Closes the window opened above, and runs after an Esc as well, so each new try of the
    // pickers starts without the old window.
    s.close();
    return chosen;
}

}  // namespace

bool plausibleFax(const std::string& areaCode, const std::string& number) {
    if (xq::alltrim(areaCode).empty() || xq::alltrim(number).empty()) return false;
    // Digits are counted over both parts, and other characters do not count. "030" with "12-34"
    // has 7 and passes, "030" with "12" has 5 and fails. The cast is needed because isdigit is
    // undefined for negative char values.
    int digits = 0;
    for (char c : areaCode + number)
        if (std::isdigit(static_cast<unsigned char>(c))) ++digits;
    return digits >= 6;
}

std::optional<std::string> pickContactMail(desk::Desk& d, bool copy) {
    auto contacts = contactsOfCustomer(d);
    std::vector<std::string> items;
    // The name is cut and filled to 25 characters, so the addresses line up in one column.
    // Contacts without an address stay in the list to keep row and index in step; choosing one
    // brings the message and the list again.
    for (const auto& c : contacts)
        items.push_back(xq::padr(xq::left(c.name, 25), 25) + " " + (c.mail.empty() ? "No Email for this Contact" : c.mail));
    for (;;) {
        int n = chooseContact(d, copy ? "Please Select  CC Email Address" : "Please Select Email Address", items);
        if (n <= 0) return std::nullopt;
        const std::string& m = contacts[size_t(n - 1)].mail;
        if (common::LVALIDEMAIL(m)) return m;
        desk::NMYALERT(d.kit, "'" + m + "'; ;ist keine gültige Email-Adresse !;", {"OK"});
    }
}

std::optional<std::string> pickContactFax(desk::Desk& d) {
    auto contacts = contactsOfCustomer(d);
    std::vector<std::string> items;
    for (const auto& c : contacts)
        items.push_back(xq::padr(xq::left(c.name, 25), 25) + " " +
                        (c.fax.empty() ? "No Fax Number for this Contact" : c.areaCode + " " + c.fax));
    for (;;) {
        int n = chooseContact(d, "Please Select Fax Number", items);
        if (n <= 0) return std::nullopt;
        const Contact& c = contacts[size_t(n - 1)];
        // The list shows "030 7654321" with a blank, but the result is "0307654321", the same
        // joined form that FAXAUFBEST builds from the customer's own number.
        if (plausibleFax(c.areaCode, c.fax)) return c.areaCode + c.fax;
        desk::NMYALERT(d.kit, "'" + c.areaCode + c.fax + "'; ;ist keine gültige Fax-Nummer !;", {"OK"});
    }
}

}  // namespace xq::lists
