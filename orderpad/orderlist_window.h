#pragma once
// The main window ORDERLIST: suppliers on the left, the supplier's purchase orders in the middle,
// the lines of the current order on the right, the button bar on top.
#include <cstdint>
#include <string>
#include <vector>

#include "orderpad/tables.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"

class QPlainTextEdit;

namespace xq::orderpad {

// The status picture of a purchase order in the order list: none for an order without supplier,
// BO_DONE when it is complete, BO_PARTIAL when partly delivered, BO_OPEN otherwise.
enum class OrderPicture { None, BO_DONE, BO_PARTIAL, BO_OPEN };
OrderPicture orderPicture(const std::string& lfnr, bool complete, bool partial);

// Record numbers of a table in its current order, scope and filter, for a grid over it.
struct TableRows {
    std::vector<uint32_t> recs;
    void load(xbase::Table& t);
    int rowOf(uint32_t recno) const;
};

class OrderListWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kSuppliers = 80,
        kOrders = 10,
        kLines = 20,
        kOrdersCaption = 15,
        kInfo = 25,
        kLinesCaption = 26,
        kSuppliersButton = 200,
        kSearch = 201,
        kEdit = 202,
        kDelete = 203,
        kChina = 204,
        kNew = 205,
        kClose = 206,
        kMailAgain = 207,
        kPending = 208,
    };

    explicit OrderListWindow(OrderPad& p, QWidget* parent = nullptr);

    winui::GridView* suppliers() const { return suppliers_; }
    winui::GridView* orders() const { return orders_; }
    winui::GridView* lines() const { return lines_; }
    // The supplier list's order: 1 number, 2 name.
    void sortSuppliers(int order);
    // Re-reads the lists, keeping the current supplier and order when they still exist.
    void refreshAll();
    // Moves the lists to a supplier (number) and an order record of bestsys (0: its first order).
    void showSupplier(const std::string& lfnr, uint32_t orderRecno = 0);
    // The current order's number ("" when the supplier has none) and supplier number.
    std::string currentBestnr();
    std::string currentLfnr();
    bool orderHasLines() const { return hasLines_; }

    // Search: an order by number or a supplier by the beginning of its name.
    bool LGETPOBYNR(const std::string& bestnr);
    bool LGETPOBYNAME(const std::string& text);

    // The button actions (also for tests).
    void newOrder();
    void mailAgain();
    void editOrder();
    void deleteOrder();
    void search();

private:
    void supplierChanged();
    void orderChanged();
    void enableButtons();

    OrderPad& p_;
    winui::GridModel* supplierModel_;
    winui::GridModel* orderModel_;
    winui::GridModel* lineModel_;
    winui::GridView* suppliers_;
    winui::GridView* orders_;
    winui::GridView* lines_;
    QPlainTextEdit* info_;
    TableRows supplierRows_, orderRows_;
    std::vector<PoLine> poLines_;
    bool hasLines_ = false;
    int supplierOrder_ = 2;
    std::string scopedLfnr_ = "\x01";
};

}  // namespace xq::orderpad
