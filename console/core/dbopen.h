#pragma once
// Opening the order desk's tables at start: the one function DBOPEN that works through the build's
// table catalogue (common/catalogue.h).
//
// DBOPEN opens each table of the list shared through common::openTable, which builds what is
// missing where the entry allows it and attaches every listed order so that screens can select them
// by number; the desk's own rules sit on top: the reorganisation question, the export build's
// probe table, the user registration, the customer families and class filter, the user's order
// work table, the group map and the deletion log. A table that is missing, held exclusively
// elsewhere, or has a damaged or missing index ends the program with the table's message.
#include <string>

#include "common/catalogue.h"

namespace xq::desk {

struct Desk;

// The message of an index that cannot be opened or built, with the engine's reason.
std::string damagedIndexMessage(const std::string& table, const std::string& reason);
// The message of a table whose header contradicts its file, with the engine's reason.
std::string damagedTableMessage(const std::string& table, const std::string& reason);

// Opens every table of the desk's catalogue (see above). Ends the program (ENDE, or at once when
// the reorganisation question is refused) on failure.
void DBOPEN(Desk& desk);

}  // namespace xq::desk
