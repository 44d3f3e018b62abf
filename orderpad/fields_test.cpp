// A table lacking a field the program reads or writes stops the start, the sales analysis or the
// delay notices before anything is written or shown, naming the table and the field.
#include "orderpad/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "orderpad/notices.h"
#include "orderpad/orderpad_testsupport.h"
#include "orderpad/proposal.h"
#include "orderpad/proposal_dialog.h"
#include "orderpad/tables.h"
#include "platform/settings/pathmap.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

// The step that meets the incomplete table: OPENDBF, GET_DATA or INFO_MAIL.
enum class Action { Start, Analysis, Notices };

// `table` is written in lower case because the lookups compare it with lowered names; `field` must
// match exactly.
struct MissingCase {
    const char* table;   // the file, as the order desk's catalogue names it
    const char* field;
    Action action;
};

// googletest finds this through the namespace of MissingCase and uses it to show the parameter, so
// it has to stay beside the struct.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.table << " without " << c.field; }

class MissingField : public OrderPadFixture, public ::testing::WithParamInterface<MissingCase> {
protected:
    // Makes the table anew, empty, with the layout of the catalogue less the field, and builds its
    // index files as the order desk keeps them.
    void dropField(const std::string& table, const std::string& field) {
        common::TableDef def;
        for (const auto& e : common::dataSetEntries(""))
            if (xq::lower(e.table) == table) def = e;
        // The loop leaves `def` as constructed when no entry matches, and a misspelt table name in
        // a case stops here.
        ASSERT_EQ(xq::lower(def.table), table) << "no entry for " << table;
        const common::Place place{root.path(), &p.paths};
        // A copy, so the field is removed for this table only and the layout behind the pointer
        // stays whole.
        common::TableLayout layout = *common::tableLayout(def.layoutName());
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return f.name == field; });
        common::createTable(common::tableFile(place, def), layout);
        const fs::path folder = common::folderOf(place, def);
        std::error_code ec;
        // The old index files belong to the table just replaced and must go before the open below
        // builds new ones. A Cdx table has one file named after the table, the others one .ntx for
        // each index. Errors go to `ec`, so a file that is not there does no harm.
        if (def.driver == common::Driver::Cdx) {
            fs::remove(settings::findNoCase(folder, def.table + ".cdx"), ec);
        } else {
            for (const auto& i : def.indexes) fs::remove(settings::findNoCase(folder, i.name + ".ntx"), ec);
        }
        // A session of its own, closed at once: opening serves only to build the indexes and must
        // not keep the files open.
        xbase::Session s;
        common::OpenOptions o;
        o.buildMissing = true;
        common::openTable(s, place, def, o);
        s.closeAll();
    }

    // The bytes of every table file of the data root but the user's own work tables.
    std::map<std::string, std::string> sharedTables() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(root.path())) {
            std::string name = xq::upper(e.path().filename().string());
            // The length test comes first because substr would otherwise start before the
            // beginning of a short name. "DEM_" is the prefix of the work tables of user DEM,
            // which a run may rewrite.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".DBF" && name.rfind("DEM_", 0) != 0)
                out[name] = slurp(e.path());
        }
        return out;
    }

    // The proposal's lines: article, quantity to order, stock.
    std::vector<std::string> proposalLines() {
        // Taken before and after a refused analysis and compared as a whole, so a lost, added or
        // changed line shows.
        std::vector<std::string> out;
        xbase::Table& tmp = p.area("TMP");
        for (tmp.goTop(); !tmp.eof(); tmp.skip())
            out.push_back(text(tmp, "ARTNR") + "/" + std::to_string(number(tmp, "QTY_2ORDER")) + "/" +
                          std::to_string(number(tmp, "QTY_STOCK")));
        return out;
    }

    // The first supplier group whose analysis proposes lines.
    bool analyseSomething(std::string& group) {
        // Tries the supplier groups in turn until TMP has lines. It leaves that proposal in TMP
        // and the group's first three characters in `group`, so that the test can run the same
        // analysis again. False means that no group gave lines.
        for (const auto& g : AGETLFAGRP(p, "01")) {
            group = xq::left(g, 3);
            GETDATA(p, "01", group, DataSetChoice{false, true, true, true, true}, Date::fromYmd(2026, 1, 1), p.today());
            if (p.area("TMP").lastRec() > 0) return true;
        }
        return false;
    }

    // Whether the boxes shown name the table file and the field.
    void expectNamed(const MissingCase& c) {
        // Has to be an ASSERT, as back() on an empty list is undefined. Only the last box is
        // examined, with the file name in any case and the field name exactly.
        ASSERT_FALSE(asked.empty());
        const std::string& box = asked.back();
        EXPECT_NE(xq::lower(box).find(std::string(c.table) + ".dbf"), std::string::npos) << box;
        EXPECT_NE(box.find(c.field), std::string::npos) << box;
    }
};

// Each branch takes its snapshot after dropField, since dropField itself rewrites a table file; a
// difference found later can then come only from the action under test.
TEST_P(MissingField, StopsNamingTableAndFieldBeforeAnythingIsWritten) {
    const MissingCase& c = GetParam();
    switch (c.action) {
        case Action::Start: {
            // The fixture's program lets go of its tables before one of them is replaced on disk.
            p.session.closeAll();
            dropField(c.table, c.field);
            const auto before = sharedTables();
            // A second program object with the same settings and paths goes through the whole
            // start, apart from the fixture's already started one.
            OrderPad q;
            q.settings = p.settings;
            q.paths = p.paths;
            q.workDir = p.workDir;
            StartResult r = OPENDBF(q, "DEM");
            // Closed before the files are read again for the comparison.
            q.session.closeAll();
            EXPECT_FALSE(r.ok);
            EXPECT_NE(xq::lower(r.message).find(std::string(c.table) + ".dbf"), std::string::npos) << r.message;
            EXPECT_NE(r.message.find(c.field), std::string::npos) << r.message;
            EXPECT_NE(r.message.find("Program can not run !"), std::string::npos) << r.message;
            EXPECT_EQ(sharedTables(), before);
            break;
        }
        case Action::Analysis: {
            std::string group;
            // A proposal is made while all tables are still whole; with an empty TMP the later
            // check that the lines survive would prove nothing.
            ASSERT_TRUE(analyseSomething(group));
            const auto proposal = proposalLines();
            dropField(c.table, c.field);
            const auto before = sharedTables();
            // Drops earlier boxes, so that expectNamed sees one from this call.
            asked.clear();
            EXPECT_FALSE(GET_DATA(p, nullptr, "01", group, DataSetChoice{true, true, true, true, true},
                                  Date::fromYmd(2026, 1, 1), p.today()));
            expectNamed(c);
            EXPECT_EQ(proposalLines(), proposal);   // the proposal as it was
            EXPECT_EQ(sharedTables(), before);
            break;
        }
        case Action::Notices: {
            dropField(c.table, c.field);
            const auto before = sharedTables();
            // The jobs are compared as well as the tables, because a notice sent by mistake need
            // not leave a trace in a table.
            const auto jobsBefore = jobs();
            asked.clear();
            xbase::Table& art = p.area("ART");
            art.setOrder("artnr");
            art.goTop();
            const std::string artnr = text(art, "ARTCODE");
            INFO_MAIL(p, {artnr}, p.today(), p.today() + 30, "H00001");
            expectNamed(c);
            EXPECT_EQ(jobs(), jobsBefore);
            EXPECT_EQ(sharedTables(), before);
            EXPECT_EQ(p.session.find("KD"), nullptr);   // both tables closed again
            EXPECT_EQ(p.session.find("AUF"), nullptr);
            break;
        }
    }
}

// Eleven cases. "auftrag" appears under two actions with different fields, as the analysis and the
// notices each need their own.
INSTANTIATE_TEST_SUITE_P(
    Tables, MissingField,
    ::testing::Values(MissingCase{"artikel", "LF_UNIT", Action::Start}, MissingCase{"atgrpneu", "NAME", Action::Start},
                      MissingCase{"liefer", "HIDE_BUY", Action::Start}, MissingCase{"liefer", "EMAIL3", Action::Start},
                      MissingCase{"bestpos", "LF_TERMIN", Action::Start}, MissingCase{"bestsys", "DELIVERY", Action::Start},
                      MissingCase{"posvorj", "FAKT_NR", Action::Analysis}, MissingCase{"auftrag", "ANZ", Action::Analysis},
                      MissingCase{"xposvorj", "GSART", Action::Analysis}, MissingCase{"kunden", "EMAIL", Action::Notices},
                      MissingCase{"auftrag", "AUF_ART", Action::Notices}));

// The proposal's month fields are the ones a table may lack: the chart says so instead of drawing
// and the analysis refuses to run; the other fields are required.
TEST(ProposalFieldsOfATable, TheMonthsAreOptionalAndTheRestIsRequired) {
    testkit::TempFolder dir("proposalfields");
    // Writes a new t.dbf on each call and opens it. An empty name matches no field and so gives
    // the full layout. The blocks below let their table go before the next call removes the file.
    auto without = [&](std::string_view field) {
        common::TableLayout l = *common::tableLayout("orderprop");
        std::erase_if(l.fields, [&](const xbase::FieldDef& f) { return f.name == field; });
        fs::path file = dir / "t.dbf";
        fs::remove(file);
        common::createTable(file, l);
        return xbase::Table::open(file);
    };
    {
        auto t = without("");
        ProposalFields f(*t);
        EXPECT_TRUE(f.hasMonths());
        EXPECT_NO_THROW(f.requireMonths(*t));
    }
    {
        // A gap in the middle: only VK[7] becomes -1, and construction still succeeds.
        auto t = without("VK07M");
        ProposalFields f(*t);
        EXPECT_FALSE(f.hasMonths());
        EXPECT_EQ(f.VK[7], -1);
        try {
            f.requireMonths(*t);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "accepted";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, "VK07M");
        }
    }
    // Samples of the required fields, among them the last of the BO array and the last one
    // resolved. Here the constructor itself has to throw, without requireMonths.
    for (const char* field : {"ARTNR", "QTY_2ORDER", "BO_PL", "EK_CURR"}) {
        auto t = without(field);
        try {
            ProposalFields f(*t);
            ADD_FAILURE() << field << " accepted";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, field);
        }
    }
}

}  // namespace
}  // namespace xq::orderpad
