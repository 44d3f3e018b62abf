#pragma once
// The temporary file of an index build: the build writes the whole file under
// `<index file>.tmp<pid>_<n>` beside the index and then gives it the index's name, so that no
// process ever finds half an index. A builder killed before the rename leaves the temporary file
// behind. Its pid says nothing about a process on another machine of a share, so the builder holds
// a flock on the file from its creation until it has the index's name, and a leftover is removed
// (by the next build of the same index) only when that flock can be taken.
#include <filesystem>

#include "platform/xbase/osfile.h"

namespace xq::xbase {

// Creates a temporary file for a build of `index` (a name no other file has) and holds it by a
// shared flock, which ends when the returned file is closed: close it only after it has been
// renamed to its final name (or removed).
OsFile createBuildTemp(const std::filesystem::path& index);

// Removes the temporary files of earlier builds of `index` that no process holds any longer.
void removeLeftoverBuildTemps(const std::filesystem::path& index);

}  // namespace xq::xbase
