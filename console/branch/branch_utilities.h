#pragma once
// The branch builds' own forms of the kit's utilities: the English yes/no box that LJANEINBOX and
// LEDITOK ask through, installed into the kit at start. The US build carries the same box.
//
// The one-letter logical form ("Y"/"N", "Y" or "J" read as true) is flagText/flagValue of the
// customer masks; the orderly end, the birthday check and the stock-journal writer take their
// branch and US forms from the build profile.
#include <string>
#include <vector>

#include "console/core/desk.h"

namespace xq::desk::branch {

// The English yes/no box: rows 13 to 20, columns 21 to 57, a question-mark sign at the left, the
// lines centred in 28 columns, " yes " and "  no " on the last row with the default answer as the
// left one, highlighted. Left/Right switch, Enter answers with the highlighted button, "Y" and
// "N" answer in either case, Esc answers no.
bool yesNoBox(Kit& kit, const std::vector<std::string>& lines, bool defaultAnswer);

// Installs the box into the desk's kit.
void installBranchUtilities(Desk& d);

}  // namespace xq::desk::branch
