#include "platform/settings/pathmap.h"

#include <gtest/gtest.h>

#include "platform/settings/settings.h"
#include "platform/settings/settings_testsupport.h"

namespace xq::settings {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

TEST(PathMap, Normalize) {
    struct Case { const char* in; const char* out; };
    for (Case c : {Case{"c:\\temp\\", "c:/temp/"}, Case{"..\\prod\\\\x.dbf", "../prod/x.dbf"},
                   Case{"\\\\server\\share\\a", "//server/share/a"}, Case{"a//b", "a/b"}})
        EXPECT_EQ(PathMap::normalize(c.in), c.out) << c.in;
}

TEST(PathMap, MapsConfiguredPrefixesWithoutCase) {
    TempDir dir;
    dir.write("root/Country.dbf", "");
    dir.write("root/BS_OFFLN/x.zip", "");
    dir.write("prod/artikel.DBF", "");
    Settings s(IniFile::parse("[paths]\n\\Brelton\\XQ93\\ = " + (dir.path() / "root").string() + "\n"
                              "..\\prod = " + (dir.path() / "prod").string() + "\n"
                              "c:\\temp\\ = " + (dir.path() / "tmp").string() + "\n"
                              "\\\\srv\\david\\ = " + (dir.path() / "david").string() + "\n"
                              "\\Brelton\\XQ93\\bs_offln\\ = " + (dir.path() / "offline").string() + "\n"));
    PathMap m = PathMap::fromSettings(s);
    struct Case { const char* legacy; fs::path expected; };
    for (Case c : {
             Case{"\\Brelton\\XQ93\\COUNTRY.DBF", dir.path() / "root" / "Country.dbf"},
             Case{"g:\\brelton\\xq93\\country.dbf", dir.path() / "root" / "Country.dbf"},   // any drive
             Case{"\\BRELTON\\XQ93", dir.path() / "root"},
             Case{"..\\prod\\ARTIKEL.dbf", dir.path() / "prod" / "artikel.DBF"},
             Case{"C:\\TEMP\\\\job.txt", dir.path() / "tmp" / "job.txt"},
             Case{"\\\\SRV\\David\\in\\", dir.path() / "david" / "in"},
             Case{"g:\\brelton\\xq93\\bs_offln\\x.zip", dir.path() / "offline" / "x.zip"},  // longest wins
             Case{"\\Brelton\\XQ93x\\a", fs::path("Brelton") / "XQ93x" / "a"},              // folder boundary
         })
        EXPECT_EQ(m.map(c.legacy), c.expected) << c.legacy;
    EXPECT_FALSE(m.tryMap("d:\\other\\x").has_value());
    EXPECT_EQ(m.map("d:\\other\\x"), fs::path("other") / "x");   // unmatched: from the working folder
    EXPECT_EQ(m.map("faxe\\a.fax"), fs::path("faxe") / "a.fax");
}

TEST(PathMap, RelativeFoldersCountFromTheInstallationFilesFolder) {
    TempDir dir;
    dir.write("site/root/Country.dbf", "");
    const fs::path ini = dir.write("site/xq.ini", "[paths]\n\\Brelton\\XQ93\\ = ./root\n"
                                                  "c:\\temp\\ = tmp\n"
                                                  "..\\prod\\ = " + (dir.path() / "prod").string() + "\n");
    // A copy of the whole folder maps into the copy, whatever the working folder is.
    fs::copy(dir.path() / "site", dir.path() / "copy", fs::copy_options::recursive);
    for (const fs::path& base : {dir.path() / "site", dir.path() / "copy"}) {
        PathMap m = PathMap::fromSettings(Settings::load(base / "xq.ini"));
        EXPECT_EQ(m.map("\\Brelton\\XQ93\\COUNTRY.DBF"), base / "root" / "Country.dbf");
        EXPECT_EQ(m.map("c:\\temp\\job.txt"), base / "tmp" / "job.txt");
        EXPECT_EQ(m.map("..\\prod\\x.dbf"), dir.path() / "prod" / "x.dbf");   // absolute as it stands
    }
    (void)ini;
    // Without a file (defaults only) a relative value is taken as given.
    EXPECT_EQ(Settings().resolve("a/b"), fs::path("a/b"));
    EXPECT_EQ(Settings().resolve(""), fs::path());
}

TEST(PathMap, TempFolderHasABuiltInDefault) {
    PathMap m;
    EXPECT_EQ(m.map("c:\\temp\\x.txt"), fs::temp_directory_path() / "x.txt");
}

TEST(PathMap, FindNoCase) {
    TempDir dir;
    dir.write("Sub/VKFAKTOR.DBF", "");
    EXPECT_EQ(findNoCase(dir.path(), "sub\\vkfaktor.dbf"), dir.path() / "Sub" / "VKFAKTOR.DBF");
    EXPECT_EQ(findNoCase(dir.path(), "sub/new.dbf"), dir.path() / "Sub" / "new.dbf");
}

}  // namespace
}  // namespace xq::settings
