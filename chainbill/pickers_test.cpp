// The rows of the editor's pickers and what a choice changes.
#include "chainbill/pickers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "chainbill/chainbill_testsupport.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;

namespace {

// Every table holds a row that must not come back, or must come back in another place, so a lost
// filter or a lost sort fails here and not only in the dialogs.
TEST(ChainPickers, ContactsAddressesAndBrokers) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    root.add("xkdtelnr", {{"KDNR", xq::Value("600001")}, {"AP_FUER", xq::Value("Purchase")}, {"AP_NAME", xq::Value("Marie Curie")},
                          {"VORWAHL", xq::Value("0033")}, {"TELEFON", xq::Value("111")}, {"TELEFAX", xq::Value("222")},
                          {"EMAIL", xq::Value("marie@alpha.example")}});
    // A second customer's contact: the size check below gives 2 instead of 1 if contactsOf stops
    // filtering by KDNR.
    root.add("xkdtelnr", {{"KDNR", xq::Value("600002")}, {"AP_NAME", xq::Value("Other")}});
    root.add("fx_adr", {{"ADR_NO", xq::Value("000001")}, {"CUST_ID", xq::Value("600001")}, {"NAME1", xq::Value("Sud")},
                        {"CITY", xq::Value("Marseille")}});
    root.add("fx_adr", {{"ADR_NO", xq::Value("000002")}, {"CUST_ID", xq::Value("600002")}, {"NAME1", xq::Value("Else")}});
    // The broker ids run against the names on purpose: by id "Zeta Brokers" would come first, by
    // name it is "Alpha Freight".
    root.add("fx_brok", {{"BROK_ID", xq::Value("000001")}, {"NAME1", xq::Value("Zeta Brokers")}});
    root.add("fx_brok", {{"BROK_ID", xq::Value("000002")}, {"NAME1", xq::Value("Alpha Freight")}});
    ChainBill& cb = root.start();
    auto contacts = contactsOf(cb, "600001");
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].cells, (std::vector<std::string>{"Purchase", "Marie Curie"}));
    OrderHead h;
    EXPECT_TRUE(takeContact(h, contacts[0]));
    // VORWAHL goes in front with one blank: "0033" and "111" become "0033 111", and the fax number
    // is put together the same way.
    EXPECT_EQ(h.apPhone, "0033 111");
    EXPECT_EQ(h.apFax, "0033 222");
    EXPECT_EQ(h.apEmail, "marie@alpha.example");
    EXPECT_FALSE(takeContact(h, contacts[0]));   // the same choice again changes nothing
    auto addresses = shipAddressesOf(cb, "600001");
    ASSERT_EQ(addresses.size(), 1u);   // only the customer's own
    EXPECT_EQ(addresses[0].key, "000001");
    EXPECT_TRUE(takeShipAddress(h, addresses[0]));
    EXPECT_EQ(h.delivAdr, "000001");
    auto brokers = brokersByName(cb);
    ASSERT_EQ(brokers.size(), 2u);
    EXPECT_EQ(brokers[0].cells[0], "Alpha Freight");   // by name
    EXPECT_TRUE(takeBroker(h, brokers[0]));
    EXPECT_EQ(h.brokerId, "000002");
    // The head already holds "000002" from the call before, so taking the same row again must not
    // count as a change.
    EXPECT_FALSE(takeBroker(h, brokers[0]));
}

}  // namespace

namespace {

// The contact carries punctuation in both number fields and blanks around the mail address, so the
// cleaning of each value shows in the results.
TEST(ChainPickers, TheContactForAMailOrAFax) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    root.add("xkdtelnr", {{"KDNR", xq::Value("600001")}, {"AP_FUER", xq::Value("Purchase")}, {"AP_ANREDE", xq::Value("Mme")},
                          {"AP_NAME", xq::Value("Marie Curie")}, {"VORWAHL", xq::Value("+33 (0)4")},
                          {"TELEFAX", xq::Value("12 34-56")}, {"EMAIL", xq::Value(" marie@alpha.example ")}});
    ChainBill& cb = root.start();
    auto c = contactChoices(cb, "600001");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].name, "Mme Marie Curie");
    EXPECT_EQ(contactValue(c[0], true), "marie@alpha.example");
    // Only digits survive, including the bracketed 0: "+33 (0)4" gives 3304, "12 34-56" gives
    // 123456, and the two are joined without a gap.
    EXPECT_EQ(contactValue(c[0], false), "3304123456");
    // The shown form keeps area code and number apart with " - ", while contactValue returns them
    // as one run of digits.
    EXPECT_EQ(contactShown("Alpha Music", c[0], false), "\r\nAlpha Music\r\n3304 - 123456");
    EXPECT_EQ(contactShown("Alpha Music", c[0], true), "\r\nAlpha Music\r\nmarie@alpha.example");
    // The dialog, looked at and cancelled.
    QTimer::singleShot(50, [] {
        // CGETCONTACT blocks in its modal loop, so this timer has to be set before the call and
        // fires while the dialog is open.
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), " Please Select Fax Number");
        if (const char* dir = std::getenv("XQ_SCREENSHOTS")) w->grab().save(QString::fromUtf8(dir) + "/contacts.png");
        // Closing the dialog ends the modal loop; without it CGETCONTACT would not return and the
        // test would hang.
        static_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(CGETCONTACT(cb, "600001", false), "");
}

}  // namespace

namespace {

// Compares the whole label including the "&" of the shortcut, searches nested children too, and
// returns nullptr when no button matches.
QPushButton* buttonOf(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// "E&dit" on a customer without ship-to addresses: an empty form (the customer's name in Name 1
// and 2) that can only be saved as a new address, which the list then shows; nothing is chosen.
TEST(ChainPickers, EditOnAnEmptyListOffersANewRecordOnly) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    ChainBill& cb = root.start();
    OrderHead h;
    h.custId = "600001";
    // Collects the window titles in the order the dialogs open. The timers capture it by
    // reference, which holds because CSELSHIPADR keeps this function waiting until the last one
    // has run.
    std::vector<std::string> seen;
    QTimer::singleShot(50, [&] {
        QWidget* picker = QApplication::activeModalWidget();
        ASSERT_NE(picker, nullptr);
        seen.push_back(picker->windowTitle().toStdString());
        // Set before the click on "E&dit" at the end of the outer timer, because that click does
        // not come back until the form is closed.
        QTimer::singleShot(50, [&] {
            QWidget* form = QApplication::activeModalWidget();
            ASSERT_NE(form, nullptr);
            seen.push_back(form->windowTitle().toStdString());
            if (const char* dir = std::getenv("XQ_SCREENSHOTS")) form->grab().save(QString::fromUtf8(dir) + "/shipto_new.png");
            ASSERT_NE(buttonOf(form, QStringLiteral("&Save Changes")), nullptr);
            EXPECT_FALSE(buttonOf(form, QStringLiteral("&Save Changes"))->isEnabled());
            EXPECT_FALSE(buttonOf(form, QStringLiteral("&Delete"))->isEnabled());
            auto edits = form->findChildren<QLineEdit*>();
            // The fields are reached by position: 0 and 1 are the two names, 6 is the one stored
            // as CITY, so at least seven must exist.
            ASSERT_GE(edits.size(), 7);
            EXPECT_EQ(edits[0]->text(), "Alpha Music");
            EXPECT_EQ(edits[1]->text(), "Alpha Music");
            edits[6]->setText(QStringLiteral("Lyon"));
            buttonOf(form, QStringLiteral("Save as &New"))->click();
            // By the time this fires the form is closed and the picker is the active modal widget
            // again; its "E&xit" lets CSELSHIPADR return.
            QTimer::singleShot(50, [&] {
                QWidget* back = QApplication::activeModalWidget();
                ASSERT_NE(back, nullptr);
                if (const char* dir = std::getenv("XQ_SCREENSHOTS")) back->grab().save(QString::fromUtf8(dir) + "/shipto_list.png");
                buttonOf(back, QStringLiteral("E&xit"))->click();
            });
        });
        buttonOf(picker, QStringLiteral("E&dit"))->click();
    });
    // False although a record was saved: a new address goes into the table, not into the order.
    EXPECT_FALSE(CSELSHIPADR(cb, h));
    EXPECT_EQ(seen, (std::vector<std::string>{"Please Select Shipping Address", " Please Enter Shipping Address"}));
    EXPECT_EQ(h.delivAdr, "");
    // Exactly one record, with CUST_ID taken from the order head and not typed in the form.
    EXPECT_EQ(root.records("fx_adr", {"CUST_ID", "NAME1", "CITY"}),
              (std::vector<std::string>{"CUST_ID=600001 NAME1=Alpha Music CITY=Lyon"}));
}

}  // namespace
