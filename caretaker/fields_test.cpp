// A table without a field a maintenance step needs stops the step before it writes anything, with
// the table and the field named in its result.
#include "caretaker/fields.h"

#include <gtest/gtest.h>

#include <functional>

#include "caretaker/artstats.h"
#include "caretaker/backup.h"
#include "caretaker/caretaker_testsupport.h"
#include "caretaker/custrevenue.h"
#include "caretaker/reorg.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::caretaker {
namespace {

namespace fs = std::filesystem;
using testing::addRecord;
using testing::fieldOf;
using testing::ProgramFolder;
using xbase::Table;

const Date kDay = Date::fromYmd(2026, 3, 7);

// Rewrites a table without one of its fields, its records kept (as a data set of an older layout).
void dropField(const fs::path& file, const std::string& field) {
    std::vector<xbase::FieldDef> defs;
    std::vector<std::vector<xq::Value>> rows;
    xbase::MemoKind memo;
    {
        auto t = Table::open(file);
        memo = t->memoKind();
        std::vector<int> kept;
        for (int i = 0; i < t->fieldCount(); ++i) {
            if (xq::upper(t->fieldDef(i).name) == field) continue;
            xbase::FieldDef d = t->fieldDef(i);
            d.offset = 0;
            defs.push_back(d);
            kept.push_back(i);
        }
        ASSERT_EQ(int(defs.size()) + 1, t->fieldCount()) << file << " " << field;
        for (t->goTop(); !t->eof(); t->skip()) {
            std::vector<xq::Value> row;
            for (int i : kept) row.push_back(t->value(i));
            rows.push_back(std::move(row));
        }
    }
    fs::remove(file);
    Table::create(file, defs, memo);
    auto t = Table::open(file);
    for (const auto& row : rows) {
        t->append();
        for (size_t i = 0; i < row.size(); ++i) t->put(int(i), row[i]);
        t->commit();
    }
}

// A field of a record as fieldOf() gives it; "-" where the table has no such field.
std::string valueOf(const fs::path& table, uint32_t recno, const char* field) {
    if (Table::open(table)->fieldIndex(field) < 0) return "-";
    return fieldOf(table, recno, field);
}

// A program folder with every table the steps read, a little in each: stale article figures, a
// supplier line to complete, a customer with revenue and a call.
struct Folder {
    ProgramFolder pf;
    RunContext ctx;
    fs::path home = pf.data();

    explicit Folder(bool marketTables = true) {
        ctx.programFolder = "G:\\BRELTON\\";
        ctx.paths = settings::PathMap::fromSettings(pf.settings());
        if (!marketTables) return;
        pf.addMarketTables();
        addRecord(home / "ARTIKEL.DBF", {{"ARTCODE", "A1"}, {"ANZ_BO_GER", "99"}, {"SUPPBO", "7"}});
        addRecord(home / "AUFTRAG.DBF", {{"ARTNR", "A1"}, {"ANZ", "5"}});
        addRecord(home / "XQ_ENG" / "AUFTRAG.DBF", {{"ARTNR", "A1"}, {"ANZ", "1"}});
        addRecord(home / "FX_POS.DBF", {{"ARTNR", "A1"}, {"ORDER_QTY", "6"}});
        addRecord(home / "BESTSYS.DBF", {{"BESTNR", "H00003"}, {"ERLEDIGTAM", "20260201"}});
        addRecord(home / "BESTPOS.DBF", {{"BESTNR", "H00003"}, {"ARTNR", "A1"}, {"BESTANZ", "8"}, {"ENTREEDONE", "T"}});
        addRecord(home / "KUNDEN.DBF", {{"KDNR", "100"}, {"UMSLLAST_Y", "9"}, {"LAST_CALL", "01.01.20 OLD"}});
        addRecord(home / "AUVVJ.DBF", {{"KDNR", "100"}, {"ARTGRP", "010"}, {"GESAMT", "50"}});
        addRecord(pf.path() / "Telefonliste" / "TAUSW_JJ.DBF",
                  {{"ID", "1"}, {"KDNR", "100"}, {"DATUM", "20260101"}, {"XQ_NAME", "XYZ"}});
    }
    // A field of customer 100 as fieldOf() gives it; "-" where the table has no such field.
    std::string customerValue(const char* field) {
        auto t = Table::open(home / "KUNDEN.DBF");
        const int k = t->fieldIndex("KDNR");
        for (t->goTop(); !t->eof(); t->skip())
            if (xq::trim(t->str(k)) == "100") return valueOf(home / "KUNDEN.DBF", t->recno(), field);
        return "?";
    }
    // What the steps would change, as it stands.
    std::string state() {
        std::string s;
        for (const char* f : {"ANZ_BO_GER", "SUPPBO"}) s += valueOf(home / "ARTIKEL.DBF", 1, f) + "|";
        s += valueOf(home / "BESTPOS.DBF", 1, "ERLEDIGTAM") + "|";
        s += customerValue("UMSLLAST_Y") + "|";
        s += std::to_string(testing::recordCount(home / "KUNDEN.DBF")) + "|";
        s += valueOf(home / "XQ_DBF.DBF", 2, "SAVE_DATE");
        return s;
    }
};

TEST(CaretakerFields, AStepStopsAtATableWithoutAFieldItNeedsAndWritesNothing) {
    using Step = std::function<Result(Folder&)>;
    const Step articles = [](Folder& f) { return AUPDARTDATA_GER(f.ctx, {kDay}); };
    const Step revenue = [](Folder& f) { return ACREATE_KDGRPUMS(f.ctx, 5); };
    const Step lastCall = [](Folder& f) { return ACREATE_LASTCALL(f.ctx, 5); };
    const Step reorg = [](Folder& f) { return AREORG_DATA(f.ctx, f.home, "BN", {kDay, "02:15:00"}); };
    struct Case {
        const char* table;   // below the program folder
        std::string field;
        Step step;
    };
    const std::vector<Case> cases = {
        {"XQ93/ARTIKEL.DBF", "UMS_LFDJ", articles},
        {"XQ93/XQ_ENG/AUFTRAG.DBF", "GESAMT", articles},
        {"XQ93/FX_POS.DBF", "VAL_EURO", articles},
        {"XQ93/BESTSYS.DBF", "ERLEDIGTAM", articles},
        {"XQ93/BESTPOS.DBF", "ENTREEDONE", articles},
        {"XQ93/KUNDEN.DBF", "UMSLAST_Y", revenue},
        {"XQ93/AUVVJ.DBF", "FAKT_DATUM", revenue},
        {"XQ93/KUNDEN.DBF", "LAST_CALL", lastCall},
        {"Telefonliste/TAUSW_JJ.DBF", "XQ_NAME", lastCall},
        {"XQ93/XQ_IDX.DBF", "IDX_TIME", reorg},
        {"XQ93/XQ_DBF.DBF", "SAVE_TIME", reorg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.field);
        Folder f;
        dropField(f.pf.path() / c.table, c.field);
        const std::string before = f.state();
        Result r = c.step(f);
        EXPECT_EQ(r.code, 1) << r.text;
        EXPECT_NE(r.text.find("has no field " + c.field), std::string::npos) << r.text;
        EXPECT_NE(xq::upper(r.text).find(xq::upper(fs::path(c.table).filename().string())), std::string::npos)
            << r.text;
        EXPECT_EQ(f.state(), before);
        if (c.field != "LAST_CALL") {
            EXPECT_EQ(f.customerValue("LAST_CALL"), "01.01.20 OLD");
        }
    }
}

TEST(CaretakerFields, OptionalFieldsAreNotAskedFor) {
    {
        // A configuration record without a rate values that currency at 0.
        Folder f;
        dropField(f.home / "XQ_CNF.DBF", "CONST_USD");
        EXPECT_EQ(AUPDARTDATA_GER(f.ctx, {kDay}).code, 0);
        EXPECT_EQ(fieldOf(f.home / "ARTIKEL.DBF", 1, "ANZ_BO_GER"), "5");
    }
    {
        // A dictionary without the not-to-pack flag packs every table.
        Folder f(false);
        dropField(f.home / "XQ_DBF.DBF", "NOT2PACK");
        Result r = AREORG_DATA(f.ctx, f.home, "BN", {kDay, "02:15:00"});
        EXPECT_EQ(r.code, 0) << r.text;
        EXPECT_EQ(testing::recordCount(f.home / "CALLS.DBF"), 1u);   // its deleted record packed away
    }
}

TEST(CaretakerFields, TheBackupListNamesTheDictionaryFieldItLacks) {
    Folder f(false);
    dropField(f.home / "XQ_DBF.DBF", "HAS_MEMO");
    std::string error;
    EXPECT_EQ(backupList(f.home, &error), "");
    EXPECT_NE(error.find(" Tabelle  'XQ_DBF.DBF'  -  "), std::string::npos) << error;
    EXPECT_NE(error.find("has no field HAS_MEMO"), std::string::npos) << error;
}

}  // namespace
}  // namespace xq::caretaker
