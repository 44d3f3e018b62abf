#pragma once
// The overall statistics program: its state for the whole run, its start and its two windows.
//
// grandtally works in the data root. At start it refuses a second instance and users not in its
// list (a setting), loads the statistics rates (a zero rate ends it) and the group look-ups, and
// shows the criteria window. "&Start" reads all markets (tally.h) and shows the result window,
// whose "nach &Excel" writes the workbook (workbook.h).
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "common/statistics.h"
#include "common/username.h"
#include "common/winkit/sheetops.h"
#include "platform/settings/settings.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "platform/xbase/session.h"
#include "stats/grandtally/tally.h"



namespace xq::grandtally {

// The user codes that may run the program.
extern const settings::Setting kAllowedUsers;

struct GrandTally {
    common::UserName user;
    std::filesystem::path workDir = ".";
    settings::Settings settings;
    xbase::Session session;
    common::StatisticsRates rates;
    common::GroupLookups groups;
    std::string ownCustomers;   // XQ_KDNR1
    // The time of day "HH:MM:SS" (run log); tests replace it.
    std::function<std::string()> clock;
    // What "nach &Excel" does with the written workbook (default: SheetApp::showToUser); returns
    // an error text or "".
    std::function<std::string(xq::SheetApp&)> deliver;

    GrandTally();
    common::Place place() const { return {workDir, nullptr}; }
    bool allowed() const;
    TallyContext context(std::function<void()> responsive = {});
};

// The statistics rates of the last record of the rate history into `g.rates`. Empty when they may
// be used; else the message for the stop box (the first zero rate).
std::string LGETKURSE(GrandTally& g);

// The start's checks after the rights: the configuration record, the statistics rates and the
// group look-ups. Empty when the program may go on; else the message for the stop box.
std::string prepare(GrandTally& g);

// The program: the single-instance guard, the rights, prepare(), the criteria window.
int MAIN();

// The criteria window (START_DEF).
class StartWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int { kFrom = 10, kTo = 20, kOrderDate = 31, kInvoiceDate = 32, kComparison = 40,
                 kStart = winui::kIdOk, kCancel = winui::kIdCancel };
    explicit StartWindow(GrandTally& g, QWidget* parent = nullptr);
    // The criteria of the controls; false (after a message) when the period is not valid.
    bool takeCriteria(Criteria& c);
    // "&Start": the run and the result window. `showResult` false leaves the window to the caller
    // (tests): the result is kept in lastResult().
    void start(bool showResult = true);
    class ResultWindow* lastResult() const { return last_; }
    // The result window of a run: the groups merged into their master groups (COMPSTAT), named
    // and in display order; `show` false keeps it for lastResult().
    void SHOWSTAT(const TallySums& sums, const Criteria& c, const std::string& title, bool show = true);

private:
    GrandTally& g_;
    class ResultWindow* last_ = nullptr;
};

// The result window (SHOWSTAT).
class ResultWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int { kBrowse = 10, kExcel = 20, kOk = winui::kIdCancel };
    ResultWindow(GrandTally& g, std::vector<TallyRow> rows, Criteria c, std::string title, QWidget* parent = nullptr);
    const std::vector<TallyRow>& rows() const { return rows_; }
    winui::GridView* view() const { return view_; }
    // "nach &Excel".
    void toExcel();

private:
    // The value columns with the comparison (BRW_LARGE: a triple per market under its super
    // heading) and without it (BRW_SMALL: the chosen period per market).
    void BRW_LARGE();
    void BRW_SMALL();
    void addValueColumn(const QString& head, int width, std::function<double(int)> value,
                        std::function<double()> foot, bool diff);

    GrandTally& g_;
    std::vector<TallyRow> rows_;
    Criteria c_;
    std::string title_;
    Totals totals_;
    winui::GridModel* model_ = nullptr;
    winui::GridView* view_ = nullptr;
};

}  // namespace xq::grandtally
