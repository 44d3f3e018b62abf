#pragma once
// Keeping brokers (fx_brok) and the customers' ship-to addresses (fx_adr): the dialogs "BROKER"
// and "SHIP_ADR" on the record under the picker's cursor, with saving over it, saving as a new
// record with the next id, and deleting.
//
// A broker or ship-to address that an order not yet invoiced names is not deleted (the order
// would point at nothing); the user is told which order holds it. Otherwise it is deleted at once.
#include <array>
#include <optional>
#include <string>

#include "chainbill/chainbill.h"

namespace xq::chainbill {

enum class AddressKind { Broker, ShipTo };

// Control numbers of the two dialogs.
namespace adr {
inline constexpr int kId = 10, kName1 = 20, kName2 = 30, kAdr1 = 40, kAdr2 = 50, kAdr3 = 60, kZip = 70, kCity = 80;
inline constexpr int kCountry = 90, kContact = 100, kEmail = 110, kPhone = 120, kFax = 130;
inline constexpr int kSave = 200, kSaveNew = 210, kDelete = 220, kExit = 230;
}  // namespace adr

// The twelve fields in the dialog's order: Name 1, Name 2, Address 1-3, ZIP code, city, country,
// contact person, email, phone, fax.
inline constexpr int kAddressFields = 12;
using AddressValues = std::array<std::string, kAddressFields>;
const std::array<const char*, kAddressFields>& addressFieldNames();

struct AddressRecord {
    uint32_t recno = 0;    // 0: none
    std::string id;        // BROK_ID or ADR_NO
    std::string custId;    // ship-to addresses
    AddressValues values;
};

// The record `recno` of the table (nullopt when it is gone). For a ship-to address of the customer
// `kdnr`, empty names start with the customer's NAME1.
std::optional<AddressRecord> readAddress(ChainBill& cb, AddressKind kind, uint32_t recno, const std::string& kdnr = {});

// "&Save Changes": overwrites the record under its lock; a ship-to address only when it belongs to
// the customer. false when nothing was written.
bool saveAddressChanges(ChainBill& cb, AddressKind kind, uint32_t recno, const AddressValues& v, const std::string& kdnr = {});
// "Save as &New": a new record with the next id (and the customer number); the id, or nullopt when
// the append or the counter was given up.
std::optional<std::string> saveAddressAsNew(ChainBill& cb, AddressKind kind, const AddressValues& v,
                                            const std::string& kdnr = {});
// "&Delete": refused (with the reason in `why`) while an order without invoice number names it.
bool deleteAddress(ChainBill& cb, AddressKind kind, uint32_t recno, std::string& why);

// The dialogs on the record `recno` (0: an empty form that can only be saved as new).
void BROKEDIT(ChainBill& cb, uint32_t recno);
void SHIPADREDIT(ChainBill& cb, const std::string& kdnr, uint32_t recno);

}  // namespace xq::chainbill
