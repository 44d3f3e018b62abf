#pragma once
// The customer statistics program: its state for the whole run, its start window, the market
// window and the customer search.
//
// repboard works in the data root. At start it loads the statistics rates and the group look-ups
// and the models, and shows the start window with a button per market; a button opens the market
// window (DOSTAT) for the current year. "St&art Statistic" fills the rows (GETDATA, repstats.h),
// "&Print" prints the result grid as a report, "To Excel" writes the workbook (workbook.h).
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/statistics.h"
#include "common/username.h"
#include "common/winkit/sheetops.h"
#include "platform/print/document.h"
#include "platform/settings/settings.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "platform/xbase/session.h"
#include "stats/repboard/repstats.h"

namespace xq::repboard {

struct RepBoard {
    common::UserName user;
    std::filesystem::path workDir = ".";
    settings::Settings settings;
    xbase::Session session;
    common::StatisticsRates rates;
    common::GroupLookups groups;
    Models models;
    Date today = Date::today();
    // What "To Excel" does with the written workbook (default: SheetApp::showToUser); returns an
    // error text or "".
    std::function<std::string(SheetApp&)> deliver;
    // What "&Print" does with the report (default: the preview on the default printer); returns an
    // error text or "".
    std::function<std::string(const print::Document&)> print;

    RepBoard();
    common::Place place() const { return {workDir, nullptr}; }
};

// The start's reading: the configuration record, the statistics rates, the group look-ups and the
// models. Empty when the program may go on; else the message for the stop box.
std::string prepare(RepBoard& b);

// The program: prepare() and the start window.
int MAIN();

// A customer of the market's customer browse.
struct Customer {
    std::string kdnr, name1, suchwort;
};

// The market's customers (markets 1, 2, 3, 8: those LKDISNAT gives the market), in search-word
// order. Throws common::OpenError when the customer table cannot be opened, common::UnknownFieldError
// naming table and field when it lacks one.
std::vector<Customer> readCustomers(RepBoard& b, int market);

// The start window (FRAGE): a button per market and "E&xit".
class StartWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int { kExit = winui::kIdCancel };
    explicit StartWindow(RepBoard& b, QWidget* parent = nullptr);
    // The market window of a button's market for the current year: its customers read, the window
    // shown (a customer table that cannot be read is reported instead).
    void DOSTAT(int market);

private:
    RepBoard& b_;
};

// The market window (STATIS).
class MarketWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kCustomers = 10, kAll = 20, kSearch = 30, kTyFrom = 40, kLyFrom = 41, kTyTo = 50, kLyTo = 51,
        kGroup = 60, kModel = 70, kStrings = 80, kMeter = 90, kResult = 100, kPrint = 110, kExcel = 120,
        kStart = winui::kIdOk, kClose = winui::kIdCancel,
    };
    MarketWindow(RepBoard& b, int market, int year, std::vector<Customer> customers, QWidget* parent = nullptr);

    // "St&art Statistic": false (after a message) when the run did not complete.
    bool startStatistic();
    // "&Print" and "To Excel".
    void printReport();
    void toExcel();
    // The customer search: by number (exact, the browse then in number order) or by search word
    // (the first at or after it in search-word order). False, after the message, when not found.
    bool SEARCH(const std::string& kdnr, const std::string& searchWord);
    // Opens the search window (CUSTFIND).
    void CUSTFIND();

    RepQuery query() const;
    const std::vector<RepRow>& rows() const { return rows_; }
    const RepFooter& footer() const { return footer_; }
    winui::GridView* customerView() const { return custView_; }
    winui::GridView* resultView() const { return resultView_; }
    const Customer* currentCustomer() const;
    // The report of the result grid as "&Print" lays it out.
    print::Document reportDocument() const;

private:
    void groupChanged();
    void UPDFOOTVALS();

    RepBoard& b_;
    const Market& market_;
    std::vector<Customer> customers_;
    std::vector<int> order_;   // customers_ indexes in the browse's order
    bool byNumber_ = false;
    std::vector<RepRow> rows_;
    RepFooter footer_;
    winui::GridModel* custModel_ = nullptr;
    winui::GridView* custView_ = nullptr;
    winui::GridModel* resultModel_ = nullptr;
    winui::GridView* resultView_ = nullptr;
    class QProgressBar* meter_ = nullptr;
};

// The small window (TO_EXCEL) with "bitte warten ..." and a meter over `rows`, shown while `work`
// writes the workbook; `work` is handed the meter's step.
void TO_EXCEL(QWidget* parent, int rows, const std::function<void(const std::function<void(int)>&)>& work);

// The customer search window (SEARCH).
class SearchWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int { kNumber = 10, kWord = 20, kFind = winui::kIdOk, kCancel = winui::kIdCancel };
    explicit SearchWindow(MarketWindow& market, QWidget* parent = nullptr);

private:
    MarketWindow& market_;
};

}  // namespace xq::repboard
