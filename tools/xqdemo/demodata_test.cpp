#include "tools/xqdemo/demodata.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/settings/pathmap.h"
#include "platform/settings/settings.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::demo {
namespace {

namespace fs = std::filesystem;

bool inside(const fs::path& p, const fs::path& folder) {
    fs::path rel = p.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

// An administrator copies a data root with its installation file to try something out: every
// folder and file the copy's settings name lies in the copy, so nothing done there reaches the
// original.
TEST(DemoSettings, ACopiedRootNamesOnlyPlacesInsideTheCopy) {
    testkit::TempFolder folder("democopy");
    const fs::path site = folder.path() / "site";
    const fs::path copy = folder.path() / "copy";
    fs::create_directories(site);
    std::ofstream(site / "xq.ini", std::ios::binary) << demoSettings(site);
    fs::copy(site, copy, fs::copy_options::recursive);

    const settings::Settings s = settings::Settings::load(copy / "xq.ini");
    int paths = 0;
    for (const std::string& section : s.ini().sections()) {
        for (const auto& [key, value] : s.ini().entries(section)) {
            EXPECT_EQ(value.find(site.string()), std::string::npos) << section << "/" << key << " = " << value;
            std::string v = value.rfind("file:", 0) == 0 ? value.substr(5) : value;
            if (v.rfind("/", 0) != 0 && v.rfind("./", 0) != 0 && v != ".") continue;
            ++paths;
            EXPECT_TRUE(inside(s.resolve(v), copy)) << section << "/" << key << " = " << value;
        }
    }
    EXPECT_GT(paths, 5);
    // The legacy folders of code and data land in the copy too.
    const settings::PathMap m = settings::PathMap::fromSettings(s);
    for (const char* legacy : {"\\Brelton\\XQ93\\KUNDEN.DBF", "c:\\temp\\job.txt", "g:\\david\\fax\\x.txt",
                               "..\\prod\\bassplan.dbf", "\\Brelton\\FRISCH\\x.zip"})
        EXPECT_TRUE(inside(m.map(legacy), copy)) << legacy << " -> " << m.map(legacy);
}

}  // namespace
}  // namespace xq::demo
