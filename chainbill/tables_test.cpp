// The field handles of the start: a table of this data set that lacks a field the program reads or
// writes stops the start with table and field named, before the spool table is made or anything
// else written.
#include "chainbill/tables.h"

#include <gtest/gtest.h>

#include <map>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/lookups.h"
#include "chainbill/startup.h"
#include "common/fields_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;
namespace fs = std::filesystem;

namespace {

void dropField(const fs::path& file, const std::string& field) { xq::common::testing::dropFieldFromFile(file, field); }

// The records of every table file as stored (the header's date and index flag left out: building a
// missing index file sets the flag, and that writes no record).
std::map<std::string, std::string> tableFiles(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (xq::lower(e.path().extension().string()) == ".dbf")
            out[e.path().filename().string()] = xq::chainbill::testing::slurp(e.path()).substr(32);
    return out;
}

struct Missing {
    const char* table;
    const char* alias;
    const char* field;
};

TEST(ChainFieldHandles, ATableLackingAFieldStopsTheStartNamingTableAndField) {
    const Missing cases[] = {
        {"xkd", "KD", "IMPORTER3"},       {"xkd", "KD", "LETZTVK"},        {"xkd", "KD", "ZZ3E2"},
        {"xkd", "KD", "UMSATZLFDJ"},      {"xkd", "KD", "EU_MEMBER"},      {"fx_head", "AU", "INV_TOTAL"},
        {"fx_head", "AU", "PRINT_DATE"},  {"fx_pos", "PO", "VAL_EURO"},    {"fx_pos", "PO", "SALES_AREA"},
        {"fx_postx", "TX", "TEXT"},       {"fx_adr", "ADR", "CITY"},       {"fx_brok", "BRO", "FAX"},
        {"xq_cnf", "CF", "LASTWBGRG"},    {"xq_cnf", "CF", "USD_KURS"},    {"exp_cnf", "XF", "FX_POS"},
        {"artikel", "AT", "VKLOCK_FX"},   {"artikel", "AT", "MINVK_FOB"},  {"liefer", "LF", "CP_NOPRICE"},
        {"liefer", "LF", "EMAIL3"},       {"logaudel", "AUDEL", "DELTIME"}, {"atgrpneu", "AG", "AUTOJUNIOR"},
        {"xkdtelnr", "AP", "TELEFAX"},
    };
    for (const Missing& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " without " + c.field);
        ChainRoot root;
        root.customer("600001", "Alpha Music");
        root.supplier("001", "sales@one.example");
        root.article("GT-1", "001", "01", 10);
        root.order("600001", "000101", {{"GT-1", 5, 10}});
        dropField(root.path() / (std::string(c.table) + ".dbf"), c.field);
        const auto before = tableFiles(root.path());
        try {
            root.start();
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& e) {
            // The start's stop box: the table by alias and file, the field.
            const std::string text = e.what();
            EXPECT_NE(text.find(std::string(c.alias) + " (" + c.table + ".dbf)"), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("no field ") + c.field), std::string::npos) << text;
        }
        EXPECT_FALSE(fs::exists(root.path() / "demdrspl.dbf"));
        EXPECT_EQ(tableFiles(root.path()), before);
    }
}

// The chain-sales note is the one field the start lets a table lack: the notes are then named as
// unavailable where they are read or saved, and nothing is written.
TEST(ChainFieldHandles, OnlyTheNoteFieldMayBeMissing) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    dropField(root.path() / "xkd_memo.dbf", "FX_TEXT");
    ChainBill& cb = root.start();
    EXPECT_EQ(cb.f().km.FX_TEXT, -1);
    EXPECT_THROW(SAVEKDINFO(cb, "600001", "x"), xq::common::UnknownFieldError);
    EXPECT_TRUE(root.records("xkd_memo", {"KDNR"}).empty());
}

}  // namespace
