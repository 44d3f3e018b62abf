/*
 * Runs purchase orders through the functions that compose, store, send and print them, on the
 * fixture's tables. Work lines for a supplier are laid out first, composeValues supplies the
 * mail's values, and buildOrderJob or sendOrder turns both into a job. The checks then read the
 * job's bytes, the stored tables or the rendered printout. The later group sends the same way
 * while a second handle holds a table locked or the pick-up folder is blocked, and checks how much
 * of the order survives. Lock questions land in ui.asked there, message boxes in the fixture's own
 * `asked`.
 */
#include "orderpad/purchase.h"

#include <gtest/gtest.h>

#include "common/config.h"
#include "common/netlock.h"

#include <fstream>
#include <memory>
#include "orderpad/orderpad_testsupport.h"
#include "orderpad/orderprint.h"
#include "orderpad/tables.h"
#include "platform/print/render.h"
#include "platform/values/codepage.h"
#include "platform/values/text.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

using Purchase = OrderPadFixture;

TEST_F(Purchase, MailJobOfANewOrder) {
    std::string art = knownArticle();
    change("LF", "lfnr", "001", {{"EMAIL3", "third@shenzhen.example"}, {"EMAIL4", ""}}, {});
    // Changes nothing; it makes supplier 001 the current LF record, which the lock below then
    // takes.
    change("LF", "lfnr", "001", {}, {});
    {
        xbase::Table& lf = p.area("LF");
        ASSERT_TRUE(lf.lockRecord());
        put(lf, "COPY2CHN", true);
        put(lf, "COPY2PTN", true);
        lf.commit();
        lf.unlock();
    }
    workLines("001", {{art, 40}});
    // The order date stays empty for a new order, so the subject must carry today's date, 17
    // December 2026.
    Compose c = composeValues(p, SendMode::New, "H12001", "001", Date::fromYmd(2027, 1, 15), Date());
    EXPECT_EQ(c.subject, "Brelton Email Order PO# H12001 from Dec. 17. 2026");
    std::vector<OrderRow> rows = rowsOfWork(p);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].value, 20.0);    // 5.00 per unit of 10 pieces, 40 pieces
    // 5.00 / 10 pieces = 0.50 for one piece, which the mail prints with three decimals.
    EXPECT_DOUBLE_EQ(rows[0].single, 0.5);
    common::JobFile job = buildOrderJob(p, c, rows);
    std::string bytes = job.bytes();
    EXPECT_NE(bytes.find("0.500 EUR"), std::string::npos);
    EXPECT_NE(bytes.find("20.000 EUR"), std::string::npos);
    // The markup characters of the article text become entities, while its line break still has to
    // arrive as a real <br>.
    EXPECT_NE(bytes.find("<td>Bass &lt;Deluxe&gt;<br>black &amp; white</td>"), std::string::npos);
    golden("order_mail.fax", bytes);
}

// A copy flag whose address setting is empty writes no recipient line; the others still do.
TEST_F(Purchase, CopyFlagWithoutAnAddressWritesNoRecipientLine) {
    std::string art = knownArticle();
    change("LF", "lfnr", "001", {}, {});   // the supplier record current
    {
        xbase::Table& lf = p.area("LF");
        ASSERT_TRUE(lf.lockRecord());
        put(lf, "COPY2BUY", true);
        put(lf, "COPY2CHN", true);
        put(lf, "COPY2PTN", true);
        lf.commit();
        lf.unlock();
    }
    // A copy of the settings: edits to it reach p when p.settings is rebuilt from it.
    settings::IniFile ini = p.settings.ini();
    ini.set("orderpad", "buyer_copy", "");
    // Blanks alone must count as no address, just like the empty string above.
    ini.set("orderpad", "partner_copy", "   ");
    p.settings = settings::Settings(ini);
    workLines("001", {{art, 40}});
    Compose c = composeValues(p, SendMode::New, "H12001", "001", Date::fromYmd(2027, 1, 15), Date());
    std::string bytes = buildOrderJob(p, c, rowsOfWork(p)).bytes();
    // An empty address would leave the keyword directly before the line end; a blank one would
    // show as two spaces after @@NRL, which the next check catches.
    EXPECT_EQ(bytes.find("@@NRL \r\n"), std::string::npos) << bytes.substr(0, 300);
    EXPECT_EQ(bytes.find("@@NRL  "), std::string::npos);
    EXPECT_NE(bytes.find("@@NRL shanghai@brelton.example\r\n"), std::string::npos) << bytes.substr(0, 400);
    size_t lines = 0;
    for (size_t at = bytes.find("@@NRL "); at != std::string::npos; at = bytes.find("@@NRL ", at + 1)) ++lines;
    size_t before = lines;
    // `c` is not composed again, so the additional line proves that buildOrderJob reads the copy
    // address from the settings at build time.
    ini.set("orderpad", "buyer_copy", "einkauf@brelton.example");
    p.settings = settings::Settings(ini);
    bytes = buildOrderJob(p, c, rowsOfWork(p)).bytes();
    lines = 0;
    for (size_t at = bytes.find("@@NRL "); at != std::string::npos; at = bytes.find("@@NRL ", at + 1)) ++lines;
    // Compared with the earlier count, so the check does not depend on how many other recipient
    // lines the job holds.
    EXPECT_EQ(lines, before + 1);
}

TEST_F(Purchase, FaxJobCarriesTheDigitsOnly) {
    std::string art = knownArticle();
    workLines("002", {{art, 40}});
    Compose c = composeValues(p, SendMode::New, "H12001", "002", Date::fromYmd(2027, 1, 15), Date());
    // The recipient is padded to 100 characters, hence the trim. It is no mail address, which
    // makes this a fax job.
    EXPECT_EQ(xq::trim(c.first), "Fax 089123456");
    SendResult r = sendOrder(p, c);
    ASSERT_TRUE(r.sent) << r.message;
    ASSERT_EQ(jobs().size(), 1u);
    std::string job = slurp(jobs()[0]);
    // rfind from position 0 matches at the very start or not at all: the number line must open the
    // job, without the word "Fax".
    EXPECT_EQ(job.rfind("@@NUMMER 089123456\r\n@@BETREFF ", 0), 0u);
    golden("order_fax.fax", job);
}

TEST_F(Purchase, StoringANewOrderRaisesTheSupplierBackorder) {
    std::string art = knownArticle();
    workLines("001", {{art, 40}, {art, 0}});
    Compose c = composeValues(p, SendMode::New, "H12001", "001", p.today(), Date());
    SendResult r = sendOrder(p, c);
    ASSERT_TRUE(r.sent);
    bool has = false;
    auto lines = AGETPOS(p, "H12001", has);
    ASSERT_EQ(lines.size(), 1u);   // a line without quantity is not stored
    EXPECT_EQ(lines[0].bestanz, 40);
    xbase::Table& art_ = p.area("ART");
    art_.setOrder("artnr");
    ASSERT_TRUE(art_.seek(xq::Value(art), false));
    EXPECT_EQ(number(art_, "SUPPBO"), 4);   // 40 pieces in units of 10
    xbase::Table& bp = p.area("BP");
    bp.setOrder("bsnr");
    ASSERT_TRUE(bp.seek(xq::Value(std::string("H12001")), false));
    // Year, month, day, hour and minute run together: 17 December 2026, 10:05.
    EXPECT_EQ(text(bp, "TIMESTAMP"), "202612171005");
    EXPECT_EQ(text(bp, "HANDLE_BY"), "DEM");
    // Counted in pieces, unlike SUPPBO above, which counts supplier units.
    EXPECT_EQ(number(bp, "QTY_MISS"), 40);
}

TEST_F(Purchase, NumbersAfterH99999AreRefused) {
    xbase::Table& cnf = p.area("CNF");
    cnf.goTop();
    ASSERT_TRUE(cnf.lockRecord());
    // One below the last number that fits five digits: the first draw gives H99999, the second
    // would need a sixth digit.
    put(cnf, "LASTBESTNR", 99998.0);
    cnf.commit();
    cnf.unlock();
    EXPECT_EQ(CGETNEUBESTNR(p).value_or(""), "H99999");
    EXPECT_FALSE(CGETNEUBESTNR(p).has_value());
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().find("H99999"), std::string::npos);
    cnf.goTop();
    // The refused draw must leave the counter where it was.
    EXPECT_EQ(number(cnf, "LASTBESTNR"), 99999);
}

TEST_F(Purchase, PrintoutBreaksThePageAfterRow70) {
    std::string art = knownArticle();
    std::vector<std::pair<std::string, double>> lines;
    // Quantities run from 10 to 520, so the 52 rows of the same article can be told apart in the
    // dump.
    for (int i = 1; i <= 52; ++i) lines.push_back({art, double(10 * i)});
    workLines("001", lines);
    std::string message;
    // Nothing is stored under H12001 here; the rows come from the work table.
    auto doc = orderDocument(p, true, "H12001", Date::fromYmd(2027, 1, 15), false, &message);
    ASSERT_TRUE(doc.has_value()) << message;
    EXPECT_EQ(doc->pageCount(), 2);
    std::string dump = print::dumpDocument(*doc);
    EXPECT_NE(dump.find("continue Order # H12001"), std::string::npos);
    golden("order_print.txt", dump);
    if (const char* dir = std::getenv("ORDERPAD_SHOTS"); dir && *dir)
        print::writePdf(*doc, fs::path(dir) / "order_print.pdf");
    // An order that does not exist prints nothing.
    EXPECT_FALSE(orderDocument(p, false, "H00001", Date(), false, &message).has_value());
    EXPECT_EQ(message, "Eine Bestellung mit der\r\nPO-Nr. H00001\r\nexistiert nicht !");
}

}  // namespace
}  // namespace xq::orderpad

namespace xq::orderpad {
namespace {

// A lock question answered "give up" at once, on a fake clock.
class GiveUp : public common::LockUi {
public:
    common::LockClock::time_point now() override { return t; }
    // Waiting moves the fake clock instead of the real one, so a lock timeout passes without
    // delay.
    void pause(common::LockClock::duration d) override { t += d; }
    void sleep(common::LockClock::duration d) override { t += d; }
    int ask(const common::LockQuestion& q) override {
        asked.push_back(q.lines.empty() ? "" : q.lines[0]);
        return 2;
    }
    common::LockClock::time_point t{};
    std::vector<std::string> asked;
};

class Failures : public OrderPadFixture {
protected:
    GiveUp ui;
    std::unique_ptr<xbase::Table> other;
    std::string art;
    void SetUp() override {
        OrderPadFixture::SetUp();
        // The lock code keeps a pointer to this fixture's member, so TearDown has to take it back
        // before the fixture is destroyed.
        common::setLockUi(&ui);
        art = knownArticle();
        workLines("001", {{art, 40}});
    }
    void TearDown() override {
        // Closes the second handle first, so that its lock is gone before the base fixture cleans
        // up.
        other.reset();
        common::setLockUi(nullptr);
        OrderPadFixture::TearDown();
    }
    // Another program holds the whole table.
    void holdTable(const char* table) {
        // Opened apart from p's own handle, so that its lock stands in the way of p's appends.
        other = xbase::Table::open(root.path() / table);
        ASSERT_TRUE(other->lockFile());
    }
    bool headerStored() {
        xbase::Table& bs = p.area("BS");
        // A scope left on the table could hide the order from the seek.
        bs.clearScope();
        bs.setOrder("bestnr");
        return bs.seek(xq::Value(std::string("H12001")), false);
    }
};

TEST_F(Failures, AGivenUpHeaderStoresAndSendsNothing) {
    holdTable("bestsys.dbf");
    SendResult r = sendOrder(p, composeValues(p, SendMode::New, "H12001", "001", p.today(), Date()));
    EXPECT_FALSE(r.sent);
    ASSERT_FALSE(ui.asked.empty());
    EXPECT_EQ(ui.asked[0], "The file you want to append is just locked");
    EXPECT_NE(asked.back().find("weder gespeichert noch gesendet"), std::string::npos);
    // The lock is released before the table is read for the header.
    other.reset();
    EXPECT_FALSE(headerStored());
    EXPECT_TRUE(jobs().empty());
}

TEST_F(Failures, AGivenUpLineIsLeftOutOfTheMailToo) {
    holdTable("bestpos.dbf");
    // The header goes into another table and is stored; the append to the locked one is given up,
    // which drops the line from the rows the mail is built from.
    SendResult r = sendOrder(p, composeValues(p, SendMode::New, "H12001", "001", p.today(), Date()));
    EXPECT_TRUE(r.sent);
    other.reset();
    EXPECT_TRUE(headerStored());
    // Starts as true, so the false expected below must come from AGETPOS.
    bool has = true;
    AGETPOS(p, "H12001", has);
    EXPECT_FALSE(has);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(slurp(jobs()[0]).find(art), std::string::npos);
}

TEST_F(Failures, AnUnwritableJobIsReportedAndTheOrderStaysStored) {
    // The pick-up folder is a file: nothing can be written into it.
    fs::remove_all(root.path() / "fax");
    // The temporary stream creates the file and closes it at the end of the statement.
    std::ofstream(root.path() / "fax") << "not a folder";
    SendResult r = sendOrder(p, composeValues(p, SendMode::New, "H12001", "001", p.today(), Date()));
    // Storing comes before writing the job, so `sent` stays true; the empty job path and the
    // message tell of the failure.
    EXPECT_TRUE(r.sent);
    EXPECT_TRUE(r.job.empty());
    EXPECT_NE(r.message.find("ist gespeichert, konnte aber nicht in den Ordner"), std::string::npos);
    EXPECT_NE(r.message.find((root.path() / "fax").string()), std::string::npos);
    EXPECT_TRUE(headerStored());
}

}  // namespace
}  // namespace xq::orderpad
