#pragma once
// The main window of chainbill ("START"): the export customers, the chain orders of the selected
// customer with their state, the positions of the selected order, the customer's chain-sales note,
// and the buttons that edit, cancel, delete or create an order.
#include <QColor>
#include <QIcon>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/orderstore.h"
#include "platform/winui/dialog.h"

class QPlainTextEdit;

namespace xq::winui {
class GridView;
class GridModel;
}  // namespace xq::winui

namespace xq::chainbill {

// Control numbers of the main window.
namespace start {
inline constexpr int kCustomers = 10;
inline constexpr int kOrders = 20;
inline constexpr int kPositions = 30;
inline constexpr int kNote = 40;
inline constexpr int kSaveNote = 45;
inline constexpr int kEdit = 120;
inline constexpr int kCancelOrder = 125;
inline constexpr int kDelete = 130;
inline constexpr int kNewOrder = 140;
inline constexpr int kClose = 2;
inline constexpr int kLegendDone = 701;
inline constexpr int kLegendNoMail = 702;
inline constexpr int kLegendNoInvoice = 703;
}  // namespace start

// The state picture of an order row.
enum class OrderState { None, Done, NotSent, NotInvoiced };
OrderState orderState(bool pastEnd, const std::string& invNo, xq::Date mail2chn);
QColor stateColor(OrderState s);
// The picture of the state in the order browse (the same whether the row is selected or not).
QIcon stateIcon(OrderState s);

// What a row of the order browse shows, read once per refresh.
struct OrderRow {
    uint32_t recno = 0;
    std::string poNo, date, delivery, total, currency, conf, mail, invNo, invDate;
    bool creditNote = false;
    OrderState state = OrderState::None;
    std::string delivAdr, brokerId;
};

struct PositionRow {
    std::string custId, poNo, date, artnr, qty, total, volume;
    bool creditNote = false;
};

struct CustomerRow {
    std::string name, kdnr;
};

class MainWindow : public winui::Dialog {
    Q_OBJECT
public:
    // Opens the order editor; the default is the editor dialog. Tests replace it.
    using EditorHook = std::function<void(ChainBill& cb, bool isNew, const std::string& kdnr, const std::string& poNo,
                                          const OrderRow* selected)>;

    explicit MainWindow(ChainBill& cb, QWidget* parent = nullptr);

    void setEditorHook(EditorHook h) { editor_ = std::move(h); }
    void setCancelQuestion(CancelQuestion q) { cancelQuestion_ = std::move(q); }

    // Moves to the customer row and shows its orders (the last one selected) and their positions.
    void selectCustomer(int row);
    void selectOrder(int row);
    // Reads the orders and positions of the current customer again, keeping the order row.
    void refreshOrders();

    const std::vector<CustomerRow>& customers() const { return customers_; }
    const std::vector<OrderRow>& orders() const { return orders_; }
    const std::vector<PositionRow>& positions() const { return positions_; }
    int customerRow() const { return customerRow_; }
    int orderRow() const { return orderRow_; }
    QString note() const;
    void setNote(const QString& text);

    winui::GridView* customerGrid() const { return customerGrid_; }
    winui::GridView* orderGrid() const { return orderGrid_; }
    winui::GridView* positionGrid() const { return positionGrid_; }

    // The buttons' actions (clicks call these).
    void edit();
    void cancelOrder();
    void deleteOrder();
    void createOrder();
    void saveNote();

private:
    void build();
    void loadCustomers();
    void loadOrders(int keepRow);
    void loadPositions();
    void updateButtons();
    bool positionOnOrder();   // the head table on the selected order
    void noteUnavailable(const std::string& why);

    ChainBill& cb_;
    EditorHook editor_;
    CancelQuestion cancelQuestion_;
    std::vector<CustomerRow> customers_;
    std::vector<OrderRow> orders_;
    std::vector<PositionRow> positions_;
    int customerRow_ = -1;
    int orderRow_ = -1;
    winui::GridModel* customerModel_ = nullptr;
    winui::GridModel* orderModel_ = nullptr;
    winui::GridModel* positionModel_ = nullptr;
    bool noteMissing_ = false;   // the memo table lacks the note field
    winui::GridView* customerGrid_ = nullptr;
    winui::GridView* orderGrid_ = nullptr;
    winui::GridView* positionGrid_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
};

// The main window, until it is closed.
void START(ChainBill& cb);

// The program: user code, printer settings, tables, the main window. Returns the exit code.
int MAIN();

}  // namespace xq::chainbill
