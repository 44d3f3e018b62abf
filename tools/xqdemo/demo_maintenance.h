#pragma once
// The maintenance part of the demo data root: a data dictionary (xq_dbf, xq_idx) in every data set
// that describes its tables and index files as they are, the production and LNY data sets with
// what a backup needs, a few deleted records for the pack to remove, the telephone system's call
// table, a US purchase-order line without its order head, and the folders of the program folder
// (FRISCH, Frisch_LOG, Telefonliste).
#include <filesystem>
#include <string>

#include "platform/values/date.h"

namespace xq::demo {

void addDemoMaintenance(const std::filesystem::path& root, Date today);

// Writes the data dictionary of the data set in `dir` from its files: one xq_dbf row per table,
// one xq_idx row per tag of its compound index or per NTX file the catalogue names for it. A table
// the dictionary cannot describe (a descending order, a memo file of the other driver's kind) is
// left out.
void writeDemoDictionary(const std::filesystem::path& dir, Date today);

// Lines of the [paths] section for the maintenance program's folders, and its own section.
std::string demoMaintenancePaths(const std::string& root);
std::string demoMaintenanceSettings();

}  // namespace xq::demo
