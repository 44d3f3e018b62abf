// The driver of real windows: modal dialogs and the message boxes they open are answered through
// their buttons in the order they come up, pictures land in the scenario folder, and a window
// nobody expected fails the test instead of hanging it.
#include "platform/winui/drive_testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/winui/dialog.h"
#include "platform/winui/msgbox.h"

namespace fs = std::filesystem;

namespace xq::winui::testing {
namespace {

enum : int { kName = 10, kCheck = 20 };

// A dialog whose "Prüfen" asks a real yes/no box and writes the answer into the dialog.
struct AskingDialog : Dialog {
    AskingDialog() : Dialog(QStringLiteral(" Eingabe")) {
        addEdit(kName, QStringLiteral("@!"), {10, 10, 200, 24});
        addLabel(30, QString(), {10, 40, 200, 24});
        addButton(kCheck, QStringLiteral("&Prüfen"), {10, 70, 90, 28});
        addButton(kIdOk, QStringLiteral("OK"), {110, 70, 90, 28}, true);
        addButton(kIdCancel, QStringLiteral("Abbruch"), {210, 70, 90, 28});
        setClientSize(320, 110);
        onClick(kCheck, [this] {
            bool yes = msgYesNo(QStringLiteral("Name \"") + text(kName) + QStringLiteral("\" übernehmen?"), QStringLiteral("Frage"),
                                true, this);
            setText(30, yes ? QStringLiteral("ja") : QStringLiteral("nein"));
        });
    }
};

TEST(WinDrive, AnswersADialogAndTheBoxItOpensThroughTheirButtons) {
    AskingDialog dlg;
    ModalDriver drive("winui_drive");
    QString answered;
    drive.then("dialog", [&](QWidget& w) {
             auto& d = static_cast<AskingDialog&>(w);
             typeInto(d, kName, QStringLiteral("meyer"));
             clickControl(d, kCheck);   // returns when the box below is answered
             answered = d.text(30);
             clickControl(d, kIdOk);
         })
        .thenAnswer("question", QStringLiteral("Nein"), QStringLiteral("\"MEYER\" übernehmen?"));
    EXPECT_EQ(dlg.exec(), kIdOk);
    EXPECT_EQ(drive.pending(), 0u);
    EXPECT_EQ(answered, "nein");
    EXPECT_EQ(dlg.text(kName), "MEYER");   // "@!" made it upper case as it was typed
    ASSERT_EQ(drive.seen().size(), 2u);
    EXPECT_EQ(drive.seen()[1].className, "QMessageBox");
    EXPECT_TRUE(fs::exists(scenarioFolder("winui_drive") / "dialog.png"));
    EXPECT_TRUE(fs::exists(scenarioFolder("winui_drive") / "question.png"));
}

TEST(WinDrive, TwoBoxesInARowAreTwoSteps) {
    ModalDriver drive("winui_drive");
    drive.thenAnswer("first", QStringLiteral("Ja")).thenAnswer("second", QStringLiteral("OK"), QStringLiteral("fertig"));
    EXPECT_TRUE(msgYesNo(QStringLiteral("Weiter?")));
    msgOk(QStringLiteral("fertig"));
    EXPECT_EQ(drive.pending(), 0u);
}

TEST(WinDrive, AWindowWithoutAStepFailsAndIsClosed) {
    EXPECT_NONFATAL_FAILURE(
        {
            ModalDriver drive("winui_drive");
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Fehler"), QStringLiteral("unerwartet"));
            box.exec();   // closed by the driver, the test goes on
        },
        "unexpected window \"Fehler\"");
}

TEST(WinDrive, StepsLeftOverFailTheTest) {
    EXPECT_NONFATAL_FAILURE(
        {
            ModalDriver drive("winui_drive");
            drive.thenClick("never", QStringLiteral("OK"));
        },
        "no window came up for the steps: never");
}

}  // namespace
}  // namespace xq::winui::testing
