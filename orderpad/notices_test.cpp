/*
 * Drives the notices against tables and a pick-up folder on disk, then checks the outcome
 * returned, the job files written and the promised dates in auftrag. The Notices fixture gives the
 * first three customers known contact data, and its tests add their own order lines. Because the
 * code under test opens kunden and auftrag itself under the same aliases, the fixture closes its
 * own before a call and opens them again before looking at the results. The DemoNotices test works
 * on the data as it comes and opens neither table itself.
 */
#include "orderpad/notices.h"

#include <gtest/gtest.h>
#include <fstream>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "orderpad/orderpad_testsupport.h"
#include "orderpad/tables.h"

namespace fs = std::filesystem;

namespace xq::orderpad {
namespace {

// Two articles nobody has in stock and three customers: one with a mail address, one reached by
// fax only, one with neither. Order lines are made per test; the new supplier date is 20.01.2027.
class Notices : public OrderPadFixture {
protected:
    const Date newDate = Date::fromYmd(2027, 1, 20);
    // 15 days before the new date, so a line promised for it passes the three-day rule: 5 + 3 = 8,
    // and 20 is later.
    const Date oldDate = Date::fromYmd(2027, 1, 5);
    std::string mailCustomer, faxCustomer, silentCustomer;

    void SetUp() override {
        OrderPadFixture::SetUp();
        open();
        xbase::Table& kd = p.area("KD");
        kd.setOrder("kdnum");
        std::vector<std::string> nrs;
        // Taken in kdnum order, so mailCustomer comes first in it and its notice is written first.
        // Tests that read jobs() by index depend on this.
        for (kd.goTop(); !kd.eof() && nrs.size() < 3; kd.skip()) nrs.push_back(text(kd, "KDNR"));
        ASSERT_EQ(nrs.size(), 3u);
        mailCustomer = nrs[0];
        faxCustomer = nrs[1];
        silentCustomer = nrs[2];
        // The mail customer has a fax number as well, which shows that mail wins. The next address
        // has no at sign and must fall back to fax; the last customer has an area code but no
        // number, which is not enough.
        change("KD", "kdnum", mailCustomer, {{"EMAIL", "kunde@mail.example"}, {"VORWAHL", "089"}, {"TELEFAX", "123456"}});
        change("KD", "kdnum", faxCustomer, {{"EMAIL", "kein-at.example"}, {"VORWAHL", "030"}, {"TELEFAX", "987654"}});
        change("KD", "kdnum", silentCustomer, {{"EMAIL", ""}, {"VORWAHL", "040"}, {"TELEFAX", ""}});
    }
    void TearDown() override {
        close();
        OrderPadFixture::TearDown();
    }
    void open() {
        const common::Catalogue& cat = common::catalogueOf("orderpad");
        // The test changes customers: the order desk's open of the table, not the program's reading one.
        common::openTable(p.session, {p.workDir, &p.paths}, common::catalogueOf("deskhome").table("kunden"));
        common::openTable(p.session, {p.workDir, &p.paths}, cat.table("auftrag"));
    }
    void close() {
        p.session.close("KD");
        p.session.close("AUF");
    }
    // An open order line; returns its record.
    uint32_t line(const std::string& kdnr, const std::string& artnr, double anz, Date promised,
                  const std::string& aufArt = "", const std::string& ref = "") {
        // FAKT_DATUM is not set, so the line counts as open. The record number returned lets
        // promisedOf find the line again after the tables were closed and reopened.
        xbase::Table& auf = p.area("AUF");
        EXPECT_TRUE(auf.append());
        put(auf, "KDNR", kdnr);
        put(auf, "ARTNR", artnr);
        put(auf, "ANZ", anz);
        put(auf, "LFTERMIN", promised);
        put(auf, "AUF_ART", aufArt);
        put(auf, "AUFNRKD", ref);
        put(auf, "AUF_VOM", Date::fromYmd(2026, 12, 1));
        auf.commit();
        auf.unlock();
        return auf.recno();
    }
    Date promisedOf(uint32_t rec) {
        xbase::Table& auf = p.area("AUF");
        EXPECT_TRUE(auf.goTo(rec));
        return date(auf, "LFTERMIN");
    }
    NoticeOutcome run(std::vector<std::string> articles) {
        close();
        NoticeOutcome out = LDELIVINFO(p, articles, oldDate, newDate, "H12001");
        open();
        return out;
    }
};

TEST_F(Notices, ADateMoreThanThreeDaysLaterTellsTheCustomerAndMovesTheDate) {
    struct Case {
        int daysBefore;        // promised date = new date - daysBefore
        std::string aufArt;
        double anz;
        bool told;
    };
    // Each case turns on one rule. 3 days before is 17.01. and misses the limit, 4 days before is
    // 16.01. and passes it; the other two are 10 days early but fall out by AUF_ART and by
    // quantity 0.
    const Case cases[] = {{3, "", 5, false}, {4, "", 5, true}, {10, "DI", 5, false}, {10, "", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.daysBefore);
        // The job files are counted per case, so those of the case before must go.
        fs::remove_all(root.path() / "fax");
        fs::create_directories(root.path() / "fax");
        // Each case has its own article number, such as NOTICE-A3 or NOTICE-A10DI, so lines left
        // by earlier cases are not picked up again.
        uint32_t rec = line(mailCustomer, "NOTICE-A" + std::to_string(c.daysBefore) + c.aufArt, c.anz, newDate - c.daysBefore,
                            c.aufArt);
        std::string artnr = "NOTICE-A" + std::to_string(c.daysBefore) + c.aufArt;
        NoticeOutcome out = run({artnr, artnr});
        EXPECT_EQ(out.customers, c.told ? 1 : 0);
        EXPECT_EQ(jobs().size(), c.told ? 2u : 0u);   // the notice and the summary
        EXPECT_EQ(promisedOf(rec), c.told ? newDate + 1 : newDate - c.daysBefore);
    }
}

TEST_F(Notices, MailBeforeFaxAndNobodyWithoutAnAddress) {
    uint32_t mail = line(mailCustomer, "NOTICE-A", 12, oldDate, "", "PO 4711");
    uint32_t fax = line(faxCustomer, "NOTICE-A", 3, oldDate);
    uint32_t silent = line(silentCustomer, "NOTICE-A", 1, oldDate);
    NoticeOutcome out = run({"NOTICE-A"});
    EXPECT_EQ(out.customers, 2);
    EXPECT_EQ(promisedOf(mail), newDate + 1);
    EXPECT_EQ(promisedOf(fax), newDate + 1);
    EXPECT_EQ(promisedOf(silent), oldDate);
    auto files = jobs();
    ASSERT_EQ(files.size(), 3u);
    // Sorted by customer: the mail customer's notice first.
    golden("notice_mail.fax", slurp(files[0]));
    golden("notice_fax.fax", slurp(files[1]));
    // Area code 030 and fax number 987654 arrive joined.
    EXPECT_NE(slurp(files[1]).find("@@NUMMER 030987654"), std::string::npos);
}

TEST_F(Notices, TwoCustomersWithTwoArticlesGetTwoNoticesAndOneSummary) {
    // Neither customers nor articles go in sorted, so the order checked below must come from the
    // sort in LDELIVINFO.
    line(faxCustomer, "NOTICE-B", 2, oldDate);
    line(mailCustomer, "NOTICE-B", 4, oldDate);
    line(mailCustomer, "NOTICE-A", 6, oldDate);
    line(faxCustomer, "NOTICE-A", 8, oldDate);
    NoticeOutcome out = run({"NOTICE-B", "NOTICE-A"});
    EXPECT_EQ(out.customers, 2);
    EXPECT_TRUE(out.summary);
    auto files = jobs();
    ASSERT_EQ(files.size(), 3u);
    std::string summary = slurp(files[2]);
    golden("notice_summary.fax", summary);
    EXPECT_NE(summary.find("2 Kunden"), std::string::npos);
    // The mail customer's notice holds both articles, sorted.
    std::string first = slurp(files[0]);
    EXPECT_LT(first.find("NOTICE-A"), first.find("NOTICE-B"));
}

TEST_F(Notices, AnArticleInStockTellsNobody) {
    std::string art = knownArticle();
    change("ART", "artnr", art, {}, {{"AKTBESTAND", 5}});
    uint32_t rec = line(mailCustomer, art, 1, oldDate);
    asked.clear();
    close();
    ASK4MAIL(p, art, oldDate, newDate, "H12001");
    open();
    EXPECT_TRUE(asked.empty());
    // LDELIVINFO refuses on its own too, not just through the early return in ASK4MAIL.
    EXPECT_EQ(run({art}).customers, 0);
    EXPECT_EQ(promisedOf(rec), oldDate);
}

TEST_F(Notices, ANoticeThatCannotBeWrittenLeavesTheDatesAndNamesTheCustomer) {
    uint32_t mail = line(mailCustomer, "NOTICE-A", 12, oldDate);
    uint32_t fax = line(faxCustomer, "NOTICE-A", 3, oldDate);
    // The pick-up folder is not there: a file stands in its place (refused even to root).
    fs::remove_all(root.path() / "fax");
    std::ofstream(root.path() / "fax") << "not a folder";
    close();
    asked.clear();
    INFO_MAIL(p, {"NOTICE-A"}, oldDate, newDate, "H12001");
    open();
    // The folder is put back before jobs() looks into it.
    fs::remove(root.path() / "fax");
    fs::create_directories(root.path() / "fax");
    EXPECT_EQ(promisedOf(mail), oldDate);
    EXPECT_EQ(promisedOf(fax), oldDate);
    // Both failures share one message, and no summary is tried since nobody was told.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(mailCustomer), std::string::npos);
    EXPECT_NE(asked[0].find(faxCustomer), std::string::npos);
    EXPECT_TRUE(jobs().empty());
}

// The demo root: three customers wait for the article of the open line of H11995, which nobody
// has in stock; a supplier date a month out tells the one with mail and the one with fax.
using DemoNotices = OrderPadFixture;

TEST_F(DemoNotices, ALaterDateForTheWaitedArticleTellsTwoOfThreeCustomers) {
    bool has = false;
    auto lines = AGETPOS(p, "H11995", has);
    ASSERT_GE(lines.size(), 3u);
    const std::string art = lines[2].artnr;
    xbase::Table& a = p.area("ART");
    a.setOrder("artnr");
    ASSERT_TRUE(a.seek(xq::Value(art), false));
    EXPECT_EQ(number(a, "AKTBESTAND"), 0);
    xbase::Table& bp = p.area("BP");
    bp.setOrder("bsnr");
    ASSERT_TRUE(bp.seek(xq::Value(std::string("H11995")), false));
    // The seek stands on the first line of H11995; two steps on is the third, the counterpart of
    // lines[2] above.
    bp.skip(2);
    EXPECT_EQ(date(bp, "LF_TERMIN"), p.today() + 2);
    NoticeOutcome out = LDELIVINFO(p, {art}, p.today() + 2, p.today() + 30, "H11995");
    EXPECT_GE(out.customers, 2);
    EXPECT_TRUE(out.summary);
    // The files are joined, so the checks do not depend on which customer comes first.
    std::string all;
    for (const auto& j : jobs()) all += slurp(j);
    EXPECT_NE(all.find("@@AN info@wartemann.example"), std::string::npos);
    EXPECT_NE(all.find("@@NUMMER 0404712"), std::string::npos);
}

}  // namespace
}  // namespace xq::orderpad
