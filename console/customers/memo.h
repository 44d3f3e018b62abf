#pragma once
// The memo of a customer (table kd_memo, alias KM): one free text per customer, kept from the
// customer screen (F3) and shown read-only when the customer's orders are opened. A memo record
// exists exactly while the customer's memo text is not empty.
#include <string>
#include <string_view>

#include "console/core/desk.h"

namespace xq::desk {

// The memo text of `kdnr`; empty when it has none.
std::string memoTextOf(Desk& d, std::string_view kdnr);
// Stores `text` as the memo of `kdnr`: appends the record when there is none, changes it under its
// lock, deletes it when the text is empty (blanks and line ends only). false when the append or the
// lock was given up, or the table is not open; nothing was written then.
bool storeMemo(Desk& d, std::string_view kdnr, std::string_view text);

// Edits the current customer's memo (Alt+F4 or Ctrl+W saves, Esc abandons).
void KDMEMO(Desk& d);
// Shows the current customer's memo read-only until Esc, when it has one.
void CHECKKDMEMO(Desk& d);

}  // namespace xq::desk
