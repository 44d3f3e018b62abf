#pragma once
// The order editor's pickers: the customer's contact ("SEL_AP"), the customer's ship-to addresses
// ("SEL_SHIP_ADR") and the brokers ("EDIT_LIST"). A choice that differs from the order's value
// marks the order modified; "E&xit" keeps what it held. The address and broker lists open the
// record under the cursor in its own dialog with "E&dit"; on an empty list "E&dit" opens an empty
// form that can only be saved as a new record (or left), and the list shows what was saved. And the
// contact whose mail address or fax
// number a document goes to ("CONTACTS").
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/order.h"

namespace xq::chainbill {

struct PickRow {
    std::string key;                 // contact name, address number or broker id
    std::vector<std::string> cells;  // the columns shown
    std::string phone, fax, mail;    // contacts only
    uint32_t recno = 0;              // addresses and brokers: the record
};

// The rows of each list.
std::vector<PickRow> contactsOf(ChainBill& cb, const std::string& kdnr);
std::vector<PickRow> shipAddressesOf(ChainBill& cb, const std::string& kdnr);
std::vector<PickRow> brokersByName(ChainBill& cb);

// Takes a chosen row into the head; true when the value changed.
bool takeContact(OrderHead& h, const PickRow& row);
bool takeShipAddress(OrderHead& h, const PickRow& row);
bool takeBroker(OrderHead& h, const PickRow& row);

// The dialogs (CSELAP, CSELSHIPADR, CSELBROKER); they set the editor's call points.
bool CSELAP(ChainBill& cb, OrderHead& h);
bool CSELSHIPADR(ChainBill& cb, OrderHead& h);
bool CSELBROKER(ChainBill& cb, OrderHead& h);
void installPickers(CallPoints& calls);

// One contact of the customer for CGETCONTACT.
struct ContactChoice {
    std::string name;       // AP_ANREDE and AP_NAME
    std::string function;   // AP_FUER
    std::string email;      // trimmed
    std::string prefix, fax;   // VORWAHL, TELEFAX
};
std::vector<ContactChoice> contactChoices(ChainBill& cb, const std::string& kdnr);
// What OK returns: the mail address, or the digits of VORWAHL followed by those of TELEFAX.
std::string contactValue(const ContactChoice& c, bool forMail);
// What the dialog shows under the list for the contact.
std::string contactShown(const std::string& customerName, const ContactChoice& c, bool forMail);
// The dialog: the address or number, an empty text when cancelled.
std::string CGETCONTACT(ChainBill& cb, const std::string& kdnr, bool forMail, bool forCC = false);

}  // namespace xq::chainbill
