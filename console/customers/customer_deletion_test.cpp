#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/fields_testsupport.h"
#include "common/netlock.h"
#include "console/core/buildprofile.h"
#include "console/customers/customer_desk.h"
#include "console/customers/customer_masks.h"
#include "console/customers/customer_ops.h"
#include "console/customers/customers_testsupport.h"
#include "platform/textui/keys.h"
#include "platform/values/children_testsupport.h"

namespace xq::customers {
namespace {

namespace fs = std::filesystem;
using testing::addRecord;
using testing::TestDesk;

// A lock interface on a clock of its own: bounded locks give up at once, questions are answered no.
class QuickUi : public common::LockUi {
public:
    common::LockClock::time_point now() override { return t; }
    void pause(common::LockClock::duration d) override { t += d; }
    void sleep(common::LockClock::duration d) override { t += d; }
    int ask(const common::LockQuestion&) override { return 2; }
    common::LockClock::time_point t{};
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A print program that writes its arguments, one per line in brackets, to args.txt beside it.
fs::path fakePrintHub(const fs::path& dir) {
    fs::path script = dir / "printhub";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '"
                          << (dir / "args.txt").string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

struct Customer {
    explicit Customer(const char* program, bool withPrintHub = true) {
        std::string ini = "[customers]\ndelete_users = ABC\nexport_delete_users = ABC\n[printhub]\nprogram = ";
        ini += withPrintHub ? (dir.path() / "printhub").string() : std::string("/nonexistent/printhub");
        ini += "\n";
        if (withPrintHub) fakePrintHub(dir.path());
        t = std::make_unique<TestDesk>(program, ini);
        addRecord(t->kd(), {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"}, {"PLZ", "10115"},
                            {"ORT", "Berlin"}, {"VERTR", "3"}});
        addRecord(t->kd(), {{"KDNR", "100002"}, {"SUCHWORT", "TON"}, {"NAME1", "Ton und Technik"}, {"PLZ", "50667"},
                            {"ORT", "Köln"}});
        addRecord(t->d().session.area("TEL"), {{"KDNR", "100001"}, {"AP_NAME", "Anna"}});
        EXPECT_TRUE(gotoCustomer(t->kd(), "100001"));
    }
    testing::TempFolder dir;
    std::unique_ptr<TestDesk> t;
    fs::path args() const { return dir.path() / "args.txt"; }
    bool english() const { return !t->d().profile.german; }
    // Deletes through the build's own function; true when the customer is gone.
    bool remove() {
        if (english()) desk::NKDDEL(t->d());
        else desk::KDDEL(t->d());
        return kdnrFree(t->kd(), "100001");
    }
};

struct DeletionCase {
    const char* program;
    const char* code;
};

class CustomerDeletion : public ::testing::TestWithParam<DeletionCase> {};

// Every build hands the print program its own print code, the representative area, number and
// name, postcode and town; the contacts are gone afterwards.
TEST_P(CustomerDeletion, HandsThePrintProgramTheBuildsPrintCode) {
    Customer c(GetParam().program);
    c.t->backend.type(c.english() ? "y" : "j");
    EXPECT_TRUE(c.remove());
    EXPECT_EQ(readAll(c.args()), std::string("[17]\n[") + GetParam().code +
                                     "]\n[3]\n[100001     Musikhaus Klang]\n[10115      Berlin]\n");
    EXPECT_EQ(CTEXT_KDTEL(c.t->d().session.area("TEL"), "100001", {}), "Contact no found !");
    EXPECT_EQ(c.t->backend.keysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Builds, CustomerDeletion,
                         ::testing::Values(DeletionCase{"deskhome", "GER"}, DeletionCase{"deskexport", "EXP"},
                                           DeletionCase{"deskpoland", "PL"}, DeletionCase{"deskbenelux", "BN"},
                                           DeletionCase{"deskbritain", "ENG"}, DeletionCase{"deskczech", "CZ"},
                                           DeletionCase{"deskusa", "US"}),
                         [](const auto& info) { return std::string(info.param.program); });

TEST(CustomerDeletionBranch, AsksInEnglishAndTellsOfOpenBackorders) {
    Customer c("deskbritain");
    ASSERT_TRUE(c.t->runUntilWaiting([&] { desk::NKDDEL(c.t->d()); }));
    std::string shown = c.t->text();
    EXPECT_NE(shown.find("Delete Customer"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Musikhaus Klang"), std::string::npos);
    EXPECT_NE(shown.find("Please, confirm."), std::string::npos);
    c.t->screen.closeAll();

    // "no" (the default) keeps the customer and starts nothing
    c.t->backend.feed(tui::key::kEnter);
    EXPECT_FALSE(c.remove());
    EXPECT_FALSE(fs::exists(c.args()));

    desk::customerHooks().LOPENAUF = [](desk::Desk&, std::string_view) { return true; };
    bool waited = c.t->runUntilWaiting([&] { desk::NKDDEL(c.t->d()); });
    desk::customerHooks() = {};
    EXPECT_TRUE(waited);
    EXPECT_NE(c.t->text().find("This Customer can not be deleted because of open Backorders !!!"), std::string::npos)
        << c.t->text();
    EXPECT_FALSE(kdnrFree(c.t->kd(), "100001"));
}

// The print program's message stays German in the English builds, and the deletion goes on.
TEST(CustomerDeletionBranch, AMissingPrintProgramIsToldAndTheCustomerDeletedAllTheSame) {
    Customer c("deskusa", false);
    c.t->backend.type("y");
    bool waited = c.t->runUntilWaiting([&] { desk::NKDDEL(c.t->d()); });
    ASSERT_TRUE(waited);
    EXPECT_NE(c.t->text().find("Das Programm 'printhub.exe' konnte nicht gefunden/gestartet werden."),
              std::string::npos)
        << c.t->text();
    c.t->screen.closeAll();
    c.t->backend.type("y");
    c.t->backend.feed(tui::key::kEnter);
    uint32_t rec = desk::NKDDEL(c.t->d());
    EXPECT_TRUE(kdnrFree(c.t->kd(), "100001"));
    EXPECT_EQ(rec, c.t->kd().recno());
    EXPECT_FALSE(c.t->kd().eof());
}

// While another desk holds the customer's lock the branch deletion does nothing: no question, no
// print program, the contacts stay.
TEST(CustomerDeletionBranch, NothingHappensWhileAnotherProcessLocksTheCustomer) {
    Customer c("deskpoland");
    uint32_t rec = c.t->kd().recno();
    fs::path locked = c.dir.path() / "locked", release = c.dir.path() / "release";
    fs::path table = c.t->dir.path() / "kunden.dbf";
    // The child's word arrives whole: written beside and renamed, so the parent never reads it half.
    auto tell = [&](const std::string& word) {
        fs::path part = locked;
        part += ".part";
        std::ofstream(part) << word;
        fs::rename(part, locked);
    };
    pid_t child = ::fork();
    if (child == 0) {
        int rc = 1;
        std::string why = "no lock";
        try {
            xbase::Session s;
            xbase::Table& kd = s.open(table, {});
            if (kd.lockRecord(rec)) {
                tell("1");
                // The parent releases the lock; a parent that failed early is not waited for forever.
                for (int i = 0; i < 4000 && !fs::exists(release); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                rc = 0;
            }
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (rc) tell(why);
        ::_exit(rc);
    }
    // The lock is released and the child waited for also when an assertion ends the test early.
    struct Release {
        fs::path file;
        pid_t child;
        bool done = false;
        void now() {
            if (done) return;
            done = true;
            std::ofstream(file) << "1";
            testkit::expectChildrenSucceed({child});
        }
        ~Release() { now(); }
    } releaseChild{release, child};
    for (int i = 0; i < 2000 && !fs::exists(locked); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(readAll(locked), "1");
    QuickUi ui;
    common::setLockUi(&ui);
    uint32_t after = desk::NKDDEL(c.t->d());   // no key fed: a question would end the test here
    common::setLockUi(nullptr);
    releaseChild.now();
    EXPECT_EQ(after, rec);
    EXPECT_FALSE(kdnrFree(c.t->kd(), "100001"));
    EXPECT_FALSE(fs::exists(c.args()));
    EXPECT_NE(CTEXT_KDTEL(c.t->d().session.area("TEL"), "100001", {}), "Contact no found !");
}

// A customer or contact table without a field the deletion reads or prints stops it with table and
// field named: the customer and its contacts stay, the print program is not started.
TEST(CustomerDeletionFields, ATableWithoutAFieldOfTheDeletionIsNamed) {
    struct Case {
        const char* program;
        const char* alias;
        const char* field;
    };
    const Case cases[] = {{"deskhome", "KD", "ORT"},
                          {"deskbritain", "KD", "VERTR"},
                          {"deskhome", "TEL", "AP_NAME"},
                          {"deskexport", "TEL", "GEBDAT"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.program) + " " + k.alias + " " + k.field);
        Customer c(k.program);
        common::testing::TableWithout lacking(c.t->d().session, k.alias, k.field);
        ASSERT_TRUE(gotoCustomer(c.t->kd(), "100001"));
        c.t->backend.type(c.english() ? "y" : "j");
        common::testing::expectUnknownField([&] { c.remove(); }, k.alias, k.field);
        c.t->screen.closeAll();
        EXPECT_FALSE(kdnrFree(c.t->kd(), "100001"));
        EXPECT_FALSE(fs::exists(c.args()));
        EXPECT_EQ(c.t->d().session.area("TEL").lastRec(), 1u);
        EXPECT_TRUE(c.t->kd().lockedRecords().empty());
    }
}

}  // namespace
}  // namespace xq::customers
