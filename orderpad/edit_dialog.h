#pragma once
// The order editor BS_EDIT and its confirmed-date dialog, and the order search.
#include <string>

#include "orderpad/orderlist_window.h"

namespace xq::orderpad {

class EditDialog : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kHead = 10,
        kNote = 20,
        kGrid = 30,
        kDeleteLine = 40,
        kDeliveryDate = 50,
        kQuantities = 60,
        kHandOver = 80,
        kPrint = 90,
        kReorder = 100,
        kClose = winui::kIdCancel,
    };
    // Grid columns.
    enum : int { kColArticle, kColOrdered, kColConfirmed, kColDate, kColStamp, kColBy };

    EditDialog(OrderPad& p, const std::string& bestnr, QWidget* parent = nullptr);
    ~EditDialog() override;

    winui::GridView* grid() const { return grid_; }
    // The cell edits, by grid row (as the grid's editor calls them).
    bool setCell(int row, int col, const QString& value);
    uint32_t recnoAt(int row) const;
    void reload();

private:
    void enableButtons();

    OrderPad& p_;
    std::string bestnr_;
    winui::GridModel* model_;
    winui::GridView* grid_;
    TableRows rows_;
};

// CONFIRM_DATE for the order's current line: the date and "only this line" / "all lines".
void PUTDELIVDATE(OrderPad& p, const std::string& bestnr, uint32_t recno, Date current, QWidget* parent);

}  // namespace xq::orderpad
