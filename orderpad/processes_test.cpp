// Two programs on one share: the order counter against the order desk's counter, the supplier
// backorder against a desk writing the same article, and a storing program killed at any moment.
#include <signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "common/config.h"
#include "orderpad/orderpad_testsupport.h"
#include "orderpad/purchase.h"
#include "orderpad/suppliers.h"
#include "orderpad/tables.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/number.h"
#include "platform/xbase/cdx.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

// The rival programs are real processes made with fork, since the locking under test works between
// processes. Children leave through _exit, so they never run the parent's remaining tests or the
// fixture's teardown.
class Processes : public OrderPadFixture {
protected:
    // A second copy of the program, as another buyer (its own tables and locks).
    std::unique_ptr<OrderPad> openAs(const std::string& user) {
        // Shares the settings, paths and clock of p but opens its own session on the same files.
        // It throws on failure because a gtest assertion in a child would not reach the parent;
        // the child's catch turns it into an exit code.
        auto q = std::make_unique<OrderPad>();
        q->settings = p.settings;
        q->paths = p.paths;
        q->workDir = p.workDir;
        q->today = p.today;
        q->secondsOfDay = p.secondsOfDay;
        StartResult r = OPENDBF(*q, user);
        if (!r.ok) throw std::runtime_error(r.message);
        return q;
    }
    // Moves to the first record again, so that the values are read after the other processes have
    // written them.
    xbase::Table& reread(const char* alias) {
        xbase::Table& t = p.area(alias);
        t.goTop();
        return t;
    }
};

// Both children advance a counter in the same record, but each a different one. A child that wrote
// back an old copy of the record would undo the other's steps, and the end values would fall short
// of 60 each.
TEST_F(Processes, OrderNumbersAgainstTheDeskCounterOnOneRecord) {
    const int n = 60;
    double uniqueBefore = number(reread("CNF"), "LASTUNIQUE");
    fs::path numbers = root.path() / "numbers.txt";
    std::vector<pid_t> children;
    for (int who = 0; who < 2; ++who) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // Starts as failure and becomes 0 only after the whole loop, so any exception reaches
            // the parent as exit code 1.
            int rc = 1;
            try {
                if (who == 0) {
                    auto q = openAs("BUA");
                    std::FILE* f = std::fopen(numbers.c_str(), "w");
                    for (int i = 0; i < n; ++i) {
                        auto nr = CGETNEUBESTNR(*q);
                        if (!nr) throw std::runtime_error("no number");
                        std::fprintf(f, "%s\n", nr->c_str());
                    }
                    std::fclose(f);
                } else {
                    auto cnf = xbase::Table::open(root.path() / "xq_cnf.dbf");
                    for (int i = 0; i < n; ++i)
                        if (!common::advanceCounter(*cnf, common::counter::LASTUNIQUE)) throw std::runtime_error("gave up");
                }
                rc = 0;
            } catch (...) {
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    testkit::expectChildrenSucceed(children);
    std::set<std::string> seen;
    std::string all = slurp(numbers);
    for (size_t from = 0; from < all.size();) {
        size_t nl = all.find('\n', from);
        // insert reports false for a number already seen, which catches one handed out twice.
        EXPECT_TRUE(seen.insert(all.substr(from, nl - from)).second);
        from = nl + 1;
    }
    EXPECT_EQ(seen.size(), size_t(n));
    // The numbers have equal length, so the set's text order is also numeric order. 60 different
    // numbers from H12001 to H12060 leave no gap. The expected last number is built by appending
    // n, which works only while n has two digits.
    EXPECT_EQ(*seen.begin(), "H12001");
    EXPECT_EQ(*seen.rbegin(), "H120" + std::to_string(n));
    xbase::Table& cnf = reread("CNF");
    EXPECT_EQ(number(cnf, "LASTBESTNR"), 12000 + n);
    EXPECT_EQ(number(cnf, "LASTUNIQUE"), uniqueBefore + n);
}

TEST_F(Processes, SupplierBackorderAgainstADeskWritingTheArticle) {
    std::string art = knownArticle();   // supplier unit 10
    workLines("001", {{art, 10}});
    ASSERT_TRUE(sendOrder(p, composeValues(p, SendMode::New, "H12001", "001", p.today(), Date())).sent);
    xbase::Table& a = p.area("ART");
    a.setOrder("artnr");
    ASSERT_TRUE(a.seek(xq::Value(art), false));
    // Read after the order was sent, so the difference at the end holds only what the children
    // added.
    const double before = number(a, "SUPPBO");
    const int n = 40;
    std::vector<pid_t> children;
    for (int who = 0; who < 2; ++who) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 1;
            try {
                if (who == 0) {
                    auto q = openAs("BUB");
                    for (int i = 0; i < n; ++i) UPDART(*q, "H12001", false);
                } else {
                    // The desk: stock and supplier backorder of the same record, under its lock.
                    auto t = xbase::Table::open(root.path() / "artikel.dbf");
                    t->attachIndex(root.path() / "artnr.ntx");
                    t->setOrder(1);
                    for (int i = 0; i < n; ++i) {
                        if (!t->seek(xq::Value(art), false)) throw std::runtime_error("no article");
                        while (!t->lockRecord()) ::usleep(100);
                        // Goes to the same record again now that it is locked. The seek read it
                        // before the lock, and adding 1 to that older value could wipe out a
                        // change the other process made in between.
                        t->goTo(t->recno());
                        put(*t, "SUPPBO", number(*t, "SUPPBO") + 1);
                        put(*t, "AKTBESTAND", number(*t, "AKTBESTAND") + 1);
                        t->commit();
                        t->unlock();
                    }
                }
                rc = 0;
            } catch (...) {
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    testkit::expectChildrenSucceed(children);
    ASSERT_TRUE(a.seek(xq::Value(art), false));
    // Every pass of either child has to count as 1: 40 from UPDART and 40 from the desk make 80. A
    // smaller sum means that one side overwrote the other.
    EXPECT_EQ(number(a, "SUPPBO"), before + 2 * n);
}

TEST_F(Processes, TwoBuyersSavingANewSupplierAtOnceGetTwoNumbers) {
    // Both dialogs showed 009; each save draws its number under the supplier table's file lock,
    // the later one is told and takes the next.
    const int rounds = 4;
    std::vector<pid_t> children;
    for (int who = 0; who < 2; ++who) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int rc = 1;
            try {
                auto q = openAs(who == 0 ? "SUA" : "SUB");
                for (int i = 0; i < rounds; ++i) {
                    SupplierValues v;
                    // The number is proposed before the save, so both children can hold the same
                    // one when they call SUPLSAVE.
                    v.lfnr = CMAKENEWLFNR(*q);
                    v.name1 = who == 0 ? "First Buyer's Supplier" : "Second Buyer's Supplier";
                    v.strasse = v.zip = v.ort = "x";
                    if (!SUPLSAVE(*q, v, true)) throw std::runtime_error("not saved");
                }
                rc = 0;
            } catch (...) {
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    testkit::expectChildrenSucceed(children);
    xbase::Table& lf = p.area("LF");
    lf.clearFilter();
    lf.setOrder("lfnr");
    std::set<std::string> numbers;
    size_t all = 0;
    // Counts records and distinct numbers side by side; they differ as soon as two suppliers share
    // a number.
    for (lf.goTop(); !lf.eof(); lf.skip(), ++all) numbers.insert(text(lf, "LFNR"));
    EXPECT_EQ(numbers.size(), all);
    EXPECT_EQ(all, 8u + 2 * rounds);
    // The last digit runs on into letters after 9. With 4 rounds the index is 8 + 8 = 16, which
    // gives 00G; digits sort before letters, so it is also the last in the set.
    EXPECT_EQ(*numbers.rbegin(), "00" + std::string(1, "0123456789ABCDEFG"[8 + 2 * rounds]));
}

// Runs the children one after another and kills them after 0, 4, 8 and so on up to 112 ms; the
// 30th may finish. Tables and indexes are examined only once after all runs, so damage from any of
// them shows up there.
TEST_F(Processes, AStoringProgramKilledAtAnyMomentLeavesNoLineWithoutItsHeader) {
    std::string art = knownArticle();
    // Kill moments spread over the child's start, numbering and storing; the last one finishes.
    const int runs = 30;
    for (int k = 0; k < runs; ++k) {
        const bool last = k == runs - 1;
        const int delayMs = k * 4;
        SCOPED_TRACE(last ? std::string("let finish") : "killed after " + std::to_string(delayMs) + " ms");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                auto q = openAs("KIL");
                xbase::Table& wrk = q->area("WRK");
                // Three lines of 10, 20 and 30 pieces, so a kill can fall between the lines of one
                // order.
                for (int i = 0; i < 3; ++i) {
                    if (!wrk.append()) ::_exit(1);
                    put(wrk, "ARTNR", art);
                    put(wrk, "BESTANZ", 10.0 * (i + 1));
                    put(wrk, "LFNR", "001");
                    wrk.commit();
                }
                auto nr = CGETNEUBESTNR(*q);
                if (!nr) ::_exit(1);
                sendOrder(*q, composeValues(*q, SendMode::New, *nr, "001", q->today(), Date()));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child: %s\n", e.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        if (last) {
            // The last child has up to 30 s to store its order before it is killed too.
            pid_t done = 0;
            // waitpid with WNOHANG returns 0 while the child still runs, so this polls every 5 ms.
            // If done is still 0 afterwards, the child is killed and its status fails the check
            // below.
            for (int waited = 0; (done = ::waitpid(pid, &status, WNOHANG)) == 0 && waited < 30000; waited += 5)
                ::usleep(5000);
            if (done == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
        } else {
            ::usleep(useconds_t(delayMs * 1000));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        // Only the last child's status counts. The others may have been killed or have finished
        // before their delay ran out, and both are fine.
        if (last) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the last child ended with " << status;
        }
    }
    // Every line's order has exactly one header; the indexes are sound.
    auto q = openAs("CHK");
    xbase::Table& bs = q->area("BS");
    // Order 0 walks the records themselves and not an index, so a damaged index cannot hide a
    // header from the count.
    bs.setOrder(0);
    // A multiset keeps duplicates, which the count of each number then reveals.
    std::multiset<std::string> headers;
    for (bs.goTop(); !bs.eof(); bs.skip()) headers.insert(text(bs, "BESTNR"));
    for (const auto& h : headers) EXPECT_EQ(headers.count(h), 1u) << h;
    xbase::Table& cnf = q->area("CNF");
    cnf.goTop();
    // The counter holds the number drawn last, which belongs to the child that was allowed to
    // finish. Only this one must have a header: a killed child may have drawn a number without
    // storing its order, so gaps before it are allowed.
    std::string last = "H" + xq::strZero(number(cnf, "LASTBESTNR"), 5);
    EXPECT_EQ(headers.count(last), 1u) << "the last child had time to store " << last;
    xbase::Table& bp = q->area("BP");
    bp.setOrder(0);
    // Zero headers means an orphaned line, two a doubled order; both fail.
    for (bp.goTop(); !bp.eof(); bp.skip()) EXPECT_EQ(headers.count(text(bp, "BESTNR")), 1u) << text(bp, "BESTNR");
    // Closes this session's tables first, so the check reads index files that it no longer holds
    // open.
    q->session.closeAll();
    for (const char* cdx : {"bestsys.cdx", "bestpos.cdx"}) EXPECT_TRUE(xbase::cdx::check(root.path() / cdx).empty()) << cdx;
}

}  // namespace
}  // namespace xq::orderpad
