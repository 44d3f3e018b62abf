#pragma once
// The supplier statistics program: its state for the whole run, its start and its window.
//
// vendorboard works in the data root. At start it needs the user variable, opens the
// configuration record, the suppliers, the articles and the article groups, and shows the start
// window: ticked groups fill the supplier list, "Auswertung Starten" counts the sales (vendorstat.h)
// and leaves the workbook to the user (workbook.h).
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/username.h"
#include "common/winkit/sheetops.h"
#include "platform/settings/settings.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "platform/xbase/session.h"
#include "stats/vendorboard/vendorstat.h"

namespace xq::vendorboard {

struct VendorBoard {
    common::UserName user;
    std::filesystem::path workDir = ".";
    settings::Settings settings;
    xbase::Session session;
    std::vector<GroupRow> groups;
    // The articles and suppliers with their handles, taken by OPENDBF.
    std::optional<Articles> articles;
    std::optional<Suppliers> suppliers;
    // What a run does with the written workbook (default: SheetApp::showToUser); returns an error
    // text or "".
    std::function<std::string(SheetApp&)> deliver;
    // The calendar of a date button: the date shown, the result (empty: nothing taken). Tests
    // replace it.
    std::function<Date(Date)> calendar;
    // Today (tests fix it).
    Date today = Date::today();

    VendorBoard();
    common::Place place() const { return {workDir, nullptr}; }
};

// The start's tables: the configuration record, the suppliers, the articles and the article
// groups (whose rows are read), each with the fields the program reads. Empty when the program may
// go on; else the message for the stop box (naming a table that cannot be opened, or the table and
// the field it lacks).
std::string OPENDBF(VendorBoard& v);

// The program: the user variable, OPENDBF(), the start window.
int MAIN();

// The start window (DLG_START).
class StartWindow : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kGroups = 10, kSuppliers = 25, kProducts = 30, kFirstMarket = 51, kAllMarkets = 59,
        kFrom = 60, kFromCal = 61, kTo = 62, kToCal = 63, kLyFrom = 64, kLyFromCal = 65, kLyTo = 66, kLyToCal = 67,
        kCompare = 75, kStart = 100, kQuit = 110
    };
    explicit StartWindow(VendorBoard& v, QWidget* parent = nullptr);

    const std::vector<SupplierRow>& suppliers() const { return suppliers_; }
    winui::GridView* groupGrid() const { return groupGrid_; }
    winui::GridView* supplierGrid() const { return supplierGrid_; }
    // A double click or the space bar on a row.
    void toggleGroup(int row);
    void toggleSupplier(int row);
    // A calendar button (61, 63, 65, 67).
    void pickDate(int button);
    // A this-year date entry accepted: the matching last-year date follows.
    void thisYearChanged(int id);
    // The criteria of the controls; false (after a message) when a period is not valid.
    bool takeCriteria(Criteria& c);
    // "Auswertung Starten".
    void start();

private:
    VendorBoard& v_;
    std::vector<SupplierRow> suppliers_;
    winui::GridModel* groupModel_ = nullptr;
    winui::GridModel* supplierModel_ = nullptr;
    winui::GridView* groupGrid_ = nullptr;
    winui::GridView* supplierGrid_ = nullptr;
};

}  // namespace xq::vendorboard
