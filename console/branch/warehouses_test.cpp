#include "console/branch/warehouses.h"

#include <gtest/gtest.h>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/records_testsupport.h"
#include "console/branch/branch_utilities.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_masks.h"
#include "platform/textui/keys.h"
#include "platform/textui/memory_backend.h"
#include "platform/values/temp_folder_testsupport.h"

namespace xq::desk::branch {
namespace {

namespace key = tui::key;
using common::fieldTrim;
using common::testing::addRecord;

struct Warehouses : ::testing::Test {
    testkit::TempFolder dir;
    tui::MemoryBackend dev{43, 80};
    tui::Screen s{dev};
    Desk d{*buildProfile("deskbritain"), s};
    xbase::Table* kd = nullptr;
    xbase::Table* wh = nullptr;
    void SetUp() override {
        installBranchUtilities(d);
        kd = &open("kunden", "kunden@branch", "KD", "kdnr");
        wh = &open("w_houses", "w_houses", "WH", "kdnr");
        addRecord(*kd, {{"KDNR", "400001"}, {"NAME1", "No Store Ltd"}});
        addRecord(*kd, {{"KDNR", "400002"}, {"NAME1", "Store Ltd"}});
        addRecord(*wh, {{"KDNR", "400002"}, {"NAME1", "Store Depot"}, {"ADR1", "Dock Road 7"}, {"PLZ", "RM18 7"},
                  {"ORT", "Tilbury"}, {"TELEFON", "123456"}});
        wh->goTop();
    }
    xbase::Table& open(const char* table, const char* layout, const char* alias, const char* key) {
        return common::testing::openIndexedTable(d.session, dir.path(), table, alias, key, layout);
    }
    void onCustomer(const char* nr) {
        ASSERT_TRUE(kd->seek(xq::Value(std::string(nr))));
    }
    void enter(std::initializer_list<const char*> values) {
        for (const char* v : values) {
            if (v) dev.type(v);
            dev.feed(key::kEnter);
        }
    }
    int records() {
        int n = 0;
        for (wh->goTop(); !wh->eof(); wh->skip()) ++n;
        return n;
    }
};

TEST_F(Warehouses, TestFindsTheCustomersRecordAndStandsOnIt) {
    struct Case {
        const char* kdnr;
        bool found;
    } cases[] = {{"400002", true}, {"400001", false}, {"", false}, {"4000", false}};
    for (const Case& c : cases) {
        wh->goTop();
        EXPECT_EQ(LSYNC2WH(d, c.kdnr), c.found) << c.kdnr;
        if (c.found) {
            EXPECT_EQ(fieldTrim(*wh, "NAME1"), "Store Depot");
        }
    }
}

TEST_F(Warehouses, NewWarehouseIsAppendedForTheCustomer) {
    onCustomer("400001");
    // name, name 2, address, address 2, nation, zip, city, country, contact, area code, phone, fax
    enter({"Depot North", nullptr, "Quay 1", nullptr, "gb", "ab1 2cd", "Leeds", "England", "Mr Smith", "0113",
           "555123", "555124"});
    dev.feed(key::kEnter);   // "Save your Entry": yes
    ASSERT_FALSE(tui::runUntilWaiting([&] { KDEDWHOUSE(d, true); })) << s.dump();
    EXPECT_EQ(records(), 2);
    ASSERT_TRUE(LSYNC2WH(d, "400001"));
    EXPECT_EQ(fieldTrim(*wh, "NAME1"), "Depot North");
    EXPECT_EQ(fieldTrim(*wh, "NATION"), "GB");
    EXPECT_EQ(fieldTrim(*wh, "PLZ"), "AB1 2CD");
    EXPECT_EQ(fieldTrim(*wh, "TELEFAX"), "555124");
    EXPECT_EQ(wh->order(), 1);
}

TEST_F(Warehouses, ChangedWarehouseIsRewrittenInPlace) {
    onCustomer("400002");
    // the nation is cleared by the first key
    enter({nullptr, nullptr, nullptr, nullptr, "ie"});
    dev.feed(key::kEsc);     // a change, left with Esc
    dev.type("y");           // "Save your Modification": yes
    ASSERT_FALSE(tui::runUntilWaiting([&] { KDEDWHOUSE(d, false); })) << s.dump();
    EXPECT_EQ(records(), 1);
    ASSERT_TRUE(LSYNC2WH(d, "400002"));
    EXPECT_EQ(fieldTrim(*wh, "NATION"), "IE");
    EXPECT_EQ(fieldTrim(*wh, "ORT"), "Tilbury");
    EXPECT_EQ(fieldTrim(*wh, "TELEFON"), "123456");
    EXPECT_EQ(fieldTrim(*wh, "KDNR"), "400002");
}

TEST_F(Warehouses, EscAndNoLeaveTheTableAlone) {
    onCustomer("400001");
    // Esc without a change: no question, no record
    dev.feed(key::kEsc);
    ASSERT_FALSE(tui::runUntilWaiting([&] { KDEDWHOUSE(d, true); }));
    EXPECT_EQ(records(), 1);
    // a typed name, then "no" at the question
    enter({"Depot"});
    dev.feed(key::kEsc);
    dev.feed(key::kEsc);     // the question's Esc answers no
    ASSERT_FALSE(tui::runUntilWaiting([&] { KDEDWHOUSE(d, true); }));
    EXPECT_EQ(records(), 1);
    EXPECT_FALSE(LSYNC2WH(d, "400001"));
}

TEST_F(Warehouses, RequiredFieldsAreNamedBeforeSaving) {
    onCustomer("400001");
    enter({"Depot"});
    dev.feed(key::kEsc);
    dev.feed(key::kEnter);   // yes: the address is still empty
    ASSERT_TRUE(tui::runUntilWaiting([&] { KDEDWHOUSE(d, true); }));
    EXPECT_NE(s.dump().find("Invalid entry in"), std::string::npos) << s.dump();
    EXPECT_NE(s.dump().find("Adr. 1"), std::string::npos);
    s.closeAll();
    EXPECT_EQ(records(), 1);
    // an empty required field keeps the cursor: Enter on an empty name goes nowhere
    dev.feed(key::kEnter);
    dev.feed(key::kEnter);
    ASSERT_TRUE(tui::runUntilWaiting([&] { KDEDWHOUSE(d, true); }));
    EXPECT_EQ(s.screenRow(), 1);
    s.closeAll();
}

TEST_F(Warehouses, PageShowsLabelsAndTheCustomersValues) {
    installWarehouses(d);
    onCustomer("400002");
    customerHooks().warehousePage(d);
    std::string screen = s.dump();
    for (const char* t : {"Name 1", "NAT / ZIP", "Contact-", "Phone                 Fax-No.", "Store Depot",
                          "Tilbury", "123456"})
        EXPECT_NE(screen.find(t), std::string::npos) << t;
    // a customer without a warehouse shows the labels only
    onCustomer("400001");
    customerHooks().warehousePage(d);
    EXPECT_EQ(s.dump().find("Store Depot"), std::string::npos);
    EXPECT_NE(s.dump().find("Name 1"), std::string::npos);
    auto& h = customerHooks();
    h.KDEDWHOUSE = nullptr;
    h.LSYNC2WH = nullptr;
    h.warehousePage = nullptr;
}

}  // namespace
}  // namespace xq::desk::branch
