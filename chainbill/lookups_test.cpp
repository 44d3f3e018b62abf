// The chain-sales counters (two processes drawing numbers at once, a counter at its end) and the
// look-ups of the order editor.
#include "chainbill/lookups.h"
#include "common/fields.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/startup.h"
#include "platform/values/children_testsupport.h"
#include "platform/values/text.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;

namespace {

// Two processes draw 40 of each kind from the same counters. Starting from 1001 and 101, the 80
// draws must fill 00001001 to 00001080 and 000101 to 000180. A lost lock would show as a number
// drawn twice, and so as a failed insert into the set.
TEST(ChainCounters, TwoProcessesDrawConsecutiveNumbersNeverTwice) {
    ChainRoot root;
    ChainBill& cb = root.start();
    // Closed before the fork: a child inherits the parent's open descriptors and would share their
    // file offsets, so it would not work on the tables as a separate program does.
    cb.session.closeAll();
    const int perChild = 40;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            // Stays 1 unless the whole loop has run, so an exception swallowed below still fails
            // the child; 2 stands for tables that did not open.
            int rc = 1;
            try {
                ChainBill mine;
                // Each process opens the tables on its own, as a second chainbill of another user
                // would.
                mine.user = c == 0 ? xq::common::UserName{"DEA", "DEA"} : xq::common::UserName{"DEB", "DEB"};
                mine.workDir = root.path();
                if (OPENDBFS(mine)) ::_exit(2);
                // Declared inside the try block so that leaving the block flushes and closes it;
                // _exit ends the process without flushing streams.
                std::ofstream out(root.path() / ("drawn" + std::to_string(c)));
                for (int i = 0; i < perChild; ++i) out << *CNEWPOID(mine) << "\n" << *CNEWAUID(mine) << "\n";
                rc = 0;
            } catch (...) {
            }
            ::_exit(rc);
        }
        children.push_back(pid);
    }
    xq::testkit::expectChildrenSucceed(children);
    std::set<std::string> positions, orders;
    for (int c = 0; c < 2; ++c) {
        std::ifstream in(root.path() / ("drawn" + std::to_string(c)));
        std::string pos, ord;
        // Reads the pair in the order the child wrote it, position id first and order number
        // second.
        while (in >> pos >> ord) {
            EXPECT_TRUE(positions.insert(pos).second) << "position id " << pos << " given out twice";
            EXPECT_TRUE(orders.insert(ord).second) << "order number " << ord << " given out twice";
        }
    }
    // An ASSERT, because the lines below dereference the first and last element, which an empty
    // set does not have.
    ASSERT_EQ(positions.size(), 2u * perChild);
    // Leading zeros make text order equal number order, so the first and last elements are the
    // smallest and largest. With 80 distinct values between 1001 and 1080 there is no gap.
    EXPECT_EQ(*positions.begin(), "00001001");
    EXPECT_EQ(*positions.rbegin(), "00001080");
    EXPECT_EQ(*orders.begin(), "000101");
    EXPECT_EQ(*orders.rbegin(), "000180");
}

// The field holds the number given out last: from 999998 the next draw yields 999999, and the one
// after it would need a seventh digit and throws.
TEST(ChainCounters, ACounterAtItsLastNumberGivesOutNothing) {
    ChainRoot root;
    ChainBill& cb = root.start();
    xq::xbase::Table& xf = cb.area("XF");
    xf.goTop();
    ASSERT_TRUE(xf.lockRecord());
    xf.putNum(xf.field("FX_HEAD"), 999998);
    xf.commit();
    // Released before the draw, which takes the lock of this same counter record.
    xf.unlock();
    EXPECT_EQ(CNEWAUID(cb), std::optional<std::string>("999999"));
    EXPECT_THROW(CNEWAUID(cb), NumbersExhausted);
    // The refused draw left the counter at 999999, neither raised nor wrapped round to 0.
    EXPECT_EQ(root.records("exp_cnf", {"FX_HEAD"})[0], "FX_HEAD=999999");
}

TEST(ChainLookups, NamesAddressesAndMinimumQuantities) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    root.customer("600002", "Beta Sound");
    // The two articles differ in the last argument, 12 and 0: the first comes back as it is, the
    // second is raised to 1.
    root.article("EG-1", "001", "01", 50, 10, 0.1, 5, 12);
    root.article("EG-2", "001", "01", 50, 10, 0.1, 5, 0);
    root.group("001", true);
    root.add("fx_adr", {{"ADR_NO", xq::Value("000001")}, {"CUST_ID", xq::Value("600001")},
                        {"NAME1", xq::Value("Entrepôt Sud")}, {"CITY", xq::Value("Marseille")}});
    root.add("fx_brok", {{"BROK_ID", xq::Value("000001")}, {"NAME1", xq::Value("Oceanic Brokers")}});
    ChainBill& cb = root.start();
    EXPECT_EQ(NGETMINVK(cb, "EG-1"), 12);
    EXPECT_EQ(NGETMINVK(cb, "EG-2"), 1);
    EXPECT_EQ(NGETMINVK(cb, "NONE"), 1);
    EXPECT_TRUE(LISAUTOJUNIOR(cb, "001"));
    EXPECT_FALSE(LISAUTOJUNIOR(cb, "999"));
    EXPECT_EQ(CGETSHIPADR(cb, "600001", "000001"), "Entrepôt Sud, Marseille");
    EXPECT_EQ(CGETSHIPADR(cb, "600002", "000001"), "same as of customer");   // another customer's address
    // An order without a ship-to number takes the same fallback text as one with a foreign
    // address.
    EXPECT_EQ(CGETSHIPADR(cb, "600001", ""), "same as of customer");
    EXPECT_EQ(xq::trim(CGETBROKER(cb, "000001")), "Oceanic Brokers");
    // A missing broker yields 40 blanks, not an empty string, so callers have to trim before
    // testing for a name.
    EXPECT_EQ(CGETBROKER(cb, "000009"), std::string(40, ' '));
    EXPECT_EQ(CGETKDNAME(cb, "600002"), "Beta Sound");
    EXPECT_EQ(CGETKDNAME(cb, "699999"), "unknown Customer");
}

TEST(ChainLookups, TheChainSalesNote) {
    // The raw line feed is dropped and each "<br>" becomes CR LF; were it kept, a second break
    // would stand after "one".
    EXPECT_EQ(noteForDisplay("one\n<br>two<br>"), "one\r\ntwo\r\n");
    // CR LF counts as one break, not two, and a lone LF or CR counts as one as well.
    EXPECT_EQ(noteForStorage("one\r\ntwo\nthree\rfour"), "one<br>two<br>three<br>four");
    EXPECT_EQ(noteForDisplay(noteForStorage("one\ntwo")), "one\r\ntwo");
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    ChainBill& cb = root.start();
    EXPECT_EQ(CGETKDINFO(cb, "600001"), "");
    ASSERT_TRUE(SAVEKDINFO(cb, "600001", "first"));
    // The second save must overwrite the record the first one appended; the record count below
    // proves it. The typed "<br>" comes back as a line break.
    ASSERT_TRUE(SAVEKDINFO(cb, "600001", "second<br>line"));
    EXPECT_EQ(CGETKDINFO(cb, "600001"), "second\r\nline");
    EXPECT_EQ(root.records("xkd_memo", {"KDNR"}).size(), 1u);
}

// A memo table without the note field is named with table and field, never read as "".
TEST(ChainLookups, AMissingNoteFieldIsNamed) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    // Created before the start, with TEXT in place of FX_TEXT, so that the program opens a memo
    // table lacking the field.
    xq::xbase::Table::create(root.path() / "xkd_memo.dbf", "KDNR,C,6,0;TEXT,M,10,0", xq::xbase::MemoKind::Fpt);
    ChainBill& cb = root.start();
    // Pass 0 reads the note and pass 1 saves it; both must throw.
    for (int save = 0; save < 2; ++save) {
        try {
            if (save) SAVEKDINFO(cb, "600001", "x");
            else CGETKDINFO(cb, "600001");
            ADD_FAILURE() << "no error for the missing field";
        } catch (const xq::common::UnknownFieldError& e) {
            EXPECT_EQ(e.field, "FX_TEXT");
            EXPECT_NE(std::string(e.what()).find("FX_TEXT"), std::string::npos);
            EXPECT_NE(xq::lower(e.what()).find("xkd_memo"), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

TEST(ChainValueChecks, VatIdsUnderTheChainRules) {
    struct Case {
        const char* id;
        bool placeholder;
        bool valid;
    } cases[] = {
        {"ATU12345678", false, true},  {"ATU1234567", false, false}, {"DE123456789", false, true},
        {"de123456789", false, true},  {"xDE123", true, true},       {"xDE123", false, false},
        {"-", true, true},             {"HR12345678901", false, false}, {"GST 1234567", false, false},
        {"NOVAT", false, false},       {"NL123456789B01", false, true}, {"NL123456789C01", false, false},
        {"RO1234567", false, true},    {"RO0234567", false, false},  {"ESX1234567Y", false, true},
        {"QQ123", false, false},       {"DE12345", false, false},    {"GB123456789", false, true},
    };
    // The same number can change its result with the flag: "xDE123" passes as a placeholder and
    // fails without it. The id is printed so that a failing row can be told apart.
    for (const Case& c : cases) EXPECT_EQ(LVALIDUSTID(c.id, c.placeholder), c.valid) << c.id;
    // Three digits are the fewest that count: "490" is kept, while "12" below gives an empty text.
    // Leading zeros survive, as in "0033123".
    EXPECT_EQ(CGETONLYNUMS("+49 (0)"), "490");
    EXPECT_EQ(CGETONLYNUMS("12"), "");
    EXPECT_EQ(CGETONLYNUMS("0033 - 1 23"), "0033123");
    // Exactly five characters with both signs, the shortest text accepted; "a@bc" has four and no
    // ".", "a.b" has no "@".
    EXPECT_TRUE(LVALIDMAIL("a@b.c"));
    EXPECT_FALSE(LVALIDMAIL("a@bc"));
    EXPECT_FALSE(LVALIDMAIL("a.b"));
}

TEST(ChainLookups, SuppliersArticlesTextsAndAttachments) {
    ChainRoot root;
    root.supplier("0A1", "sales@a1.example");
    root.article("GT-1", "001", "A1", 10);
    root.add("fx_postx", {{"CUST_ID", xq::Value("600001")}, {"REC_ID", xq::Value("00010101")}, {"TEXT", xq::Value("Gold finish")}});
    ChainBill& cb = root.start();
    EXPECT_EQ(CGETLFNAME(cb, "0A1"), "Supplier 0A1");
    EXPECT_EQ(CGETLFNAME(cb, "0ZZ"), "unknown Supplier");
    EXPECT_EQ(CGETARTLFNR(cb, "GT-1"), "0A1");
    EXPECT_EQ(CGETARTLFNR(cb, "NONE"), "000");
    EXPECT_EQ(CGET_ISN(cb, "NONE"), std::string(10, ' '));
    EXPECT_EQ(xq::trim(CGETAUFTXT(cb, "00010101")), "Gold finish");
    EXPECT_EQ(xq::trim(CGETAUFTXT(cb, "00010199")), "");
    cb.paths.add("g:\\david\\attach\\", root.path() / "attach");
    {
        // The folder is written through a second opening of the file, as another program would do
        // it.
        auto t = xq::xbase::Table::open(root.path() / "xq_cnf.dbf", {});
        t->goTop();
        t->lockRecord();
        t->put(t->field("ATTACHMENT"), xq::Value("g:\\david\\attach\\"));
        t->commit();
        t->unlock();
    }
    // Moving by zero records makes the program's own table read its current record again, so that
    // it sees the folder written above.
    cb.area("CF").skip(0);
    EXPECT_EQ(CATTACHFILE(cb, "R000001.pdf"), root.path() / "attach" / "R000001.pdf");
    // Broker, ship-to and document numbers each from their own counter.
    EXPECT_EQ(CNEWBROID(cb).value_or(""), "000001");
    EXPECT_EQ(CNEWBROID(cb).value_or(""), "000002");
    EXPECT_EQ(CNEWSHIPID(cb).value_or(""), "000001");
    EXPECT_EQ(CNEWINVID(cb, true).value_or(""), "000001");
    // Also 000001 although a credit note has just been drawn: the two kinds count separately.
    EXPECT_EQ(CNEWINVID(cb, false).value_or(""), "000001");
}

}  // namespace
