#pragma once
// The order proposal dialog BESTELL.
#include <QIcon>
#include <string>

#include "orderpad/orderlist_window.h"
#include "orderpad/proposal.h"

class QRadioButton;

namespace xq::orderpad {

// The picture of the state column for a proposal line's state (none for NIX).
QIcon stockIcon(StockPicture picture);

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

// The progress window of the analysis running GETDATA; a table that cannot be opened or lacks a
// field is named in a message box and the proposal stays as it was (false).
bool GET_DATA(OrderPad& p, QWidget* parent, std::string_view supplierCode, std::string_view group,
              const DataSetChoice& sets, Date from, Date to);

// PICK_ART: the buyer picks one of the removed lines, which moves back into the proposal. Returns
// the proposal's record of the line taken back, or 0 (a message when no line was removed).
uint32_t NADDPRODUCT(OrderPad& p, QWidget* parent);

}  // namespace xq::orderpad
