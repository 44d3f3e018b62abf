/*
 * Drives the windows of the sales statistics without a person at the screen. The fixture builds
 * small tables and points one SalesBoard at them, with the printer choice, the print output and
 * the message boxes replaced by functions that answer at once and record what they were given.
 * Each test builds a window on that board, works controls by their numbers or calls the window's
 * methods, and checks control states, window data or recorded messages. The market run also opens
 * a modal result window, so a timer has to work that one while start() blocks.
 */
#include "stats/salesboard/windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "common/catalogue.h"
#include "common/tableopen.h"
#include "platform/winui/gridcheck_testsupport.h"
#include "platform/winui/msgbox.h"
#include "stats/salesboard/salesboard_testsupport.h"

namespace xq::salesboard {
namespace {

using testing::Line;

Date d(int y, int m, int day) { return Date::fromYmd(y, m, day); }

// Saves a picture of a window when XQ_SCREENSHOTS names a folder (to look at, not to compare).
void screenshot(QWidget& w, const char* name) {
    const char* dir = std::getenv("XQ_SCREENSHOTS");
    if (!dir || !*dir) return;
    w.show();
    QApplication::processEvents();
    w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
}

// The hooks capture `this` and read the members when they are called, so a test may change
// `printer` or `sb.user` after its window is built and the next call sees the new value.
class SalesWindows : public ::testing::Test {
protected:
    SalesWindows() {
        // The last figure is the rights mask: 1 is DE, 8 the export, 16 UK. DEM's 1 | 8 | 16 = 25
        // therefore opens three markets, while VSU's 0 opens none.
        root.users({{"DEM", "11", "Daniel Demo", 1 | 8 | 16},
                    {"VNO", "01", "Nils Nord", 1},
                    {"VSU", "02", "Sophie Süd", 0},
                    {"VUJ", "51", "Oliver Jones", 16}});
        root.mapGroup("110", "M10", "Gitarren", "010");
        root.group("300", "Kabel", "030");
        root.lines("AUF", {{"011001", "01", "110", 1000, "EUR", d(2026, 3, 1), d(2026, 3, 2)},
                           {"011002", "02", "300", 250, "EUR", d(2026, 3, 1), d(2026, 3, 2)},
                           {"011002", "11", "300", -90, "EUR", d(2026, 3, 1), d(2026, 3, 2)}});
        root.lines("POVJ", {{"011001", "01", "110", 800, "EUR", d(2025, 3, 1), d(2025, 3, 2)}});
        root.customer("690001", "Sons de Seine", "FR");
        root.customer("690002", "Musica Tevere", "IT");
        root.finish();
        sb.workDir = root.root();
        sb.user = {"DEM", "DEM"};
        sb.settings = settings::Settings(settings::IniFile::parse("[salesboard]\nrights_users = DEM\n"));
        sb.groups = root.lookups;
        sb.rates = root.rates;
        sb.choosePrinter = [this](QWidget*) { return printer; };
        // A printer named "broken" fails with "no paper"; other names succeed. The document is
        // recorded in both cases, so `printed` counts attempts and not successes.
        sb.output = [this](const print::Document& doc, const std::string& p) {
            printed.push_back(doc);
            print::PrintResult r;
            r.ok = p != "broken";
            r.error = r.ok ? "" : "no paper";
            return r;
        };
        // Answers with the default button, so that no message box waits for a click, and keeps the
        // text for the checks.
        previous = winui::setMessageHook([this](const winui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return r.defaultButton;
        });
    }
    // The hook holds a pointer to this fixture and must be gone before the fixture is.
    ~SalesWindows() override { winui::setMessageHook(previous); }

    testing::StatsRoot root;
    SalesBoard sb;
    std::string printer = "FreePDF XP";
    std::vector<print::Document> printed;
    std::vector<std::string> messages;
    winui::MessageHook previous;
};

TEST_F(SalesWindows, StartWindowEnablesTheMarketsOfTheRights) {
    StartWindow w(sb);
    EXPECT_TRUE(w.controlAs<QPushButton>(10)->isEnabled());    // DE
    EXPECT_TRUE(w.controlAs<QPushButton>(40)->isEnabled());    // export
    EXPECT_TRUE(w.controlAs<QPushButton>(60)->isEnabled());    // UK
    EXPECT_FALSE(w.controlAs<QPushButton>(20)->isEnabled());   // CH
    EXPECT_TRUE(w.controlAs<QPushButton>(StartWindow::kSettings)->isEnabled());
    EXPECT_EQ(w.controlAs<QPushButton>(90)->toolTip(), QStringLiteral("Verkäufe 'BeNeLux' auswerten"));
    screenshot(w, "salesboard_start");
    // The window refers to the board and holds no copy of it, so the new user counts as soon as
    // loadRights() runs again.
    sb.user = {"GST", "GST"};   // without a record: nothing
    w.loadRights();
    for (const auto& m : markets()) EXPECT_FALSE(w.controlAs<QPushButton>(m.button)->isEnabled());
    EXPECT_FALSE(w.controlAs<QPushButton>(StartWindow::kSettings)->isEnabled());
}

// An edit locks the user list and the close button until it is taken or reset, so a half-edited
// row cannot be left behind.
TEST_F(SalesWindows, RightsWindowChangedState) {
    RightsWindow w(sb);
    ASSERT_TRUE(w.hasUsers());
    EXPECT_EQ(w.rows().size(), 4u);
    EXPECT_FALSE(w.changed());
    EXPECT_TRUE(w.isChecked(21));   // VNO: DE
    EXPECT_FALSE(w.control(RightsWindow::kTake)->isEnabled());
    // Box numbers start at kFirstBox = 21 and follow the mask's bits: 25 - 21 = 4, and bit 4 is
    // 16. Together with VNO's 1 that makes the 17 expected below.
    w.setChecked(25, true);   // England
    EXPECT_TRUE(w.changed());
    EXPECT_FALSE(w.browse()->isEnabled());
    EXPECT_FALSE(w.control(RightsWindow::kClose)->isEnabled());
    EXPECT_TRUE(w.control(RightsWindow::kTake)->isEnabled());
    screenshot(w, "salesboard_rights");
    w.click(RightsWindow::kReset);
    EXPECT_FALSE(w.isChecked(25));
    EXPECT_FALSE(w.changed());
    w.setChecked(25, true);
    w.click(RightsWindow::kTake);
    EXPECT_FALSE(w.changed());
    EXPECT_TRUE(w.browse()->isEnabled());
    // Row 0 is VNO, number 01, although DEM was created first. The next check reads the rights
    // from the users table again, which shows that the mask was stored and not just kept in the
    // window.
    EXPECT_EQ(w.rows()[0].mask, 17);
    EXPECT_EQ(maskOfRights(AGETRIGHTS(sb.users(), "VNO")), 17);
}

TEST_F(SalesWindows, MarketRunShowsTriplesPerSalesperson) {
    std::vector<Salesperson> list = AGETVKNR(sb.users(), "DE");
    MarketCriteria w(sb, "DE", list);
    ASSERT_EQ(w.list().size(), 3u);   // 01 and 11 pre-selected, 02 not
    w.controlAs<winui::DateEdit>(MarketCriteria::kFrom)->setDate(d(2026, 1, 1));
    w.controlAs<winui::DateEdit>(MarketCriteria::kTo)->setDate(d(2026, 12, 31));
    w.setChecked(MarketCriteria::kComparison, true);
    screenshot(w, "salesboard_criteria");
    std::optional<ResultGrid> shown;
    // Starts with a text that fails the check below, so a result window that never came up cannot
    // pass as one without faults.
    std::string gridFaults = "not looked at";
    // The result window is modal: a timer looks for it, takes its grid, prints and closes it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* r = qobject_cast<ResultWindow*>(QApplication::activeModalWidget())) {
            // Stopped first, because screenshot() may process events and a second tick would enter
            // this handler again.
            poll.stop();
            // Copied here, since the window is closed before the checks run.
            shown = r->result();
            screenshot(*r, "salesboard_result");
            int grids = 0;
            gridFaults = winui::testing::frozenGridFaults(*r, &grids).join('\n').toStdString();
            // Without this, a window with no such grid would report no faults and pass.
            if (grids == 0) gridFaults = "no grid with frozen columns";
            r->click(ResultWindow::kPrint);
            r->end(ResultWindow::kBack);
        }
    });
    // Must run before start(), which does not return until the handler has closed the result
    // window. Ticks that find another active window, or none, do nothing.
    poll.start(10);
    w.start();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->cols.size(), 12u);   // 01 and 11 ticked, "99", totals: 1 + 3 x 4 with the label
    EXPECT_EQ(gridFaults, "");   // the label column stands beside its figures
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].name(), "Druck VK-Statistik");
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(SalesWindows, NoTickNoRunAndBadPeriods) {
    std::vector<Salesperson> list = AGETVKNR(sb.users(), "DE");
    for (auto& p : list) p.selected = false;
    MarketCriteria w(sb, "DE", list);
    // No timer is needed: without a ticked salesperson start() ends after its message and opens no
    // modal window.
    w.start();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Es wurden keine VK-Nummern ausgewählt.");
    w.controlAs<winui::DateEdit>(MarketCriteria::kFrom)->setDate(d(2026, 2, 1));
    w.controlAs<winui::DateEdit>(MarketCriteria::kTo)->setDate(d(2026, 1, 1));
    // "To" lies a month before "from", so the criteria are refused and a second message is
    // recorded.
    EXPECT_FALSE(w.takeCriteria());
    EXPECT_EQ(messages.size(), 2u);
    w.toggle(0);
    EXPECT_TRUE(w.list()[0].selected);
}

TEST_F(SalesWindows, ExportWindowCustomersAndComparisonRight) {
    ExportCriteria w(sb);
    ASSERT_TRUE(w.loadError().isEmpty()) << w.loadError().toStdString();
    ASSERT_EQ(w.customers().size(), 2u);
    // 690002 comes before 690001: the list is not in the order of the customer numbers, and
    // "Musica" sorts before "Sons".
    EXPECT_EQ(w.customers()[0].label, QStringLiteral("Musica Tevere, [ IT ]"));
    EXPECT_FALSE(w.control(ExportCriteria::kComparison)->isEnabled());   // DEM is not listed
    w.setChecked(ExportCriteria::kAll, true);
    EXPECT_FALSE(w.control(ExportCriteria::kList)->isEnabled());
    w.setChecked(ExportCriteria::kOnly, true);
    EXPECT_EQ(w.chainMode(), ChainMode::Only);
    screenshot(w, "salesboard_export");
}

// The grid is filled by hand with one column and one row, so print() is reached without a run or a
// modal window.
TEST_F(SalesWindows, FailingPrinterIsNamed) {
    ResultGrid g;
    g.cols = {{"2026", 130, false, false}};
    g.labels = {"300 - Kabel"};
    g.rows = {{12}};
    g.footer = {12};
    ResultWindow w(sb, g, "DE");
    printer = "broken";
    w.print();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("broken"), std::string::npos);
    printer.clear();   // the choice cancelled: nothing
    w.print();
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
}  // namespace xq::salesboard
