#include "console/customers/customer_masks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <unistd.h>

#include "console/customers/customer_desk.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customers_testsupport.h"
#include "platform/textui/keys.h"
#include "common/catalogue.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/codepage.h"

namespace xq::customers {
namespace {

namespace fs = std::filesystem;
namespace key = tui::key;
using testing::addRecord;
using testing::TestDesk;

constexpr const char* kIni =
    "[customers]\nlimit_users = ABC\naccounting_mail = fibu@example.com\noffice_sender = office@example.com\n";

void addOne(TestDesk& t) {
    addRecord(t.kd(), {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"}, {"NAME2", "GmbH"},
                       {"PLZ", "10115"}, {"ORT", "Berlin"}, {"LIMIT", "10000"}, {"ZAHLART", "Lastschrift"},
                       {"SICZAHLART", "Lastschrift"}, {"PREISLISTE", "1"}, {"DEPO_TYPE", "W"}});
    t.kd().setOrder(common::orders::KD_SEARCH);
    t.kd().goTop();
}

void enters(TestDesk& t, int n) {
    for (int i = 0; i < n; ++i) t.backend.feed(key::kEnter);
}

// The address page of a new customer up to the number, then the search word.
void typeAddress(TestDesk& t, const char* kdnr, const char* word) {
    t.backend.type("n");   // no country tool
    t.backend.type("Neuer Laden");
    enters(t, 2);
    t.backend.type("Hauptstr. 1");
    t.backend.feed(key::kEnter);
    t.backend.type("DE");
    t.backend.feed(key::kEnter);
    t.backend.type("10115");
    t.backend.feed(key::kEnter);
    t.backend.type("Berlin");
    enters(t, 3);   // town, Euro-ID, owner
    t.backend.type(kdnr);
    t.backend.feed(key::kEnter);
    if (word) {
        t.backend.type(word);
        t.backend.feed(key::kEnter);
    }
}

std::vector<std::string> jobs(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        out.push_back(toUtf8(std::string(std::istreambuf_iterator<char>(in), {}), CodePage::Cp850));
    }
    return out;
}

TEST(CustomerCreation, NewCustomerWithTheSearchWordRule) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    typeAddress(t, "200001", "MÜLLER");
    t.backend.feed(key::kEnter);    // the message "Suchwort geändert!"
    enters(t, 4);                   // area, dialling code, telephone, fax: the page ends
    t.backend.feed(key::kEnter);    // keep the input: yes
    t.backend.feed(key::kEsc);      // mail page
    t.backend.feed(key::kEsc);      // kind page
    t.backend.feed(key::kEsc);      // debtor page
    t.backend.feed(key::kEnter);    // web domains: not available yet
    t.backend.feed(key::kEsc);      // locks
    t.backend.feed(key::kEnter);    // owner contact: not available yet
    desk::KDNEU(t.d());
    EXPECT_EQ(t.backend.keysLeft(), 0u);
    auto rec = findCustomerRecord(t.kd(), "200001");
    ASSERT_TRUE(rec);
    t.kd().goTo(*rec);
    EXPECT_EQ(fieldTrim(t.kd(), "SUCHWORT"), "MUELLER");
    EXPECT_EQ(fieldTrim(t.kd(), "NAME1"), "Neuer Laden");
    EXPECT_EQ(fieldText(t.kd(), "NATION"), "DE ");
    EXPECT_EQ(fieldDate(t.kd(), "ERFASSTAM"), t.d().today);
    EXPECT_TRUE(fieldFlag(t.kd(), "ISEDIT"));
    // two beeps at 125 Hz for the changed word
    int beeps = 0;
    for (const auto& tone : t.backend.tones()) beeps += tone.frequency == 125;
    EXPECT_EQ(beeps, 2);
}

TEST(CustomerCreation, TakenNumberEndsTheCreationWithoutARecord) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    uint32_t before = t.kd().lastRec();
    typeAddress(t, "100001", nullptr);
    bool waited = t.runUntilWaiting([&] { desk::KDNEU(t.d()); });
    EXPECT_TRUE(waited);
    std::string screen = t.text();
    EXPECT_NE(screen.find("Die Kunden-Nummer"), std::string::npos);
    EXPECT_NE(screen.find("ist schon für"), std::string::npos);
    EXPECT_NE(screen.find("Musikhaus Klang"), std::string::npos);
    EXPECT_NE(screen.find("vergeben !!"), std::string::npos);

    TestDesk u("deskhome", kIni);
    addOne(u);
    typeAddress(u, "100001", nullptr);
    u.backend.feed(key::kEnter);   // the box
    u.backend.feed(key::kEsc);     // leave the page: the creation ends
    desk::KDNEU(u.d());
    EXPECT_EQ(u.kd().lastRec(), before);
}

TEST(CustomerDebtor, ChangedLimitSendsOneNoticeAfterTheSave) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    enters(t, 7);                 // bank .. revenue account
    t.backend.feed(key::kEnter);  // the payment-kind pick list: keep
    enters(t, 3);                 // price list, rate correction, first term
    t.backend.feed(key::kEnter);  // cash discount
    t.backend.type("15000");
    t.backend.feed(key::kEnter);
    enters(t, 3);                 // shipping, insurance, packing
    t.backend.type("j");          // keep the change
    t.backend.feed(key::kEnter);  // the message that accounting was told
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDDEB(t.d(), false); })) << t.text();
    EXPECT_EQ(t.backend.keysLeft(), 0u);
    EXPECT_EQ(fieldNum(t.kd(), "LIMIT"), 15000);
    auto j = jobs(t.pickup());
    ASSERT_EQ(j.size(), 1u);
    for (const auto& e : fs::directory_iterator(t.pickup())) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string raw(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(raw.find("@@BETREFF \x8E" "nderung"), std::string::npos);   // Ä in OEM 850
    }
    EXPECT_EQ(j[0].rfind("@@EMAIL\r\n@@NRL fibu@example.com\r\n@@VON office@example.com\r\n"
                         "@@BETREFF Änderung von Kunden Debit-Daten@@\r\nBei dem Kunden Nr. 100001\r\n",
                         0),
              0u)
        << j[0];
    EXPECT_NE(j[0].find("Limit bisher :  10.000,00\r\nLimit neu    :  15.000,00\r\n"), std::string::npos) << j[0];
    EXPECT_NE(j[0].find("geändert von : Anna Beispiel"), std::string::npos);
}

TEST(CustomerDebtor, NothingChangedSendsNothing) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    enters(t, 8);
    enters(t, 4);
    enters(t, 1);   // limit
    enters(t, 3);
    t.backend.feed(key::kEnter);   // keep? default no
    desk::KDEDDEB(t.d(), false);
    EXPECT_EQ(t.backend.keysLeft(), 0u);
    EXPECT_TRUE(jobs(t.pickup()).empty());
}

TEST(CustomerDebtor, MissingAccountingAddressIsReportedNotHidden) {
    TestDesk t("deskhome", "[customers]\nlimit_users = ABC\n");
    addOne(t);
    enters(t, 12);
    t.backend.type("15000");
    t.backend.feed(key::kEnter);
    enters(t, 3);
    t.backend.type("j");
    bool waited = t.runUntilWaiting([&] { desk::KDEDDEB(t.d(), false); });
    EXPECT_TRUE(waited);
    EXPECT_NE(t.text().find("NICHT mitgeteilt"), std::string::npos);
    EXPECT_EQ(fieldNum(t.kd(), "LIMIT"), 15000);   // the change itself is saved
}

TEST(CustomerKindPage, DepotFlagKeepsOtherLettersOnlyWhenCleared) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    // the depot flag is the first field after the nine kinds and products in entry order
    desk::pageMask(t.d(), desk::CustomerPage::Kind);
    EXPECT_NE(t.text().find("Depot-Vereinbarung"), std::string::npos);
    int flagsBefore = 7 + 9;   // kinds, products
    enters(t, flagsBefore);
    t.backend.type("J");
    t.backend.feed(key::kEnter);
    enters(t, 5);                 // more flags
    t.backend.feed(key::kEnter);  // the seller pick list: keep
    t.backend.feed(key::kEnter);  // class
    t.backend.type("j");          // keep
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDART(t.d(), false); })) << t.text();
    t.kd().skip(0);
    EXPECT_EQ(fieldTrim(t.kd(), "DEPO_TYPE"), "K");
    // cleared on "WK": the W stays
    testing::setFields(t.kd(), {{"DEPO_TYPE", "WK"}});
    enters(t, 16);
    t.backend.type("N");
    t.backend.feed(key::kEnter);
    enters(t, 7);
    t.backend.type("j");
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDART(t.d(), false); })) << t.text();
    t.kd().skip(0);
    EXPECT_EQ(fieldTrim(t.kd(), "DEPO_TYPE"), "W");
}

// ---- values the checks refused, fields after the last one that can be entered ------------------------

constexpr int kCtrlY = 25;   // empties the field from the cursor on

TEST(CustomerPages, EscAfterARefusedValueKeepsTheRecordsValue) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    t.backend.type("n");                               // no country tool
    t.backend.feed({kCtrlY, key::kEnter, key::kEsc});  // Name 1 emptied: refused; then Esc
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDADR(t.d(), false); })) << t.text();
    EXPECT_EQ(t.backend.keysLeft(), 0u);               // nothing changed: no save question
    t.kd().skip(0);
    EXPECT_EQ(fieldTrim(t.kd(), "NAME1"), "Musikhaus Klang");

    // The same on the mail page with an invalid address.
    t.backend.type("abc");
    t.backend.feed({key::kEnter, key::kEsc});
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDEML(t.d(), false); })) << t.text();
    EXPECT_EQ(t.backend.keysLeft(), 0u);
    t.kd().skip(0);
    EXPECT_EQ(fieldTrim(t.kd(), "EMAIL"), "");
}

TEST(CustomerPages, SaveAfterEscChecksEveryFieldAndNamesTheRefusedOne) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    testing::setFields(t.kd(), {{"ZAHLART", ""}, {"SICZAHLART", ""}});
    t.backend.type("Sparkasse");
    t.backend.feed({key::kEnter, key::kEsc});
    t.backend.type("j");              // keep: the empty payment kind is refused and named
    t.backend.feed(key::kEnter);      // the box
    t.backend.feed(key::kEsc);        // the payment-kind list opens again: Esc gives its first line
    t.backend.feed(key::kEsc);        // leave the page at the price list
    t.backend.type("j");
    t.backend.feed(key::kEnter);      // the notice to accounting was written
    bool waited = t.runUntilWaiting([&] { desk::KDEDDEB(t.d(), false); });
    ASSERT_FALSE(waited) << t.text();
    EXPECT_EQ(t.backend.keysLeft(), 0u);
    t.kd().skip(0);
    EXPECT_EQ(fieldTrim(t.kd(), "BANK"), "Sparkasse");
    EXPECT_EQ(fieldTrim(t.kd(), "ZAHLART"), "Lastschrift");
    EXPECT_EQ(fieldTrim(t.kd(), "SICZAHLART"), "Lastschrift");

    TestDesk u("deskhome", kIni);
    addOne(u);
    testing::setFields(u.kd(), {{"ZAHLART", ""}});
    u.backend.type("X");
    u.backend.feed({key::kEnter, key::kEsc});
    u.backend.type("j");
    ASSERT_TRUE(u.runUntilWaiting([&] { desk::KDEDDEB(u.d(), false); }));
    EXPECT_NE(u.text().find("Ungültige Eingabe in"), std::string::npos) << u.text();
    EXPECT_NE(u.text().find("Zahlungsart"), std::string::npos) << u.text();
}

TEST(CustomerPages, EnterOnTheLastFieldTheUserMayEnterEndsThePage) {
    // The two last lock flags are for the users of the hiding list only.
    TestDesk t("deskhome", kIni);
    addOne(t);
    t.backend.type("J");
    t.backend.feed({key::kEnter, key::kEnter});   // mailings, dunning: the page ends
    t.backend.type("j");                          // keep
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDLOCK(t.d(), false); })) << t.text();
    EXPECT_EQ(t.backend.keysLeft(), 0u);
    t.kd().skip(0);
    EXPECT_TRUE(fieldFlag(t.kd(), "MAILSPERRE"));
}

TEST(CustomerPages, TheCountryNameOfTheNationIsStored) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    {
        xbase::Table::create(t.dir.path() / "Country.dbf", "C_CODE,C,2,0;COUNTRY_EN,C,40,0;COUNTRY_DE,C,40,0",
                             xbase::MemoKind::Fpt);
        xbase::Session s;
        xbase::Table& c = s.open(t.dir.path() / "Country.dbf");
        c.createIndex({"Country.cdx", "id", "C_Code", "", false, false});
        addRecord(c, {{"C_CODE", "AT"}, {"COUNTRY_EN", "Austria"}, {"COUNTRY_DE", "Österreich"}});
        s.closeAll();
    }
    testing::setFields(t.kd(), {{"STRASSE", "Ring 1"}, {"NATION", "DE"}, {"LAND", "Germany"}});
    t.backend.type("n");
    t.backend.feed({key::kEnter, key::kEnter, key::kEnter});   // name 1, name 2, street
    t.backend.type("AT");
    t.backend.feed(key::kEnter);
    t.backend.feed(key::kEsc);
    t.backend.type("j");
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDADR(t.d(), false); })) << t.text();
    t.kd().skip(0);
    EXPECT_EQ(fieldText(t.kd(), "NATION"), "AT ");
    EXPECT_EQ(fieldTrim(t.kd(), "LAND"), "Austria");
}

// A lock interface that lets the other desk save while this one waits for the record.
class LetOtherSaveUi : public common::LockUi {
public:
    explicit LetOtherSaveUi(int go) : go_(go) {}
    void pause(common::LockClock::duration) override { wait(); }
    void sleep(common::LockClock::duration) override { wait(); }
    int ask(const common::LockQuestion&) override { return 1; }   // "warten"

private:
    void wait() {
        if (go_ >= 0) {
            char c = 'g';
            EXPECT_EQ(::write(go_, &c, 1), 1);
            ::close(go_);
            go_ = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int go_;
};

TEST(CustomerPages, TwoUsersSavingOnePageKeepEachOthersFields) {
    TestDesk t("deskhome", kIni);
    addOne(t);
    int locked[2], go[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other desk: holds the record while this one enters the page, then saves its field.
        xbase::Session s;
        xbase::Table& kd = testing::openCustomers(s, t.dir.path());
        kd.setOrder(common::orders::KD_NUMBER);
        bool ok = kd.seek(xq::Value("100001")) && kd.lockRecord();
        char c = ok ? 'l' : 'x';
        bool told = ::write(locked[1], &c, 1) == 1;
        bool heard = ::read(go[0], &c, 1) == 1;
        putText(kd, "EMAIL", "neu@klang.de");
        kd.commit();
        kd.unlock();
        s.closeAll();
        ::_exit(ok && told && heard ? 0 : 1);
    }
    ::close(locked[1]);
    ::close(go[0]);
    char c = 0;
    ASSERT_EQ(::read(locked[0], &c, 1), 1);
    ASSERT_EQ(c, 'l');
    LetOtherSaveUi ui(go[1]);
    common::setLockUi(&ui);
    t.backend.feed(key::kEnter);      // main address: left as read
    t.backend.type("rechnung@klang.de");
    t.backend.feed({key::kEnter, key::kEsc});
    t.backend.type("j");
    bool waited = t.runUntilWaiting([&] { desk::KDEDEML(t.d(), false); });
    common::setLockUi(nullptr);
    testkit::expectChildrenSucceed({child});
    ASSERT_FALSE(waited) << t.text();
    t.kd().skip(0);
    EXPECT_EQ(fieldTrim(t.kd(), "EMAIL"), "neu@klang.de");
    EXPECT_EQ(fieldTrim(t.kd(), "RG_AN"), "rechnung@klang.de");
}

TEST(CustomerPages, TheDebtorPageNeverWritesTheBalance) {
    TestDesk t("deskhome", kIni);   // ABC may see the limit and the balance
    addOne(t);
    testing::setFields(t.kd(), {{"SALDO", "500"}});
    t.backend.type("Bank");
    t.backend.feed({key::kEnter, key::kEsc});
    t.backend.type("j");
    // Invoicing books a balance meanwhile.
    xbase::Session other;
    xbase::Table& kd = testing::openCustomers(other, t.dir.path());
    kd.setOrder(common::orders::KD_NUMBER);
    ASSERT_TRUE(kd.seek(xq::Value("100001")));
    testing::setFields(kd, {{"SALDO", "750"}});
    ASSERT_FALSE(t.runUntilWaiting([&] { desk::KDEDDEB(t.d(), false); })) << t.text();
    t.kd().skip(0);
    EXPECT_EQ(fieldNum(t.kd(), "SALDO"), 750);
    EXPECT_EQ(fieldTrim(t.kd(), "BANK"), "Bank");
    other.closeAll();
}

}  // namespace
}  // namespace xq::customers
