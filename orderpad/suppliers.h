#pragma once
// The supplier administration: the edit values of a supplier, the next free supplier number, saving
// a new or changed supplier and deleting a supplier together with its purchase orders.
//
// Supplier numbers are "0" and two base-36 digits (0-9, A-Z); an article's LIEFERANT holds the last
// two. A new supplier's number is drawn, and its record appended, under liefer's file lock, so two
// buyers saving at the same moment never share a number; the number the dialog shows is a preview.
#include <optional>
#include <string>

#include "orderpad/orderpad.h"

namespace xq::orderpad {

// The named edit values of the supplier dialog.
struct SupplierValues {
    std::string name1, name2, strasse, zip, ort, land, lfnr, phone, fax, ap;
    std::string email[5];
    std::string anrede1, anrede2, endetxt1, endetxt2;
    bool copy2buy = false, copy2chn = false, copy2ptn = false;
};

// The number after `highest` ("0AZ" -> "0B0"); "!!!" after "0ZZ". An empty or unreadable highest
// number counts as "000".
std::string nextSupplierNumber(std::string_view highest);

// The next supplier number: the highest LFNR of all suppliers (hidden ones included) plus one,
// "!!!" when the numbers are used up. The supplier table keeps its order, filter and position.
std::string CMAKENEWLFNR(OrderPad& p);

// The values of the current supplier of LF, or of a new one: empty, the next number, the buyer
// copy flag on.
SupplierValues HGETSUPLDATA(OrderPad& p, bool isNew);

// What is wrong with the values before they may be saved ("" when nothing): the mandatory fields
// and the mail addresses.
std::string supplierValuesProblem(const SupplierValues& v);

// Stores the values: a new supplier under a freshly drawn number (after the question when another
// buyer took the number shown meanwhile), an existing one (v.lfnr) under its record lock. Returns
// the number stored, nullopt when nothing was stored (answered no, lock or append given up, no
// number left; the user has been told).
std::optional<std::string> SUPLSAVE(OrderPad& p, const SupplierValues& v, bool isNew);

// Deletes the supplier and every purchase order of it (after the question when one of them is
// open). true when the supplier was deleted.
bool LFDEL(OrderPad& p, const std::string& lfnr);

}  // namespace xq::orderpad
