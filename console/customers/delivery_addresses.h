#pragma once
// The delivery addresses of a customer (table lf_adr, alias ADR), numbered "01" to "99": the
// address list kept from the customer's edit menu and picked from by order entry, the address
// entry and deletion, the numbering, and the address as one line of text for screens and documents.
//
// An order line names its delivery address by number (LF_ADR). A new address therefore takes the
// number one above the highest the customer has ever used, counting the addresses and the numbers
// its order lines hold in the order, depot, previous-year and year-before tables, so that a deleted
// address's number still held by order lines never names another address. The number is drawn and
// the record appended under the file lock of lf_adr: two users adding an address for one customer
// at the same moment get two numbers.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/core/desk.h"
#include "platform/xbase/table.h"

namespace xq::desk {

// The texts and switches of the list and the entry per build.
struct AddressForm {
    bool english = false;
    bool countryLookup = true;           // the US data set has free three-character nations
    int countryWidth = 30;               // characters of COUNTRY_EN kept (0: all)
    bool countryTool = true;             // F1 and the offer before the first address
    bool offerNew = true;                // no address: offer to create one
    std::string noneQuestion;
    std::vector<std::string> noneButtons;
    std::string toolQuestion;
    std::string manageHead, pickHead;
    std::string manageFooter, pickFooter, manageFooter2, pickFooter2;
    std::string newTitle, changeTitle, saveLabel;
    std::string deleteHead, deleteTail;
    std::vector<std::string> deleteButtons;
    std::string mainAddress, notFound, notFoundTail;
    std::string full;                    // past number 99
};
AddressForm addressForm(const Desk& d);

// ---- numbering ---------------------------------------------------------------------------------------------

// The highest address number `kdnr` uses in `adr` (order 1, kdnr + adr_no) and in the LF_ADR of
// its lines in `lines` (each searched in every order whose key is the customer number); 0 for none.
int highestAddressNumber(xbase::Table& adr, const std::vector<xbase::Table*>& lines, std::string_view kdnr);

// The values of an address as entered (NAT as the two letters, or three free characters).
struct AddressValues {
    std::string name1, name2, adr1, adr2, nat, country, zip, city, phone, email;
};
void putAddress(xbase::Table& adr, const AddressValues& v, bool countryField);
AddressValues addressOf(const xbase::Table& adr);

enum class AddResult { Added, Full, GivenUp };
// Under the file lock of `adr`: draws the next number, appends the address and writes it; the new
// record is current. Full: the customer has used "99" (nothing appended).
AddResult appendAddress(xbase::Table& adr, const std::vector<xbase::Table*>& lines, std::string_view kdnr,
                        const AddressValues& v, std::string* number = nullptr);

// The order-line tables of the build's data set (open ones as they are, the others opened
// read-only for the life of the object).
class OrderLineTables {
public:
    explicit OrderLineTables(Desk& d);
    ~OrderLineTables();
    OrderLineTables(const OrderLineTables&) = delete;
    OrderLineTables& operator=(const OrderLineTables&) = delete;
    const std::vector<xbase::Table*>& tables() const { return tables_; }

private:
    Desk& d_;
    std::vector<xbase::Table*> tables_;
    std::vector<std::string> opened_;
};

// "01" .. "99": the next number of `kdnr`; empty when "99" is used.
std::string CGETNEWADRNO(Desk& d, std::string_view kdnr);

// ---- the list ---------------------------------------------------------------------------------------------

// The address numbers of `kdnr`, in key order, with their records.
struct AddressEntry {
    std::string number;
    uint32_t recno = 0;
};
std::vector<AddressEntry> LGETLFADR(Desk& d, std::string_view kdnr);

// The list of `kdnr`'s addresses. manage: keeps them and returns ""; else Enter returns the
// highlighted number. Esc returns "".
std::string CSELLFADR(Desk& d, std::string_view kdnr, bool manage);
// Entry of a new address for `kdnr` or of the current address; true when saved (the saved address
// is current).
bool LADREDIT(Desk& d, bool isNew, std::string_view kdnr);
// Deletes the current address after the question; true when deleted.
bool LADRDEL(Desk& d);

// ---- lookups --------------------------------------------------------------------------------------------

// The address as one line ("Hauptadresse" for an empty or zero number).
std::string CGETLFADR(Desk& d, std::string_view kdnr, std::string_view number);
// Positions ADR on the address; true when found.
bool LPOS2LFADR(Desk& d, std::string_view kdnr, std::string_view number);

}  // namespace xq::desk
