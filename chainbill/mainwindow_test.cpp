// The main window offscreen: customers, orders with their state, positions, and the buttons'
// answers when there is nothing to edit.
#include "chainbill/mainwindow.h"

#include <QImage>
#include <QPixmap>
#include <QTableView>
#include <gtest/gtest.h>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/startup.h"
#include "platform/values/text.h"
#include "platform/winui/grid.h"
#include "platform/xbase/table.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;

namespace {

// Pictures of the windows for a person to look at: XQ_SHOT_DIR, else the build's temporary folder.
void shoot(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("XQ_SHOT_DIR");
    std::string folder = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
    w.grab().save(QString::fromStdString(folder + "/" + name + ".png"));
}

class ChainMainWindow : public ::testing::Test {
protected:
    ChainRoot root;
    void SetUp() override {
        root.customer("600001", "Alpha Music");
        root.customer("600002", "Beta Sound");
        root.customer("600003", "Gamma Drums");
        root.article("EG-1", "001", "01", 50);
        root.order("600001", "000010", {{"EG-1", 5, 50}});                       // red
        root.order("600001", "000011", {{"EG-1", 6, 50}}, true);                 // yellow
        root.order("600001", "000012", {{"EG-1", 7, 50}}, true, false, "008001");   // green
        root.order("600001", "000013", {{"EG-1", 2, 50}}, true, true, "000901");    // credit note
        root.order("600002", "000014", {});                                      // a head without positions
        root.add("xkd_memo", {{"KDNR", xq::Value("600001")}, {"FX_TEXT", xq::Value("Call first.<br>Ramp at gate 4.")}});
    }
};

TEST_F(ChainMainWindow, OrdersOfTheCustomerWithTheirState) {
    ChainBill& cb = root.start();
    MainWindow w(cb);
    ASSERT_EQ(w.customers().size(), 3u);
    EXPECT_EQ(w.customers()[0].name, "Alpha Music");
    ASSERT_EQ(w.orders().size(), 4u);
    EXPECT_EQ(w.orderRow(), 3);   // the customer's last order
    std::vector<OrderState> states;
    for (const auto& o : w.orders()) states.push_back(o.state);
    EXPECT_EQ(states, (std::vector<OrderState>{OrderState::NotSent, OrderState::NotInvoiced, OrderState::Done,
                                               OrderState::Done}));
    EXPECT_TRUE(w.orders()[3].creditNote);
    EXPECT_EQ(stateColor(OrderState::NotSent), QColor(220, 0, 0));
    EXPECT_EQ(w.note(), QStringLiteral("Call first.\nRamp at gate 4."));
    auto* model = w.orderGrid()->model();
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(model->data(model->index(3, 1), Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
    // Storno only without an invoice number.
    w.selectOrder(0);
    EXPECT_TRUE(w.control(start::kCancelOrder)->isEnabled());
    ASSERT_EQ(w.positions().size(), 1u);
    EXPECT_EQ(w.positions()[0].artnr, "EG-1");
    w.selectOrder(2);
    EXPECT_FALSE(w.control(start::kCancelOrder)->isEnabled());
    w.resize(1240, 760);
    shoot(w, "chainbill_main");
}

// The state picture of the current order stays visible under the selection band: each row's
// picture shows its colour whether the row is selected or not.
TEST_F(ChainMainWindow, TheStatePictureShowsUnderTheSelection) {
    ChainBill& cb = root.start();
    MainWindow w(cb);
    w.resize(1240, 760);
    w.show();
    QTableView* v = w.orderGrid()->scrollView();
    auto pictureColour = [&](int row) {
        QRect r = v->visualRect(w.orderGrid()->model()->index(row, 0));
        QImage img = v->viewport()->grab().toImage();
        // The middle of the picture, which stands at the left of its cell.
        return img.pixelColor(r.left() + 3 + 8, r.center().y());
    };
    const std::vector<OrderState> states = {OrderState::NotSent, OrderState::NotInvoiced, OrderState::Done, OrderState::Done};
    for (int selected = 0; selected < 4; ++selected) {
        SCOPED_TRACE(selected);
        w.selectOrder(selected);
        v->setFocus();
        for (int row = 0; row < 4; ++row) EXPECT_EQ(pictureColour(row), stateColor(states[size_t(row)])) << row;
    }
    shoot(w, "chainbill_main_selected");
}

TEST_F(ChainMainWindow, NothingToEditSaysSo) {
    ChainBill& cb = root.start();
    MainWindow w(cb);
    int opened = 0;
    w.setEditorHook([&](ChainBill&, bool, const std::string&, const std::string&, const OrderRow*) { ++opened; });
    w.selectCustomer(2);   // no orders
    EXPECT_TRUE(w.orders().empty());
    w.click(start::kEdit);
    w.selectCustomer(1);   // a head whose positions are gone
    ASSERT_EQ(w.orders().size(), 1u);
    w.click(start::kEdit);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(root.boxes.size(), 2u);
    EXPECT_EQ(root.boxes[0], " ATTENTION|There are no records for Editing|OK");
    // ... but it can be deleted.
    root.answers = {0};
    w.click(start::kDelete);
    EXPECT_TRUE(w.orders().empty());
    w.selectCustomer(0);
    w.click(start::kEdit);
    EXPECT_EQ(opened, 1);
}

TEST_F(ChainMainWindow, TheNoteIsStoredWithTheCustomer) {
    ChainBill& cb = root.start();
    MainWindow w(cb);
    w.selectCustomer(1);
    EXPECT_EQ(w.note(), QString());
    w.setNote(QStringLiteral("New note"));
    w.click(start::kSaveNote);
    w.selectCustomer(0);
    w.selectCustomer(1);
    EXPECT_EQ(w.note(), QStringLiteral("New note"));
}

// The note field missing from the memo table: the window says so once, naming table and field,
// and the note can be neither shown nor saved.
TEST(ChainMainWindowNote, AMissingNoteFieldIsNamedOnce) {
    ChainRoot root;
    root.customer("600001", "Alpha Music");
    root.customer("600002", "Beta Sound");
    xq::xbase::Table::create(root.path() / "xkd_memo.dbf", "KDNR,C,6,0;TEXT,M,10,0", xq::xbase::MemoKind::Fpt);
    ChainBill& cb = root.start();
    MainWindow w(cb);
    w.selectCustomer(1);
    w.click(start::kSaveNote);
    ASSERT_EQ(root.boxes.size(), 1u);
    EXPECT_NE(root.boxes[0].find("FX_TEXT"), std::string::npos) << root.boxes[0];
    EXPECT_NE(xq::lower(root.boxes[0]).find("xkd_memo"), std::string::npos) << root.boxes[0];
    EXPECT_FALSE(w.control(start::kSaveNote)->isEnabled());
    EXPECT_EQ(w.note(), QString());
}

}  // namespace
