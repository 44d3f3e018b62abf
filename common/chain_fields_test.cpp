// The chain-sales handles: the catalogue's layouts resolve every field, and a table lacking one
// fails naming table and field.
#include "common/chain_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/catalogue.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::common {
namespace {

using Take = std::function<void(const xbase::Table&)>;

// Every field of the layout, dropped in turn: the handles name table and field; the whole layout
// resolves.
void expectEveryFieldRequired(const std::string& layout, const Take& take) {
    testkit::TempFolder dir("chainfields");
    const std::filesystem::path file = dir / "t.dbf";
    // Writes the same file anew for each round. The empty name matches no column, so
    // tableWithout("") gives the complete table.
    auto tableWithout = [&](const std::string& dropped) {
        std::vector<xbase::FieldDef> fields;
        for (auto f : tableLayout(layout)->fields)
            if (f.name != dropped) {
                // An offset taken over from the full layout would no longer fit once a column
                // before it is dropped.
                f.offset = 0;
                fields.push_back(f);
            }
        // In the first round there is no file yet; remove() then just returns false.
        std::filesystem::remove(file);
        xbase::Table::create(file, fields);
        return xbase::Table::open(file);
    };
    EXPECT_NO_THROW(take(*tableWithout(""))) << layout;
    for (const auto& f : tableLayout(layout)->fields) {
        auto t = tableWithout(f.name);
        try {
            take(*t);
            // Reached only when the handles resolved despite the gap. The failure is not fatal, so
            // the remaining columns are still tried.
            ADD_FAILURE() << layout << " without " << f.name << " was accepted";
        } catch (const UnknownFieldError& e) {
            EXPECT_EQ(e.field, f.name) << layout;
            EXPECT_NE(e.table.find("t.dbf"), std::string::npos) << e.what();
        }
    }
}

// Works in both directions: a column the layout has but the struct does not ask for also fails,
// because dropping it raises no error. Layout and struct therefore have to be extended together.
TEST(ChainFields, EveryFieldOfTheChainTablesIsRequiredAndALackingTableIsNamed) {
    expectEveryFieldRequired("fx_head", [](const xbase::Table& t) { ChainHeadFields{t}; });
    expectEveryFieldRequired("fx_pos", [](const xbase::Table& t) { ChainPosFields{t}; });
    expectEveryFieldRequired("fx_postx", [](const xbase::Table& t) { ChainTextFields{t}; });
    expectEveryFieldRequired("fx_adr", [](const xbase::Table& t) { ChainAddressFields::shipTo(t); });
    expectEveryFieldRequired("fx_brok", [](const xbase::Table& t) { ChainAddressFields::broker(t); });
    expectEveryFieldRequired("exp_cnf", [](const xbase::Table& t) { ChainCounterFields{t}; });
}

// Builds both tables from their layouts and checks that block() yields the same sequence of
// columns for each, although the block starts at a different place.
TEST(ChainFields, ShipToAddressesAndBrokersShareTheAddressBlock) {
    testkit::TempFolder dir("chainfields");
    for (const char* layout : {"fx_adr", "fx_brok"}) {
        const std::filesystem::path file = dir / (std::string(layout) + ".dbf");
        std::vector<xbase::FieldDef> fields = tableLayout(layout)->fields;
        for (auto& d : fields) d.offset = 0;
        xbase::Table::create(file, fields);
        auto t = xbase::Table::open(file);
        const bool ship = std::string(layout) == "fx_adr";
        ChainAddressFields f = ship ? ChainAddressFields::shipTo(*t) : ChainAddressFields::broker(*t);
        EXPECT_EQ(t->fieldDef(f.id).name, ship ? "ADR_NO" : "BROK_ID");
        // The customer handle is a real column for ship-to addresses and negative for brokers.
        EXPECT_EQ(f.CUST_ID >= 0, ship);
        // Two columns precede the block in fx_adr and one in fx_brok, so block(0) is compared with
        // layout column 2 or 1, and block(11) with column 13 or 12.
        for (int i = 0; i < ChainAddressFields::kBlockSize; ++i)
            EXPECT_EQ(t->fieldDef(f.block(i)).name, tableLayout(layout)->fields[size_t(i + (ship ? 2 : 1))].name);
    }
}

}  // namespace
}  // namespace xq::common
