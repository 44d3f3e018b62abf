// The windows offscreen: the model and parts-list grids, the line dialog's refusal of a second
// line of one part type, and pictures of the main window and the dialogs.
#include "bomkeeper/windows.h"

#include <QComboBox>
#include <QPixmap>
#include <QTimer>
#include <gtest/gtest.h>

#include "bomkeeper/bomkeeper_testsupport.h"
#include "platform/winui/msgbox.h"

namespace xq::bomkeeper {
namespace {

using testing::BomRoot;

// Saves a picture of the widget as name.png in the folder named by XQ_SHOT_DIR; an unset or empty
// variable falls back to the system's temporary directory.
void shoot(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("XQ_SHOT_DIR");
    std::string folder = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
    w.grab().save(QString::fromStdString(folder + "/" + name + ".png"));
}

class BomWindows : public ::testing::Test {
protected:
    // ABC123 gets two parts-list lines and XYZ001 none, and the tests tell the models apart by
    // exactly that.
    void SetUp() override {
        root.model("ABC123", "Stratocaster Classic");
        root.model("XYZ001", "Jazz Bass");
        root.partType("001", "Body");
        root.partType("002", "Neck");
        root.line("ABC123", "001", "BODY-S", 1, "S01", "BODY-SL", 1, "S02");
        root.line("ABC123", "002", "NECK-S", 1, "S01");
        root.supplier("S01", "Wood Ltd");
        root.article("BODY-S", "010", "Body alder");
        root.article("NECK-S", "010", "Neck maple");
        book = root.open();
        // The hook stores each message text and answers with the default button, so a test can
        // check a question without anyone clicking. It captures this fixture, which is why
        // TearDown has to put the previous hook back.
        previous = winui::setMessageHook([this](const winui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return r.defaultButton;
        });
    }
    void TearDown() override { winui::setMessageHook(previous); }
    // Declared before the book, so it is destroyed after it.
    BomRoot root;
    std::unique_ptr<PartsBook> book;
    winui::MessageHook previous;
    std::vector<std::string> messages;
};

TEST_F(BomWindows, TheLinesFollowTheModel) {
    MainWindow w(*book);
    w.resize(965, 690);
    ASSERT_EQ(w.modelGrid()->model()->rowCount(), 2);
    EXPECT_EQ(w.modelGrid()->model()->cellText(0, 0), "ABC123");
    // The first model is current from the start, so its two lines show without a selection.
    ASSERT_EQ(w.lineGrid()->model()->rowCount(), 2);
    EXPECT_EQ(w.lineGrid()->model()->cellText(0, 0), "Body");
    EXPECT_EQ(w.lineGrid()->model()->cellText(0, 4), "BODY-SL");
    shoot(w, "bomkeeper_main");
    // The second row is XYZ001, which has no lines, so the line grid must become empty.
    w.modelGrid()->view()->setCurrentRow(1);
    EXPECT_EQ(w.lineGrid()->model()->rowCount(), 0);
    // Sorting by the description puts the Jazz Bass first.
    w.modelGrid()->view()->setCurrentRow(0);
    // The order is set on the book's table and shows only once reload reads the grids again.
    book->models().setOrder("descr");
    w.reload();
    EXPECT_EQ(w.modelGrid()->model()->cellText(0, 0), "XYZ001");
}

TEST_F(BomWindows, ChoosingAPartTypeTheModelHasIsRefusedAndTheChoiceReset) {
    MainWindow w(*book);
    std::unique_ptr<QDialog> d(w.lineDialogForShot());
    auto* dlg = static_cast<winui::Dialog*>(d.get());
    auto* combo = dlg->controlAs<QComboBox>(artdlg::kPart);
    // Two part types and one entry at index 0, to which a refused choice returns.
    ASSERT_EQ(combo->count(), 3);
    combo->setCurrentIndex(1);   // "001 - Body", which ABC123 has
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Dieses Modell hat schon Teile vom Typ\nBody");
    EXPECT_EQ(combo->currentIndex(), 0);
    d->resize(520, 560);
    shoot(*d, "bomkeeper_line");
}

TEST_F(BomWindows, TheListDialogSwitchesCumulationOnForParts) {
    MainWindow w(*book);
    std::unique_ptr<QDialog> d(w.printListForShot());
    auto* dlg = static_cast<winui::Dialog*>(d.get());
    // Switched off first, so that the check below can only succeed through the choice of the parts
    // list.
    dlg->setChecked(listdlg::kCumulate, false);
    dlg->controlAs<QWidget>(listdlg::kParts)->setProperty("checked", true);
    EXPECT_TRUE(dlg->isChecked(listdlg::kCumulate));
    EXPECT_FALSE(dlg->control(listdlg::kCumulate)->isEnabled());
    shoot(*d, "bomkeeper_lists");
}

}  // namespace
}  // namespace xq::bomkeeper
