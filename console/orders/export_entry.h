#pragma once
// The export build's additions to order entry: endorsement of a line to an endorser, and the
// production-date monitoring of instrument lines (the delivery date is left to production, which
// confirms it through `prodterm`).
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "console/core/desk.h"
#include "platform/values/date.h"

namespace xq::orders {

using desk::Desk;

// The delivery date of a line whose date production sets: 01.01.2999.
Date productionSetsDate();

// Whether articles of the group are instruments built to order (the export build's list).
bool instrumentGroup(std::string_view artgrp);
// The hint of the entry mask for instruments.
inline constexpr const char* kProductionWatchHint = "Terminüberwachung in Produktion mit Taste 'F9'";

// F9 of the entry: "Soll der Artikel ... überwacht werden ?"; true for " ja ".
bool LSETPRODTERMIN(Desk& d, std::string_view artnr);

// One production-date record.
struct ProdTermLine {
    std::string kdnr, aufNr, aufNrKd, artnr;
    Date aufVom;
    double quantity = 0;
};

// Appends the production-date record of a line of the export order table (KD stands on the
// customer; the user's record on SEC). False when the table cannot be opened or the append was
// given up; the caller tells the user.
bool PUTPRODTERM(Desk& d, const ProdTermLine& line, common::LockUi& ui = common::lockUi());

}  // namespace xq::orders
