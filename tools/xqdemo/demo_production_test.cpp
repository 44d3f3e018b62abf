/*
 * Checks which article codes demoInstruments picks from small article tables. Each case writes its
 * own artikel.dbf from the catalogue's layout, closes it and compares the returned codes with the
 * expected list, order included.
 */
#include "tools/xqdemo/demo_production.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/catalogue.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::demo {
namespace {

struct Article {
    const char* code;
    const char* group;
};

struct InstrumentCase {
    const char* name;
    std::vector<Article> articles;
    std::vector<std::string> instruments;
};

// The fourth article first, then up to two others of the electric-guitar group; a small table
// gives what it has instead of failing.
const InstrumentCase kInstrumentCases[] = {
    {"full", {{"A1", "002"}, {"A2", "001"}, {"A3", "001"}, {"A4", "001"}, {"A5", "001"}}, {"A4", "A2", "A3"}},
    {"one of the group", {{"A1", "002"}, {"A2", "005"}, {"A3", "001"}, {"A4", "002"}}, {"A4", "A3"}},
    {"fourth is the only one", {{"A1", "002"}, {"A2", "002"}, {"A3", "002"}, {"A4", "001"}}, {"A4"}},
    {"fewer than four", {{"A1", "001"}, {"A2", "001"}}, {"A2", "A1"}},
    {"one article", {{"A1", "003"}}, {"A1"}},
    {"empty", {}, {}},
};

TEST(DemoProduction, InstrumentsOfSmallDemos) {
    const common::TableLayout* layout = common::tableLayout("artikel");
    // A null layout ends the test here, before createTable dereferences it.
    ASSERT_NE(layout, nullptr);
    for (const auto& c : kInstrumentCases) {
        SCOPED_TRACE(c.name);
        testkit::TempFolder dir("demoprod");
        auto file = dir.path() / "artikel.dbf";
        common::createTable(file, *layout);
        {
            // The inner scope destroys the table handle, so the file is no longer held open when
            // demoInstruments gets its path.
            auto art = xbase::Table::open(file);
            for (const auto& a : c.articles) {
                ASSERT_TRUE(art->append());
                art->putStr(art->field("ARTCODE"), a.code);
                art->putStr(art->field("ARTGRP"), a.group);
                art->commit();
            }
        }
        std::vector<std::string> got;
        // Trailing blanks are cut so that codes padded to the field width equal the short expected
        // ones. An all-blank code gives npos + 1 = 0 and so an empty string.
        for (const auto& code : demoInstruments(file)) got.push_back(code.substr(0, code.find_last_not_of(' ') + 1));
        EXPECT_EQ(got, c.instruments);
    }
}

}  // namespace
}  // namespace xq::demo
