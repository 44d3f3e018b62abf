#pragma once
// What every part of the order subsystem knows about an order line: the fields of the order-line
// tables, order numbers, the order kinds of a build, the backorder counter a build keeps, and the
// small tables beside a line (its text, its direct-dispatch address).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/desk_fields.h"
#include "common/fields.h"
#include "common/netlock.h"
#include "console/core/desk.h"
#include "platform/values/date.h"
#include "platform/xbase/table.h"

namespace xq::orders {

using desk::Desk;

// The fields of an order-line table (auftrag, au_depot, their twins and the user's work table of
// the same structure): the shared order-line handles.
using LineFields = common::OrderLineFields;

// The fields of a direct-dispatch address of order lines (auf_dv) or of documents (fakt_dv).
using common::DispatchFields;

using common::OrderTextFields;

// The order-line alias (auftrag, or au_depot in depot mode; the orders of common/orders.h).
inline constexpr const char* kOrderAlias = "AUF";

xbase::Table& orderTable(Desk& d);

// ---- order numbers ------------------------------------------------------------------------------------
inline constexpr int64_t kLastOrderNumber = 33'554'431;   // "VVVVV"
// The number in base 32 with the digits 0-9 and A-V, five characters with leading zeros.
std::string orderNumberText(int64_t n);
// Advances LASTUNIQUE of the configuration record (alias CNF) and returns the new number as text.
// nullopt when the user gave up waiting for the record, or when the numbers are used up (then
// after a message; nothing was written).
std::optional<std::string> NEUAUFNUM(Desk& d, common::LockUi& ui = common::lockUi());

// ---- order kinds ----------------------------------------------------------------------------------------
struct OrderKind {
    std::string code;
    std::string label;    // 17 characters
};
// The kinds of the build, in the order of the pick list.
std::vector<OrderKind> orderKinds(const Desk& d);
// The label of a code; "Auftragsart ???  " ("Order Type ???   ") for an unknown code.
std::string kindLabel(const Desk& d, std::string_view code);
std::string depotKind(const Desk& d);       // "DEP", branch and US builds "FOC"
std::string promotionKind(const Desk& d);   // "AKT", branch and US builds "SPC"

// ---- backorder counters -------------------------------------------------------------------------------------
// The article field a new open line of the customer counts in ("ANZ_BO_GER" ...); empty: none
// (US build customer numbers outside its ranges).
std::string backorderField(const Desk& d, std::string_view kdnr);
// The same by the build's profile, or by the program's name ("deskhome", ...; empty for an unknown
// one), for tools that count without a desk.
std::string backorderField(const desk::BuildProfile& profile, std::string_view kdnr);
std::string backorderField(std::string_view program, std::string_view kdnr);

// How a change of an article counter is written: as it is (the counters of open and sold pieces,
// whose changes must add up to nothing when a line is entered and taken back), or kept at or
// above 0 (a reservation, which the end of a run may have cleared before its own release).
enum class CounterFloor { None, Zero };

// Adds `delta` to a numeric field of the article `artnr` under the article's record lock, waited
// for without a way to give up: the change it belongs to is written already. The article table's
// order and record are kept. False when there is no such article.
bool addToArticle(xbase::Table& art, std::string_view artnr, std::string_view field, double delta,
                  CounterFloor floor = CounterFloor::None);
// The same on a field handle of the article table.
bool addToArticle(xbase::Table& art, std::string_view artnr, int field, double delta,
                  CounterFloor floor = CounterFloor::None);
// The same on the build's backorder counter for a line of the customer (nothing where the build
// counts none).
void addToBackorder(Desk& d, std::string_view artnr, std::string_view kdnr, double delta);

// ---- instrument lines ------------------------------------------------------------------------------------------
bool isInstrumentGroup(std::string_view artgrp);

// ---- texts and direct-dispatch addresses of lines -----------------------------------------------------------
// The first order text of the line, or 62 blanks.
std::string CGETAUFTXT(Desk& d, std::string_view kdnr, std::string_view aufNr);
// The first order text of the current AUF line, or 62 blanks.
std::string GETAUFTXT(Desk& d);
// Appends the order text of the current AUF line (retried append); false when given up.
bool PUTAUFTXT(Desk& d, std::string_view text, common::LockUi& ui = common::lockUi());
// An address of direct dispatch exists for the order number.
bool LAUFISDV(Desk& d, std::string_view aufNr);

// ---- dates -----------------------------------------------------------------------------------------------
// `months` calendar months later; a day the target month lacks becomes its last day.
Date addMonths(Date d, int months);

// The creation stamp of a line: "YYMMDD hhmmss".
std::string lineTimestamp();

}  // namespace xq::orders
