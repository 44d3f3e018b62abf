/*
 * Runs the order mails against a prepared DocDesk and looks at both results of a call: the job
 * left in the pick-up folder and the box on the screen. A test sets up its world first, then
 * changes the customer, the order lines or the folder, and calls the mail function last. Whole
 * jobs are compared with golden files, while single checks pin the amounts, endings and escapes
 * that matter most. The failure cases also require that no job is left behind.
 */
#include "console/lists/orderdocs/order_mails.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/lists/orderdocs/docs_testsupport.h"

namespace xq::lists {
namespace {

using testing::DocDesk;
using testing::expectGolden;
namespace fs = std::filesystem;

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// Runs `f` up to the first box that waits for a key; the screen at that moment ("" when none).
template <typename F>
std::string boxOf(DocDesk& od, F&& f) {
    // The call is stopped at its box, so its return value is lost; tests that need the value go
    // through answered() instead. A call that never waits yields "", which makes a contains()
    // check on the box text fail.
    return od.runUntilWaiting(std::forward<F>(f)) ? od.text() : std::string();
}
// Runs `f` with every box answered by Enter.
template <typename F>
auto answered(DocDesk& od, F&& f) {
    // The Enter keys are queued before the call starts, because the call itself waits inside its
    // boxes.
    od.backend.feed({13, 13, 13, 13});
    return f();
}

TEST(OrderMails, BackorderMailGolden) {
    DocDesk od;
    od.standardWorld();
    std::string box = boxOf(od, [&] { MAILAUF2KD(od.d(), {"A0001", "A0002"}, false); });
    std::string job = od.onlyJob();
    expectGolden("order_mail_home.fax", job);
    // Closed command lines, the sender of the user's staff number, the plural ending.
    EXPECT_EQ(job.substr(0, job.find("@@HTML@@")),
              "@@EMAIL@@\r\n@@AN einkauf@musikhaus.example@@\r\n@@VON sales_12@brelton.example@@\r\n"
              "@@BETREFF Auftragsbest\x84tigung@@\r\n");
    EXPECT_TRUE(contains(job, "folgende Auftragsr&uuml;ckst&auml;nde<br />"));
    EXPECT_TRUE(contains(job, "&lt;b&gt;Gitarre &amp; Koffer"));   // data never becomes markup
    EXPECT_TRUE(contains(job, "( DE )<br />"));
    EXPECT_TRUE(contains(job, "( CN / KR )<br />"));
    EXPECT_TRUE(contains(job, "Ihre Karin Vogel<br />"));
    EXPECT_TRUE(contains(job, "9.50 EUR<br />"));
    EXPECT_TRUE(contains(job, "0.40 EUR<br />"));
    // The screen text is compared with a plain ä, while the subject line above carries it as the
    // single byte 0x84 and the HTML body uses entities.
    EXPECT_TRUE(contains(box, "Die Auftragsbestätigung wurde an den Kunden gemailt."));
}

TEST(OrderMails, OneDepotLine) {
    DocDesk od;
    od.standardWorld();
    ASSERT_TRUE(answered(od, [&] { return MAILAUF2KD(od.d(), {"A0001"}, true); }));
    std::string job = od.onlyJob();
    EXPECT_TRUE(contains(job, "folgenden R&uuml;ckstands-Auftrag<br />"));
    // The same line A0001 counts with 398 EUR in the currency test below; with the depot flag it
    // must show 1,00 each and 2,00 in total, and the surcharge texts must be absent.
    EXPECT_TRUE(contains(job, "EUR einzel &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;1,00"));
    EXPECT_TRUE(contains(job, "EUR gesamt &nbsp;&nbsp;&nbsp;&nbsp;&nbsp;2,00"));
    EXPECT_FALSE(contains(job, "Pauschale"));
    EXPECT_FALSE(contains(job, "Wir berechnen"));
}

TEST(OrderMails, SeveralCurrenciesGetOneTotalEach) {
    DocDesk od;
    od.standardWorld();
    // BEARB differs on purpose: with this line in the mail the signature must read Lars Lager,
    // where the golden mail of A0001 and A0002 is signed by Karin Vogel.
    od.addLine({{"KDNR", "100200"}, {"AUF_NR", "A0003"}, {"AUF_VOM", "20240112"}, {"ARTNR", "GIT-100"}, {"ARTGRP", "028"}, {"ANZ", "1"},
                {"GESAMT", "250"}, {"CURR", "USD"}, {"BEARB", "LAG"}});
    ASSERT_TRUE(answered(od, [&] { return MAILAUF2KD(od.d(), {"A0001", "A0003"}, false); }));
    std::string job = od.onlyJob();
    // EUR: 398 + 2 x 5.50 surcharge; USD: 250 + 5.50.
    EXPECT_TRUE(contains(job, "Warenwert netto EUR : &nbsp;&nbsp;&nbsp;&nbsp;409,00<br />"));
    EXPECT_TRUE(contains(job, "Warenwert netto USD : &nbsp;&nbsp;&nbsp;&nbsp;255,50<br />"));
    EXPECT_TRUE(contains(job, "Ihr Lars Lager<br />"));
}

TEST(OrderMails, MissingLineAndMissingAddressWriteNothing) {
    DocDesk od;
    od.standardWorld();
    // The unknown number comes first and a valid one follows, so the empty folder shows that the
    // valid line is not mailed on its own.
    EXPECT_TRUE(contains(boxOf(od, [&] { MAILAUF2KD(od.d(), {"ZZZZZ", "A0001"}, false); }),
                         "Auftrag Nr. ZZZZZ nicht gefunden !!!"));
    EXPECT_TRUE(od.jobs().empty());
    // Both address fields are blanked, as one filled field could still give the mail a recipient.
    od.setCustomer({{"AB_AN", ""}, {"EMAIL", ""}});
    EXPECT_FALSE(answered(od, [&] { return MAILAUF2KD(od.d(), {"A0001"}, false); }));
    EXPECT_FALSE(answered(od, [&] { return MAILAUFLIST(od.d(), {"A0001"}, false); }));
    EXPECT_TRUE(od.jobs().empty());
}

TEST(OrderMails, UnwritableFolderIsReported) {
    DocDesk od;
    od.standardWorld();
    // Without its folder the job cannot be written. The first box must then be the error, and the
    // success text must not be on the screen.
    fs::remove_all(od.faxFolder());
    std::string screen = boxOf(od, [&] { MAILAUF2KD(od.d(), {"A0001"}, false); });
    EXPECT_TRUE(screen.find("konnte nicht abgelegt werden") != std::string::npos);
    EXPECT_TRUE(screen.find("gemailt") == std::string::npos);
}

TEST(OrderMails, PartialDeliveryNotices) {
    struct Case {
        const char* program;
        bool mail;
        const char* golden;
    };
    const Case cases[] = {
        {"deskhome", true, "partial_home_mail.fax"},
        {"deskhome", false, "partial_home_fax.fax"},
        {"deskexport", true, "partial_export_mail.fax"},
        {"deskbritain", true, "partial_britain_mail.FAX"},
    };
    for (const auto& c : cases) {
        DocDesk od(c.program);
        od.standardWorld();
        if (!c.mail) od.setCustomer({{"AB_AN", ""}, {"EMAIL", ""}});
        // NOPE is no order line. Unlike the backorder mail, the notice must pass over it and still
        // be written with the two lines around it.
        ASSERT_TRUE(TEILFAKTEML(od.d(), {{"A0001", "1", "1"}, {"NOPE", "1", "0"}, {"A0002", "1", "0"}})) << c.golden;
        auto jobs = od.jobs();
        ASSERT_EQ(jobs.size(), 1u);
        // The comparison is case-sensitive: deskbritain has to write .FAX, the others .fax.
        EXPECT_EQ(jobs[0].extension(), fs::path(c.golden).extension()) << c.golden;
        expectGolden(c.golden, od.onlyJob());
    }
}

TEST(OrderMails, PartialDeliveryWithoutAnyAddressIsNoJob) {
    DocDesk od;
    od.standardWorld();
    // The fax number and its dialling code are blanked too, which closes the fallback that the
    // previous test uses.
    od.setCustomer({{"AB_AN", ""}, {"EMAIL", ""}, {"TELEFAX", ""}, {"VORWAHL", ""}});
    EXPECT_TRUE(contains(boxOf(od, [&] { TEILFAKTEML(od.d(), {{"A0001", "1", "1"}}); }),
                         "weder Email-Adresse noch Fax-Nummer"));
    EXPECT_TRUE(od.jobs().empty());
}

TEST(OrderMails, OpenOrdersOverview) {
    for (const char* program : {"deskhome", "deskbritain"}) {
        DocDesk od(program);
        od.standardWorld();
        if (std::string(program) == "deskbritain") {
            // The branch overview labels its amounts with the lines' currency.
            od.addLine({{"KDNR", "100200"}, {"AUF_NR", "A0003"}, {"ARTNR", "AMP-20"}, {"ANZ", "3"}, {"GESAMT", "90"},
                        {"CURR", "GBP"}, {"BEARB", "LAG"}});
        }
        // A0003 is added above for deskbritain only, yet the same three numbers are passed for
        // deskhome and the overview must be written there as well.
        ASSERT_TRUE(MAILAUFLIST(od.d(), {"A0001", "A0002", "A0003"}, false));
        std::string job = od.onlyJob();
        expectGolden(std::string("overview_") + program + (std::string(program) == "deskhome" ? ".fax" : ".FAX"), job);
        // Ten characters are the CR LF and the eight of the marker.
        EXPECT_EQ(job.substr(job.size() - 10), "\r\n@@HTML@@");   // the closing marker without line end
    }
}

}  // namespace
}  // namespace xq::lists
