// A fresh demo root passes the table administrator's check: every table of every data set with
// the indexes its dictionary lists (every record in every index, every memo pointer sound).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "common/catalogue.h"
#include "console/core/buildprofile.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/xbase/osfile.h"
#include "platform/xbase/table.h"
#include "platform/xbase/xqdb.h"
#include "tools/xqdemo/demodata.h"

namespace xq::demo {
namespace {

namespace fs = std::filesystem;
using xbase::Table;

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The indexes the dictionary of `dir` lists per table file stem: NTX files by name, a CDX by the
// table's own compound file.
std::map<std::string, std::vector<std::string>> dictionary(const fs::path& dir) {
    std::map<std::string, std::vector<std::string>> out;
    std::map<std::string, bool> cdx;
    auto d = Table::open(xbase::findFileNoCase(dir, "xq_dbf.dbf"));
    for (d->goTop(); !d->eof(); d->skip()) {
        const std::string file = trimmed(d->str(d->field("FILENAME")));
        cdx[file] = trimmed(d->str(d->field("RDDNAME"))) == "DBFCDX";
        out[file];
    }
    auto x = Table::open(xbase::findFileNoCase(dir, "xq_idx.dbf"));
    for (x->goTop(); !x->eof(); x->skip()) {
        const std::string file = trimmed(x->str(x->field("FILENAME")));
        const std::string index = cdx[file] ? file + ".cdx" : trimmed(x->str(x->field("IDX_NAME"))) + ".ntx";
        auto& list = out[file];
        if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
    }
    return out;
}

// The alias the programs open a table under (some keys name it: "sec->usr_name").
std::string aliasOf(std::string stem) {
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& p : desk::allBuildProfiles())
        for (const auto& def : p.catalogue.tables) {
            std::string t = def.table;
            std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            if (t == stem && !def.alias.empty()) return def.alias;
        }
    return "T";
}

TEST(DemoCheck, EveryTableOfAFreshRootChecksCleanWithItsDictionaryIndexes) {
    testkit::TempFolder folder("democheck");
    DemoOptions o;
    o.customers = 24;
    o.articles = 60;
    o.today = Date::fromYmd(2026, 3, 9);
    createDemoRoot(folder.path(), o);
    int sets = 0, tables = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder.path())) {
        std::string name = e.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (name != "xq_dbf.dbf") continue;
        ++sets;
        const fs::path dir = e.path().parent_path();
        for (const auto& [file, indexes] : dictionary(dir)) {
            if (indexes.empty()) continue;
            ++tables;
            std::vector<std::string> args = {"check", xbase::findFileNoCase(dir, file + ".dbf").string(), "--alias",
                                             aliasOf(file), "--index"};
            for (const auto& i : indexes) args.push_back(xbase::findFileNoCase(dir, i).string());
            std::ostringstream out, err;
            EXPECT_EQ(xbase::xqdbRun(args, out, err), 0) << dir.filename() << "/" << file << ": " << err.str();
        }
    }
    EXPECT_GE(sets, 8);
    EXPECT_GT(tables, 40);
}

// Every demo order line carries a kind of its own build's list: the order screen shows an unknown
// kind as "???" and the menus that filter by kind would pass the line by.
TEST(DemoCheck, EveryOrderLineHasAKindOfItsBuild) {
    testkit::TempFolder folder("demokinds");
    DemoOptions o;
    o.customers = 24;
    o.articles = 60;
    o.today = Date::fromYmd(2026, 3, 9);
    createDemoRoot(folder.path(), o);
    int lines = 0;
    for (const auto& p : desk::allBuildProfiles()) {
        for (const auto& def : p.catalogue.tables) {
            if (def.alias != "AUF" || !def.folder.empty()) continue;
            const fs::path file = xbase::findFileNoCase(folder.path() / p.dataFolder, def.table + ".dbf");
            if (!fs::exists(file)) continue;
            xbase::TableOptions ro;
            ro.readOnly = true;
            auto t = Table::open(file, ro);
            const int kind = t->field("AUF_ART");
            for (t->goTop(); !t->eof(); t->skip()) {
                const std::string k = t->str(kind);
                const bool known = std::any_of(p.orders.kinds.begin(), p.orders.kinds.end(),
                                               [&](const auto& pk) { return pk.code == k; });
                EXPECT_TRUE(known) << p.program << ": " << file.filename() << " record " << t->recno() << " kind '"
                                   << k << "'";
                ++lines;
            }
        }
    }
    EXPECT_GT(lines, 0);
}

}  // namespace
}  // namespace xq::demo
