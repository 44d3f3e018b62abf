#pragma once
// The order mail dialog COMPOSE.
#include "orderpad/purchase.h"
#include "platform/winui/dialog.h"

class QPlainTextEdit;

namespace xq::orderpad {

class ComposeDialog : public winui::Dialog {
    Q_OBJECT
public:
    enum : int {
        kFirst = 10,
        kRequested = 12,
        kCalendar = 13,
        kSecond = 20,
        kSubject = 30,
        kSalutation = 40,
        kLines = 50,
        kFoot = 60,
        kTestPrint = 70,
        kSend = 80,
        kAddText = 90,
    };
    ComposeDialog(OrderPad& p, Compose c, QWidget* parent = nullptr);
    // The values as edited.
    Compose values() const;
    // Takes a requested date when it is not before today; the foot text is formed again.
    bool setRequested(Date d);
    // Checks the fields before sending; false after a message.
    bool checkFields();

private:
    OrderPad& p_;
    Compose c_;
    QPlainTextEdit* salutation_;
    QPlainTextEdit* foot_;
};

}  // namespace xq::orderpad
