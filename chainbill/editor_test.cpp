// The order editor offscreen: adding articles at chain prices, editing lines, the totals, the
// modified mark and its questions, and saving a new order that the main window then shows.
#include "chainbill/editor.h"

#include <QPixmap>
#include <deque>
#include <gtest/gtest.h>

#include "chainbill/chainbill_testsupport.h"
#include "chainbill/mainwindow.h"
#include "platform/winui/grid.h"

using namespace xq::chainbill;
using xq::chainbill::testing::ChainRoot;

namespace {

// Saves a picture of the widget as a PNG in the folder named by XQ_SHOT_DIR; when that variable is
// unset or empty, the system's temporary folder takes its place.
void shoot(QWidget& w, const std::string& name) {
    const char* dir = std::getenv("XQ_SHOT_DIR");
    std::string folder = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
    w.grab().save(QString::fromStdString(folder + "/" + name + ".png"));
}

// Line entries answered from a list; an exhausted list keeps the current value.
LineEntry scripted(std::deque<std::optional<double>>& values) {
    // The deque is captured by reference, so a test can refill it between two adds without setting
    // a new line entry. It has to outlive every dialog that holds this function. A queued empty
    // optional is handed on as it is.
    return [&values](LineStep, double current) -> std::optional<double> {
        if (values.empty()) return current;
        auto v = values.front();
        values.pop_front();
        return v;
    };
}

// Gives each test its own data root with one customer and three sellable articles, and a queue of
// answers for the line prompts. The queue is a member because the dialogs, local to the test
// bodies, keep a reference to it.
class ChainEditor : public ::testing::Test {
protected:
    ChainRoot root;
    std::deque<std::optional<double>> entries;
    void SetUp() override {
        root.customer("600001", "Alpha Music");
        root.group("127", false);
        root.article("CN-1", "127", "01", 40, 10, 0.5, 12.5, 10);
        root.article("EG-1", "001", "02", 100, 4, 0.2, 8);
        root.article("OLD-1", "001", "02", 10);
        root.supplier("001", "one@supplier.example");
    }
    // Looks the row up by code, so the tests do not depend on how the article list is sorted; -1
    // when the code is not listed.
    int rowOf(EditorDialog& d, const std::string& code) {
        for (size_t i = 0; i < d.articles().size(); ++i)
            if (d.articles()[i].code == code) return int(i);
        return -1;
    }
};

TEST_F(ChainEditor, TwoArticlesMakeANewRedOrder) {
    ChainBill& cb = root.start();
    auto e = newOrder(cb, "600001", "", "");
    ASSERT_TRUE(e);
    // The number is drawn when the order is created, before any save; the back test below relies
    // on the same 101.
    EXPECT_EQ(e->head.poNo, "000101");
    EXPECT_EQ(e->head.emplCust, "Jean Dupont");
    EXPECT_EQ(e->head.delivDate, xq::Date::fromYmd(2026, 12, 31));
    EditorDialog d(cb, *e);
    d.setLineEntry(scripted(entries));
    // A new order that nobody has touched offers nothing to save.
    EXPECT_FALSE(d.control(edit::kSave)->isEnabled());
    // 20 pieces of the climate-neutral article, 8 of the other with 10 % discount.
    entries = {20.0, 40.0, 0.0};
    d.setArticleRow(rowOf(d, "CN-1"));
    ASSERT_TRUE(d.addSelectedArticle());
    // Quantity, price and discount are asked in this order: 8 x 100 = 800, less 10 % gives the 720
    // expected below.
    entries = {8.0, 100.0, 10.0};
    d.setArticleRow(rowOf(d, "EG-1"));
    ASSERT_TRUE(d.addSelectedArticle());
    ASSERT_EQ(d.order().positions.size(), 2u);   // the placeholder took the first article
    const Position& first = d.order().positions[0];
    EXPECT_EQ(first.recId, "00001001");
    EXPECT_EQ(first.lfnr, "001");
    EXPECT_DOUBLE_EQ(first.mboxQty, 2);
    EXPECT_DOUBLE_EQ(d.order().positions[1].total, 720);
    // 20 x 40 = 800 for the first line plus 720 for the second.
    EXPECT_EQ(d.shown(edit::kValue).trimmed(), QStringLiteral("1.520,00"));
    // Agrees with 20 / 10 boxes of 0.5 plus 8 / 4 boxes of 0.2, so 1.0 + 0.4.
    EXPECT_EQ(d.shown(edit::kVolume).trimmed(), QStringLiteral("1,400"));
    EXPECT_EQ(d.shown(edit::kContainer), QStringLiteral("20 Ft."));
    EXPECT_EQ(d.shown(edit::kFee).trimmed(), QStringLiteral("0,00"));   // a new order shows no fee yet
    EXPECT_TRUE(d.modified());
    // Typed straight into the control; finding CUST-77 in fx_head afterwards shows that the save
    // collects the head fields from the dialog.
    d.setText(edit::kPoNoCust, QStringLiteral("CUST-77"));
    shoot(d, "chainbill_editor");

    // Print, mail and invoice wait for the save.
    d.click(edit::kPrint);
    // A recorded box reads title, text and buttons, separated by bars.
    EXPECT_EQ(root.boxes.back(), " ATTENTION|Please save Order First !|OK");
    root.answers = {0};   // &Invoice
    ASSERT_TRUE(d.save());
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(root.records("fx_head", {"PO_NO", "PO_NO_CUST", "VAL_GOODS", "CONTAINER", "KLNEU_ANZ", "MAIL2CHN"}),
              (std::vector<std::string>{"PO_NO=000101 PO_NO_CUST=CUST-77 VAL_GOODS=1520.00 CONTAINER=20 Ft. KLNEU_ANZ=20 "
                                        "MAIL2CHN="}));
    EXPECT_EQ(d.shown(edit::kFee).trimmed(), QStringLiteral("18,00"));
    root.boxes.clear();
    d.click(edit::kPrint);
    EXPECT_EQ(root.boxes.back(), " INFO|This function is not available yet.|OK");

    // The main window is built after the save, so what it lists comes from the stored tables and
    // not from the dialog.
    MainWindow w(cb);
    ASSERT_EQ(w.orders().size(), 1u);
    EXPECT_EQ(w.orders()[0].poNo, "000101");
    EXPECT_EQ(w.orders()[0].state, OrderState::NotSent);
    EXPECT_EQ(w.positions().size(), 2u);
}

TEST_F(ChainEditor, AQuantityBelowTheMinimumNeedsAYes) {
    ChainBill& cb = root.start();
    EditorDialog d(cb, *newOrder(cb, "600001", "", ""));
    d.setLineEntry(scripted(entries));
    entries = {3.0, 3.0, 12.0};   // 3 refused, 3 again accepted... then 12 is the price
    // An answer is the index of the button: first No, which asks for the quantity again, then Yes.
    // The third entry becomes the price, and the exhausted queue leaves the discount as suggested,
    // so the total is 3 x 12 = 36.
    root.answers = {1, 0};
    d.setArticleRow(rowOf(d, "CN-1"));
    ASSERT_TRUE(d.addSelectedArticle());
    ASSERT_EQ(root.boxes.size(), 2u);
    EXPECT_EQ(root.boxes[0],
              " Pelease confirm|The Quantity is smaller than the\nMinimum-FOB-Qty. of 10 pcs.\n\nAccept quantity of 3 "
              "pcs. ?|&Yes,&No");
    EXPECT_DOUBLE_EQ(d.order().positions[0].qty, 3);
    EXPECT_DOUBLE_EQ(d.order().positions[0].gross, 12);
    EXPECT_DOUBLE_EQ(d.order().positions[0].total, 36);
}

TEST_F(ChainEditor, BlockedArticlesCannotBeAddedAndBackAsksWhileModified) {
    root.add("artikel", {{"ARTCODE", xq::Value("ZZ-LOCK")}, {"VKLOCK_FX", xq::Value(true)}});
    ChainBill& cb = root.start();
    EditorDialog d(cb, *newOrder(cb, "600001", "", ""));
    d.setLineEntry(scripted(entries));
    d.setArticleRow(rowOf(d, "ZZ-LOCK"));
    EXPECT_FALSE(d.control(edit::kAddArticle)->isEnabled());
    // The refusal is checked on the method as well as on the button, since Enter or a double click
    // need not pass through the button.
    EXPECT_FALSE(d.addSelectedArticle());
    d.searchArticle(QStringLiteral("eg"));
    EXPECT_EQ(d.articles()[size_t(d.articleRow())].code, "EG-1");
    // The queue is empty here, so each prompt keeps the value it suggests.
    ASSERT_TRUE(d.addSelectedArticle());
    root.answers = {1};   // No: close without saving
    d.back();
    EXPECT_EQ(root.boxes.back(), " ATTENTION|This Order has been modified.\nDo you want to save your changes ?|&Yes,&No");
    EXPECT_EQ(d.result(), edit::kBack);
    // Leaving without saving writes no head, but the counter has already moved.
    EXPECT_TRUE(root.records("fx_head", {"PO_NO"}).empty());
    EXPECT_EQ(root.records("exp_cnf", {"FX_HEAD"})[0], "FX_HEAD=101");   // the number stays used
}

TEST_F(ChainEditor, RemovingALineRemembersItForTheSave) {
    root.order("600001", "000050", {{"EG-1", 4, 100, "002", "001", "00000501"}, {"CN-1", 10, 40, "001", "127", "00000502"}});
    ChainBill& cb = root.start();
    EditorDialog d(cb, *loadOrder(cb, "000050"));
    d.setCurrentLine(0);
    // The caption counts from 1 while rows count from 0.
    EXPECT_EQ(d.shown(edit::kRemoveLine), QStringLiteral("Remove Pos. 1 from Order"));
    root.answers = {0};
    d.removeCurrentLine();
    // The dialog keeps the record id of the removed line, because the position itself is gone from
    // the list by the time of the save.
    EXPECT_EQ(d.order().removed, (std::vector<std::string>{"00000501"}));
    EXPECT_EQ(d.order().positions.size(), 1u);
    EXPECT_EQ(d.currentLine(), 0);
    ASSERT_TRUE(d.save());
    // The save deletes the remembered record, leaves the other line alone and logs the deleted
    // article.
    EXPECT_EQ(root.records("fx_pos", {"REC_ID"}), (std::vector<std::string>{"REC_ID=00000502"}));
    EXPECT_EQ(root.records("logaudel", {"ARTNR"}), (std::vector<std::string>{"ARTNR=EG-1"}));
}

TEST_F(ChainEditor, TheCurrencyOfAnInvoicedOrderIsFixed) {
    // The last argument gives the order an invoice number, which is what locks the currency;
    // saving and reopening the invoice stay possible, a credit note does not.
    root.order("600001", "000060", {{"EG-1", 4, 100}}, true, false, "008001");
    ChainBill& cb = root.start();
    EditorDialog d(cb, *loadOrder(cb, "000060"));
    EXPECT_FALSE(d.control(edit::kCurrency)->isEnabled());
    EXPECT_TRUE(d.control(edit::kSave)->isEnabled());
    EXPECT_TRUE(d.control(edit::kInvoice)->isEnabled());
    EXPECT_FALSE(d.control(edit::kCreditNote)->isEnabled());
}

}  // namespace
