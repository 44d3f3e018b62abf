// Keeping brokers and ship-to addresses: saving over a record, saving as new with the next id,
// the customer check of ship-to addresses, and deletion refused while an open order names them.
#include "chainbill/addresses.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <cstdlib>

#include "chainbill/chainbill_testsupport.h"
#include "platform/winui/dialog.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;

namespace {

// Each test starts from this data: two brokers, two ship-to addresses and two orders of customer
// 600001. The order of the add() calls matters, since the tests address the records by number: the
// first broker added is record 1, the second record 2. Everything is added here because start(),
// which each test calls first, builds the index files over the records already present.
class ChainAddresses : public ::testing::Test {
protected:
    ChainRoot root;
    void SetUp() override {
        root.customer("600001", "Alpha Music");
        root.add("fx_brok", {{"BROK_ID", xq::Value("000001")}, {"NAME1", xq::Value("Zeta Brokers")}, {"CITY", xq::Value("Hamburg")}});
        root.add("fx_brok", {{"BROK_ID", xq::Value("000002")}, {"NAME1", xq::Value("Idle Brokers")}});
        root.add("fx_adr", {{"ADR_NO", xq::Value("000001")}, {"CUST_ID", xq::Value("600001")}, {"CITY", xq::Value("Lyon")}});
        root.add("fx_adr", {{"ADR_NO", xq::Value("000002")}, {"CUST_ID", xq::Value("600002")}, {"NAME1", xq::Value("Else")}});
        root.add("exp_cnf", {});
        // An open order names broker 1 and address 1; an invoiced one names broker 2.
        root.add("fx_head", {{"CUST_ID", xq::Value("600001")}, {"PO_NO", xq::Value("000101")},
                             {"BROKER_ID", xq::Value("000001")}, {"DELIV_ADR", xq::Value("000001")}});
        // The filled INV_NO is what counts as invoiced, so broker 2 may be deleted although this
        // order names it.
        root.add("fx_head", {{"CUST_ID", xq::Value("600001")}, {"PO_NO", xq::Value("000102")},
                             {"BROKER_ID", xq::Value("000002")}, {"INV_NO", xq::Value("008001")}});
    }
};

TEST_F(ChainAddresses, ReadSaveAndSaveAsNew) {
    ChainBill& cb = root.start();
    auto broker = readAddress(cb, AddressKind::Broker, 1);
    ASSERT_TRUE(broker);
    EXPECT_EQ(broker->id, "000001");
    EXPECT_EQ(broker->values[0], "Zeta Brokers");
    // Index 6 is the city: names at 0 and 1, three address lines at 2 to 4, ZIP code at 5.
    EXPECT_EQ(broker->values[6], "Hamburg");
    // A ship-to address without names starts with the customer's name.
    auto ship = readAddress(cb, AddressKind::ShipTo, 1, "600001");
    ASSERT_TRUE(ship);
    // Record 1 was added without NAME1 and NAME2, so both come from the customer's NAME1.
    EXPECT_EQ(ship->values[0], "Alpha Music");
    EXPECT_EQ(ship->values[1], "Alpha Music");

    AddressValues v = broker->values;
    // Index 9 is the email, after country (7) and contact person (8).
    v[9] = "ops@zeta.example";
    EXPECT_TRUE(saveAddressChanges(cb, AddressKind::Broker, 1, v));
    v[0] = "Zeta Two";
    // The new id does not depend on the ids in the table: fx_brok already holds 000001 and 000002,
    // and 000001 is still expected.
    EXPECT_EQ(saveAddressAsNew(cb, AddressKind::Broker, v).value_or(""), "000001");   // the counter's first id
    // v[0] changed after the first save, so record 1 keeps its name, while the email set before it
    // shows up in both records.
    EXPECT_EQ(root.records("fx_brok", {"BROK_ID", "NAME1", "EMAIL"}),
              (std::vector<std::string>{"BROK_ID=000001 NAME1=Zeta Brokers EMAIL=ops@zeta.example",
                                        "BROK_ID=000002 NAME1=Idle Brokers EMAIL=",
                                        "BROK_ID=000001 NAME1=Zeta Two EMAIL=ops@zeta.example"}));
    // Another customer's ship-to address is not overwritten; a new one gets the customer number.
    EXPECT_FALSE(saveAddressChanges(cb, AddressKind::ShipTo, 2, ship->values, "600001"));
    EXPECT_EQ(saveAddressAsNew(cb, AddressKind::ShipTo, ship->values, "600001").value_or(""), "000001");
    // An appended record comes last, so back() picks the new address.
    EXPECT_EQ(root.records("fx_adr", {"ADR_NO", "CUST_ID", "NAME1"}).back(), "ADR_NO=000001 CUST_ID=600001 NAME1=Alpha Music");
}

TEST_F(ChainAddresses, DeletionRefusedWhileAnOpenOrderNamesTheRecord) {
    ChainBill& cb = root.start();
    std::string why;
    EXPECT_FALSE(deleteAddress(cb, AddressKind::Broker, 1, why));
    EXPECT_EQ(why, "This broker is used by Order No. 000101,\r\nwhich is not invoiced yet.\r\n\r\nIt cannot be deleted.");
    why.clear();
    EXPECT_FALSE(deleteAddress(cb, AddressKind::ShipTo, 1, why));
    EXPECT_NE(why.find("This shipping address is used by Order No. 000101"), std::string::npos);
    // Named only by an invoiced order: deleted at once.
    why.clear();
    // Order 000102 names broker 2 but carries invoice number 008001, so it does not block the
    // deletion.
    EXPECT_TRUE(deleteAddress(cb, AddressKind::Broker, 2, why));
    EXPECT_TRUE(why.empty());
    // Address 2 belongs to customer 600002 and no order names it; deleteAddress takes no customer
    // number to compare.
    EXPECT_TRUE(deleteAddress(cb, AddressKind::ShipTo, 2, why));
    EXPECT_EQ(root.records("fx_brok", {"BROK_ID"}), std::vector<std::string>{"BROK_ID=000001"});
    EXPECT_EQ(root.records("fx_adr", {"ADR_NO"}), std::vector<std::string>{"ADR_NO=000001"});
}

TEST_F(ChainAddresses, TheBrokerDialogSavesOverTheRecord) {
    ChainBill& cb = root.start();
    // BROKEDIT runs a modal dialog and returns after it closes, so the script that fills and saves
    // it has to be queued beforehand; the timer fires inside the dialog's own event loop.
    QTimer::singleShot(50, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), " Please Enter Broker Data");
        auto* d = static_cast<xq::winui::Dialog*>(w);
        EXPECT_EQ(d->text(adr::kId), "000001");
        EXPECT_EQ(d->text(adr::kName1), "Zeta Brokers");
        d->setText(adr::kCity, "Bremen");
        // The picture is written just when XQ_SCREENSHOTS names a folder; the test result does not
        // depend on it.
        if (const char* dir = std::getenv("XQ_SCREENSHOTS")) w->grab().save(QString::fromUtf8(dir) + "/broker.png");
        d->click(adr::kSave);
    });
    BROKEDIT(cb, 1);
    EXPECT_EQ(root.records("fx_brok", {"NAME1", "CITY"}).front(), "NAME1=Zeta Brokers CITY=Bremen");
}

}  // namespace
