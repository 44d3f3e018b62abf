#pragma once
// The windows of bomkeeper: the main window with the model grid and the parts-list grid, the
// dialogs of models, parts-list lines, part types and suppliers, the two administration windows
// and the dialog of the requirement lists.
#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "bomkeeper/partsbook.h"
#include "bomkeeper/reqlists.h"
#include "platform/winui/dialog.h"
#include "platform/winui/grid.h"

namespace xq::bomkeeper {

// Buttons of the main window's bar.
namespace bar {
inline constexpr int kEditModel = 1, kNewModel = 2, kDelModel = 3, kLists = 4, kEditLine = 5, kNewLine = 6,
                     kDelLine = 7, kParts = 8, kSuppliers = 9, kExit = 10;
}

// Kinds of grid for the context menu.
enum class GridKind { Models = 0, Lines = 1, Parts = 2, Suppliers = 3 };

// Controls of the parts-list line dialog.
namespace artdlg {
inline constexpr int kPart = 10, kArticles = 20, kSearch = 30, kArt = 60, kTake = 61, kQty = 62, kSup = 63,
                     kSupLookup = 64, kArtL = 70, kTakeL = 71, kQtyL = 72, kSupL = 73, kSupLookupL = 74,
                     kSameSup = 75;
}

// Controls of the requirement-list dialog.
namespace listdlg {
inline constexpr int kChain = 10, kOrders = 11, kModels = 20, kParts = 21, kFrom = 30, kTo = 31, kCumulate = 35,
                     kCancel = 40, kOk = 50;
}

// A grid over a list of rows read from a table, with its search text below.
class RowGrid : public QWidget {
    Q_OBJECT
public:
    explicit RowGrid(QWidget* parent = nullptr);
    winui::GridModel* model() const { return model_; }
    winui::GridView* view() const { return view_; }
    QLabel* searchLabel() const { return search_; }
    int current() const { return view_->currentRow(); }
    void refresh();

private:
    winui::GridModel* model_;
    winui::GridView* view_;
    QLabel* search_;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(PartsBook& book, QWidget* parent = nullptr);

    // The context menu of a grid; `choice` runs an item without showing the menu (0 edit, 1 new,
    // 2 delete; -1 shows it).
    void SHOWPOPUP(GridKind kind, int choice = -1);
    // The button actions.
    bool LADDMODEL();
    bool LEDITMODEL();
    bool LDELMODEL();
    bool LADDARTNR();
    bool LEDITARTNR();
    bool LDELARTNR();
    void PARTADMIN();
    void SUPLADMIN();
    void PRINTLIST();

    RowGrid* modelGrid() const { return models_; }
    RowGrid* lineGrid() const { return lines_; }
    void reload();   // both grids read again
    // Opens the dialogs non-modally for screenshots; the caller deletes them.
    QDialog* lineDialogForShot();
    QDialog* printListForShot();
    // Runs the requirement lists as the dialog would (tests): the file shown to the user.
    std::filesystem::path runLists(const ReqQuery& q, bool parts);

private:
    struct ModelRow {
        uint32_t recno;
        QString model, descr;
    };
    void readModels();
    void readLines();
    void modelChanged();
    void sortModels(const char* tag);
    QDialog* makeLineDialog(const PartLine* edit, PartLine* out, bool* saved);

    PartsBook& book_;
    RowGrid* models_;
    RowGrid* lines_;
    std::vector<ModelRow> modelRows_;
    std::vector<std::pair<uint32_t, PartLine>> lineRows_;
    std::vector<QString> lineDescr_;
};

// The supplier choice: "nr - NAME1", or empty.
std::string CSELECTSUPPLIER(PartsBook& book, QWidget* parent = nullptr);

// The part types of the administration window: a new one (dialog EDIT_ELEM with the next number),
// its description changed, deleted after the question (with the lines of the current model that
// use it). true when something was changed.
bool LADDELEM(PartsBook& book, QWidget* parent);
bool LEDITELEM(PartsBook& book, QWidget* parent, uint32_t recno, const std::string& part, std::string descr);
bool LDELELEM(PartsBook& book, QWidget* parent, uint32_t recno, const std::string& part, const std::string& descr);
// The parts suppliers: a new one or the record `recno` changed (dialog EDIT_SUPL, asked again while
// the number is taken), deleted after the question. true when something was changed.
bool LEDITSUPL(PartsBook& book, QWidget* parent, bool isNew, std::optional<uint32_t> recno, Supplier current);
bool LDELSUPL(PartsBook& book, QWidget* parent, uint32_t recno, const Supplier& sp);

// The program: LDBINIT, the main window, the event loop. Returns the exit code.
int MAIN();

}  // namespace xq::bomkeeper
