#pragma once
// The windows of the sales-target program: the main window with the revenue table and its totals,
// the grouping dialog, the sort dialog and the target dialogs.
#include <QDialog>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"
#include "targets/targetsdata.h"

namespace xq {
class WindowLockUi;
}

namespace xq::targets {

namespace mainids {
inline constexpr int kGrid = 10, kGroup = 30, kSort = 31, kExit = 32, kExcel = 33, kAddTarget = 35, kDelTarget = 36;
}
namespace groupids {
inline constexpr int kHeads = 10, kNew = 11, kDelete = 12, kMembers = 20, kGroups = 25, kAdd = 30, kRemove = 40,
                     kSearch = 50, kClose = 60;
}
namespace sortids {
inline constexpr int kGrid = 10, kTop = 50, kUp = 51, kDown = 52, kBottom = 53, kSave = 100, kClose = 110;
}

// "@E 999,999,999": whole euros with thousands dots; "@E 9999999.99": two decimals with a comma.
QString euros(double v);
QString percent(double v);

class MainWindow : public QDialog {
    Q_OBJECT
public:
    explicit MainWindow(TargetsData& data, QWidget* parent = nullptr);
    winui::GridModel* model() const { return model_; }
    winui::GridView* grid() const { return grid_; }
    void refresh();

    // The buttons and the dialogs they open.
    void EDIT_TARGET(int row);     // the row's target cell
    // The choice list of groups without a target; the target entered, 0 when none.
    double NNEWTARGET();
    // The target of a chosen entry, 0 when the user left or it could not be stored (the choice
    // list closes on a stored one).
    double NGETNEWTARGET(const SortEntry& entry, QWidget* parent);
    void deleteTarget();
    std::filesystem::path toExcel();
    void GRPGROUPING();
    void GRPSORT();
    // The name of a new master group; empty when the user left.
    std::string NEW_GRP(QWidget* parent);

    // Dialogs built for the caller (tests and screenshots); the caller deletes them.
    winui::Dialog* makeGrouping();
    winui::Dialog* makeSorting(std::vector<SortEntry>& list);

private:
    const RevenueRow* rowAt(int r) const;
    TargetsData& data_;
    winui::GridModel* model_;
    winui::GridView* grid_;
    std::vector<size_t> shown_;   // rows with a group, in display order
};

// The main window over the customer's revenue table, until the user closes it.
void DLG_MAIN(TargetsData& data, WindowLockUi& lockUi);

// The start: argument check, tables, rates, revenue table, timing log, main window. Exit code.
int runTargets(int argc, char** argv);

}  // namespace xq::targets
