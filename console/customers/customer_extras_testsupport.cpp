#include "console/customers/customer_extras_testsupport.h"

#include <cctype>
#include <stdexcept>
#include <vector>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "platform/settings/pathmap.h"

namespace xq::customers::testing {
namespace fs = std::filesystem;

xbase::Table& freshTable(TestDesk& t, std::string_view alias) {
    desk::Desk& d = t.d();
    const common::TableDef* found = d.profile.catalogue.find(alias);
    if (!found) found = d.profile.catalogue.findAlias(alias);
    if (!found) throw std::runtime_error("no table of alias " + std::string(alias));
    common::TableDef def = *found;
    def.folder.clear();   // everything in the test folder, shared tables too
    def.buildsIndexes = true;
    if (d.session.find(def.alias)) d.session.close(def.alias);
    const common::TableLayout* layout = common::tableLayout(def.layoutName());
    if (!layout) throw std::runtime_error("no layout " + def.layoutName());
    common::Place place{t.dir.path(), &d.paths};
    fs::path file = common::tableFile(place, def);
    // The table, its memo and its index files go, so that no stale index is attached.
    auto lower = [](std::string s) {
        for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<std::string> stems = {lower(file.stem().string())};
    for (const auto& ix : def.indexes) stems.push_back(lower(ix.name));
    std::vector<fs::path> doomed;
    for (const auto& e : fs::directory_iterator(t.dir.path()))
        for (const auto& st : stems)
            if (lower(e.path().stem().string()) == st) doomed.push_back(e.path());
    for (const auto& p : doomed) fs::remove(p);
    common::createTable(file, *layout);
    return common::openTable(d.session, place, def);
}

}  // namespace xq::customers::testing
