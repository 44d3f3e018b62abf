#pragma once
// The windows of the sales statistics: the start window with the market buttons, the rights
// window, the two criteria windows and the result window. Controls carry the numbers of the old
// dialog resources.
#include <QString>
#include <functional>
#include <vector>

#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "stats/salesboard/result.h"
#include "stats/salesboard/salesboard.h"

class QTableView;

namespace xq::salesboard {

// The small wait window: `text` (default "bitte warten ...") under `title`, shown while `action`
// runs (default: one second), then closed.
void MSGWAIT(const QString& text = QStringLiteral("bitte warten ..."), const QString& title = {},
             const std::function<void()>& action = {});

// The rights window (SET_RIGHTS) over `parent`, when the users table has salespersons.
void SETRIGHTS(SalesBoard& sb, QWidget* parent);
// The criteria window of a market (DEF_EU), when its salesperson list is not empty.
void GETEU_DEFS(SalesBoard& sb, const char* market, QWidget* parent);
// The criteria window of the export (DEF_XP); a customer table that cannot be read is reported.
void GETXP_DEFS(SalesBoard& sb, QWidget* parent);

// The start window (DLG_START).
class StartWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int { kSettings = 100, kQuit = 110 };
    explicit StartWindow(SalesBoard& sb, QWidget* parent = nullptr);
    // Loads the user's rights and enables the buttons by them.
    void loadRights();
    // What a market button does (tests call it).
    void openMarket(const char* code);

private:
    SalesBoard& sb_;
};

// The rights window (SET_RIGHTS).
class RightsWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int { kBrowse = 10, kFirstBox = 21, kTake = 30, kReset = 1100, kClose = 1001 };
    explicit RightsWindow(SalesBoard& sb, QWidget* parent = nullptr);
    bool hasUsers() const { return !rows_.empty(); }
    bool changed() const { return changed_; }
    const std::vector<RightsRow>& rows() const { return rows_; }
    winui::GridView* browse() const { return grid_; }
    void selectRow(int row);

private:
    void showRow(int row);
    void setChanged(bool on);

    SalesBoard& sb_;
    std::vector<RightsRow> rows_;
    winui::GridModel* model_ = nullptr;
    winui::GridView* grid_ = nullptr;
    int row_ = -1;
    bool changed_ = false;
    bool loading_ = false;
};

// The criteria window of a market (DEF_EU).
class MarketCriteria : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kFrom = 10, kFromCal = 11, kTo = 20, kToCal = 21, kOrderDate = 31, kInvoiceDate = 32,
        kComparison = 40, kCommission = 45, kList = 60, kListLabel = 65, kSummary = 70,
        kStart = winui::kIdOk, kBack = winui::kIdCancel
    };
    MarketCriteria(SalesBoard& sb, const char* market, std::vector<Salesperson> list, QWidget* parent = nullptr);
    std::vector<Salesperson>& list() { return list_; }
    winui::GridView* grid() const { return grid_; }
    void toggle(int row);
    // Takes the controls into the criteria; false (after a message) when the period is not valid.
    bool takeCriteria();
    // The start button: the run and the result window.
    void start();

private:
    SalesBoard& sb_;
    std::string market_;
    std::vector<Salesperson> list_;
    winui::GridModel* model_ = nullptr;
    winui::GridView* grid_ = nullptr;
};

// The criteria window of the export (DEF_XP).
class ExportCriteria : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kFrom = 10, kFromCal = 11, kTo = 20, kToCal = 21, kOrderDate = 31, kInvoiceDate = 32, kWith = 33,
        kWithout = 34, kOnly = 35, kComparison = 40, kList = 60, kListLabel = 65, kAll = 70,
        kStart = winui::kIdOk, kBack = winui::kIdCancel
    };
    struct Customer {
        std::string kdnr;
        QString label;
    };
    ExportCriteria(SalesBoard& sb, QWidget* parent = nullptr);
    const std::vector<Customer>& customers() const { return customers_; }
    winui::GridView* grid() const { return grid_; }
    const QString& loadError() const { return error_; }
    bool takeCriteria();
    ChainMode chainMode() const;
    void start();

private:
    SalesBoard& sb_;
    std::vector<Customer> customers_;
    winui::GridModel* model_ = nullptr;
    winui::GridView* grid_ = nullptr;
    QString error_;
};

// The result window (STATBROWSE).
class ResultWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int { kTitle = 7, kBrowse = 10, kPrint = 20, kBack = winui::kIdCancel };
    ResultWindow(SalesBoard& sb, ResultGrid grid, std::string market, QWidget* parent = nullptr);
    const ResultGrid& result() const { return grid_; }
    winui::GridView* view() const { return view_; }
    // PRINTSTAT on a printer the user picks.
    void print();

private:
    SalesBoard& sb_;
    ResultGrid grid_;
    std::string market_;
    winui::GridModel* model_ = nullptr;
    winui::GridView* view_ = nullptr;
};

// The shared dialogs' rules: a period from the two date entries; false (after the message) when
// "to" lies before "from" or an entry is no date.
bool readPeriod(winui::Dialog& d, int fromId, int toId, Criteria& c);

}  // namespace xq::salesboard
