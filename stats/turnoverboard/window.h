#pragma once
// The window of the revenue list (DLG_START): the rows of the last run, the period, the value
// choice, the nine area switches with their totals, the rates, and Start / Drucken / Beenden.
// Controls carry the numbers of the old dialog resource.
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/render.h"
#include "platform/settings/settings.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "platform/winui/meter.h"
#include "stats/turnoverboard/listprint.h"
#include "stats/turnoverboard/revenue.h"

namespace xq::turnoverboard {

// A row of the grid, as read from the work table.
struct GridRow {
    std::string kdnr, kunde, beleg, curr;
    double value = 0, euro = 0;
    Date datum;
};

class RevenueWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kGrid = 10, kFrom = 20, kFromCal = 21, kTo = 25, kToCal = 22, kGoodsOnly = 26, kTotalAmount = 27,
        kFirstArea = 30, kFirstRate = 41, kFirstTotal = 51, kTotalLabel = 60, kGrandTotal = 70,
        kStart = 100, kPrint = 101, kQuit = 1
    };
    RevenueWindow(RevenueList& list, std::string userWhole, settings::Settings settings, QWidget* parent = nullptr);

    // "&Start": the run over the period; a failed run shows its message.
    void start();
    // "&Drucken": the PDF question, then the printout.
    void printList();
    // The page document "&Drucken" prints, stamped now.
    print::Document document() const;

    const std::vector<GridRow>& rows() const { return rows_; }
    const RunResult& result() const { return result_; }
    winui::GridView* grid() const { return grid_; }
    void setPeriod(Date from, Date to);

    // Where "&Drucken" sends the document; tests replace it.
    std::function<print::PrintResult(const print::Document&, bool pdf)> output;
    // Told each step of the meter a run shows (tests look at it).
    std::function<void(const winui::Meter&)> meterStep;

private:
    void loadRows();
    void showTotals();

    RevenueList& list_;
    std::string userWhole_;
    settings::Settings settings_;
    std::vector<GridRow> rows_;
    RunResult result_;
    RunInput ran_;   // what the last "&Start" ran with: the printout lists that
    winui::GridModel* model_ = nullptr;
    winui::GridView* grid_ = nullptr;
    bool busy_ = false;
};

// Reads the work table in its tag order.
std::vector<GridRow> readRows(xbase::Table& work);

// The whole program: rates, work table, window. Returns the exit code.
int runTurnoverBoard();

}  // namespace xq::turnoverboard
