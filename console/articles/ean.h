#pragma once
// EAN-13 codes of new articles: the company's GS1 prefix (7 digits), a five-digit running number
// from the article group's range EANVON..EANBIS (last issued number EANLAST) and the check digit.
//
// The running number is advanced under the group record's lock and read again under it, so two
// desks drawing codes from one group never get the same code. A number below the group's range is
// never issued (a group whose EANLAST still stands below EANVON starts at EANVON), and a group
// whose range is used up issues no code.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/netlock.h"
#include "platform/settings/settings.h"
#include "platform/xbase/table.h"

namespace xq::articles {

extern const settings::Setting kGs1Prefix;

// The GS1 check digit appended to a digit string (weights 3, 1, 3, ... from the right).
std::string CMACHEAN(std::string_view digits);
// The check digit alone; -1 when the text holds anything but digits or is empty.
int eanCheckDigit(std::string_view digits);
// A complete EAN-13 (13 digits with a correct check digit).
bool isValidEan13(std::string_view code);

// The company prefix of the settings when it is exactly 7 digits (blanks around ignored).
std::optional<std::string> companyPrefix(const settings::Settings& s);
bool isValidCompanyPrefix(std::string_view prefix);

inline constexpr int kEanWidth = 13;

// What CNEWEAN needs around the group table.
struct EanContext {
    xbase::Table& ag;                     // article groups, an order on ARTGRP current or given below
    std::string prefix;                   // from companyPrefix(); empty or invalid: no code
    common::LockUi& ui = common::lockUi();
    std::function<void(const std::string&)> message;   // message box (lines split at ';')
    int groupOrder = 1;                   // order of AG on ARTGRP
};

// A new code for an article of `group`: 13 characters, or 13 blanks when none is issued (no such
// group, no range, range used up, no valid prefix, lock given up), or a single blank when a
// master-box code is asked for a group without HAS_MBOX. AG's order and record are put back. A group
// table without HAS_MBOX, EANVON, EANBIS or EANLAST throws common::UnknownFieldError naming both.
std::string CNEWEAN(EanContext& ctx, std::string_view group, bool masterBox = false);

// The running number the next code of a group takes, from the values read under the lock; nullopt
// when the group has no range or its range is used up.
std::optional<long> nextEanNumber(long eanVon, long eanBis, long eanLast);

// The group mask's EANLAST: written only when the user changed it, and never below the number
// stored now (codes up to it may have been issued). nullopt: leave the stored value alone.
struct EanLastDecision {
    std::optional<long> store;
    bool raised = false;   // the typed value was below the stored one and was not taken
};
EanLastDecision decideEanLast(bool userChanged, long typed, long storedNow);

}  // namespace xq::articles
