#include "console/core/datasets.h"

#include <stdexcept>

#include "console/core/buildprofile.h"
#include "console/core/startup.h"
#include "platform/settings/pathmap.h"

namespace xq::desk {

namespace fs = std::filesystem;

const std::vector<DataSetRef>& dataSets() {
    static const std::vector<DataSetRef> sets = {
        {"Ger", "deskhome", "auftrag", "kunden"},      {"Depot", "deskhome", "au_depot", "kunden"},
        {"Exp", "deskexport", "xauftrag", "xkd"},      {"UK", "deskbritain", "auftrag", "kunden"},
        {"CZ", "deskczech", "auftrag", "kunden"},      {"PL", "deskpoland", "auftrag", "kunden"},
        {"BN", "deskbenelux", "auftrag", "kunden"},    {"US", "deskusa", "auftrag", "kunden"},
    };
    return sets;
}

const DataSetRef& dataSet(std::string_view label) {
    for (const auto& s : dataSets())
        if (s.label == label) return s;
    throw std::out_of_range("no data set " + std::string(label));
}

fs::path dataRoot(const Desk& d) {
    std::string folder = d.settings.str("desk", "folder_" + d.profile.program, d.profile.dataFolder);
    fs::path root = d.dataDir;
    for (const auto& part : fs::path(folder).lexically_normal())
        if (!part.empty() && part != "." && part != "..") root = root.parent_path();
    return root;
}

const settings::Setting kPlanFolder{"production", "plan_folder", "..\\prod\\",
                                    "folder of the production plan bassplan (legacy folders go through [paths]; a "
                                    "relative folder counts from the data root)"};

fs::path productionFolder(const Desk& d) {
    const std::string legacy = d.settings.str(kPlanFolder);
    if (auto mapped = d.paths.tryMap(legacy)) return *mapped;
    fs::path folder = settings::PathMap::normalize(legacy);
    if (folder.is_relative()) folder = (dataRoot(d) / folder).lexically_normal();
    return folder;
}

fs::path dataSetFolder(const Desk& d, const DataSetRef& set) {
    const BuildProfile* p = buildProfile(set.program);
    if (!p) throw std::out_of_range("no build " + set.program);
    return dataFolderOf(*p, d.settings, dataRoot(d));
}

}  // namespace xq::desk
