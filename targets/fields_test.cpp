// A table without a field the sales-target program needs stops the start with the table and the
// field named, before anything is shown or written.
#include "targets/fields.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/catalogue.h"
#include "platform/xbase/table.h"
#include "targets/targets_testsupport.h"

namespace xq::targets {
namespace {

namespace fs = std::filesystem;
using testing::TargetRoot;

const xq::Date kToday = xq::Date::fromYmd(2026, 6, 15);

// Recreates a table of the root, empty, with its catalogue layout less one field (a data set of
// an older layout).
void withoutField(const TargetRoot& root, const std::string& table, const std::string& field) {
    common::TableLayout layout = *common::tableLayout(table);
    const auto before = layout.fields.size();
    layout.fields.erase(std::remove_if(layout.fields.begin(), layout.fields.end(),
                                       [&](const xbase::FieldDef& f) { return f.name == field; }),
                        layout.fields.end());
    ASSERT_EQ(layout.fields.size() + 1, before) << table << " " << field;
    for (auto& f : layout.fields) f.offset = 0;
    common::createTable(root.path() / (table + ".dbf"), layout);
}

// The records of a table as stored (the header aside: taking the table may build its tags).
std::string recordsOf(const fs::path& file) {
    auto t = xbase::Table::open(file);
    std::string out;
    for (t->goTop(); !t->eof(); t->skip()) out.append(t->recordData(), t->dbf().recordLength()).append("\n");
    return out;
}

TEST(TargetFieldsTest, TheStartStopsAtATableWithoutAFieldItNeedsAndWritesNothing) {
    struct Case {
        std::string table, field;
    };
    const Case cases[] = {
        {"xtargets", "TARGET"}, {"buy_map", "DESCR"}, {"atgrpneu", "BUY_SORT"}, {"xauvvj", "FAKT_DATUM"},
        {"xposvorj", "GESAMT"}, {"xauftrag", "CURR"}, {"fx_pos", "VAL_EURO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table + " " + c.field);
        TargetRoot root;
        withoutField(root, c.table, c.field);
        root.customer("012345", "Music House Ltd");
        if (c.table != "atgrpneu") root.group("001", "Guitars", "005");
        if (c.table != "buy_map") root.member("A03", "A03", "Percussion", "007");
        if (c.table != "xtargets") root.target("012345", "001", 5000);
        const std::string targets = recordsOf(root.path() / "xtargets.dbf"), groups = recordsOf(root.path() / "atgrpneu.dbf");
        try {
            root.open("012345", "Music House Ltd", kToday);
            ADD_FAILURE() << "the start went on";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("has no field " + c.field), std::string::npos) << what;
            EXPECT_NE(what.find(c.table + ".dbf"), std::string::npos) << what;
        }
        EXPECT_EQ(recordsOf(root.path() / "xtargets.dbf"), targets);
        EXPECT_EQ(recordsOf(root.path() / "atgrpneu.dbf"), groups);
    }
}

}  // namespace
}  // namespace xq::targets
