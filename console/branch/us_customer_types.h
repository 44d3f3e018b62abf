#pragma once
// The US build's customer types: a customer's dealer status is a set of type letters in DEPO_TYPE,
// each defined in cutypdef (CTYP) with discounts per article group in cu_types (CUT), valid for the
// customer up to the end date of its assignment in cutypdis (CTD). "K" means consignment stock.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/core/desk.h"
#include "console/customers/turnover.h"

namespace xq::desk::branch {

extern const settings::Setting kTypeWordRemoved;   // the second word taken out of the descriptions

// {letter, description} per type of cutypdef in key order (" Händler" and the configured word
// removed), then {"K", "Kommi-Lager"}.
std::vector<std::pair<std::string, std::string>> AGETCUTYPES(Desk& d);
// The descriptor area of the customer screen: {letter, description} per letter of the trimmed
// `letters` from the type list, {letter, " ist unbekannt"} for a letter it lacks.
std::vector<std::pair<std::string, std::string>> AGETKDDESCR(
    std::string_view letters, const std::vector<std::pair<std::string, std::string>>& types);
// The current customer's descriptor lines of the customer screen: letter and description, 16
// characters each, twelve lines.
std::vector<std::string> usDescriptorLines(Desk& d);
// True when the depot order table holds lines of the customer; opens and closes it itself, under
// an alias of its own (the order lines' area stays as it is).
bool LOPENDEPOTAUF(Desk& d, std::string_view kdnr);
// The type letters of a customer chosen from the type list: Space marks, Enter takes the marked
// letters in the list's order, Esc leaves `letters` as they were.
void pickCustomerTypes(Desk& d, std::string& letters);
// The type's DESCR, or "unknown Customer-Type".
std::string CGETCTDESCR(Desk& d, std::string_view letter);
// The type lines of the conditions view for the customer's letters ("K" left out); empty when the
// customer has no assignment.
std::vector<ConditionLine> customerTypeLines(Desk& d, std::string_view kdnr, std::string_view letters);
// The US conditions view of the current customer: its types, then its group and article discounts.
void SHOWKONDINFO(Desk& d);

// Installs the US conditions view as the customer screen's F2, the descriptor area and the type
// picker of the kind page.
void installUsCustomerTypes(Desk& d);

}  // namespace xq::desk::branch
