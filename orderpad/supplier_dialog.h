#pragma once
// The supplier administration dialog LIEF_EDIT: the suppliers on the left (hidden ones left out),
// the current supplier's values on the right, the buttons New, Delete, Save and Exit below.
#include <string>

#include "orderpad/orderlist_window.h"
#include "orderpad/suppliers.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"

namespace xq::orderpad {

class SupplierDialog : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kName1 = 10,
        kName2 = 20,
        kStreet = 30,
        kZip = 40,
        kTown = 50,
        kCountry = 60,
        kNumber = 70,
        kMail1 = 75,   // 75 .. 79: mail addresses 1 .. 5
        kPhone = 80,
        kFax = 90,
        kContact = 100,
        kBuyerCopy = 105,
        kChinaCopy = 106,
        kPartnerCopy = 107,
        kHeader1 = 110,
        kHeader2 = 120,
        kFooting1 = 130,
        kFooting2 = 140,
        kGrid = 200,
        kNew = 301,
        kDelete = 302,
        kSave = 303,
        kExit = 304,
    };

    explicit SupplierDialog(OrderPad& p, QWidget* parent = nullptr);

    winui::GridView* grid() const { return grid_; }
    // The list's order: 1 number, 2 name.
    void sortBy(int order);
    bool isNew() const { return new_; }
    bool isChanged() const { return changed_; }
    // The values the fields hold now.
    SupplierValues values() const;
    // A field left after an edit (what leaving a field does; public for tests).
    void fieldLeft(int id);

private:
    void load(const SupplierValues& v);
    void reloadRows(const std::string& lfnr);
    void currentChanged();
    void setState(bool isNew, bool changed);
    void newSupplier();
    void deleteSupplier();
    void save();

    OrderPad& p_;
    winui::GridModel* model_;
    winui::GridView* grid_;
    TableRows rows_;
    int order_ = 2;
    bool new_ = false;
    bool changed_ = false;
    bool loading_ = false;
};

// The dialog; true when suppliers may have changed.
bool LFADMIN(OrderPad& p);

}  // namespace xq::orderpad
