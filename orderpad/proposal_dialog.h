#pragma once
// The order proposal dialog BESTELL.
#include <string>

#include "orderpad/orderlist_window.h"
#include "orderpad/proposal.h"

class QRadioButton;

namespace xq::orderpad {

class ProposalDialog : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kSupplier = 10,
        kGroup = 20,
        kExport = 31,
        kDe = 32,
        kUk = 33,
        kCz = 34,
        kPl = 35,
        kFrom = 40,
        kFromCalendar = 41,
        kTo = 45,
        kToCalendar = 46,
        kAnalyse = 50,
        kSend = 52,
        kBack = 53,
        kAll = 91,
        kNonZero = 92,
        kChart = 100,
        kRemove = 110,
        kAdd = 120,
        kDescr = 70,
        kMinStock = 71,
        kPrice = 73,
        kAlert = 74,
        kVolume = 77,
        kMinOrder = 81,
        kMaxOrder = 82,
        kGrid = 80,
        kPriceSign = 500,
        kValueLabel = 501,
        kValueSign = 502,
        kVolumeLabel = 503,
        kVolumeUnit = 504,
        kValue = 601,
        kVolumeTotal = 602,
    };

    ProposalDialog(OrderPad& p, const std::string& lfnr, QWidget* parent = nullptr);
    ~ProposalDialog() override;

    winui::GridView* grid() const { return grid_; }
    // The record of the order sent (0 when none was sent).
    uint32_t sentRecno() const { return sent_; }

    void analyse();
    void send();
    void removeCurrent();
    void addProduct();
    void showAll(bool all);
    // Sets the quantity of a grid row as an edit of the cell does; false when the rules refuse it.
    bool setQuantity(int row, const QString& text);

private:
    void refresh(uint32_t keepRecno = 0);
    void showDetails();
    uint32_t currentRecno() const;
    void groupChanged();

    OrderPad& p_;
    std::string lfnr_;
    winui::GridModel* model_;
    winui::GridView* grid_;
    TableRows rows_;
    uint32_t sent_ = 0;
};

}  // namespace xq::orderpad
