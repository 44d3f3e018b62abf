#pragma once
// The order editor ("AUF_EDIT"): the head fields of a chain order, its position list, the article
// list from which lines are added at chain prices, the totals, and the buttons that save the order
// or hand it on to printing, mailing and invoicing.
#include <QString>
#include <string>
#include <vector>

#include "chainbill/chainbill.h"
#include "chainbill/editline.h"
#include "chainbill/order.h"
#include "platform/winui/dialog.h"

class QPlainTextEdit;

namespace xq::winui {
class GridView;
class GridModel;
}  // namespace xq::winui

namespace xq::chainbill {

// Control numbers of the editor.
namespace edit {
inline constexpr int kCustomer = 10, kPoNo = 20, kPoNoCust = 30, kPoDate = 40, kDelivDate = 50;
inline constexpr int kContact = 60, kPickContact = 61, kVia = 70, kEmplXq = 80;
inline constexpr int kConf2Cust = 90, kMail2Chn = 100, kInvNo = 110, kCurrency = 130, kInvTotal = 140, kInvDate = 150;
inline constexpr int kPickShipTo = 160, kShipTo = 170, kPickBroker = 175, kBroker = 180;
inline constexpr int kDescr1 = 185, kDescr2 = 186, kDescr3 = 187, kPosText = 190, kRemoveLine = 210;
inline constexpr int kPrint = 220, kMailConf = 230, kMailChina = 240, kInvoice = 250, kCreditNote = 255;
inline constexpr int kVolume = 300, kContainer = 310, kWeight = 320, kValue = 330, kFee = 340;
inline constexpr int kPositions = 400, kArticleOrder = 405, kAddArticle = 410, kArticles = 420, kArticleSearch = 430;
inline constexpr int kSave = 500, kBack = 510;
inline constexpr int kZz1 = 610;   // 610 to 613
}  // namespace edit

// One row of the article list.
struct ArticleRow {
    uint32_t recno = 0;
    std::string code, usCode;
    bool blocked = false;   // discontinued or locked for chain sales
};

class EditorDialog : public winui::Dialog {
    Q_OBJECT
public:
    EditorDialog(ChainBill& cb, OrderEdit order, QWidget* parent = nullptr);

    OrderEdit& order() { return e_; }
    bool modified() const { return e_.modified; }
    void setLineEntry(LineEntry entry) { entry_ = std::move(entry); }

    // The article list and its search (typing positions with a soft seek on the codes).
    const std::vector<ArticleRow>& articles() const { return articles_; }
    void searchArticle(const QString& prefix);
    int articleRow() const;
    void setArticleRow(int row);
    // Adds the selected article as a line and edits it at once. false when it was not added.
    bool addSelectedArticle();
    // Removes the current line after the question.
    void removeCurrentLine();
    int currentLine() const;
    void setCurrentLine(int row);
    // Edits the current line (Enter or double click).
    void editCurrentLine();
    // "Save Order": true when stored.
    bool save();
    // "&Back": closes unless the user keeps the window open.
    void back();
    // The buttons 220 to 255.
    void handOn(int id);

    // The texts of the totals as shown.
    QString shown(int id) const { return text(id); }
    winui::GridView* positionGrid() const { return posGrid_; }
    winui::GridView* articleGrid() const { return artGrid_; }

protected:
    void reject() override;

private:
    void build();
    void fillHead();
    void pullHead();
    void loadArticles(bool usOrder);
    void refreshLines();
    void recalc();
    void updateButtons();
    void markModified();
    QString lineArticle(const Position& p) const;

    ChainBill& cb_;
    OrderEdit e_;
    LineEntry entry_;
    std::string customerName_;
    int dispColor_ = 0;
    bool is4UsCa_ = false;
    bool usOrder_ = false;
    bool filling_ = false;
    std::vector<ArticleRow> articles_;
    winui::GridModel* posModel_ = nullptr;
    winui::GridModel* artModel_ = nullptr;
    winui::GridView* posGrid_ = nullptr;
    winui::GridView* artGrid_ = nullptr;
};

// Opens the editor for the customer `kdnr`: a new order (number drawn at once, ship-to address
// and broker of the order selected in the main window), or the stored order `poNo`.
void AUFEDIT(ChainBill& cb, bool isNew, const std::string& kdnr, const std::string& poNo, const std::string& delivAdr,
             const std::string& brokerId);

}  // namespace xq::chainbill
