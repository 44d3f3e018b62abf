#pragma once
// What each build of the order desk plugs into its main menu. Subsystems that a build does not
// have yet keep the menu's "not available yet" box.
#include "console/core/desk.h"

namespace xq::desk {

// deskhome and deskexport: customers and articles.
void installHomeSubsystems(Desk& d);
// The branch builds and deskusa: customers and their own article screens.
void installBranchSubsystems(Desk& d);

}  // namespace xq::desk
