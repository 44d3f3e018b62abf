/*
 * Checks the text of the totals window for both label sets, the dialog's reaction to Escape and
 * its print button, the printed page against a stored dump, and the line splitter.
 */
#include "printhub/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

#include "printhub/printhub_testsupport.h"

using namespace xq::printhub;
using namespace xq::printhub::testing;

namespace {

TEST(Dialogs, DisplayTextByBranch) {
    Root root;
    DisplayData d{" Auswertung Lager nach ArtGrp", " '040'  Mikrofone", 1234, 98.8, true};
    EXPECT_EQ(displayText(root.hub("GER"), d),
              std::string(30, ' ') + "17.12.26 09:05 MKL\n\n Auswertung Lager nach ArtGrp\n\n '040'  Mikrofone\n\n"
                                     " Menge:    " + std::string(11, ' ') + "     1.234  Stk. \n" +
                  " Bestandswert:   " + "  " + "        98,80  EUR ");
    // Without the value, the text ends right after the unit of the quantity, with no trailing line
    // break.
    d.showValue = false;
    EXPECT_EQ(displayText(root.hub("US"), d),
              std::string(30, ' ') + "12/17/26 09:05 MKL\n\n Auswertung Lager nach ArtGrp\n\n '040'  Mikrofone\n\n"
                                     " Quantity: " + std::string(11, ' ') + "     1.234  pieces");
}

TEST(Dialogs, DisplayWindowIgnoresEscapeAndPrintsOnRequest) {
    Root root;
    PrintHub& h = root.hub();
    auto dlg = makeDisplayDialog(h, DisplayData{"T", "S", 3, 4.5, true});
    int result = 0;
    // exec blocks, so the key press and the click are queued beforehand and run once its event
    // loop starts. The click also ends that loop; without it the test would hang.
    QTimer::singleShot(0, [&] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &esc);
        // Still visible after Escape, so the result checked below comes from the print button.
        EXPECT_TRUE(dlg->isVisible());
        dlg->click(kDisplayPrint);
    });
    result = dlg->exec();
    EXPECT_EQ(result, kDisplayPrint);
    EXPECT_TRUE(dlg->controlAs<QLabel>(kDisplayText)->text().contains(QStringLiteral("Bestandswert")));

    std::string dump = xq::print::dumpDocument(displayDocument(h, DisplayData{"T", "S", 3, 4.5, true}));
    expectGolden("display_print.txt", dump);
}

TEST(Dialogs, CtoaTrimsEveryLine) {
    // The blank before the line break must go, and an empty text must give an empty vector, not
    // one empty line.
    EXPECT_EQ(CTOA("erste \nzweite"), (std::vector<std::string>{"erste", "zweite"}));
    EXPECT_TRUE(CTOA("").empty());
}

}  // namespace
