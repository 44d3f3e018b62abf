/*
 * Runs the customer's domain page on a scripted desk with small tables of its own. A test puts
 * link records into kd_dom, queues the keys, calls KDEDWEB and checks the links that remain and
 * the rows on the screen. Keys have to be queued before the call, because the page reads them
 * while it runs. The list's key function is tested on a plain DomainChoice, and one test forks a
 * process that holds a record lock against the page.
 */
#include "console/customers/web_domains.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "common/fields.h"
#include "common/fields_testsupport.h"
#include "common/orders.h"
#include "console/customers/customer_extras_testsupport.h"
#include "platform/textui/keys.h"

namespace xq::customers {
namespace {

namespace key = tui::key;
using testing::addRecord;
using testing::freshTable;
using testing::TestDesk;
using Numbers = std::vector<std::string>;

// Customer 100001 is the current record, three channels are stored and the link table is empty, so
// a test starts with just the links it adds.
struct Fixture {
    std::unique_ptr<TestDesk> t;
    Fixture() {
        t = std::make_unique<TestDesk>("deskhome");
        addRecord(t->kd(), {{"KDNR", "100001"}, {"SUCHWORT", "KLANG"}, {"NAME1", "Musikhaus Klang"}});
        t->kd().setOrder(common::orders::KD_SEARCH);
        t->kd().goTop();
        xbase::Table& dom = freshTable(*t, "xq_dom");
        addRecord(dom, {{"DOM_NR", "001"}, {"DOM_NAME", "brelton.example"}});
        addRecord(dom, {{"DOM_NR", "002"}, {"DOM_NAME", "zora-guitars.example"}});
        addRecord(dom, {{"DOM_NR", "003"}, {"DOM_NAME", "talmo-drums.example"}});
        freshTable(*t, "kd_dom");
    }
    desk::Desk& d() { return t->d(); }
    void link(const char* nr, const char* kdnr = "100001") {
        addRecord(d().session.area("URL"), {{"KDNR", kdnr}, {"DOM_NR", nr}});
    }
};

TEST(WebDomains, SelectionKeys) {
    desk::DomainChoice c{{"001", "002", "003"}, {"brelton", "zora", "talmo"}, {false, true, false}};
    int cursor = 0;
    // The steps share one list and cursor, so the expected marks build on the step before: 'a'
    // marks all three, 'i' turns that into none, 'I' back into all. Another letter moves the
    // cursor to the name starting with it ('t' to talmo at 2, 'b' to brelton at 0) and leaves the
    // marks alone.
    struct Step {
        int key;
        std::vector<bool> marked;
        int cursor;
    } steps[] = {{key::kSpace, {true, true, false}, 0}, {'t', {true, true, false}, 2}, {'a', {true, true, true}, 2},
                 {'i', {false, false, false}, 2},     {'I', {true, true, true}, 2},  {key::kSpace, {true, true, false}, 2},
                 {'b', {true, true, false}, 0}};
    for (const auto& st : steps) {
        EXPECT_TRUE(desk::XASEL(c, st.key, cursor));
        EXPECT_EQ(c.marked, st.marked) << key::name(st.key);
        EXPECT_EQ(cursor, st.cursor) << key::name(st.key);
    }
    EXPECT_FALSE(desk::XASEL(c, key::kEsc, cursor));
    EXPECT_EQ(c.line(0), "* brelton");
    EXPECT_EQ(c.line(2), "- talmo");
}

TEST(WebDomains, NamesAndTheCustomersChannels) {
    Fixture f;
    // Stored as 003, 001, 009, the links come back sorted, and the 002 link of another customer
    // must not appear. 009 has no channel record but stays in the list under the fallback name,
    // third from row 3 and so in row 5.
    f.link("003");
    f.link("001");
    f.link("009");
    f.link("002", "100002");
    EXPECT_EQ(desk::AGETKDDOM(f.d(), "100001"), (Numbers{"001", "003", "009"}));
    EXPECT_EQ(desk::CGETDOMNAME(f.d(), "002"), "zora-guitars.example");
    EXPECT_EQ(desk::CGETDOMNAME(f.d(), "009"), "unbekannte Domain");
    desk::KDWEBMASK(f.d());
    desk::KDWEBDISP(f.d());
    EXPECT_NE(f.t->screen.rowText(1).find("Vetrieb-Domains"), std::string::npos);
    EXPECT_NE(f.t->screen.rowText(3).find("* brelton.example"), std::string::npos);
    EXPECT_NE(f.t->screen.rowText(5).find("* unbekannte Domain"), std::string::npos);
}

TEST(WebDomains, AllThenInvertAndSaveDeletesEveryLink) {
    Fixture f;
    f.link("001");
    f.link("002");
    f.t->backend.type("ai");
    f.t->backend.feed(key::kEsc);
    f.t->backend.type("j");        // keep the changes (the question's default is no for a change)
    desk::KDEDWEB(f.d(), false);
    EXPECT_TRUE(desk::AGETKDDOM(f.d(), "100001").empty());
    EXPECT_NE(f.t->screen.rowText(3).find("Kunde hat keine Domains"), std::string::npos) << f.t->text();
}

TEST(WebDomains, EscAndNoLeaveTheLinks) {
    Fixture f;
    f.link("001");
    // All three are marked when the list ends, so a save would add 002 and 003; the refused
    // question must leave the one link as it was.
    f.t->backend.type("a");
    f.t->backend.feed({key::kEsc, key::kEnter});   // Enter takes the default: no
    desk::KDEDWEB(f.d(), false);
    EXPECT_EQ(desk::AGETKDDOM(f.d(), "100001"), Numbers{"001"});
}

TEST(WebDomains, NewCustomerGetsALinkPerMarkedChannel) {
    Fixture f;
    f.t->backend.feed({key::kSpace, key::kDown, key::kDown, key::kSpace, key::kEsc, key::kEnter});   // default yes
    desk::KDEDWEB(f.d(), true);
    EXPECT_EQ(desk::AGETKDDOM(f.d(), "100001"), (Numbers{"001", "003"}));
}

TEST(WebDomains, ALinkAnotherProcessLocksStaysAndThePageShowsIt) {
    Fixture f;
    f.link("001");
    f.link("002");
    f.link("003");
    std::filesystem::path file = f.d().session.area("URL").path();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int rc = 0;
        try {
            // The child opens its own session on the file, so the lock on record 2 belongs to
            // another process when the parent's page tries to delete that link.
            xbase::Session s;
            xbase::Table& url = s.open(file, {});
            url.goTo(2);   // the link to "002"
            rc = url.lockRecord() ? 0 : 1;
            char c = 1;
            if (write(ready[1], &c, 1) != 1) rc = 3;
            if (read(done[0], &c, 1) != 1) rc = 4;
            s.closeAll();
        } catch (...) {
            rc = 2;
        }
        // _exit ends the child without running the test program's exit handlers; 1 to 4 tell which
        // step failed.
        _exit(rc);
    }
    char c = 0;
    // Blocks until the child has tried its lock; starting the page earlier could delete 002 before
    // the lock stands.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    f.t->backend.type("ai");
    f.t->backend.feed(key::kEsc);
    f.t->backend.type("j");
    desk::KDEDWEB(f.d(), false);
    c = 1;
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(desk::AGETKDDOM(f.d(), "100001"), Numbers{"002"});
    EXPECT_NE(f.t->screen.rowText(3).find("* zora-guitars.example"), std::string::npos) << f.t->text();
    EXPECT_EQ(f.t->screen.rowText(4).find("example"), std::string::npos);
}

// A domain or link table without a field the page reads or writes stops it with table and field
// named, before a link is appended or deleted.
TEST(WebDomains, ATableWithoutADomainFieldIsNamed) {
    struct Case {
        const char* alias;
        const char* field;
        std::function<void(desk::Desk&)> take;
    };
    const Case cases[] = {
        {"URL", "DOM_NR", [](desk::Desk& d) { desk::MAKENEWDOM(d, "002", "100001"); }},
        {"URL", "KDNR", [](desk::Desk& d) { desk::MAKENEWDOM(d, "002", "100001"); }},
        {"URL", "DOM_NR", [](desk::Desk& d) { desk::DELDOMAIN(d, {"001"}, "100001", 0); }},
        {"URL", "DOM_NR", [](desk::Desk& d) { desk::AGETKDDOM(d, "100001"); }},
        {"DOM", "DOM_NAME", [](desk::Desk& d) { desk::CGETDOMNAME(d, "001"); }},
        {"DOM", "DOM_NAME", [](desk::Desk& d) { desk::KDEDWEB(d, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alias) + " " + c.field);
        Fixture f;
        f.link("001");
        common::testing::TableWithout lacking(f.d().session, c.alias, c.field);
        common::testing::expectUnknownField([&] { c.take(f.d()); }, c.alias, c.field);
        xbase::Table& url = f.d().session.area("URL");
        // The test's one link must still be the last record and undeleted: nothing was appended or
        // removed before the missing field was met.
        EXPECT_EQ(url.lastRec(), 1u);
        url.goTo(1);
        EXPECT_FALSE(url.deleted());
        EXPECT_EQ(f.t->backend.keysLeft(), 0u);
    }
}

}  // namespace
}  // namespace xq::customers
