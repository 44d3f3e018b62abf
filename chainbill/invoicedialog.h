#pragma once
// The invoice dialog ("INVOICE", INVEDIT): a stored chain order is invoiced or credited; the dialog
// completes the document data, saves it (SAVEINV) and offers the print menu (PRINTPOPUP) once it was
// saved and left unchanged.
#include <string>

#include "chainbill/chainbill.h"
#include "chainbill/invoice.h"
#include "platform/winui/dialog.h"

namespace xq::winui {
class GridModel;
class GridView;
}  // namespace xq::winui

namespace xq::chainbill {

namespace inv {
inline constexpr int kCustomer = 10, kPoNo = 20, kPoNoCust = 30, kPoDate = 40, kShipTo = 50;
inline constexpr int kNoLabel = 61, kDateLabel = 62, kInvNo = 70, kInvDate = 80, kCalendar = 81, kEmployee = 90;
inline constexpr int kCurrency = 100, kComment = 110, kPositions = 200;
inline constexpr int kValue = 310, kShipCond = 320, kBankFee = 330, kShipDate = 350, kTotal = 360;
inline constexpr int kFeeText = 361, kFeeCount = 365, kFeeUnit = 366, kFeeTotal = 367;
inline constexpr int kAquisit = 370, kProven = 375, kGross = 380, kNet = 385, kImporter1 = 391, kTerms = 399;
inline constexpr int kPrint = 400, kSave = 410, kBack = 420;
inline constexpr int kZz1 = 610;   // 610 to 613
}  // namespace inv

// The items of the print menu and their document modes; -1: "Do &Nothing".
struct PrintChoice {
    int mode = -1;
    double noticeSeconds = 1;
};

class InvoiceDialog : public winui::Dialog {
    Q_OBJECT
public:
    InvoiceDialog(ChainBill& cb, const std::string& poNo, QWidget* parent = nullptr);

    const std::string& poNo() const { return poNo_; }
    bool creditNote() const { return d_.creditNote; }
    // The values as the controls hold them.
    InvoiceData values() const;
    // "Save Invoice" / "Save Creditnote": true when booked.
    bool save();
    // "Print ...": the menu (tests pass the choice).
    void print(std::optional<PrintChoice> choice = std::nullopt);
    // "Back": asks when changes were not saved.
    void back();
    bool dirty() const { return dirty_; }
    // Why the amounts cannot be saved: the first amount field whose value its entry picture or its
    // table field cannot hold ("" when all fit).
    std::string amountProblem() const;
    // The total after the bank fee was left.
    void recalc();

protected:
    void reject() override;

private:
    void build();
    void fill();
    void changed();

    ChainBill& cb_;
    std::string poNo_;
    InvoiceData d_;
    double flatFee_ = 0;
    bool numbered_ = false;
    bool dirty_ = false;
    bool filling_ = false;
    winui::GridModel* posModel_ = nullptr;
};

// The print menu at the print button; the choice, or nullopt for "Do &Nothing" / Escape.
std::optional<PrintChoice> PRINTPOPUP(InvoiceDialog& dialog);

// Opens the dialog for the stored order `poNo`.
void INVEDIT(ChainBill& cb, const std::string& poNo);

// Sets the editor's call points for the invoice and credit-note buttons.
void installInvoicing(CallPoints& calls);

}  // namespace xq::chainbill
