/*
 * Drives the contact list, contact entry, owner page and customer memo through queued key presses,
 * then checks the drawn screen, the clipboard or the table records. A test builds a fixture with
 * one current customer and its contacts, feeds the keys, and only then calls the desk function,
 * because the function takes its keys from that queue. Calls that should leave a window open run
 * through runUntilWaiting, which stops them once they wait for a key; calls that should finish are
 * made directly and need keys enough to reach their end. Several tests change tables and then look
 * again, so the order of steps inside a test matters.
 */
#include "console/customers/contacts.h"

#include <gtest/gtest.h>

#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_extras.h"
#include "console/customers/customer_extras_testsupport.h"
#include "console/customers/customer_screen.h"
#include "console/customers/memo.h"
#include "platform/textui/keys.h"

namespace xq::customers {
namespace {

namespace key = tui::key;
using testing::addRecord;
using testing::freshTable;
using testing::TestDesk;

// One customer, 100001, with two contacts, plus a contact of customer 100002 that must never show
// up in the list of 100001. The expected rows, key counts and line counts in the tests follow from
// this data and its order, so a change here shifts them.
struct Fixture {
    std::unique_ptr<TestDesk> t;
    // `phoneRight` sets the TELEFON flag in SEC to "J" or "N"; with "N", Enter in the list neither
    // writes the clipboard nor dials.
    explicit Fixture(const char* program, bool phoneRight = true) {
        t = std::make_unique<TestDesk>(program);
        addRecord(t->kd(), {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"},
                            {"VORWAHL", "0911"}, {"TELEFON", "55667"}, {"TELEFAX", "55668"}});
        // The desk functions work on the record the customer table stands on, so the table has to
        // be positioned before any of them is called.
        t->kd().setOrder(common::orders::KD_SEARCH);
        t->kd().goTop();
        testing::setFields(t->d().session.area("SEC"), {{"TELEFON", phoneRight ? "J" : "N"}});
        xbase::Table& tel = freshTable(*t, "TEL");
        addRecord(tel, {{"KDNR", "100001"}, {"AP_FUER", "Inhaber"}, {"AP_NAME", "Max Klang"}, {"VORWAHL", "0911"},
                        {"TELEFON", "123-4"}, {"GEBDAT", "19700304"}, {"EMAIL", "max@klang.example"}});
        // This is the contact with the order flag set, and therefore the one expected in red; the
        // first contact leaves the flag empty.
        addRecord(tel, {{"KDNR", "100001"}, {"AP_FUER", "Einkauf"}, {"AP_NAME", "Eva Ek"}, {"VORWAHL", "030"},
                        {"TELEFON", "999"}, {"IS_EK", "J"}, {"MOBIL", "0170 1"}});
        addRecord(tel, {{"KDNR", "100002"}, {"AP_FUER", "Inhaber"}, {"AP_NAME", "Other"}});
        tel.goTop();
        desk::installCustomerExtras(t->d());
    }
    std::string screen() { return t->text(); }
};

TEST(Contacts, ListFormPerBuild) {
    struct Case {
        const char* program;
        const char* title;
        const char* footer;
        int linesPerContact;
    } cases[] = {
        {"deskhome", "Kontakte Musikhaus Klang wählen mit 'Enter' oder Nr.", "ä = ändern", 3},
        {"deskexport", "Kontakte Musikhaus Klang wählen mit 'Enter' oder Nr.", "ä = ändern", 2},
        {"deskbritain", "Contacts Musikhaus Klang dial with 'Enter' or No.", "E = Edit", 3},
        {"deskusa", "Contacts Musikhaus Klang dial with 'Enter' or No.", "E = Edit", 3},
    };
    for (const auto& c : cases) {
        Fixture f(c.program);
        // With no key queued the list draws itself and stops at its first wait, which leaves the
        // window on the screen to be read.
        EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CALLKDTELNR(f.t->d(), 0); }));
        std::string s = f.screen();
        EXPECT_EQ(f.t->screen.rowText(0).find(c.title), 0u) << c.program << "\n" << s;
        EXPECT_NE(s.find(c.footer), std::string::npos) << c.program;
        // Rows 3.. hold the lines; the second contact's first line follows the first one's lines.
        EXPECT_EQ(f.t->screen.rowText(3 + c.linesPerContact).substr(0, 2), "02") << c.program << "\n" << s;
        if (c.linesPerContact == 3) {
            EXPECT_NE(f.t->screen.rowText(3).find("0911-123-4"), std::string::npos) << s;
            // The stored 19700304 is 4 March 1970. The day comes first in all the three-line
            // builds, deskusa included: "04.03.70" in deskhome, "04/03/70" in the others.
            EXPECT_NE(f.t->screen.rowText(5).find(std::string_view(c.program) == "deskhome" ? "Geb. 04.03.70"
                                                                                           : "Birth. 04/03/70"),
                      std::string::npos)
                << s;
        }
    }
}

// The list starts at row 3 with three lines per contact, so the first contact fills rows 3 to 5
// and the ordering one rows 6 to 8. The cursor covers a single line, not the whole contact: row 4
// keeps the normal colour while row 3 is inverse.
TEST(Contacts, OrderingContactsAreRedAndTheCursorLineInverse) {
    Fixture f("deskhome");
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CALLKDTELNR(f.t->d(), 0); }));
    EXPECT_EQ(f.t->screen.attrAt(3, 5), tui::attr("N/W"));    // cursor on the first contact
    EXPECT_EQ(f.t->screen.attrAt(4, 5), tui::attr("BG/B"));   // its second line
    EXPECT_EQ(f.t->screen.attrAt(6, 5), tui::attr("R+/B"));   // the ordering contact's first line
    EXPECT_EQ(f.t->screen.attrAt(7, 5), tui::attr("R/B"));
}

TEST(Contacts, EnterPutsTheDigitsOnTheClipboardAndDialsOnce) {
    struct Case {
        bool right;
        int downs;
        // The expected numbers join area code and telephone with everything but digits removed:
        // "0911" and "123-4" give "09111234". The cursor moves by line, so three downs pass the
        // three lines of the first contact and reach the second, "030" and "999". The same list
        // serves for clipboard and dialler, which checks that both get the number exactly once.
        std::vector<std::string> clipboard;
    } cases[] = {{true, 0, {"09111234"}}, {true, 3, {"030999"}}, {false, 0, {}}};
    for (const auto& c : cases) {
        Fixture f("deskhome", c.right);
        std::vector<std::string> dialled;
        // contactDialer() returns a reference to shared state, and the replacement captures the
        // local `dialled`. The previous dialler is put back before that vector goes out of scope,
        // otherwise a later call would write into a dead object.
        auto keep = desk::contactDialer();
        desk::contactDialer() = [&](desk::Desk&, const std::string& n) { dialled.push_back(n); };
        for (int i = 0; i < c.downs; ++i) f.t->backend.feed(key::kDown);
        f.t->backend.feed(key::kEnter);
        desk::CALLKDTELNR(f.t->d(), 0);
        desk::contactDialer() = keep;
        EXPECT_EQ(f.t->backend.clipboardWrites(), c.clipboard);
        EXPECT_EQ(dialled, c.clipboard);
    }
}

TEST(Contacts, BranchEditKeyOpensTheEnglishEntry) {
    Fixture f("deskbritain");
    // The cursor starts on the first contact, so the entry opens with the values of Max Klang.
    f.t->backend.type("E");
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CALLKDTELNR(f.t->d(), 0); }));
    EXPECT_NE(f.screen().find("Contact Partner for"), std::string::npos) << f.screen();
    EXPECT_NE(f.screen().find("Allowed to Buy( Y/N )"), std::string::npos);
    EXPECT_NE(f.screen().find("Max Klang"), std::string::npos);
}

TEST(Contacts, DeleteAsksAndRemovesTheContact) {
    Fixture f("deskhome");
    // Three downs lead from the first line of Max Klang to the first line of Eva Ek, so the
    // deletion applies to her. The Esc at the end leaves the list, which stays open after the
    // deletion.
    f.t->backend.feed({key::kDown, key::kDown, key::kDown, key::kDel});
    f.t->backend.type("j");       // "ja"
    f.t->backend.feed(key::kEsc);
    desk::CALLKDTELNR(f.t->d(), 0);
    auto lines = desk::contactLines(f.t->d().session.area("TEL"), "100001", desk::contactForm(f.t->d()),
                                    f.t->d().profile.dateFormat);
    // Two contacts made six lines; the three left belong to one contact, and the next check shows
    // that it is the one the cursor had moved away from.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].text.find("Max Klang"), std::string::npos);
}

// A contact table that lacks a field of the layout stops the list at once, naming table and field,
// instead of showing the value as empty.
TEST(Contacts, ATableWithoutAFieldOfTheLayoutFailsNamingTableAndField) {
    Fixture f("deskhome");
    std::vector<xbase::FieldDef> fields = f.t->d().session.area("TEL").fields();
    std::erase_if(fields, [](const xbase::FieldDef& d) { return d.name == "MOBIL"; });
    std::filesystem::path file = f.t->d().dataDir / "oldtel.dbf";
    // The new table gets no records, so the error has to come from the missing field itself and
    // not from reading a contact.
    xbase::Table::create(file, fields, f.t->d().session.area("TEL").memoKind());
    auto old = xbase::Table::open(file, {});
    try {
        desk::contactLines(*old, "100001", desk::contactForm(f.t->d()), f.t->d().profile.dateFormat);
        ADD_FAILURE() << "no error";
    } catch (const common::UnknownFieldError& e) {
        EXPECT_EQ(e.field, "MOBIL");
        EXPECT_NE(e.table.find("oldtel"), std::string::npos) << e.table;
    }
}

// The keys follow the order of the entry fields, and one Enter leaves each field, also one that
// stays empty. A field added to or moved within the entry sends the later texts into the wrong
// places.
TEST(Contacts, NewContactBirthdayTwoDigitYearAndTheDateFormatAfterwards) {
    Fixture f("deskhome");
    auto& b = f.t->backend;
    b.feed(key::kIns);
    b.type("Lager");
    b.feed(key::kEnter);
    b.feed(key::kEnter);              // order flag "N"
    b.type("Uli Lager");
    b.feed(key::kEnter);
    b.type("Herr");
    b.feed(key::kEnter);
    b.type("010105");
    b.feed(key::kEnter);
    b.feed(key::kEnter);              // no mail
    b.type("0911");
    b.feed(key::kEnter);
    b.type("777");
    b.feed(key::kEnter);
    b.feed(key::kEnter);              // fax
    b.feed(key::kEnter);              // mobile: the entry ends and saves
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CALLKDTELNR(f.t->d(), 0); }));   // the rebuilt list
    EXPECT_NE(f.screen().find("Uli Lager"), std::string::npos);
    xbase::Table& tel = f.t->d().session.area("TEL");
    // Natural order puts the appended record at the bottom. Sorted by customer number, the bottom
    // would be the contact of 100002 instead.
    tel.setOrder(common::orders::NATURAL);
    tel.goBottom();
    EXPECT_EQ(common::fieldTrim(tel, "AP_NAME"), "Uli Lager");
    EXPECT_EQ(common::fieldTrim(tel, "KDNR"), "100001");
    // "010105" is read as day, month, year, and the year 05 becomes 2005.
    EXPECT_EQ(common::fieldDate(tel, "GEBDAT"), Date::fromYmd(2005, 1, 1));
    // The entry may use a birthday pattern of its own, but the desk's shared date format has to be
    // back afterwards, or later date fields would be read and shown differently.
    EXPECT_EQ(f.t->d().kit.entry.dateFormat.pattern, "dd.mm.yy");
}

TEST(Contacts, NoContactOpensTheEntryAndEscWritesNothing) {
    Fixture f("deskhome");
    // An empty contact table takes the place of the fixture's, so the customer has no contact and
    // the call goes straight to the entry.
    xbase::Table& tel = freshTable(*f.t, "TEL");
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CALLKDTELNR(f.t->d(), 0); }));
    EXPECT_NE(f.screen().find("bitte ausfüllen... beenden mit 'Esc'"), std::string::npos);
    f.t->backend.feed(key::kEsc);
    desk::CALLKDTELNR(f.t->d(), 0);
    // Zero records means that not even a blank one was appended before the Esc.
    EXPECT_EQ(tel.lastRec(), 0u);
    EXPECT_EQ(f.t->d().kit.entry.dateFormat.pattern, "dd.mm.yy");
}

TEST(Contacts, CustomerTelephoneAndFaxText) {
    Fixture f("deskhome");
    // The customer table's VORWAHL and TELEFON are ten wide: 21 characters.
    EXPECT_EQ(desk::CGETKDTELNR(f.t->d()), "0911-55667           ");
    // The fax text takes its area code from the same VORWAHL as the telephone.
    EXPECT_EQ(desk::CGETKDFAXNR(f.t->d()), "0911-55668           ");
    testing::setFields(f.t->kd(), {{"VORWAHL", ""}, {"TELEFON", ""}, {"TELEFAX", ""}});
    // With both parts empty the hyphen is dropped too, but the width stays 10 + 1 + 10.
    EXPECT_EQ(desk::CGETKDTELNR(f.t->d()), std::string(21, ' '));
}

TEST(Memo, ErasedMemoDeletesItsRecordAndThePanelOffersANewOne) {
    Fixture f("deskhome");
    freshTable(*f.t, "KM");
    // The text has two lines, so two of the three Ctrl+Y below empty it and the third meets an
    // empty text. Saving that must remove the record rather than keep an empty memo.
    ASSERT_TRUE(desk::storeMemo(f.t->d(), "100001", "Zahlt immer pünktlich.\r\nNur Vorkasse"));
    EXPECT_EQ(desk::memoTextOf(f.t->d(), "100001"), "Zahlt immer pünktlich.\r\nNur Vorkasse");
    // Ctrl+Y deletes a line; Ctrl+W saves.
    f.t->backend.feed({key::ctrl('Y'), key::ctrl('Y'), key::ctrl('Y'), key::ctrl('W')});
    desk::KDMEMO(f.t->d());
    xbase::Table& km = f.t->d().session.area("KM");
    km.setOrder(common::orders::NATURAL);
    km.goTop();
    EXPECT_TRUE(km.eof());
    desk::CustomerScreen cs(f.t->d());
    cs.open();
    cs.draw();
    EXPECT_NE(f.screen().find(" Info - Neu -> F3"), std::string::npos) << f.screen();
}

TEST(Memo, EscAbandonsAndAltF4Saves) {
    Fixture f("deskhome");
    freshTable(*f.t, "KM");
    f.t->backend.type("Neu");
    f.t->backend.feed(key::kEsc);
    desk::KDMEMO(f.t->d());
    // This check also prepares the second half: since nothing was stored here, the "Neu" found
    // later can only come from the Alt+F4 run.
    EXPECT_EQ(desk::memoTextOf(f.t->d(), "100001"), "");
    f.t->backend.type("Neu");
    f.t->backend.feed(key::kAltF4);
    desk::KDMEMO(f.t->d());
    EXPECT_EQ(desk::memoTextOf(f.t->d(), "100001"), "Neu");
    // The warning shows it read-only until Esc.
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CHECKKDMEMO(f.t->d()); }));
    EXPECT_NE(f.screen().find("!!! ACHTUNG MEMO !!! beenden mit ESC"), std::string::npos);
}

// A memo table without the customer number or the text stops reading and storing the memo with
// table and field named, before a record is appended.
TEST(Memo, AMemoTableWithoutAFieldIsNamed) {
    for (const char* field : {"KDNR", "TEXT"}) {
        SCOPED_TRACE(field);
        // A new fixture for each field gives both rounds an empty memo table, which the record
        // count of zero at the end relies on.
        Fixture f("deskhome");
        freshTable(*f.t, "KM");
        common::testing::TableWithout lacking(f.t->d().session, "KM", field);
        common::testing::expectUnknownField([&] { desk::storeMemo(f.t->d(), "100001", "Neu"); }, "KM", field);
        common::testing::expectUnknownField([&] { desk::memoTextOf(f.t->d(), "100001"); }, "KM", field);
        EXPECT_EQ(lacking.table().lastRec(), 0u);
    }
}

}  // namespace
}  // namespace xq::customers

namespace xq::customers {
namespace {

TEST(Contacts, OwnerPageOfANewCustomer) {
    Fixture f("deskhome");
    // The mail address is set on the customer, not on a contact; the page offers it as the
    // owner's, and a plain Enter on that field takes it over.
    testing::setFields(f.t->kd(), {{"EMAIL", "laden@klang.example"}});
    auto& b = f.t->backend;
    b.type("Karl Klang");
    b.feed(key::kEnter);
    b.type("Herr");
    b.feed(key::kEnter);
    b.type("240370");
    b.feed({key::kEnter, key::kEnter});   // birthday; the customer's mail address stays
    b.type("0911");
    b.feed(key::kEnter);
    b.type("4711");
    // The first of these four Enters ends the number 4711; the other three pass fax, mobile and
    // the "N".
    b.feed({key::kEnter, key::kEnter, key::kEnter, key::kEnter});   // fax, mobile, "N"
    b.feed(key::kEnter);                   // keep: default yes
    desk::KDEDTEL(f.t->d(), true);
    xbase::Table& tel = f.t->d().session.area("TEL");
    tel.setOrder(common::orders::NATURAL);
    tel.goBottom();
    // "Inhaber" was not typed; the page sets it. The fixture's last contact carries it as well, so
    // the name below is what proves that a new record was added.
    EXPECT_EQ(common::fieldTrim(tel, "AP_FUER"), "Inhaber");
    EXPECT_EQ(common::fieldTrim(tel, "AP_NAME"), "Karl Klang");
    EXPECT_EQ(common::fieldTrim(tel, "EMAIL"), "laden@klang.example");
    // The year 70 becomes 1970, whereas 05 in the contact entry becomes 2005, so two-digit years
    // are split between the centuries somewhere between the two.
    EXPECT_EQ(common::fieldDate(tel, "GEBDAT"), Date::fromYmd(1970, 3, 24));
    EXPECT_TRUE(common::fieldFlag(f.t->kd(), "ISEDIT"));
    EXPECT_EQ(f.t->d().kit.entry.dateFormat.pattern, "dd.mm.yy");
}

}  // namespace
}  // namespace xq::customers
