/*
 * Drives the goods-issue functions with scripted keys on a desk whose tables lie in a temporary
 * folder, then checks screen, register and written files. Keys are fed first and the function is
 * started afterwards: runUntilWaiting tells whether it was still waiting for a key when they ran
 * out, screenWhenWaiting returns the screen at that point. The fixture holds an invoice and a
 * credit note with the same number, so a look-up that ignores the document type is noticed. Many
 * functions act on the current register record, so tests seek the invoice before calling them.
 * Branch desks, direct dispatch and the dispatch-way table have tests of their own at the end.
 */
#include "console/orders/goods_issue.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "common/catalogue.h"
#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "common/netlock.h"
#include "common/orders.h"
#include "console/orders/dispatch_ways.h"
#include "console/orders/goods_testsupport.h"
#include "console/orders/shared_file.h"
#include "console/orders/sscc.h"
#include "platform/textui/keys.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

namespace xq::orders {
namespace {

namespace key = tui::key;
using testing::GoodsDesk;

// The search resumes one character after a hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
}

TEST(GoodsIssueLists, KeysOfTheIssueAndWayLists) {
    // Both lists must react alike. Enter, a letter and F4 stand for the keys that leave the list
    // open.
    const struct {
        int key;
        ListKey what;
    } cases[] = {{key::kEsc, ListKey::Close}, {key::kF3, ListKey::Act}, {key::kEnter, ListKey::Continue},
                 {'x', ListKey::Continue}, {key::kF4, ListKey::Continue}};
    for (const auto& c : cases) {
        EXPECT_EQ(AURAUSFKT(c.key), c.what) << c.key;
        EXPECT_EQ(VERSEDFKT(c.key), c.what) << c.key;
    }
}

// Gives each test a fresh desk with one customer and three documents, none of them issued.
struct GoodsIssueTest : ::testing::Test {
    GoodsDesk g;
    void SetUp() override {
        g.addCustomer("012345", "Muster GmbH", "Hauptstr. 1", "de", "D-12345", "Berlin");
        g.addDocument("000123", "R", "012345", "01-Paketdienst");
        // The same number as the invoice before it, differing in type; bookings and look-ups must
        // pass it by.
        g.addDocument("000123", "G", "012345", "97-Gutschrift");
        g.addDocument("000124", "R", "012345", "01-Paketdienst");
    }
    xbase::Table& fakt() { return g.fakt(); }
    // Seeks by number and type joined, as in "000123R", so invoice and credit note can be asked
    // for separately. It changes the register's order and leaves the record found as the current
    // one.
    bool booked(const char* number, const char* kind) {
        xbase::Table& f = fakt();
        f.setOrder(common::orders::FAKT_NUMBER);
        EXPECT_TRUE(f.seek(Value(std::string(number) + kind), false));
        return f.logical(f.field("DFUE"));
    }
    std::string csv() { return readWhole(g.carrier() / "WAUFTRAG.CSV"); }
    template <typename F>
    std::string screenWhenWaiting(F&& f) {
        return g.screenWhenWaiting(f);
    }
    // The way change of the current invoice: F3 in the line list, then the pick list keys.
    void changeWay(std::initializer_list<int> pick) {
        // F3 closes the line list and the remaining keys go to the pick list. The result must be
        // false: the change has finished and no question is open.
        g.backend.feed(key::kF3);
        g.backend.feed(pick);
        EXPECT_FALSE(g.runUntilWaiting([&] { VERSARTEDIT(g.d()); })) << g.text();
    }
};

// Prints twice for one invoice and checks that the numbering of the labels continues from the
// first run.
TEST_F(GoodsIssueTest, LabelsCarryOneSsccEachAndTheNextRunGoesOn) {
    ASSERT_TRUE(seekInvoice(fakt(), "000123"));
    g.backend.feed(key::kEnter);   // the planned way from the pick list
    g.backend.feed(key::kEnter);   // the clerk
    g.backend.type("2");
    g.backend.feed(key::kEnter);
    ASSERT_FALSE(g.runUntilWaiting([&] { PUTRAUSDATE(g.d(), false); })) << g.text();
    std::string labels = readWhole(g.labels());
    EXPECT_EQ(labels.substr(0, 4), "FORM");
    EXPECT_EQ(count(labels, "FK\"XQ1\""), 2u);
    // After "00" come the digit 3, 1234567, the running number 000, the invoice 000123 and a check
    // digit. Weighted 3 and 1 in turn from the left, the 17 digits add up to 75, so 5 completes
    // them to 80.
    EXPECT_NE(labels.find("B750,547,1,0,2,4,104,B,\"00312345670000001235\""), std::string::npos);
    // The second label differs in the running number 001. Its 1 has the weight 3, the sum becomes
    // 78 and the check digit 2.
    EXPECT_NE(labels.find("B750,547,1,0,2,4,104,B,\"00312345670010001232\""), std::string::npos);
    EXPECT_NE(labels.find("A508,430,1,4,2,1,N,\"01-Paketdienst\""), std::string::npos);
    EXPECT_FALSE(booked("000123", "R")) << "labels alone book nothing";

    ASSERT_TRUE(seekInvoice(fakt(), "000123"));
    g.backend.feed({key::kEnter, key::kEnter});
    g.backend.type("1");
    g.backend.feed(key::kEnter);
    ASSERT_FALSE(g.runUntilWaiting([&] { PUTRAUSDATE(g.d(), false); })) << g.text();
    // The first run used 0 and 1, so this label must have 2. Starting again at 0 would put a
    // number already used on another parcel.
    EXPECT_NE(readWhole(g.labels()).find(ssccOf('3', "1234567", 2, "000123")), std::string::npos);
}

// The way pick list of the booking window opens beneath the window: the window's captions and
// its lower border stay as they were while the list is shown.
TEST_F(GoodsIssueTest, TheWayPickListLeavesTheWindowWhole) {
    ASSERT_TRUE(seekInvoice(fakt(), "000123"));

    // No keys are fed, so the call stops in the pick list that the way field opens on entry; here
    // true is the expected result.
    ASSERT_TRUE(g.runUntilWaiting([&] { PUTRAUSDATE(g.d(), true); }));
    std::string screen = g.text();
    int captionRow = -1, listRow = -1;
    for (int r = 0; r < 43; ++r) {
        std::string row = g.screen.rowText(r);
        if (row.find("Bearbeiter") != std::string::npos) captionRow = r;
        // The invoice's own way is 01-Paketdienst, so this text can come only from the list. The
        // first row showing it is kept.
        if (row.find("97-Gutschrift") != std::string::npos && listRow < 0) listRow = r;
    }
    ASSERT_GE(captionRow, 0) << screen;
    // the window's lower border, whole, and the list beneath it
    int borderRow = -1;
    // The first lower corner beneath the clerk's caption belongs to the booking window; a list
    // drawn over the window would hide it.
    for (int r = captionRow + 1; r < 43 && borderRow < 0; ++r)
        if (g.screen.rowText(r).find("└") != std::string::npos) borderRow = r;
    ASSERT_GT(borderRow, captionRow) << screen;
    EXPECT_NE(g.screen.rowText(borderRow).find("┘"), std::string::npos) << screen;
    EXPECT_GT(listRow, borderRow) << screen;
}

TEST_F(GoodsIssueTest, PenBooksTheInvoiceNotTheCreditNoteAndOnlyOnce) {
    g.backend.type("000123");
    // The four Enters confirm the search, the planned way, the clerk and a label count of 0. After
    // the booking the series returns to the search, where the same number is typed again.
    g.backend.feed({key::kEnter, key::kEnter, key::kEnter, key::kEnter});
    g.backend.type("000123");
    g.backend.feed(key::kEnter);
    std::string second = screenWhenWaiting([&] { PENREAD(g.d()); });
    EXPECT_NE(second.find("wurde schon ausgebucht !!!"), std::string::npos) << second;
    // Scanning once more and leaving: the box, then Esc in the search.
    g.backend.type("000123");
    g.backend.feed({key::kEnter, key::kEnter, key::kEsc});
    ASSERT_FALSE(g.runUntilWaiting([&] { PENREAD(g.d()); })) << g.text();
    EXPECT_TRUE(booked("000123", "R"));
    // Reads the record that booked() has just made current, so the check of the credit note, which
    // moves the register, has to come last.
    EXPECT_EQ(xq::trim(fakt().str(fakt().field("RAUS_VON"))), "MKL");
    EXPECT_EQ(fakt().date(fakt().field("RAUS_AM")), g.d().today);
    // The credit note shares the number, so this fails if the search or the booking takes the
    // wrong type.
    EXPECT_FALSE(booked("000123", "G"));
}

// Follows one invoice through four way changes and counts the lines the agent receives.
TEST_F(GoodsIssueTest, AnInvoiceGoesToTheAgentOnceUnlessSentAgainOnPurpose) {
    ASSERT_TRUE(seekInvoice(fakt(), "000124"));
    // The list opens on the present way, so two steps down from 01 reach 08, and two steps up lead
    // back.
    changeWay({key::kDown, key::kDown, key::kEnter});   // 01 -> 08: sent
    EXPECT_EQ(xq::trim(fakt().str(fakt().field("VERSANDART"))), "08-Dachser");
    changeWay({key::kUp, key::kUp, key::kEnter});       // away
    changeWay({key::kDown, key::kDown, key::kEnter});   // 08 again: listed, not sent again
    std::vector<std::string> lines;
    std::string text = csv();
    // Cuts at each CR LF. Text after the last line end is not collected, so a line without its end
    // would be missing from the count.
    for (size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2) lines.push_back(text.substr(p, e - p));
    // The heading and one invoice line: the return to 08 must not have added another.
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0].substr(0, 16), "Auftragsnummer;E");
    // The customer was entered with "de" and "D-12345"; the agent's line has the country in
    // capitals and the postcode without its prefix.
    EXPECT_EQ(lines[1], "000124;Muster GmbH;\"\";\"\";Hauptstr. 1;DE;12345;Berlin;012345;Y;031");
    // The same "08" chosen again: asks, naming the transfer; yes sends a second line.
    g.backend.feed({key::kF3, key::kEnter});
    std::string question = screenWhenWaiting([&] { VERSARTEDIT(g.d()); });
    EXPECT_NE(question.find("Rechnung 000124 wurde am"), std::string::npos) << question;
    EXPECT_NE(question.find("von MKL an Dachser übergeben."), std::string::npos) << question;
    // The run before stopped at the question, so the change is started afresh with the same keys
    // and this time answered.
    g.backend.feed({key::kF3, key::kEnter});
    g.backend.type("j");
    ASSERT_FALSE(g.runUntilWaiting([&] { VERSARTEDIT(g.d()); })) << g.text();
    EXPECT_EQ(count(csv(), "000124;"), 2u);
    auto log = readWhole(g.carrier() / "LOG" / ("WAUFTRAG_" + carrierStampNow().yymm + ".LOG"));
    // Two entries for two transfers: the change that was not sent again has left no trace in the
    // log.
    EXPECT_EQ(count(log, "MKL  KD 000124;"), 2u) << log;
}

// The recipient's table lacking a field the carrier file needs fails when taken, naming the table
// and the field, instead of sending an address with empty lines.
TEST_F(GoodsIssueTest, ARecipientTableLackingAFieldFailsNamingTableAndField) {
    struct Case {
        const char* alias;
        const char* layout;
        std::vector<std::string> dropped;
        const char* named;
        bool direct;
    };
    // `dropped` is what the table lacks and `named` what the error must report. They differ for
    // DV, where a table without STRASSE is reported by the name ADR1. `direct` makes DV the
    // recipient's table.
    const Case cases[] = {
        {"KD", "kunden", {"NAME2"}, "NAME2", false},
        {"KD", "kunden", {"PLZ"}, "PLZ", false},
        {"KD", "kunden", {"STRASSE"}, "STRASSE", false},
        {"DV", "fakt_dv", {"STRASSE"}, "ADR1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " without " + c.dropped.front());
        common::TableLayout layout = *common::tableLayout(c.layout);
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) {
            return std::find(c.dropped.begin(), c.dropped.end(), f.name) != c.dropped.end();
        });
        std::filesystem::path file = g.dir.path() / "spoilt.dbf";
        // The path has to be noted before the area is closed; it is needed to reopen the real
        // table afterwards.
        std::string saved = g.d().session.area(c.alias).path().string();
        g.d().session.close(c.alias);
        common::createTable(file, layout);
        xbase::TableOptions o;
        o.alias = c.alias;
        // The spoilt table takes over the alias, so the code under test finds it in place of the
        // real one.
        g.d().session.open(file, o);
        ASSERT_TRUE(seekInvoice(fakt(), "000124"));
        ASSERT_TRUE(common::RECLOCK(0, fakt()));
        // The flag on the invoice decides whether the recipient is read from DV or from the
        // customer, so it is set for each case, under a record lock.
        fakt().putLogical(fakt().field("DVERSAND"), c.direct);
        fakt().commit();
        fakt().unlock();
        try {
            PUTINV2DACHS(g.d(), false);
            ADD_FAILURE() << "taken";
        } catch (const common::UnknownFieldError& e) {
            EXPECT_EQ(e.table, std::string(c.alias) + " (spoilt.dbf)");
            EXPECT_EQ(e.field, c.named);
        }
        // The spoilt table is closed before the next case creates the same file again, and the
        // real one returns under its alias.
        g.d().session.close(c.alias);
        g.d().session.open(saved, o);
    }
}

TEST_F(GoodsIssueTest, AFailedTransferIsSentWhenTheWayIsChosenAgain) {
    // Without its folder the agent's file cannot be written, so the transfer fails after the new
    // way has been stored.
    std::filesystem::remove_all(g.carrier());
    ASSERT_TRUE(seekInvoice(fakt(), "000124"));
    g.backend.feed({key::kF3, key::kDown, key::kDown, key::kEnter});
    std::string failed = screenWhenWaiting([&] { VERSARTEDIT(g.d()); });
    EXPECT_NE(failed.find("konnte nicht erstellt werden"), std::string::npos) << failed;
    std::filesystem::create_directories(g.carrier());
    // A single Enter is enough because 08 was stored in spite of the failure. No question may
    // appear, as no finished transfer is on record.
    changeWay({key::kEnter});   // "08" as it stands: not listed, so it goes now
    EXPECT_EQ(count(csv(), "000124;"), 1u);
}

TEST_F(GoodsIssueTest, ABookedInvoiceKeepsItsWay) {
    ASSERT_TRUE(seekInvoice(fakt(), "000124"));
    ASSERT_EQ(bookIssue(fakt(), g.d().today, "01-Paketdienst", "MKL"), Booking::Booked);
    // No keys are fed: false shows that the function returned by itself, without opening the line
    // list.
    EXPECT_FALSE(g.runUntilWaiting([&] { VERSARTEDIT(g.d()); }));   // silently nothing
    EXPECT_EQ(storeWay(fakt(), "08-Dachser"), Booking::AlreadyBooked);
    EXPECT_EQ(bookIssue(fakt(), g.d().today, "02", "ABC"), Booking::AlreadyBooked);
    // The invoice is booked as well, yet the open journal is reported, which fixes the order of
    // the two checks.
    EXPECT_EQ(bookIssue(fakt(), g.d().today, "02", "ABC", [] { return true; }), Booking::JournalOpen);
    EXPECT_EQ(xq::trim(fakt().str(fakt().field("RAUS_VON"))), "MKL");
}

// Two processes try to book the same invoice at about the same time. Which of them wins is left
// open; exactly one must.
TEST_F(GoodsIssueTest, TwoDesksBookingOneInvoiceBookItOnce) {
    std::filesystem::path file = fakt().path();
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // The exit code carries the result to the parent: 0 booked, 1 already booked, 2
            // invoice not found, 4 another refusal, 5 an exception.
            int code = 3;
            try {
                // Each child opens the table in a session of its own, as two desks would, and does
                // not use the one inherited from the parent.
                xbase::Session s;
                xbase::TableOptions o;
                o.alias = "FAKT";
                xbase::Table& f = s.open(file, o);
                f.attachIndex("faktnr.ntx");
                if (!seekInvoice(f, "000124")) ::_exit(2);
                Booking b = bookIssue(f, Date::fromYmd(2026, 12, 16), "01-Paketdienst", i ? "BBB" : "AAA");
                code = b == Booking::Booked ? 0 : b == Booking::AlreadyBooked ? 1 : 4;
            } catch (...) {
                code = 5;
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    int bookedCount = 0, refused = 0;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0) ++bookedCount;
        else if (WEXITSTATUS(status) == 1) ++refused;
    }
    // The sum matters as well: a child that failed with another code would leave one of the two
    // counts at 0.
    EXPECT_EQ(bookedCount, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(booked("000124", "R"));
}

TEST_F(GoodsIssueTest, LookupsNeverTakeTheCreditNote) {
    ASSERT_TRUE(seekInvoice(fakt(), "000123"));
    EXPECT_EQ(fakt().str(fakt().field("BELEGART")), "R");
    EXPECT_FALSE(seekInvoice(fakt(), "000999"));
    // An invoice not yet issued gives blanks in the width asked for, here five, so columns built
    // from it keep their place.
    EXPECT_EQ(CGETRAUSVIA(g.d(), "000123", 5), "     ");
    ASSERT_EQ(bookIssue(fakt(), g.d().today, "02-Spedition", "MKL"), Booking::Booked);
    // The register is moved off to its first record so that the check after the look-ups can tell
    // whether they restored the position.
    fakt().goTop();
    uint32_t rec = fakt().recno();
    // Cut to the width asked for: five characters of "02-Spedition".
    EXPECT_EQ(CGETRAUSVIA(g.d(), "000123", 5), "02-Sp");
    EXPECT_EQ(CGETRAUSDATE(g.d(), "000123"), "16.12.26");
    EXPECT_EQ(fakt().recno(), rec);
    EXPECT_FALSE(LISDVERSAND(g.d(), "000123"));
    EXPECT_FALSE(LISDEPOT(g.d(), "000123"));
    EXPECT_FALSE(LFINDDVDATA(g.d(), "000123"));
}

// A table lacking a field goods issue reads or writes stops it when the table is taken, naming
// table and field: the invoice is neither booked nor given a new way, and no label, SSCC or
// carrier line is written.
TEST_F(GoodsIssueTest, ATableLackingAFieldStopsGoodsIssueBeforeAnythingIsWritten) {
    // Asks for one label on purpose, since the customer table is read for the label's address and
    // would not be needed with a count of 0.
    auto bookWithALabel = [&] {
        g.backend.feed({key::kEnter, key::kEnter});   // the planned way, the clerk
        g.backend.type("1");
        g.backend.feed(key::kEnter);
        PUTRAUSDATE(g.d(), true);
    };
    struct Case {
        const char* alias;
        const char* field;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"FAKT", "RAUS_VON", [&] { bookIssue(fakt(), g.d().today, "02-Spedition", "MKL"); }},
        {"FAKT", "DFUE", [&] { storeWay(fakt(), "02-Spedition"); }},
        {"FAKT", "VERSANDART", [&] { PUTRAUSDATE(g.d(), true); }},
        {"FAKT", "DATUM", [&] { WARENAUSGANG(g.d()); }},
        {"FAKT", "LF_ADR", [&] { PUTINV2DACHS(g.d(), false); }},
        {"AUF", "LFTERMIN", [&] { AURAUS(g.d(), true); }},
        {"KD", "LAND", bookWithALabel},
        {"DV", "NAME", [&] { PUTINV2DACHS(g.d(), false); }},
        {"ADR", "ZIP", [&] { PUTINV2DACHS(g.d(), false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " without " + c.field);
        // The table lacks its field for the length of one round; the next round starts with the
        // complete table again.
        common::testing::TableWithout without(g.d().session, c.alias, c.field);
        ASSERT_TRUE(seekInvoice(fakt(), "000124"));
        common::testing::expectUnknownField(c.run, c.alias, c.field);
        // In the round with the label this shows that the window was answered in full, so the stop
        // came after the entry and still before the booking.
        EXPECT_EQ(g.backend.keysLeft(), 0u);
        // The function may have moved the register before it failed, so the invoice is sought
        // again before its fields are checked.
        ASSERT_TRUE(seekInvoice(fakt(), "000124"));
        EXPECT_FALSE(common::fieldFlag(fakt(), "DFUE"));
        EXPECT_TRUE(common::fieldDate(fakt(), "RAUS_AM").empty());
        EXPECT_EQ(common::fieldTrim(fakt(), "RAUS_VON"), "");
        // In the round without VERSANDART there is no such field to read.
        if (std::string(c.field) != "VERSANDART") {
            EXPECT_EQ(common::fieldTrim(fakt(), "VERSANDART"), "01-Paketdienst");
        }
        EXPECT_FALSE(std::filesystem::exists(g.labels()));
        EXPECT_FALSE(std::filesystem::exists(g.d().dataDir / "sscc.log"));
        EXPECT_FALSE(std::filesystem::exists(g.carrier() / "WAUFTRAG.CSV"));
        EXPECT_TRUE(std::filesystem::is_empty(g.carrier() / "LOG"));
    }
}

}  // namespace
}  // namespace xq::orders

namespace xq::orders {
namespace {

TEST_F(GoodsIssueTest, TheScreenStartsAtTheLastDocumentAndItsItemsWork) {
    // The hot letter of the label item. No search comes before it, so the number in the window
    // title proves on which document the screen opened.
    g.backend.feed('E');
    std::string screen = screenWhenWaiting([&] { WARENAUSGANG(g.d()); });
    EXPECT_NE(screen.find("Warenausgangs-Übersicht"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Etikett für Rechnung 000124"), std::string::npos) << screen;
}

}  // namespace
}  // namespace xq::orders

namespace xq::orders {
namespace {

// The English screen's column heads are English, the way's too.
TEST(GoodsIssueBranch, TheShipmentReportSpeaksEnglish) {
    // The program name selects the build, and with it the English texts.
    testing::GoodsDesk g("deskbritain");
    g.addCustomer("300001", "Music Ltd", "1 High Street", "GB", "SW1A 1AA", "London");
    g.addDocument("000123", "R", "300001", "01-Paketdienst");
    std::string screen = g.screenWhenWaiting([&] { WARENAUSGANG(g.d()); });
    EXPECT_NE(screen.find("Shipment-Report"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Shipped  via"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("VersArt"), std::string::npos) << screen;
}

TEST(GoodsIssueBranch, LabelsOfABranchCarryItsDigitAndFirstAddressLine) {
    // The setting carries the program's name, so it takes precedence over the general digit, and
    // the label's number begins with 6.
    testing::GoodsDesk g("deskpoland", "sscc_extension_deskpoland = 6\n");
    g.addCustomer("400001", "Muzyka Sp. z o.o.", "ul. Polna 1", "PL", "PL-00-950", "Warszawa");
    g.addDocument("000123", "R", "400001", "01-Paketdienst");
    g.backend.feed({key::kEnter, key::kEnter});
    g.backend.type("1");
    g.backend.feed(key::kEnter);
    ASSERT_FALSE(g.runUntilWaiting([&] { PUTRAUSDATE(g.d(), false); })) << g.text();
    std::string labels = readWhole(g.labels());
    EXPECT_NE(labels.find("\"" + ssccOf('6', "1234567", 0, "000123") + "\""), std::string::npos) << labels;
    // The line ends on both sides make sure that the street stands alone on its line.
    EXPECT_NE(labels.find("\r\nul. Polna 1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace xq::orders

namespace xq::orders {
namespace {

TEST(DirectDispatch, TheAnswerAndTheAddress) {
    testing::GoodsDesk g;
    std::string answer = "X";
    DirectAddress a;
    // Neither yes nor no, so the answer is refused.
    EXPECT_FALSE(LDVERSAND(g.d(), false, answer, a));
    // A lower-case answer is accepted, and for no without a known address no keys are needed.
    answer = "n";
    EXPECT_TRUE(LDVERSAND(g.d(), false, answer, a));   // no window for no
    EXPECT_TRUE(a.empty());

    answer = "J";
    g.backend.feed(key::kEsc);
    EXPECT_TRUE(LDVERSAND(g.d(), false, answer, a));
    EXPECT_EQ(answer, "N") << "Esc without an address known";

    answer = "J";
    // The first Enter passes over the salutation. Name, street, postcode and town follow, and the
    // last Enter confirms the country.
    g.backend.feed(key::kEnter);
    g.backend.type("Bühne Nord");
    g.backend.feed(key::kEnter);
    g.backend.type("Hafenstr. 2");
    g.backend.feed(key::kEnter);
    g.backend.type("a-6020");
    g.backend.feed(key::kEnter);
    g.backend.type("Innsbruck");
    g.backend.feed({key::kEnter, key::kEnter});
    ASSERT_FALSE(g.runUntilWaiting([&] { EXPECT_TRUE(LDVERSAND(g.d(), false, answer, a)); })) << g.text();
    EXPECT_EQ(answer, "J");
    EXPECT_EQ(a.name, "Bühne Nord");
    // Typed as "a-6020": the postcode field turns letters into capitals.
    EXPECT_EQ(a.plz, "A-6020");
    EXPECT_EQ(a.ort, "Innsbruck");

    // A known address is kept on Esc, and the answer stays.
    g.backend.feed(key::kEsc);
    // `known` is true and `a` still holds the address entered above, so Esc here means keeping it,
    // not withdrawing the yes.
    EXPECT_TRUE(LDVERSAND(g.d(), true, answer, a));
    EXPECT_EQ(answer, "J");
    EXPECT_EQ(a.name, "Bühne Nord");
}

// ---- the dispatch ways of vers_art ----------------------------------------------------------------------

std::unique_ptr<xbase::Table> waysTable(const std::filesystem::path& dir, const common::TableLayout& layout) {
    // Builds the table from the layout passed in, which may lack a field. Without VERS_ART no
    // record is added, so the fault meets the code under test and not this helper.
    common::createTable(dir / "vers_art.dbf", layout);
    auto t = xbase::Table::open(dir / "vers_art.dbf");
    for (const char* w : {"01-Paketdienst", "08-Dachser"})
        if (t->fieldIndex("VERS_ART") >= 0) {
            t->append();
            t->putStr(t->field("VERS_ART"), w);
            // Skips the two digits and the dash and takes five characters: "Paket" from
            // "01-Paketdienst" and "Dachs" from "08-Dachser".
            if (t->fieldIndex("KURZ_BEZ") >= 0) t->putStr(t->field("KURZ_BEZ"), std::string(w).substr(3, 5));
            t->commit();
        }
    return t;
}

TEST(DispatchWays, TheTablesWaysThenThePseudoWays) {
    testkit::TempFolder dir("ways");
    auto va = waysTable(dir.path(), *common::tableLayout("vers_art"));
    auto ways = dispatchWays(*va, true, false, true);
    // Two ways from the table and four pseudo ways behind them.
    ASSERT_EQ(ways.size(), 6u);
    EXPECT_EQ(ways[0].text, xq::padr("01-Paketdienst", kWayWidth));
    // Short names are padded to seven characters, the width of the way column in the browse.
    EXPECT_EQ(ways[0].shortName, "Paket  ");
    EXPECT_EQ(CGETVBEZ(ways, "08-Dachser"), "Dachs  ");
    // A pseudo way is found by its number alone; a number not in the list gives seven blanks.
    EXPECT_EQ(CGETVBEZ(ways, "98"), "KEINER ");
    EXPECT_EQ(CGETVBEZ(ways, "55"), std::string(7, ' '));
}

TEST(DispatchWays, ATableLackingAFieldFailsNamingTableAndField) {
    for (const char* missing : {"VERS_ART", "KURZ_BEZ"}) {
        testkit::TempFolder dir("ways");
        common::TableLayout layout = *common::tableLayout("vers_art");
        std::erase_if(layout.fields, [&](const xbase::FieldDef& f) { return f.name == missing; });
        auto va = waysTable(dir.path(), layout);
        try {
            dispatchWays(*va, true, false);
            ADD_FAILURE() << "read without " << missing;
        } catch (const common::UnknownFieldError& e) {
            // The table was opened without an alias, and the error names it VERS_ART, with the
            // file in brackets.
            EXPECT_EQ(e.table, "VERS_ART (vers_art.dbf)");
            EXPECT_EQ(e.field, missing);
        }
    }
}

}  // namespace
}  // namespace xq::orders
