#pragma once
// The data sets of the installation, for the screens that look across them (backorder views): the
// home set with its depot lines, the export department's twin tables and the branch and US sets,
// each with the build that works on it, its order-line and customer tables and its folder as the
// installation's settings place it ([desk] folder_<program>).
#include <filesystem>
#include <string>
#include <vector>

#include "console/core/desk.h"
#include "platform/settings/settings.h"

namespace xq::desk {

struct DataSetRef {
    std::string label;       // "Ger", "Depot", "Exp", "UK", "CZ", "PL", "BN", "US"
    std::string program;     // the build that works on it
    std::string orders;      // its order-line table
    std::string customers;   // its customer table
};

// Every data set, in the order the views list them: Ger, Depot, Exp, UK, CZ, PL, BN, US.
const std::vector<DataSetRef>& dataSets();
const DataSetRef& dataSet(std::string_view label);

// The data root of the installation: the folder above the desk's data set (the data folder itself
// for the home and export builds).
std::filesystem::path dataRoot(const Desk& d);
// The folder of a data set for this desk.
std::filesystem::path dataSetFolder(const Desk& d, const DataSetRef& set);

// The folder of the production plan and the production data set.
extern const settings::Setting kPlanFolder;
// The production folder: the plan folder setting through the path map, a relative one counted
// from the data root.
std::filesystem::path productionFolder(const Desk& d);

}  // namespace xq::desk
