#pragma once
// The order editor's pickers: the customer's contact ("SEL_AP"), the customer's ship-to addresses
// ("SEL_SHIP_ADR") and the brokers ("EDIT_LIST"). A choice that differs from the order's value
// marks the order modified; "E&xit" keeps what it held. (Keeping brokers and ship-to addresses up
// to date is done in their own dialogs, which these lists do not offer yet.)
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/order.h"

namespace xq::chainbill {

struct PickRow {
    std::string key;                 // contact name, address number or broker id
    std::vector<std::string> cells;  // the columns shown
    std::string phone, fax, mail;    // contacts only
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

}  // namespace xq::chainbill
