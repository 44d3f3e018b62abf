#pragma once
// The windowed run: the selection dialog over the branch table, the info window that shows the
// run log, and the result boxes.
#include <QDialog>
#include <vector>

#include "caretaker/context.h"
#include "caretaker/frame.h"
#include "platform/settings/settings.h"

class QCheckBox;
class QTableWidget;
class QPlainTextEdit;
class QPushButton;

namespace xq::caretaker {

// The selection dialog: rows of the branch table to tick, the backup box, start and cancel.
class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    // exec() gives this when the article-only run was chosen.
    static constexpr int kArticleOnly = 2;

    SelectionDialog(const RunContext& ctx, QWidget* parent = nullptr);
    std::vector<const Branch*> chosen() const;
    bool backup() const;
    void setAll(bool on);
    // Esc does not close the dialog: only "Abbruch" cancels.
    void reject() override {}

private:
    void updateButtons();
    QTableWidget* list_;
    QCheckBox* backup_;
    QPushButton* start_;
    QPushButton* clear_;
    QPushButton* articles_;
};

// The info window: the last lines of the run log in a fixed font.
class InfoWindow : public QDialog {
    Q_OBJECT
public:
    explicit InfoWindow(QWidget* parent = nullptr);
    void setInfo(const std::string& text);
    QString text() const;

private:
    QPlainTextEdit* view_;
};

// The selection: runs the dialog and says what follows. {-1, ""} after the article-only run (its
// result in `articleRun`); {10, text} when the user cancelled or refused the live folder; {0, ""}
// with the chosen rows in `rows` and the backup flag in the context.
Result ADIRLIST_AUSWAHL(RunContext& ctx, Ui& ui, std::vector<const Branch*>& rows, Result& articleRun);

// Runs the program with its windows; returns the exit code.
int runWindowed(const settings::Settings& s);

}  // namespace xq::caretaker
