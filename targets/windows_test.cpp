// The windows offscreen: the main window's rows and totals, the grouping and sort dialogs, and
// pictures of them.
#include "targets/windows.h"

#include <QPixmap>
#include <gtest/gtest.h>

#include "platform/winui/msgbox.h"
#include "targets/targets_testsupport.h"

namespace xq::targets {
namespace {

void shoot(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("XQ_SHOT_DIR");
    std::string folder = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
    w.grab().save(QString::fromStdString(folder + "/" + name + ".png"));
}

class TargetWindows : public ::testing::Test {
protected:
    void SetUp() override {
        root.customer("012345", "Music House Ltd");
        root.rates(1.25);
        root.group("001", "Guitars", "001");
        root.group("010", "Drums", "002");
        root.group("011", "Cymbals", "003");
        root.member("A03", "A03", "Percussion", "004");
        root.member("010", "A03", "Percussion", "004");
        root.member("011", "A03", "Percussion", "004");
        const xq::Date y = xq::Date::fromYmd(2026, 3, 1);
        root.line("xauvvj", "012345", "001", 1000, "USD", xq::Date::fromYmd(2024, 3, 1));
        root.line("xposvorj", "012345", "010", 10000, "EUR", xq::Date::fromYmd(2025, 3, 1));
        root.line("xposvorj", "012345", "001", 23456.78, "EUR", xq::Date::fromYmd(2025, 3, 1));
        root.line("xauftrag", "012345", "011", 2500, "EUR", y, "000001");
        root.target("012345", "A03", 12000);
        data = root.open("012345", "Music House Ltd", xq::Date::fromYmd(2026, 6, 15));
        data->KDARTGRPUMS();
        previous = winui::setMessageHook([](const winui::MessageRequest& r) { return r.defaultButton; });
    }
    void TearDown() override { winui::setMessageHook(previous); }
    testing::TargetRoot root;
    std::unique_ptr<TargetsData> data;
    winui::MessageHook previous;
};

TEST_F(TargetWindows, TheMainWindowShowsRowsAndTotals) {
    MainWindow w(*data);
    ASSERT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.model()->cellText(0, 0), "Guitars");
    EXPECT_EQ(w.model()->cellText(0, 1), "800");
    EXPECT_EQ(w.model()->cellText(0, 2), "23.457");
    EXPECT_EQ(w.model()->cellText(1, 3), "12.000");
    EXPECT_EQ(w.model()->cellText(1, 4), "20,00");
    EXPECT_EQ(w.model()->footerText(2), "33.457");
    EXPECT_EQ(w.model()->column(2).title, "2025");
    shoot(w, "targets_main");
}

// The revenue of a row is kept in whole euros: what a row shows is what the footers add up (and
// what the workbook sums), also where the cents of two rows or two columns would round up together.
TEST(TargetWindowsTotals, FootersAddUpTheWholeEurosOfTheRows) {
    testing::TargetRoot root;
    root.customer("012345", "Music House Ltd");
    root.rates(1.25);
    root.group("001", "Guitars", "001");
    root.group("010", "Drums", "002");
    root.line("xposvorj", "012345", "001", 10.40, "EUR", xq::Date::fromYmd(2025, 3, 1));
    root.line("xposvorj", "012345", "010", 10.40, "EUR", xq::Date::fromYmd(2025, 3, 1));
    root.line("xauftrag", "012345", "001", 10.40, "EUR", xq::Date::fromYmd(2026, 3, 1), "000001");
    root.line("xauftrag", "012345", "001", 10.40, "EUR", xq::Date());
    std::unique_ptr<TargetsData> data = root.open("012345", "Music House Ltd", xq::Date::fromYmd(2026, 6, 15));
    data->KDARTGRPUMS();
    MainWindow w(*data);
    ASSERT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(w.model()->cellText(0, 2), "10");
    EXPECT_EQ(w.model()->cellText(1, 2), "10");
    EXPECT_EQ(w.model()->footerText(2), "20");
    EXPECT_EQ(w.model()->cellText(0, 5), "10");
    EXPECT_EQ(w.model()->cellText(0, 6), "20");   // 10 invoiced and 10 open
    EXPECT_EQ(w.model()->footerText(6), "20");
}

TEST_F(TargetWindows, GroupingAndSortDialogs) {
    MainWindow w(*data);
    std::unique_ptr<winui::Dialog> g(w.makeGrouping());
    // A head is chosen and the first group on the right belongs to no master group.
    EXPECT_TRUE(g->control(groupids::kAdd)->isEnabled());
    shoot(*g, "targets_grouping");
    std::vector<SortEntry> list = data->AGETARTGRPS();
    ASSERT_EQ(list.size(), 2u);
    std::unique_ptr<winui::Dialog> s(w.makeSorting(list));
    s->click(sortids::kBottom);
    EXPECT_EQ(list[1].group, "001");
    shoot(*s, "targets_sort");
}

}  // namespace
}  // namespace xq::targets
