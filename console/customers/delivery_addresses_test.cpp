/*
 * Runs the delivery-address functions against small tables built for each test, with key presses
 * fed to a simulated screen. Each test starts from a Fixture holding one customer and a fresh ADR
 * table, and most checks read the table, the screen text or the beeps afterwards. One test forks
 * two processes to show that the file lock keeps numbers unique. Keys have to be fed before the
 * dialog is called, because the call consumes them while it runs.
 */
#include "console/customers/delivery_addresses.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "common/fields.h"
#include "common/orders.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_extras_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::customers {
namespace {

namespace key = tui::key;
using testing::addRecord;
using testing::freshTable;
using testing::TestDesk;

// The customer is made current in KD because CSELLFADR takes the name for its title line from that
// table. The program name selects the build profile and with it the language and the fields of
// ADR.
struct Fixture {
    std::unique_ptr<TestDesk> t;
    xbase::Table* adr = nullptr;
    explicit Fixture(const char* program = "deskhome") {
        t = std::make_unique<TestDesk>(program);
        addRecord(t->kd(), {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"}});
        t->kd().setOrder(common::orders::KD_SEARCH);
        t->kd().goTop();
        adr = &freshTable(*t, "ADR");
    }
    void address(const char* kdnr, const char* nr, const char* city = "Berlin") {
        addRecord(*adr, {{"KDNR", kdnr}, {"ADR_NO", nr}, {"NAME1", "Lager"}, {"ADR1", "Hafenstr. 1"}, {"NAT", "DE "},
                         {"ZIP", "10115"}, {"CITY", city}});
    }
    desk::Desk& d() { return t->d(); }
};

// The nation has three characters, as LADREDIT would store it; appendAddress writes the values
// without checking them.
desk::AddressValues someAddress() { return {"Lager Nord", "", "Kai 3", "", "DE ", "Germany", "20095", "Hamburg", "", ""}; }

TEST(DeliveryAddresses, NumberingCountsAddressesAndOrderLines) {
    struct Case {
        const char* what;
        std::vector<const char*> numbers;   // addresses of the customer
        const char* lineNumber;             // LF_ADR of an order line of the customer ("" none)
        const char* expected;
    } cases[] = {
        {"first address", {}, "", "01"},
        {"after 01..02 (03 deleted, not on an order line)", {"01", "02"}, "", "03"},
        {"after 01..02, 03 deleted but on an order line", {"01", "02"}, "03", "04"},
        {"a gap is not filled", {"01", "03"}, "", "04"},
        {"other customers do not count", {}, "", "01"},
        {"99 used", {"99"}, "", ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        xbase::Table& auf = freshTable(*f.t, "auftrag");
        f.address("100002", "07");
        for (const char* n : c.numbers) f.address("100001", n);
        addRecord(auf, {{"KDNR", "100002"}, {"LF_ADR", "12"}});
        // Only this line still holds 03 once its address is gone, and it alone moves the next
        // number from 03 to 04.
        if (*c.lineNumber) addRecord(auf, {{"KDNR", "100001"}, {"LF_ADR", c.lineNumber}, {"FAKT_NR", "R00001"}});
        EXPECT_EQ(desk::CGETNEWADRNO(f.d(), "100001"), c.expected) << c.what;
    }
}

TEST(DeliveryAddresses, PastNinetyNineNothingIsAppended) {
    Fixture f;
    f.address("100001", "99");
    uint32_t before = f.adr->lastRec();
    EXPECT_EQ(desk::appendAddress(*f.adr, {}, "100001", someAddress()), desk::AddResult::Full);
    // The refusal must come before the append, so the record count is unchanged.
    EXPECT_EQ(f.adr->lastRec(), before);
    std::string nr;
    // The limit applies per customer: 100002 starts at 01 although 100001 has used 99.
    ASSERT_EQ(desk::appendAddress(*f.adr, {}, "100002", someAddress(), &nr), desk::AddResult::Added);
    EXPECT_EQ(nr, "01");
    EXPECT_EQ(common::fieldTrim(*f.adr, "CITY"), "Hamburg");
    // Looked at after one refused and one successful call, so a lock left behind by either would
    // show here.
    EXPECT_FALSE(f.adr->fileLocked());
}

TEST(DeliveryAddresses, TwoProcessesAddingAtOnceGetTwoNumbers) {
    Fixture f;
    std::filesystem::path file = f.adr->path();
    std::filesystem::path index = f.t->dir.path() / "lf_adr.ntx";
    // Closed before the fork so that the children do not share the parent's open files; each opens
    // its own session and competes for the lock as a separate user would.
    f.t->d().session.closeAll();
    constexpr int kEach = 6;
    std::vector<pid_t> kids;
    for (int k = 0; k < 2; ++k) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                xbase::Session s;
                xbase::TableOptions o;
                o.alias = "ADR";
                xbase::Table& adr = s.open(file, o);
                adr.attachIndex(index);
                for (int i = 0; i < kEach; ++i)
                    if (desk::appendAddress(adr, {}, "100001", someAddress()) != desk::AddResult::Added) rc = 1;
                s.closeAll();
            } catch (...) {
                rc = 2;
            }
            // Leaves without running the destructors and exit handlers copied from the parent.
            // Status 1 means an append was refused and 2 an exception; the parent accepts only 0.
            _exit(rc);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    xbase::Session s;
    xbase::Table& adr = s.open(file, {});
    std::set<std::string> numbers;
    for (adr.goTop(); !adr.eof(); adr.skip()) numbers.insert(common::fieldTrim(adr, "ADR_NO"));
    EXPECT_EQ(adr.lastRec(), uint32_t(2 * kEach));
    // A number given out twice would make the set smaller than the 12 records. The highest being
    // "12" shows that none was skipped either.
    EXPECT_EQ(numbers.size(), size_t(2 * kEach));
    EXPECT_EQ(*numbers.rbegin(), "12");
}

TEST(DeliveryAddresses, NineAddressesGiveTwoPagesAndTheEndsBeep) {
    Fixture f;
    for (int i = 1; i <= 9; ++i) f.address("100001", xq::strZero(i, 2).c_str(), ("Ort " + std::to_string(i)).c_str());
    auto& b = f.t->backend;
    // Up on the first line beeps, then PgDn shows page two. No Esc is fed, so the page can be
    // examined while the list waits for a key.
    b.feed({key::kUp, key::kPgDn});
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CSELLFADR(f.d(), "100001", true); }));
    std::string s = f.t->text();
    EXPECT_NE(f.t->screen.rowText(1).find("Shipping Addresses"), std::string::npos) << s;
    EXPECT_NE(f.t->screen.rowText(1).find("Page: 02 /02"), std::string::npos) << s;
    EXPECT_NE(s.find("09 Lager"), std::string::npos);
    EXPECT_EQ(s.find("01 Lager"), std::string::npos);
    // The ZIP is shown at its full field width and the city trimmed. The comma comes from the
    // COUNTRY column, which exists in this build but is empty here.
    EXPECT_NE(s.find("DE  10115      Ort 9,"), std::string::npos) << s;
    ASSERT_EQ(b.tones().size(), 1u);   // Up on the first line
    EXPECT_EQ(b.tones()[0].frequency, 1046);
    b.feed({key::kPgDn, key::kPgDn, key::kEnter, key::kEsc});
    std::string r;
    f.t->runUntilWaiting([&] { r = desk::CSELLFADR(f.d(), "100001", true); });
    EXPECT_EQ(r, "");
    // The count includes the beep from the first run, so the second PgDn added exactly one. Enter
    // did nothing, as the list was only being managed.
    EXPECT_EQ(b.tones().size(), 2u);   // PgDn on the last page
    // Pick mode: PgDn, then back with PgUp to the last line of page one; Enter returns it.
    b.feed({key::kPgDn, key::kPgUp, key::kEnter});
    // PgUp lands on the eighth line of page one and not on the first, hence "08".
    EXPECT_EQ(desk::CSELLFADR(f.d(), "100001", false), "08");
    b.feed(key::kEsc);
    EXPECT_EQ(desk::CSELLFADR(f.d(), "100001", false), "");
}

TEST(DeliveryAddresses, DeleteAsksAndTheListShowsWhatIsLeft) {
    Fixture f;
    f.address("100001", "01", "Bonn");
    f.address("100001", "02", "Köln");
    f.t->backend.feed({key::kDown, key::kDel});
    // Picks " ja ", the second button, which LADRDEL takes as consent.
    f.t->backend.type("j");
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::CSELLFADR(f.d(), "100001", true); }));
    // The deleted entry was the last one, so the highlight moves back to 01 and the list stays
    // open with Bonn.
    EXPECT_EQ(desk::LGETLFADR(f.d(), "100001").size(), 1u);
    EXPECT_NE(f.t->text().find("Bonn"), std::string::npos);
}

TEST(DeliveryAddresses, AddressTextPerBuild) {
    struct Case {
        const char* program;
        const char* main;
        const char* missing;
    } cases[] = {{"deskhome", "Hauptadresse", "Lieferadresse Nr. 05 nicht gefunden"},
                 {"deskexport", "Main shipping Address", "Shipping address No. 05 not found."},
                 {"deskpoland", "Main shipping Address", "Shipping address No. 05 not found."},
                 {"deskusa", "Main shipping Address", "Shipping address No. 05 not found."}};
    for (const auto& c : cases) {
        Fixture f(c.program);
        f.address("100001", "01", "Bonn");
        EXPECT_EQ(desk::CGETLFADR(f.d(), "100001", ""), c.main);
        // "00" has to count as no number, just like the empty text.
        EXPECT_EQ(desk::CGETLFADR(f.d(), "100001", "00"), c.main);
        EXPECT_EQ(desk::CGETLFADR(f.d(), "100001", "01"), "Hafenstr. 1 10115 Bonn");
        EXPECT_EQ(desk::CGETLFADR(f.d(), "100001", "05"), c.missing);
        EXPECT_TRUE(desk::LPOS2LFADR(f.d(), "100001", "01"));
        EXPECT_FALSE(desk::LPOS2LFADR(f.d(), "100001", "02"));
        // The US table lacks the column, so there the address code works with a negative COUNTRY
        // index.
        EXPECT_EQ(common::hasField(*f.adr, "COUNTRY"), std::string_view(c.program) != "deskusa");
    }
}

TEST(DeliveryAddresses, EntryChecksTheCountryTableAndTheNation) {
    Fixture f;
    // No country table: the entry does not open.
    EXPECT_TRUE(f.t->runUntilWaiting([&] { desk::LADREDIT(f.d(), true, "100001"); }));
    EXPECT_NE(f.t->text().find("COUNTRY.DBF  NOT found !"), std::string::npos) << f.t->text();
    // Enter dismisses the message, and the entry ends without ever showing the form.
    f.t->backend.feed(key::kEnter);
    EXPECT_FALSE(desk::LADREDIT(f.d(), true, "100001"));
    xbase::Table& ctry = freshTable(*f.t, "Country");
    addRecord(ctry, {{"C_CODE", "DE"}, {"COUNTRY_EN", "Germany"}});
    addRecord(ctry, {{"C_CODE", "AT"}, {"COUNTRY_EN", "Austria"}});
    // Closed so that LADREDIT has to open the table itself; otherwise the last check could not
    // tell whether it closes what it opened.
    f.t->d().session.close("CTRY");
    auto& b = f.t->backend;
    b.type("Lager Süd");
    b.feed({key::kEnter, key::kEnter});
    b.type("Alpenweg 2");
    b.feed({key::kEnter, key::kEnter});
    b.type("XX");                     // unknown: the cursor stays
    b.feed(key::kEnter);
    // The refused code is still in the field and must be removed. The lower-case "at" that follows
    // is accepted as AT, and the cursor then skips the country and goes to the ZIP.
    b.feed({key::kBackspace, key::kBackspace});
    b.type("at");
    b.feed(key::kEnter);
    b.type("6020");
    b.feed(key::kEnter);
    b.type("Innsbruck");
    // The four Enters leave the city, the phone, the email and the save question, which is preset
    // to J.
    b.feed({key::kEnter, key::kEnter, key::kEnter, key::kEnter});
    ASSERT_TRUE(desk::LADREDIT(f.d(), true, "100001"));
    EXPECT_EQ(common::fieldText(*f.adr, "NAT"), "AT ");
    EXPECT_EQ(common::fieldTrim(*f.adr, "COUNTRY"), "Austria");
    EXPECT_EQ(common::fieldTrim(*f.adr, "ADR_NO"), "01");
    EXPECT_EQ(common::fieldTrim(*f.adr, "NAME1"), "Lager Süd");
    EXPECT_FALSE(f.t->d().session.find("CTRY"));   // closed again
}

}  // namespace
}  // namespace xq::customers
