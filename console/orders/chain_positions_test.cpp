// The chain-sale positions of an export customer: the open and the invoiced ones each in their
// browse with the head's delivery date and salesperson and the sum in euros; another customer's
// positions never appear.
#include "console/orders/chain_positions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/tableopen.h"
#include "console/core/buildprofile.h"
#include "console/orders/orders_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/temp_folder_testsupport.h"
#include "platform/values/text.h"

namespace xq::orders {
namespace {

using testing::addRecord;
using testing::OrderDesk;
namespace key = tui::key;

// Sets up customer 600001 with two open positions on one order and an invoiced one on another,
// plus an open position of customer 600002. The tables are already open in the session, so the
// view finds them by alias instead of opening them itself.
struct ChainView : ::testing::Test {
    OrderDesk od{"deskexport"};
    void SetUp() override {
        common::Place place{od.data(), &od.d().paths};
        auto make = [&](const char* name) -> xbase::Table& {
            const common::TableDef* def = od.d().profile.catalogue.find(name);
            common::createTable(common::tableFile(place, *def), *common::tableLayout(def->layoutName()));
            return common::openTable(od.d().session, place, *def);
        };
        xbase::Table& pos = make("fx_pos");
        xbase::Table& head = make("fx_head");
        xbase::Table& text = make("fx_postx");
        addRecord(head, {{"CUST_ID", "600001"}, {"PO_NO", "000101"}, {"DELIV_DATE", "20240301"}, {"EMPL_XQ", "Berta"}});
        addRecord(head, {{"CUST_ID", "600001"}, {"PO_NO", "000102"}, {"DELIV_DATE", "20231101"}, {"EMPL_XQ", "Carl"}});
        addRecord(pos, {{"CUST_ID", "600001"}, {"PO_NO", "000101"}, {"REC_ID", "00000001"}, {"ARTNR", "OPEN-ONE"},
                        {"ORDER_QTY", "40"}, {"DISCNT", "2.5"}, {"VAL_EURO", "1200.50"}});
        addRecord(pos, {{"CUST_ID", "600001"}, {"PO_NO", "000101"}, {"REC_ID", "00000002"}, {"ARTNR", "OPEN-TWO"},
                        {"ORDER_QTY", "10"}, {"VAL_EURO", "300.25"}});
        addRecord(pos, {{"CUST_ID", "600001"}, {"PO_NO", "000102"}, {"REC_ID", "00000003"}, {"ARTNR", "DONE-ONE"},
                        {"ORDER_QTY", "5"}, {"VAL_EURO", "99.00"}, {"INV_DATE", "20231120"}});
        // Open like the first two, so only the comparison of customer numbers can keep it out of
        // the list.
        addRecord(pos, {{"CUST_ID", "600002"}, {"PO_NO", "000103"}, {"REC_ID", "00000004"}, {"ARTNR", "OTHER-CUST"},
                        {"ORDER_QTY", "1"}, {"VAL_EURO", "5.00"}});
        addRecord(text, {{"CUST_ID", "600001"}, {"REC_ID", "00000001"}, {"TEXT", "Custom finish, gold hardware"}});
        od.addCustomer({{"KDNR", "600001"}, {"NAME1", "Music Export Ltd"}, {"ORT", "Austin"}});
        // The view takes its customer from KD's current record, so the record has to be selected
        // before a test runs it.
        od.selectCustomer("600001");
    }
    // Queues the keys first and runs the view until it waits for more. The true result means that
    // the view is still active, so the returned text is the screen as the user would see it at
    // that moment.
    std::string run(std::vector<int> keys) {
        od.screen.keyboard(keys);
        EXPECT_TRUE(od.runUntilWaiting([&] { KDAUCHNBROW(od.d()); }));
        return od.text();
    }
};

TEST_F(ChainView, EnterOpensTheOpenPositionsWithTheirHeadAndSum) {
    // The menu starts on its first item, so Enter alone opens the open positions.
    std::string screen = run({key::kEnter});
    EXPECT_NE(screen.find("OPEN-ONE"), std::string::npos) << screen;
    EXPECT_NE(screen.find("OPEN-TWO"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("DONE-ONE"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("OTHER-CUST"), std::string::npos) << screen;
    // 1200.50 + 300.25 = 1500.75; the invoiced 99.00 and the other customer's 5.00 would change
    // the sum if they slipped in.
    EXPECT_NE(screen.find("offene Dreiecks-Aufträge   Summe Euro :     1.500,75"), std::string::npos) << screen;
    // The date comes from head 000101, reached through the position's order number, and is turned
    // from 20240301 into the desk's format.
    EXPECT_NE(screen.find("01.03.24"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Berta"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Custom finish, gold hardware"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" 2,5"), std::string::npos) << screen;
}

TEST_F(ChainView, TheInvoicedItemShowsOnlyInvoicedPositions) {
    // A lower-case letter works like the upper-case one in the menu's key string and opens the
    // item at once, without Enter.
    std::string screen = run({'e'});
    EXPECT_NE(screen.find("DONE-ONE"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("OPEN-ONE"), std::string::npos) << screen;
    EXPECT_NE(screen.find("fakturierte Dreiecks-Aufträge   Summe Euro :        99,00"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Carl"), std::string::npos) << screen;
}

// Moving along the menu only highlights; Esc in a browse goes back to the menu, "z" leaves.
TEST_F(ChainView, ArrowsHighlightAndEscReturnsToTheMenu) {
    // The help text of the second item proves that the highlight moved, while the missing article
    // shows that no browse was opened.
    std::string screen = run({key::kRight});
    EXPECT_EQ(screen.find("OPEN-ONE"), std::string::npos) << screen;
    EXPECT_NE(screen.find("fakturierte Dreicks-Aufträge anzeigen"), std::string::npos) << screen;
    od.screen.keyboard({key::kEnter, key::kEsc, 'z'});
    // False here means that the call returned by itself instead of waiting for another key.
    EXPECT_FALSE(od.runUntilWaiting([&] { KDAUCHNBROW(od.d()); }));
}

TEST_F(ChainView, PositionsAreTheCustomersByTheirInvoiceDate) {
    xbase::Table& pos = od.area("FXP");
    EXPECT_DOUBLE_EQ(chainPositionsTotal(pos, "600001", ChainPositions::Open), 1500.75);
    EXPECT_DOUBLE_EQ(chainPositionsTotal(pos, "600001", ChainPositions::Invoiced), 99.00);
    EXPECT_DOUBLE_EQ(chainPositionsTotal(pos, "600002", ChainPositions::Open), 5.00);
    // The start of a customer number must not match: 60000 finds nothing although 600001 has open
    // positions.
    EXPECT_DOUBLE_EQ(chainPositionsTotal(pos, "60000", ChainPositions::Open), 0.0);
}

TEST_F(ChainView, TheHeadFollowsThePositionsOrderNumber) {
    xbase::Table& head = od.area(od.d().profile.catalogue.find("fx_head")->alias);
    ASSERT_TRUE(SYNC2DREIECK(head, "000102"));
    EXPECT_EQ(xq::trim(head.str(head.field("EMPL_XQ"))), "Carl");
    // Going back to the earlier order shows that the seek does not depend on where the head table
    // stood before.
    ASSERT_TRUE(SYNC2DREIECK(head, "000101"));
    EXPECT_EQ(xq::trim(head.str(head.field("EMPL_XQ"))), "Berta");
    EXPECT_FALSE(SYNC2DREIECK(head, "000999"));
}

// A position table lacking a field the view reads fails when the view takes it, naming the table
// and the field, instead of showing empty columns or a sum of nothing.
TEST(ChainPositionTable, LackingAFieldFailsNamingTableAndField) {
    const common::TableLayout& full = *common::tableLayout("fx_pos");
    // These are the names ChainPositionFields resolves; a field added there belongs in this list
    // too.
    for (const char* missing : {"CUST_ID", "PO_NO", "REC_ID", "ARTNR", "ORDER_QTY", "DISCNT", "VAL_EURO", "INV_DATE"}) {
        testkit::TempFolder dir("chain");
        // A copy, since the layout returned by tableLayout is const and each round has to start
        // from the full set of fields.
        common::TableLayout layout = full;
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return f.name == missing; });
        common::createTable(dir.path() / "fx_pos.dbf", layout);
        auto pos = xbase::Table::open(dir.path() / "fx_pos.dbf");
        try {
            // The table has no records, yet the call must throw: the fields are resolved before
            // the walk begins.
            chainPositionsTotal(*pos, "600001", ChainPositions::Open);
            ADD_FAILURE() << "summed without " << missing;
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.table, "FX_POS (fx_pos.dbf)");
            EXPECT_EQ(e.field, missing);
        }
    }
}

}  // namespace
}  // namespace xq::orders
