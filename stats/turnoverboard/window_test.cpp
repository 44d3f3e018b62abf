/*
 * Drives the revenue window without a user, on a small set of registers that the fixture fills for
 * each test. Message boxes go to a hook that records them and answers at once, so a click on
 * "&Start" or "&Drucken" returns without waiting. The tests then compare grid, totals, buttons and
 * recorded messages, and look at the printout through a replaced output or a recording sink.
 */
#include "stats/turnoverboard/window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <fstream>

#include "platform/print/document.h"
#include "platform/winui/drive_testsupport.h"
#include "platform/winui/msgbox.h"
#include "stats/turnoverboard/revenue_testsupport.h"

namespace xq::turnoverboard {
namespace {

using namespace testing;

class Window : public ::testing::Test {
protected:
    Window() {
        fill(root);
        // Each box is kept as "title|text". For a yes/no question 0 is the first button, yes, and
        // 1 is no; other boxes get their default button.
        previous = winui::setMessageHook([this](const winui::MessageRequest& r) {
            messages.push_back(r.title.toStdString() + "|" + r.text.toStdString());
            return r.kind == winui::MsgKind::YesNo ? answerYes ? 0 : 1 : r.defaultButton;
        });
    }
    // The hook captures this, so it must be gone before the fixture is.
    ~Window() override { winui::setMessageHook(previous); }

    // Writes a fresh ini file and loads it. With an empty pdf_folder the PDF printer counts as not
    // installed, which is how the tests reach that branch.
    settings::Settings withPdfFolder(bool on) {
        fs::path ini = root.path() / "xq.ini";
        std::ofstream(ini) << "[print]\npdf_folder = " << (on ? (root.path() / "pdf").string() : std::string()) << "\n";
        return settings::Settings::load(ini);
    }

    Root root;
    std::vector<std::string> messages;
    winui::MessageHook previous;
    bool answerYes = true;
};

TEST_F(Window, StartFillsTheGridAndTotals) {
    Opened o(root);
    RevenueWindow w(o.list, "Tester Name", {});
    EXPECT_FALSE(w.control(RevenueWindow::kPrint)->isEnabled());
    w.setPeriod(d(2026, 1, 1), d(2026, 3, 31));
    std::vector<std::string> steps;
    // Called inside the run, while the meter is still on screen; after the click it no longer
    // exists.
    w.meterStep = [&](const winui::Meter& m) {
        EXPECT_TRUE(m.isVisible());
        EXPECT_EQ(m.maximum(), 7);   // the domestic register once, four branches, export, chain sales
        steps.push_back(std::to_string(m.value()) + " " + m.text().toStdString());
    };
    w.click(RevenueWindow::kStart);
    EXPECT_EQ(steps, (std::vector<std::string>{"0 Faktura Deutschland / Schweiz / Österreich ...",
                                                "1 Faktura Tschechien ...", "2 Faktura Polen ...",
                                                "3 Faktura Großbritanien ...", "4 Faktura BeNeLux ...",
                                                "5 Faktura Export ...", "6 Faktura Dreieck ..."}));
    ASSERT_EQ(w.rows().size(), 11u);
    EXPECT_TRUE(w.control(RevenueWindow::kPrint)->isEnabled());
    // The dot separates thousands: whole euros, here three thousand five hundred and thirty-six.
    EXPECT_EQ(w.text(RevenueWindow::kGrandTotal), QStringLiteral("3.536"));
    EXPECT_EQ(w.text(RevenueWindow::kFirstTotal), QStringLiteral("2.016"));
    // The credit note is drawn in red, an invoice is not.
    const auto& col = w.grid()->model()->column(3);
    // Row 2 is the third row and column 3 the amount in document currency, both counted from 0.
    EXPECT_EQ(w.grid()->model()->cellText(2, 3).trimmed(), QStringLiteral("-119,00"));
    EXPECT_EQ(col.foreground(2), QColor(Qt::red));
    EXPECT_FALSE(col.foreground(1).has_value());
    EXPECT_EQ(w.grid()->model()->cellText(2, 2), QStringLiteral("DE-500011"));
    // Selected, the credit note stands on red; an invoice takes the usual highlight.
    EXPECT_EQ(w.grid()->model()->selectedRowColours(2), std::make_pair(QColor(Qt::red), QColor(Qt::white)));
    EXPECT_FALSE(w.grid()->model()->selectedRowColours(1));
    w.grid()->setCurrentRow(2);

    w.resize(w.size());
    QPixmap shot = w.grab();
    EXPECT_FALSE(shot.isNull());
    // The picture is kept only when the environment names a folder; the test does not depend on
    // it.
    if (const char* out = std::getenv("XQ_SCREENSHOT_DIR"); out && *out)
        shot.save(QString::fromStdString((fs::path(out) / "turnoverboard.png").string()));
}

TEST_F(Window, PrintAsksForPdf) {
    struct Case {
        bool folder, yes, pdf;
        bool notFound;
    };
    // PDF wanted and available goes to PDF; wanted but unavailable gives the notice and falls back
    // to the preview; not wanted goes to the preview with no notice, although the printer is
    // there.
    for (const Case& c : std::vector<Case>{{true, true, true, false}, {false, true, false, true}, {true, false, false, false}}) {
        messages.clear();
        answerYes = c.yes;
        Opened o(root);
        RevenueWindow w(o.list, "Tester Name", withPdfFolder(c.folder));
        std::vector<bool> sent;
        // Stands in for printer and preview. It reports success, because a failure would add a
        // third kind of message to those counted below.
        w.output = [&](const print::Document& doc, bool pdf) {
            EXPECT_EQ(doc.name(), "UmsList");
            sent.push_back(pdf);
            print::PrintResult r;
            r.ok = true;
            return r;
        };
        w.setPeriod(d(2026, 1, 1), d(2026, 3, 31));
        w.click(RevenueWindow::kStart);
        w.click(RevenueWindow::kPrint);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.pdf);
        ASSERT_GE(messages.size(), 1u);
        EXPECT_EQ(messages[0], " Faktura Liste|Ausgabe Druckliste als PDF-Datei\nOutput list as a PDF file");
        // True only if the notice is the second and last message, so the cases without it also
        // fail on an unexpected one.
        EXPECT_EQ(messages.size() == 2 && messages[1] == " Fehler Drucker-Auswahl !!!| 'FreePDF XP'  not found !",
                  c.notFound);
    }
}

// The first quarter typed and started: the eleven rows of the small root.
void runFirstQuarter(RevenueWindow& w) {
    winui::testing::typeInto(w, RevenueWindow::kFrom, QStringLiteral("01012026"));
    winui::testing::typeInto(w, RevenueWindow::kTo, QStringLiteral("31032026"));
    w.click(RevenueWindow::kStart);
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(w.rows().size(), 11u);
}

// A period typed after "&Start" is not the period of the rows: the printout names the period it lists.
TEST_F(Window, PrintNamesThePeriodOfTheRun) {
    Opened o(root);
    RevenueWindow w(o.list, "Tester Name", {});
    ASSERT_NO_FATAL_FAILURE(runFirstQuarter(w));
    // Typed without another "&Start": the fields now say April while rows and ran_ still hold the
    // first quarter.
    winui::testing::typeInto(w, RevenueWindow::kFrom, QStringLiteral("01042026"));
    winui::testing::typeInto(w, RevenueWindow::kTo, QStringLiteral("30042026"));
    print::RecordingSink sink;
    w.document().render(sink);
    EXPECT_NE(sink.find("Fakturierte Umsätze vom 01.01.2026 bis 31.03.2026"), nullptr);
    // Both directions are checked, so a heading with the typed period cannot slip in beside the
    // right one.
    EXPECT_EQ(sink.find("Fakturierte Umsätze vom 01.04.2026 bis 30.04.2026"), nullptr);
}

// A date that does not exist, or none, or a to-date before the from-date is refused before anything
// is read: the old rows and totals stay.
TEST_F(Window, StartRefusesAPeriodThatIsNoPeriod) {
    Opened o(root);
    RevenueWindow w(o.list, "Tester Name", {});
    ASSERT_NO_FATAL_FAILURE(runFirstQuarter(w));
    struct Case {
        const char *from, *to, *message;
    };
    const char* invalid = " ACHTUNG!|Bitte einen gültigen Zeitraum eingeben.";
    // 31 February as from-date, 30 February as to-date, no from-date at all, and two real dates in
    // the wrong order. Only the last gets the message about the order.
    const Case cases[] = {{"31022026", "31032026", invalid},
                          {"01012026", "30022026", invalid},
                          {"", "31032026", invalid},
                          {"31032026", "01012026", " ACHTUNG!|Das Bis-Datum darf nicht vor dem Von-Datum liegen."}};
    for (const auto& c : cases) {
        messages.clear();
        winui::testing::typeInto(w, RevenueWindow::kFrom, QString::fromUtf8(c.from));
        winui::testing::typeInto(w, RevenueWindow::kTo, QString::fromUtf8(c.to));
        w.click(RevenueWindow::kStart);
        ASSERT_EQ(messages.size(), 1u) << c.from << " " << c.to;
        EXPECT_EQ(messages[0], c.message);
        // start() returns before it clears anything, so rows, total and the enabled print button
        // are those of the first quarter in every round.
        EXPECT_EQ(w.rows().size(), 11u);
        EXPECT_EQ(w.text(RevenueWindow::kGrandTotal), QStringLiteral("3.536"));
        EXPECT_TRUE(w.control(RevenueWindow::kPrint)->isEnabled());
    }
}

TEST_F(Window, ErrorOfARunIsShown) {
    Opened o(root);
    // Set after the list was opened, so opening succeeds and the run itself meets the missing
    // rate.
    o.list.rates.gbp = 0;
    RevenueWindow w(o.list, "Tester Name", {});
    w.setPeriod(d(2026, 1, 1), d(2026, 3, 31));
    w.click(RevenueWindow::kStart);
    EXPECT_TRUE(w.rows().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], " ACHTUNG!|XQ_Kurse - Kurs für GBP prüfen !");
    // Not a total left from before: start() replaces the result, and a failed run leaves the grand
    // total at zero.
    EXPECT_EQ(w.text(RevenueWindow::kGrandTotal), QStringLiteral("0"));
}

}  // namespace
}  // namespace xq::turnoverboard
