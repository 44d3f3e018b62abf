#pragma once
// Operations on the customer table that need no screen: finding customers by number, creating a
// customer under the table lock so that two users cannot take one number, the order-work mark,
// head-office links, deletion, the contact hand-over text and the lookups other modules use.
//
// The customer table is addressed by its order numbers: 1 search word, 2 customer number,
// 3 postcode, 4 head office. Lookups that must see every customer (a number taken, the branches of
// a head office) use an order of the same key without a condition when the table has one: for most
// users orders 1-4 leave out customers that are both blocked and hidden, and such a customer still
// holds its number and its link.
//
// Every change takes the record lock (waiting, with the lock question after a few seconds), writes
// and releases it at once. The lookups restore the table's order and record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keepposition.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "platform/xbase/table.h"

namespace xq::customers {

using common::KeepPosition;  // order and record restored at scope end

// The customer orders the screens select, by family position (the catalogue's named orders).
inline constexpr int kOrderSearchWord = common::orders::KD_SEARCH;
inline constexpr int kOrderNumber = common::orders::KD_NUMBER;
inline constexpr int kOrderPostcode = common::orders::KD_POSTCODE;
inline constexpr int kOrderBoss = common::orders::KD_BOSS;

// An attached order over `key` (field name, case ignored) without a FOR condition; else `fallback`.
int fullOrder(xbase::Table& kd, std::string_view key, int fallback);

// The record number of the customer with that number (every customer counts); nullopt when there is
// none. Order and record are restored.
std::optional<uint32_t> findCustomerRecord(xbase::Table& kd, std::string_view kdnr);
// Positions the table on the customer (order 2 stays the controlling order); false when absent.
bool gotoCustomer(xbase::Table& kd, std::string_view kdnr);

// Whether no customer has the number; `owner` gets the trimmed NAME1 of the one that has it.
bool kdnrFree(xbase::Table& kd, std::string_view kdnr, std::string* owner = nullptr);

// ---- creating a customer ------------------------------------------------------------------------------
enum class NewCustomer { Appended, NumberTaken, GivenUp };
struct NewCustomerResult {
    NewCustomer status = NewCustomer::GivenUp;
    std::string owner;   // NAME1 of the customer holding the number (NumberTaken)
    common::TableLock lock;   // Appended: the table's lock, released when the result goes
};
// Locks the table (retrying, then asking as the retried append does), checks the number again
// under the lock, appends, writes KDNR and ERFASSTAM and leaves the new record current with the
// table still locked in the result's guard: the caller writes the rest of the page while it holds
// the result. Nothing is appended when the number is taken or the user gives up.
NewCustomerResult appendCustomer(xbase::Table& kd, std::string_view kdnr, Date today,
                                 common::LockUi& ui = common::lockUi());

// ---- order-work mark ----------------------------------------------------------------------------------
enum class MarkStatus { Taken, Busy, GivenUp };
struct MarkResult {
    MarkStatus status = MarkStatus::GivenUp;
    std::string holder;   // user code in AUFAKTVON when Busy
};
// Tests and sets AUFAKTVON on the current customer under one record lock: the lock re-reads the
// record, the mark is taken when it is empty or already the user's own. Two users can therefore
// never both get in.
MarkResult takeOrderMark(xbase::Table& kd, std::string_view userCode, common::LockUi& ui = common::lockUi());
// Empties the mark of customer record `recno` when it is the user's own; the table's position is
// kept. false when the lock was given up.
bool releaseOrderMark(xbase::Table& kd, uint32_t recno, std::string_view userCode,
                      common::LockUi& ui = common::lockUi());

// ---- head-office links -----------------------------------------------------------------------------------
// Writes PARENT_NO of the current record under its lock; false when the lock was given up.
bool writeParent(xbase::Table& kd, std::string_view parentNo, common::LockUi& ui = common::lockUi());
// Marks customer `h` as head office (PARENT_NO := h). Order and record are restored.
bool SETASBOSS(xbase::Table& kd, std::string_view h, common::LockUi& ui = common::lockUi());
// Removes the head-office mark of `h` when no other customer points to it.
bool REMBOSS(xbase::Table& kd, std::string_view h, common::LockUi& ui = common::lockUi());
// True when a customer other than the current record (or `except`) has PARENT_NO = h.
bool LISBOSS(xbase::Table& kd, std::string_view h);
bool LISBOSS(xbase::Table& kd, std::string_view h, uint32_t except);
// The branches of head office `h` except `except`: "NAME1, ORT" (trimmed), padded to 62.
std::vector<std::string> branchLines(xbase::Table& kd, std::string_view h, uint32_t except);

// ---- lookups ------------------------------------------------------------------------------------------------
// NAME1 + ";" + ORT (trimmed, ";" removed) or the not-found text.
std::string CGETKDNAMORT(xbase::Table& kd, std::string_view kdnr);
// NAME1, or the first 20 of NAME1, a blank and the first `townWidth` of ORT; the not-found text
// when absent. `stay`: the table stays on the found record.
std::string CGETKDDATEN(xbase::Table& kd, std::string_view kdnr, bool nameAndTown, bool stay,
                        int townWidth = 19);

// ---- deletion ---------------------------------------------------------------------------------------------
// Marks the current customer deleted under its lock and moves to a neighbouring record.
bool deleteCurrentCustomer(xbase::Table& kd, common::LockUi& ui = common::lockUi());
// The contacts text handed to the print program: "Delete contact:" and one line per contact, or
// "Contact no found !". `tel` is the contact table with its customer-number order as order 1.
// Texts are UTF-8; the caller writes them in the code page the print program reads.
std::string CTEXT_KDTEL(xbase::Table& tel, std::string_view kdnr, const DateFormat& df);
// Deletes every contact record of the customer, each under its lock; the number deleted.
int DELKDTELRECS(xbase::Table& tel, std::string_view kdnr, common::LockUi& ui = common::lockUi());

}  // namespace xq::customers
