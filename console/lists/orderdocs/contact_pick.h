#pragma once
// The export build's choice of a confirmation's recipient among the contacts of the current
// customer: a mail address (or the optional copy address) or a fax number, checked before it is
// taken.
#include <optional>
#include <string>

#include "console/core/desk.h"

namespace xq::lists {

// A plausible fax number: area code and number both given, at least six digits together.
bool plausibleFax(const std::string& areaCode, const std::string& number);

// The chosen address; nullopt for Esc. `copy`: the optional copy address ("Please Select  CC Email
// Address").
std::optional<std::string> pickContactMail(desk::Desk& d, bool copy);
// The chosen fax number (area code and number); nullopt for Esc.
std::optional<std::string> pickContactFax(desk::Desk& d);

}  // namespace xq::lists
