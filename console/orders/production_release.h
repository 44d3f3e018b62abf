#pragma once
// The export build's release of instruments from production: the plan records of an export order
// are handed over to the company's own stock (customer "000001") under a new internal production
// order ("PBI") of the production department's order table.
//
// The steps run so that a desk killed between any two of them leaves no plan record naming an
// order that does not exist: first the new number (LASTUNIQUE of the production configuration
// record, under its lock), then the internal order line, and only then the plan records.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "console/core/datasets.h"
#include "console/core/desk.h"

namespace xq::orders {

using desk::Desk;

using desk::productionFolder;

struct ReleaseResult {
    enum class Outcome { NoPlan, Declined, GaveUp, Released } outcome = Outcome::NoPlan;
    std::string number;   // the internal order number, five digits
    int records = 0;      // plan records rewritten
};

// The release without questions: `askRetry` is asked when the internal order line cannot be
// appended (true: try again). Plan records of origin "05" and the order number are collected.
ReleaseResult releaseFromProduction(Desk& d, std::string_view aufNr, const std::function<bool()>& askRetry,
                                    common::LockUi& ui = common::lockUi());

// Order screen item "U": the question, the release, the messages.
void KDAUFREEPROD(Desk& d, std::string_view aufNr);

}  // namespace xq::orders
