#pragma once
// Deleting order lines: the single delete of the order screen, the lines a storno cancels, and the
// deletion log `logaudel` every removed line is copied to first.
//
// A line is removed in an order that survives a crash between any two steps: its record lock is
// taken, the line is logged (nothing happens when that append is given up), the change protocol
// notes the key, the line and its text are deleted, and only then the article's backorder counter
// is lowered and the production-date record removed. A crash therefore never leaves a deleted line
// without its log, nor a lowered counter for a line that still exists.
#include <functional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "common/protocol.h"
#include "console/core/buildprofile.h"
#include "console/orders/order_screen.h"

namespace xq::orders {

// The production-nation code of a customer's NATION: "AU" for A/AT, "CH" for CH, otherwise "DE".
std::string CGETKDNAT(std::string_view nation);

// The production-nation code the deletion log carries for a line of salesperson `vknr` whose
// customer's NATION is `nation`: the build's own code where it has one (the export build "BG" for
// its salesperson 11, else "XP"; the branch and US builds theirs), else CGETKDNAT(nation). The
// order screen's delete and the deletion of a document log their lines alike.
std::string deletionLogNation(const desk::OrderProfile& o, std::string_view vknr, std::string_view nation);

// The change protocol and stock journal of the build (the branch builds' journal in the data
// root, the US build's in its own data set).
common::ChangeProtocol changeProtocol(Desk& d);

// Appends the log record of the current AUF line (the customer is KD's current record); false
// when the append was given up.
bool AUDELPROT(Desk& d, common::LockUi& ui = common::lockUi());

// Removes the current AUF line as above; `text` names the reason for the counters of an invoiced
// line. `afterStep` (tests) is called after each step: 1 locked, 2 logged, 3 protocol, 4 line and
// text deleted, 5 counter lowered, 6 production date removed. False when nothing was deleted.
bool removeOrderLine(Desk& d, bool depot, std::string_view text, common::LockUi& ui = common::lockUi(),
                     const std::function<void(int)>& afterStep = {});

// The delete item: the checks, the question, then removeOrderLine(). True when deleted.
bool AUPOSDEL(Desk& d, OrderVisit& v);

}  // namespace xq::orders
